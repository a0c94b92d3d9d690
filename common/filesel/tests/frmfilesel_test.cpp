/*
 * Tests the filter and path rules alone, then drives real choosers on a temporary folder. The
 * fixture fills the folder with five files whose extensions differ in case and a subfolder, and
 * makes it the current directory so each chooser loads there. Message boxes come from scripted
 * answers keyed by their exact text; TearDown restores the directory and the drive mappings and
 * checks that every queued answer was used, so an expected message that never appeared fails the
 * test. Later tests write names that are not UTF-8 straight into the folder through std::string,
 * and map drive letters to subfolders.
 */
#include "common/filesel/frmfilesel.h"

#include "common/text/files.h"
#include "common/text/lines.h"
#include "platform/drives.h"
#include "platform/forms.h"
#include "platform/messages.h"
#include "platform/testing/qtprint.h"
#include "platform/testing/test_services.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <optional>

using namespace qv::filesel;
using qv::platform::Answer;
using qv::platform::testing::scriptedMessages;

namespace {

// Copies of the chooser's texts, since scripted answers are matched to messages by their exact
// wording.
const QString kNoFile = QStringLiteral("A file must be selected before you can continue!");
const QString kHeadings =
    QStringLiteral("Do you want to use the first record of the selected file as field headings?");

TEST(FileSelRules, Patterns) {
    EXPECT_EQ(patternForCaption("All Files (*.*)"), "*.*");
    EXPECT_EQ(patternForCaption("Text Files (*.TXT)"), "*.TXT");
    EXPECT_EQ(patternForCaption("CSV (Comma Delimited) (*.CSV)"), "*.CSV");
    // An unknown caption falls back to the text-file pattern.
    EXPECT_EQ(patternForCaption("anything else"), "*.TXT");

    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    };
    // "README" passes "*.*" without a dot, "a.txt.bak" fails because the whole name must match,
    // and "txt" fails for lack of the dot.
    const Case cases[] = {
        {"README", "*.*", true},      {"cust.csv", "*.*", true},     {"a.txt", "*.TXT", true},
        {"B.TxT", "*.TXT", true},     {"a.txt.bak", "*.TXT", false}, {"txt", "*.TXT", false},
        {"LIST.CSV", "*.CSV", true},  {"list.csv", "*.CSV", true},   {"list.csvx", "*.CSV", false},
    };
    for (const auto& c : cases) EXPECT_EQ(matchesPattern(c.name, c.pattern), c.matches) << c.name << " " << c.pattern;
}

TEST(FileSelRules, ComposePath) {
    struct Case {
        const char* folder;
        const char* name;
        const char* path;
    };
    // The last two cases show that a trailing slash on the folder gives the same path as none.
    const Case cases[] = {
        {"/", "cust.csv", "/cust.csv"},
        {"/ab", "f", "/ab/f"},
        {"/home/mail", "cust.csv", "/home/mail/cust.csv"},
        {"/home/mail/", "cust.csv", "/home/mail/cust.csv"},
    };
    for (const auto& c : cases) EXPECT_EQ(composePath(c.folder, c.name), c.path) << c.folder;
}

class FileSel : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path();
        // The extensions vary in case so that the filter and the sort are both seen to ignore
        // case.
        for (const char* f : {"cust.csv", "B.TXT", "notes.txt", "README", "old.Csv"}) touch(root + "/" + f);
        QDir(root).mkdir("sub");
        touch(root + "/sub/inner.csv");
        previous = QDir::currentPath();
        QDir::setCurrent(root);
    }
    void TearDown() override {
        QDir::setCurrent(previous);
        qv::platform::resetDriveFolders();
        // A non-zero count means a message the test queued an answer for was never shown.
        EXPECT_EQ(scriptedMessages().pendingAnswers(), 0u);
    }
    static void touch(const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x\r\n");
    }

    QTemporaryDir tmp;
    QString root, previous;
};

