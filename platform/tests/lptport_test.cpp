#include "platform/lptport.h"
#include "platform/testing/filelimit.h"
#include "platform/testing/recordingport.h"
#include "platform/testing/tempfolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace qv::platform;

namespace {
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Runs in an empty folder of its own as the current folder.
class InScratchFolder : public ::testing::Test {
protected:
    QString path(const QString& name) const {
        return QString::fromStdString(scratch_.path(name.toStdString()).string());
    }
    QString folder() const { return QString::fromStdString(scratch_.dir().string()); }
    qv::testkit::TempFolder scratch_{qv::testkit::TempFolder::Current::Enter};
};
}  // namespace

TEST(CodePage1252, Table) {
    struct Case {
        QString text;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"Plain ASCII 123", "Plain ASCII 123"},
        {QString::fromUtf8("\u00a3"), "\xa3"},                  // pound
        {QString::fromUtf8("caf\u00e9 \u00ff"), "caf\xe9 \xff"},  // Latin-1 range as it stands
        {QString::fromUtf8("\u20ac"), "\x80"},                  // euro
        {QString::fromUtf8("\u2019\u2014\u0178"), "\x92\x97\x9f"},
        // Accents composed before the code page; a letter it lacks as its
        // base letter, "?" only for what has none.
        {QString::fromUtf8("Zoe\u0308 Bronte\u0308"), "Zo\xeb Bront\xeb"},
        {QString::fromUtf8("T\u0177 Gwyn"), "Ty Gwyn"},
        {QString::fromUtf8("\u0141ukasz \u0111\u0131"), "Lukasz di"},
        {QString::fromUtf8("\u01d6 \u1ec7 \u017f"), "\xfc e s"},     // on a letter the code page has; long s
        {QString::fromUtf8("q\u0308 a\u0323\u0308"), "q a"},          // accents that compose with nothing
        {QString::fromUtf8("\u0308\u65e5\u03b1\u0430"), "????"},      // no letter under them, or none in it
        {QString::fromUtf8("\U0001F600!"), "?!"},               // one character outside the BMP, one "?"
        {QString::fromUtf8("\u2764\ufe0f."), "?."},             // with its presentation selector
        {QString(QChar(0x81)), "?"},                            // a control the code page leaves undefined
        // Controls that would move the print head or stop the printer go as blanks.
        {QString::fromUtf8("A\rB\nC") + QChar(0) + QString::fromUtf8("D\tE\x7f" "F\x1b"), "A B C D E F "},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(toCodePage1252(c.text), c.bytes) << c.text.toStdString();
}

// A UTF-8 text takes its bytes straight where it is printable ASCII and
// Latin-1: exactly what the way through QString and lptText gives, for
// those texts and for every text that leaves the straight way part way.
TEST(CodePage1252, FromUtf8AsThroughLptText) {
    const std::string ascii40 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcd";
    const std::string texts[] = {
        "",
        "Plain ASCII 123",
        "exactly8",
        "sixteen bytes!!!",
        "MR A\r\nSMITH" + std::string(1, '\0') + "\tX\x7f",  // controls inside and after a word of eight
        "\x1f\x20\x7e\x7f",
        "AAAAAAA\x7f" "BBBBBBB\x1f",
        "Zo\xc3\xab Bront\xc3\xab",
        "\xc2\xa3" "12.50",
        "\xc2\xa0\xc2\xbf\xc3\x80\xc3\xbf",      // the ends of the straight way
        "Zo\xc3\xab\r\n",                           // Latin-1 and controls
        ascii40 + "\xc3\xa9" + ascii40 + "\x01" + ascii40,
        "\xc2\x80 \xc2\x9f",                        // C1 controls: not in the code page
        "\xe2\x82\xac 5",                           // the euro, at 0x80 of the code page
        "Zoe\xcc\x88 T\xc5\xb7 Gwyn",                // an accent to compose, a letter to its base
        "\xc5\x81ukasz",
        "\xf0\x9f\x98\x80!",
        ascii40 + "\xe4\xb8\xad",                    // a late character off the straight way
        // Bytes that are no UTF-8: cut short, a lead without its byte, overlong, stray.
        "abc\xc3", "\xc3(abc", "\xc0\xaf", "\xff", "abc\x80" "def", "\xed\xa0\x80",
    };
    for (const std::string& t : texts) {
        const QString q = QString::fromUtf8(t.data(), qsizetype(t.size()));
        const QByteArray expected = toCodePage1252(q);
        std::string bytes = "kept";
        appendCodePage1252(t, bytes);
        EXPECT_EQ(bytes, "kept" + expected.toStdString()) << t;
        EXPECT_EQ(lptTextUtf8(t), lptText(q).toStdString()) << t;
    }
}