TEST_F(FileSel, LoadsInTheCurrentFolderWithEveryFile) {
    FileChooser f(Variant::Designer);
    EXPECT_EQ(f.windowTitle(), "Select mailsort file");
    EXPECT_EQ(FileChooser(Variant::Console).windowTitle(), "Select file to convert");
    EXPECT_EQ(FileChooser(Variant::DuplicateChecker).windowTitle(), "Select file to convert");

    auto* types = qv::platform::child<QComboBox>(&f, "cmbFileType");
    ASSERT_EQ(types->count(), 3);
    EXPECT_EQ(types->itemText(0), "All Files (*.*)");
    EXPECT_EQ(types->itemText(1), "Text Files (*.TXT)");
    EXPECT_EQ(types->itemText(2), "CSV (Comma Delimited) (*.CSV)");
    EXPECT_EQ(types->currentText(), "All Files (*.*)");

    EXPECT_EQ(f.path(), QDir::cleanPath(root));
    // Sorted without regard to case, so "B.TXT" comes before "cust.csv" and "README" after
    // "old.Csv".
    EXPECT_EQ(f.fileNames(), (QStringList{"B.TXT", "cust.csv", "notes.txt", "old.Csv", "README"}));
    EXPECT_EQ(f.fileName(), "");
    // The subfolder is the last row and is indented below the current folder, hence trimmed().
    EXPECT_TRUE(f.folderEntries().last().trimmed() == "sub");
}

TEST_F(FileSel, FilterListsOnlyMatchingFiles) {
    FileChooser f(Variant::Designer);
    ASSERT_TRUE(f.chooseFileType("Text Files (*.TXT)"));
    EXPECT_EQ(f.pattern(), "*.TXT");
    EXPECT_EQ(f.fileNames(), (QStringList{"B.TXT", "notes.txt"}));
    ASSERT_TRUE(f.chooseFileType("CSV (Comma Delimited) (*.CSV)"));
    EXPECT_EQ(f.fileNames(), (QStringList{"cust.csv", "old.Csv"}));
    ASSERT_TRUE(f.chooseFileType("All Files (*.*)"));
    EXPECT_EQ(f.fileNames().size(), 5);

    // Typing into the filter changes nothing.
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    auto* types = qv::platform::child<QComboBox>(&f, "cmbFileType");
    types->setFocus();
    // Without the key handler, typing letters would jump to another caption and change the
    // pattern.
    QTest::keyClicks(types, "CT");
    EXPECT_EQ(types->currentText(), "All Files (*.*)");
    EXPECT_EQ(f.pattern(), "*.*");
}

TEST_F(FileSel, RefusesWithoutASelection) {
    FileChooser f(Variant::Designer);
    bool handedOver = false;
    f.setNextForm([&](FileChooser&, const FileChooser::Accepted&) { handedOver = true; });
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    const QStringList before = f.fileNames();

    // One answer for each of the three attempts; any attempt that showed no message would leave an
    // answer pending for TearDown.
    scriptedMessages().answer(Answer::Ok, kNoFile).answer(Answer::Ok, kNoFile).answer(Answer::Ok, kNoFile);
    f.cmdOK_Click();
    f.File1_DblClick();
    // File1 has focus and is neither Dir1 nor a button, so the window's Enter shortcut calls
    // cmdOK_Click.
    QTest::keyClick(qv::platform::child<QListWidget>(&f, "File1"), Qt::Key_Return);  // Enter is OK
    EXPECT_EQ(scriptedMessages().messages().size(), 3u);
    EXPECT_EQ(scriptedMessages().messages()[0].buttons, qv::platform::Buttons::OkOnly);
    EXPECT_FALSE(handedOver);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.fileNames(), before);
}

TEST_F(FileSel, HandsOverByVariant) {
    struct Case {
        Variant variant;
        std::optional<Answer> answer;
        const char* headings;
        bool staysOpen;
    };
    // "6" and "7" are the result codes of Yes and No; Console asks no question, so its headings
    // stay empty and no answer is queued.
    const Case cases[] = {
        {Variant::Designer, Answer::No, "7", false},
        {Variant::Designer, Answer::Yes, "6", false},
        {Variant::Console, std::nullopt, "", false},
        {Variant::DuplicateChecker, Answer::Yes, "6", true},
        {Variant::DuplicateChecker, Answer::No, "7", true},
    };
    const QString expected = QDir::cleanPath(root) + "/cust.csv";
    for (const auto& c : cases) {
        FileChooser f(c.variant);
        std::optional<FileChooser::Accepted> got;
        QString seenInBox, seenDummy, seenLabel;
        f.setNextForm([&](FileChooser& chooser, const FileChooser::Accepted& a) {
            got = a;
            // What the next form reads while it loads is already in place.
            if (chooser.TxtFile()) seenInBox = chooser.TxtFile()->text();
            if (chooser.DummyField()) seenDummy = chooser.DummyField()->text();
            if (chooser.lblFile()) seenLabel = chooser.lblFile()->text();
        });
        f.show();
        // The answer is queued only where the question is asked, or TearDown would find it unused.
        if (c.answer) scriptedMessages().answer(*c.answer, kHeadings);
        ASSERT_TRUE(f.selectFile("cust.csv"));
        f.File1_DblClick();
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->path, expected);
        EXPECT_EQ(got->headings, c.headings);
        EXPECT_EQ(f.isVisible(), c.staysOpen);
        if (c.variant == Variant::Console) {
            EXPECT_EQ(seenInBox, expected);
            EXPECT_EQ(scriptedMessages().messages().size(), 0u);  // no question
        }
        if (c.variant == Variant::DuplicateChecker) {
            EXPECT_EQ(seenDummy, c.headings);
            EXPECT_EQ(seenLabel, expected);
        }
        // Cleared per case, so the Console check that no message appeared counts only that case's
        // messages.
        scriptedMessages().clear();
    }
}

// A file named with a byte that is not UTF-8 ("Zo\xEB.csv", as some archive
// tools extract Windows names) is listed by its name shown as well as it can
// be, and the path handed over opens it by its real name.
TEST_F(FileSel, ANameThatIsNotUtf8IsListedAndOpenedByItsRealName) {
    // The name is built as raw bytes in std::string, so QString never re-encodes it on the way to
    // disk.
    const std::string real = QDir::cleanPath(root).toStdString() + "/Zo\xEB.csv";
    std::ofstream(real, std::ios::binary) << "Zo\xEB,Leeds\r\n";
    FileChooser f(Variant::Console);
    // The shown name sorts after "README" by case-insensitive order.
    EXPECT_EQ(f.fileNames(), (QStringList{"B.TXT", "cust.csv", "notes.txt", "old.Csv", "README", "Zoë.csv"}));
    ASSERT_TRUE(f.chooseFileType("CSV (Comma Delimited) (*.CSV)"));
    EXPECT_EQ(f.fileNames(), (QStringList{"cust.csv", "old.Csv", "Zoë.csv"}));
    std::optional<FileChooser::Accepted> handed;
    f.setNextForm([&](FileChooser&, const FileChooser::Accepted& a) { handed = a; });
    ASSERT_TRUE(f.selectFile("Zoë.csv"));
    f.cmdOK_Click();
    ASSERT_TRUE(handed.has_value());
    EXPECT_EQ(handed->path, QDir::cleanPath(root) + "/Zoë.csv");
    // The entry handed over carries the real bytes, not the shown name, and LineReader opens it by
    // that entry.
    EXPECT_EQ(handed->file, std::filesystem::path(real));
    qv::LineReader in(handed->file);
    std::string line;
    ASSERT_TRUE(in.readLine(line));
    EXPECT_EQ(line, "Zoë,Leeds");
}

// Two files whose names show alike but for case are two rows, and each hands
// over its own file. Two whose names show the same cannot be told apart:
// neither is taken, in any program.
TEST_F(FileSel, FilesWhoseNamesShowAlike) {
    const std::string dir = QDir::cleanPath(root).toStdString();
    // These two entries show names that differ only in case, so they stay two rows and each must
    // hand over its own file.
    std::ofstream(dir + "/ZO\xCB.CSV", std::ios::binary) << "windows\r\n";
    std::ofstream(dir + "/zo\xC3\xAB.csv", std::ios::binary) << "utf8\r\n";
    for (const char* row : {"ZOË.CSV", "zoë.csv"}) {
        FileChooser f(Variant::Console);
        EXPECT_EQ(f.fileNames(),
                  (QStringList{"B.TXT", "cust.csv", "notes.txt", "old.Csv", "README", "ZOË.CSV", "zoë.csv"}));
        std::optional<FileChooser::Accepted> handed;
        f.setNextForm([&](FileChooser&, const FileChooser::Accepted& a) { handed = a; });
        ASSERT_TRUE(f.selectFile(row));
        f.cmdOK_Click();
        ASSERT_TRUE(handed.has_value()) << row;
        EXPECT_EQ(handed->path, QDir::cleanPath(root) + "/" + row);
        EXPECT_EQ(f.chosenFile(), handed->file);
        qv::LineReader in(handed->file);
        std::string line;
        ASSERT_TRUE(in.readLine(line));
        // Each file's contents tell which entry was actually handed over.
        EXPECT_EQ(line, std::string(row) == "ZOË.CSV" ? "windows" : "utf8");
    }

    // These two entries show the same name, as the expected list below has it, so choosing either
    // must be refused.
    std::ofstream(dir + "/Zo\xEB.txt", std::ios::binary) << "windows\r\n";
    std::ofstream(dir + "/Zo\xC3\xAB.txt", std::ios::binary) << "utf8\r\n";
    for (const Variant v : {Variant::Designer, Variant::Console, Variant::DuplicateChecker}) {
        FileChooser f(v);
        ASSERT_TRUE(f.chooseFileType("Text Files (*.TXT)"));
        EXPECT_EQ(f.fileNames(), (QStringList{"B.TXT", "notes.txt", "Zoë.txt", "Zoë.txt"}));
        bool handedOver = false;
        f.setNextForm([&](FileChooser&, const FileChooser::Accepted&) { handedOver = true; });
        f.show();
        // Only the refusal is answered; the count check below shows that the headings question
        // never followed it.
        scriptedMessages().answer(Answer::Ok, "More than one file in this folder is shown as Zoë.txt. Rename one of "
                                              "them, then choose the file again.");
        ASSERT_TRUE(f.selectFile("Zoë.txt"));
        f.cmdOK_Click();
        EXPECT_EQ(scriptedMessages().messages().size(), 1u);  // and no headings question
        EXPECT_FALSE(handedOver);
        EXPECT_TRUE(f.isVisible());
        scriptedMessages().clear();
    }
}