TEST_F(InScratchFolder, LinesGoToLpt1InTheCurrentFolderByteForByte) {
    FilePort port;
    ASSERT_TRUE(port.open()) << port.lastError().toStdString();
    ASSERT_TRUE(port.writeLine(QString::fromUtf8("MR A SMITH   \u00a312.50   ")));
    ASSERT_TRUE(port.writeLine(""));
    ASSERT_TRUE(port.writeLine("   "));
    ASSERT_TRUE(port.close()) << port.lastError().toStdString();
    EXPECT_EQ(readAll(path("LPT1")), QByteArray("MR A SMITH   \xa3" "12.50   \r\n\r\n   \r\n"));

    // Opening again starts the file afresh.
    ASSERT_TRUE(port.open());
    ASSERT_TRUE(port.writeLine("next"));
    ASSERT_TRUE(port.close());
    EXPECT_EQ(readAll(path("LPT1")), QByteArray("next\r\n"));

    // Lines in UTF-8 go the same way.
    EXPECT_FALSE(port.writeUtf8Line("not open"));
    EXPECT_EQ(port.lastError(), "LPT1 is not open");
    ASSERT_TRUE(port.open());
    ASSERT_TRUE(port.writeUtf8Line("MR A SMITH   \xc2\xa3" "12.50   "));
    ASSERT_TRUE(port.writeUtf8Line("Zoe\xcc\x88\r\xe2\x82\xac"));
    ASSERT_TRUE(port.writeUtf8Line(""));
    ASSERT_TRUE(port.close());
    EXPECT_EQ(readAll(path("LPT1")), QByteArray("MR A SMITH   \xa3" "12.50   \r\nZo\xeb \x80\r\n\r\n"));
}

TEST_F(InScratchFolder, APortThatCannotBeOpenedIsReported) {
    // A folder of that name, and a link to a device that is not there.
    ASSERT_TRUE(QDir(folder()).mkdir("LPT1"));
    FilePort port;
    EXPECT_FALSE(port.open());
    EXPECT_TRUE(port.lastError().contains("LPT1")) << port.lastError().toStdString();
    EXPECT_FALSE(port.writeLine("lost"));

    ASSERT_TRUE(QFile::link(path("no-such-folder/lp0"), path("LPT2")));
    FilePort dangling("LPT2");
    EXPECT_FALSE(dangling.open());
    EXPECT_FALSE(dangling.lastError().isEmpty());

    // A printer switched off: its device is gone, the link stays, and no
    // file is made in its place.
    ASSERT_TRUE(QFile::link(path("lp0"), path("LPT3")));
    FilePort off("LPT3");
    EXPECT_FALSE(off.open());
    EXPECT_EQ(off.lastError(), "Cannot open LPT3: No such file or directory");
    EXPECT_FALSE(QFileInfo::exists(path("lp0")));
    EXPECT_TRUE(QFileInfo(path("LPT3")).isSymLink());
}

TEST_F(InScratchFolder, ControlCharactersInALineReachTheFileAsBlanks) {
    FilePort port;
    ASSERT_TRUE(port.open());
    ASSERT_TRUE(port.writeLine(QStringLiteral("MR A\r\nSMITH") + QChar(0) + QStringLiteral("\tX\x7f")));
    ASSERT_TRUE(port.close());
    EXPECT_EQ(readAll(path("LPT1")), QByteArray("MR A  SMITH  X \r\n"));
}