TEST_F(FileSel, FoldersAndDrives) {
    QDir(root).mkdir("floppy");
    touch(root + "/floppy/disk.txt");
    QDir(root).mkdir("gone");
    // Drive letters are mapped to test folders and show as "a:" and "b:" in Drive1; TearDown
    // undoes the mapping.
    qv::platform::setDriveFolder('A', root + "/floppy");
    qv::platform::setDriveFolder('B', root + "/gone");

    FileChooser f(Variant::Console);
    f.setNextForm([](FileChooser&, const FileChooser::Accepted&) {});
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    // The temporary root lies under neither mapped folder, so driveFor falls back to the root row.
    EXPECT_EQ(f.driveText(), "/");  // the current folder lies on no mapped drive

    // A folder one down, opened from the folder list.
    auto* dir1 = qv::platform::child<QListWidget>(&f, "Dir1");
    QListWidgetItem* sub = dir1->findItems("sub", Qt::MatchEndsWith).value(0);
    ASSERT_NE(sub, nullptr);
    const QPoint at = dir1->visualItemRect(sub).center();
    // A click selects the row and a double click opens it, as a user would.
    QTest::mouseClick(dir1->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(dir1->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(f.path(), QDir::cleanPath(root) + "/sub");
    EXPECT_EQ(f.fileNames(), QStringList{"inner.csv"});

    ASSERT_TRUE(f.chooseDrive("a:"));
    EXPECT_EQ(f.path(), QDir::cleanPath(root) + "/floppy");
    EXPECT_EQ(f.driveText(), "a:");
    ASSERT_TRUE(f.selectFile("disk.txt"));
    f.cmdOK_Click();
    EXPECT_EQ(f.TxtFile()->text(), QDir::cleanPath(root) + "/floppy/disk.txt");

    // A drive whose folder went away: said so, and the chooser stays where it was.
    FileChooser g(Variant::Console);
    ASSERT_TRUE(g.chooseDrive("a:"));
    // Removed after g filled its drives, so b: is still listed but its folder no longer exists.
    QDir(root).rmdir("gone");
    scriptedMessages().answer(Answer::Ok, "Drive b: cannot be read.");
    ASSERT_TRUE(g.chooseDrive("b:"));
    EXPECT_EQ(g.driveText(), "a:");
    EXPECT_EQ(g.path(), QDir::cleanPath(root) + "/floppy");
}

TEST_F(FileSel, Exit) {
    FileChooser d(Variant::Designer);
    d.show();
    // For Designer, Exit only hides the window and ends nothing.
    d.cmdExit_Click();
    EXPECT_FALSE(d.isVisible());

    FileChooser x(Variant::DuplicateChecker);
    bool ended = false;
    x.setEndProgram([&] { ended = true; });
    x.show();
    x.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&x));
    // Escape reaches Exit through the cancel button, and the hook runs in place of quitting the
    // application.
    QTest::keyClick(&x, Qt::Key_Escape);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(x.isVisible());
}

}  // namespace