// The earlier LPT1 stays until a new one is whole; a run that fails, is
// abandoned or is never closed leaves it as it was.
TEST_F(InScratchFolder, AFailedRunLeavesTheEarlierFile) {
    {
        FilePort port;
        ASSERT_TRUE(port.open());
        ASSERT_TRUE(port.writeLine("earlier"));
        ASSERT_TRUE(port.close());
    }
    // A long run fails on a write; a short one whose bytes wait in the
    // buffer fails at close().
    struct Case {
        std::uint64_t room;
        int lines;
        qsizetype width;
    };
    for (const Case& c : {Case{64 * 1024, 20000, 22}, Case{100, 1, 200}}) {
        qv::testkit::FileSizeLimit limit(c.room);
        FilePort port;
        ASSERT_TRUE(port.open()) << port.lastError().toStdString();
        bool written = true;
        for (int i = 0; i < c.lines && written; ++i) written = port.writeLine(QString(c.width, u'x'));
        EXPECT_EQ(written, c.lines == 1) << c.room;
        EXPECT_FALSE(port.close()) << c.room;
        EXPECT_EQ(port.lastError(), "Cannot write to LPT1: File too large") << c.room;
    }
    EXPECT_EQ(readAll(path("LPT1")), QByteArray("earlier\r\n"));
    {
        FilePort port;
        ASSERT_TRUE(port.open());
        ASSERT_TRUE(port.writeLine("never closed"));
    }
    EXPECT_EQ(readAll(path("LPT1")), QByteArray("earlier\r\n"));
    {
        FilePort port;
        ASSERT_TRUE(port.open());
        ASSERT_TRUE(port.writeLine("abandoned"));
        port.abandon();
        EXPECT_EQ(readAll(path("LPT1")), QByteArray("earlier\r\n"));
        // The port opens again for the next run.
        ASSERT_TRUE(port.open());
        ASSERT_TRUE(port.writeLine("next run"));
        ASSERT_TRUE(port.close());
        EXPECT_EQ(readAll(path("LPT1")), QByteArray("next run\r\n"));
        ASSERT_TRUE(port.open());
        ASSERT_TRUE(port.writeLine("abandoned"));
        port.abandon();
    }
    EXPECT_EQ(readAll(path("LPT1")), QByteArray("next run\r\n"));
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"LPT1"});
}

// A link to a plain file, inside or outside the folder, is replaced by the
// new LPT1; the file it pointed to is not touched.
TEST_F(InScratchFolder, ALinkToAPlainFileIsReplacedNotFollowed) {
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString elsewhere = outside.filePath("precious.txt");
    {
        QFile f(elsewhere);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    ASSERT_TRUE(QFile::link(elsewhere, path("LPT1")));
    FilePort port;
    ASSERT_TRUE(port.open()) << port.lastError().toStdString();
    EXPECT_FALSE(port.writesThrough());  // what a failed run wrote is thrown away
    ASSERT_TRUE(port.writeLine("label"));
    ASSERT_TRUE(port.close()) << port.lastError().toStdString();
    EXPECT_EQ(readAll(elsewhere), QByteArray("keep me"));
    EXPECT_FALSE(QFileInfo(path("LPT1")).isSymLink());
    EXPECT_EQ(readAll(path("LPT1")), QByteArray("label\r\n"));
}

// The printer's device is written directly: the link stays, nothing is put
// beside it, and it is written as the lines come.
TEST_F(InScratchFolder, ALinkToADeviceIsWrittenDirectly) {
    ASSERT_TRUE(QFile::link("/dev/null", path("LPT1")));
    FilePort port;
    ASSERT_TRUE(port.open()) << port.lastError().toStdString();
    EXPECT_TRUE(port.writesThrough());  // what a failed run wrote has been printed
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(port.writeLine("label line"));
    EXPECT_EQ(QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{"LPT1"});
    ASSERT_TRUE(port.close()) << port.lastError().toStdString();
    EXPECT_EQ(QFileInfo(path("LPT1")).symLinkTarget(), "/dev/null");

    FilePort device("/dev/null");
    ASSERT_TRUE(device.open()) << device.lastError().toStdString();
    ASSERT_TRUE(device.writeLine("label"));
    ASSERT_TRUE(device.close());
    EXPECT_TRUE(QFileInfo("/dev/null").exists());
}

TEST(RecordingPort, KeepsLinesAndRefusesWhenTold) {
    auto rec = std::make_shared<RecordingPort>();
    setLptPort(rec);
    LinePort& port = lptPort();
    EXPECT_FALSE(port.writeLine("before open"));
    ASSERT_TRUE(port.open());
    rec->setFailAfter(2);
    EXPECT_TRUE(port.writeLine("one  "));
    EXPECT_TRUE(port.writeLine(QString::fromUtf8("\u00a3two")));
    EXPECT_FALSE(port.writeLine("three"));
    EXPECT_FALSE(port.lastError().isEmpty());
    EXPECT_TRUE(port.close());
    EXPECT_EQ(rec->lines(), (QStringList{"one  ", QString::fromUtf8("\u00a3two")}));
    rec->setFailOpen(true);
    EXPECT_FALSE(port.open());
    EXPECT_EQ(rec->opens(), 2);
    setLptPort(nullptr);
}
