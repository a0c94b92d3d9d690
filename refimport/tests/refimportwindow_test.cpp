/*
 * Drives the reference-data import window from outside, as a user would. The RefForm fixture opens
 * the window with shown, fills its line edits with type, presses Import with import, and writes
 * generated source files with generate. Before each click a test queues, through scriptedMessages,
 * the answer and expected text of every message box the click will raise, so the click can return.
 * Afterwards it checks the texts shown, whether the window stayed open, and whether the tables
 * still match a snapshot taken with allTables before the click. On success the window closes; on
 * any refusal or failure it stays open and the data is unchanged.
 */
#include "refimport/refimportwindow.h"
#include "refimport/pogen.h"
#include "reffixture.h"

#include "common/text/files.h"
#include "platform/platform.h"
#include "platform/testing/filelimit.h"
#include "platform/testing/readonly.h"
#include "platform/testing/test_services.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <fstream>
#include <functional>
#include <sstream>

#include <signal.h>
#include <sys/wait.h>

using namespace qv::refimport;
using namespace qv::refimport::testing;
using qv::platform::child;
using qv::platform::testing::scriptedMessages;

namespace {

// Text of the closing success message; tests both queue an answer for it and compare the shown
// texts with it.
const QString kDone = QStringLiteral("Post Office Database Imported Successfully");
// Tail that load-failure messages end with; the two leading blanks separate it from the sentence
// before it, so expected texts are built as reason plus kUnchanged.
const QString kUnchanged = QStringLiteral("  The reference data has not been changed.");

// Fixture for the window tests; every helper acts on a real shown window, so key clicks and mouse
// clicks reach it as input events.
class RefForm : public RefFolder {
protected:
    // Drive-letter mappings made with setDriveFolder would otherwise carry into the next test and
    // change where a drive letter points; they are reset before the base fixture tears down its
    // folder.
    void TearDown() override {
        qv::platform::resetDriveFolders();
        RefFolder::TearDown();
    }
    // Returns the window owned by the caller, shown and active, so QTest input reaches it; the
    // window is destroyed when the test's pointer goes out of scope.
    std::unique_ptr<RefImportWindow> shown(FileForm form) {
        auto f = std::make_unique<RefImportWindow>(form);
        f->show();
        f->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(f.get()));
        return f;
    }
    // selectAll first makes the typed text replace the default (txtDrive starts as "A", txtTarget
    // as the current directory) instead of being appended; the check then proves the box kept
    // every character typed.
    void type(RefImportWindow& f, const char* box, const QString& text) {
        auto* edit = child<QLineEdit>(&f, QString::fromLatin1(box));
        edit->selectAll();
        QTest::keyClicks(edit, text);
        EXPECT_EQ(edit->text(), text);
    }
    // Reads the first 18 bytes and takes bytes 16 and 17 as a big-endian page size, with the value
    // 1 standing for 65536; for example bytes 0x10 0x00 give 4096. A file shorter than 18 bytes
    // leaves the zero-filled header, giving 0.
    static std::uint64_t pageSizeOf(const fs::path& file) {
        std::ifstream f(file, std::ios::binary);
        unsigned char header[18] = {};
        f.read(reinterpret_cast<char*>(header), sizeof header);
        const std::uint64_t size = (std::uint64_t(header[16]) << 8) | header[17];
        return size == 1 ? 65536 : size;
    }
    // Whole file as raw bytes, so a test can prove byte for byte that a refused import did not
    // rewrite the database.
    static std::string readAll(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The click runs the whole import synchronously; each message box it raises is answered from
    // the scripted queue, so the call returns once the import has ended.
    void import(RefImportWindow& f) { QTest::mouseClick(child<QPushButton>(&f, "cmdImport"), Qt::LeftButton); }
    // A fixed seed gives the same files every run; 60 sectors is why the success tests expect 60
    // pcode rows.
    void generate(qv::pogen::Form form, const fs::path& folder = "po") {
        qv::pogen::writeFiles(qv::pogen::generate({.seed = 5, .sectors = 60}), form, dir_ / folder);
    }
};

// driveBoxFolder maps the drive box's text to a folder: empty to the root, a bare letter in either
// case to a floppy mount, a letter with colon and path to a folder under a per-letter mount, a
// relative name under dir_, and an absolute path as it stands, trailing slash included.
TEST_F(RefForm, DriveAndTargetBoxesNameFolders) {
    // Starts from the default mappings so the letters A and B resolve as listed.
    qv::platform::resetDriveFolders();
    const std::pair<const char*, fs::path> drives[] = {
        {"", "/"},
        {"A", "/media/floppy"},
        {"b", "/media/floppy1"},
        {"D:\\PODATA", "/media/d/PODATA"},
        {"po data", dir_ / "po data"},
        {"/srv/po/", "/srv/po/"},
    };
    // Streaming the entry names which row failed.
    for (const auto& [entry, folder] : drives) EXPECT_EQ(driveBoxFolder(QString::fromUtf8(entry)), folder) << entry;
    EXPECT_EQ(targetFolder(""), fs::path());
    EXPECT_EQ(targetFolder("C:\\QUORVEL"), fs::path("/media/c/QUORVEL"));
}

// Both forms share one window; only the type caption differs, and the status label starts hidden.
TEST_F(RefForm, ShowsTheFormOfItsArgument) {
    const std::pair<FileForm, const char*> cases[] = {{FileForm::Comma, "Comma-delimited"}, {FileForm::Fixed, "Fixed-format"}};
    for (const auto& [form, caption] : cases) {
        RefImportWindow f(form);
        EXPECT_EQ(f.windowTitle(), "Quorvel - Import Post Office Data");
        EXPECT_EQ(f.objectName(), "Form1");
        EXPECT_EQ(child<QLabel>(&f, "txtType")->text(), caption);
        EXPECT_FALSE(child<QLabel>(&f, "status")->isVisibleTo(&f));
        EXPECT_EQ(child<QLineEdit>(&f, "txtDrive")->text(), "A");
        // The target box starts on the working directory; comparing as paths checks the folder it
        // names.
        EXPECT_EQ(fs::path(child<QLineEdit>(&f, "txtTarget")->text().toStdString()), fs::current_path());
        EXPECT_EQ(child<QPushButton>(&f, "cmdImport")->text(), "&Import");
        EXPECT_EQ(child<QPushButton>(&f, "cmdExit")->text(), "E&xit");
    }
}

// startProgram takes only an exact upper-case "C" or "F"; an empty, lower-case, unknown or
// two-letter argument shows the usage message and returns nullptr, so one answer is queued per
// rejected argument.
TEST_F(RefForm, StartsOnlyWithCOrF) {
    for (const char* arg : {"", "c", "f", "X", "CF"}) {
        scriptedMessages().answer(qv::platform::Answer::Ok, usageMessage());
        EXPECT_EQ(startProgram(QString::fromLatin1(arg)), nullptr) << arg;
    }
    auto f = startProgram(QStringLiteral("F"));
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(child<QLabel>(f.get(), "txtType")->text(), "Fixed-format");
    // No failure is recorded by the scripted queue, so each message shown met the answer queued
    // for it.
    EXPECT_TRUE(scriptedMessages().failures().empty());
}

// Full success path: old data is replaced, the source folder's name holds a blank, and the working
// directory is moved away first so that only the target box can decide which database is loaded.
TEST_F(RefForm, LoadsFromAFolderAndEnds) {
    seedOldData();
    generate(qv::pogen::Form::Comma, "po data");
    // "elsewhere" is made relative to the working directory, which this test treats as dir_.
    fs::create_directories("elsewhere");
    fs::current_path("elsewhere");
    auto f = shown(FileForm::Comma);
    type(*f, "txtDrive", "po data");
    type(*f, "txtTarget", QString::fromStdString(dir_.string()));
    scriptedMessages().answer(qv::platform::Answer::Ok, kDone);
    import(*f);
    EXPECT_TRUE(scriptedMessages().failures().empty());
    EXPECT_EQ(scriptedMessages().texts(), QStringList{kDone});
    EXPECT_FALSE(f->isVisible());
    // A successful import leaves the working directory on the target folder, so the relative
    // checks below look in dir_.
    EXPECT_EQ(fs::current_path(), dir_);
    EXPECT_FALSE(qv::fileExists("mailsort.bak"));
    EXPECT_EQ(rows("pcode").size(), 60u);
    // Region keys are 3-character residue codes, as the refload tests' region rows show.
    EXPECT_EQ(rows("region")[0][0].size(), 3u);
}

// Drive letter B is mapped to the generated folder, so typing "B" reads the fixed-form files from
// there.
TEST_F(RefForm, ReadsADriveLetterThroughItsFolder) {
    generate(qv::pogen::Form::Fixed, "floppy");
    qv::platform::setDriveFolder(u'B', QString::fromStdString((dir_ / "floppy").string()));
    auto f = shown(FileForm::Fixed);
    type(*f, "txtDrive", "B");
    scriptedMessages().answer(qv::platform::Answer::Ok, kDone);
    import(*f);
    EXPECT_EQ(scriptedMessages().texts(), QStringList{kDone});
    EXPECT_EQ(rows("pcode").size(), 60u);
}

// An empty target folder holds no database: the form shows the not-found message, stays open with
// its status label hidden, and writes nothing into the folder.
TEST_F(RefForm, WithoutADatabaseTheFormStays) {
    fs::create_directories("empty");
    const fs::path target = dir_ / "empty";
    auto f = shown(FileForm::Comma);
    type(*f, "txtTarget", QString::fromStdString(target.string()));
    scriptedMessages().answer(qv::platform::Answer::Ok, "Couldn't find Mailsort database - contact supplier");
    import(*f);
    EXPECT_TRUE(scriptedMessages().failures().empty());
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(child<QLabel>(f.get(), "status")->isVisible());
    // An empty folder afterwards shows the import created no database, backup or lock file there.
    EXPECT_TRUE(fs::is_empty(target));
}

// A database file that is there but damaged is not reported as missing:
// the message says it is damaged and gives the database's own reason.
TEST_F(RefForm, ADamagedDatabaseIsNamedDamagedNotMissing) {
    // The generated database is kept as delivered.mdb so each case damages a fresh copy instead of
    // the previous case's damage.
    generate(qv::pogen::Form::Comma);
    const fs::path delivered = dir_ / "delivered.mdb";
    fs::copy_file(dir_ / "mailsort.mdb", delivered);
    const std::uint64_t size = fs::file_size(delivered);
    // Four damages: the first page overwritten with zeros, the file cut to a third, cut to 60
    // bytes, and cut to nothing.
    const std::pair<const char*, std::function<void(const fs::path&)>> cases[] = {
        {"first page zeroed",
         [](const fs::path& p) {
             // Opening for both input and output overwrites in place without truncating; the page
             // size is read from the header before the zeros are written over it.
             std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
             const std::string zeros(pageSizeOf(p), '\0');
             f.write(zeros.data(), std::streamsize(zeros.size()));
         }},
        {"cut to a third", [size](const fs::path& p) { fs::resize_file(p, size / 3); }},
        {"cut inside its first page", [](const fs::path& p) { fs::resize_file(p, 60); }},
        {"empty", [](const fs::path& p) { fs::resize_file(p, 0); }},
    };
    // Fixed lead of the message; the database layer's own description follows it.
    const QString lead = QStringLiteral("The Mailsort database is damaged - contact supplier.  Description: ");
    for (const auto& [what, damage] : cases) {
        // copy_file refuses an existing target by default, so the previous copy is removed first.
        fs::remove(dir_ / "mailsort.mdb");
        fs::copy_file(delivered, dir_ / "mailsort.mdb");
        damage(dir_ / "mailsort.mdb");
        // Snapshot of the damaged bytes, compared after the click to prove the import neither
        // repaired nor rewrote the file.
        const std::string damagedBytes = readAll(dir_ / "mailsort.mdb");
        auto f = shown(FileForm::Comma);
        type(*f, "txtDrive", "po");
        // Queued without expected text, because the text is checked afterwards against the reason
        // the database layer gives.
        scriptedMessages().answer(qv::platform::Answer::Ok);
        import(*f);
        ASSERT_EQ(scriptedMessages().texts().size(), 1) << what;
        const QString text = scriptedMessages().texts()[0];
        EXPECT_TRUE(f->isVisible()) << what;
        EXPECT_EQ(readAll(dir_ / "mailsort.mdb"), damagedBytes) << what;
        // The reason is the database layer's own.
        std::string reason;
        // Opening the same damaged file directly yields the reason the message must carry; the
        // relative name relies on the working directory being dir_.
        try {
            qv::db::Database::open("mailsort.mdb");
        } catch (const qv::db::DbError& e) {
            reason = e.description();
        }
        // A non-empty reason proves the direct open threw, so the comparison below is not against
        // an empty string.
        EXPECT_FALSE(reason.empty()) << what;
        EXPECT_EQ(text, lead + QString::fromStdString(reason)) << what;
        EXPECT_FALSE(qv::fileExists("mailsort.bak")) << what;
        scriptedMessages().clear();
    }
}

// Two database files whose names differ only in case are both named in the refusal, and the form
// stays open without touching either.
TEST_F(RefForm, TwoDatabasesWhoseNamesDifferOnlyInCaseAreRefused) {
    seedOldData();
    const auto before = allTables();
    // The second copy has the same tables as the first, so either could be taken for the database.
    fs::copy_file("mailsort.mdb", "MAILSORT.MDB");
    generate(qv::pogen::Form::Comma);
    auto f = shown(FileForm::Comma);
    type(*f, "txtDrive", "po");
    scriptedMessages().answer(
        qv::platform::Answer::Ok,
        "More than one file here is named MAILSORT.MDB (MAILSORT.MDB, mailsort.mdb): keep one of them.");
    import(*f);
    EXPECT_TRUE(scriptedMessages().failures().empty());
    EXPECT_TRUE(f->isVisible());
    // The extra copy is removed so the closing snapshot reads a folder with one database.
    fs::remove("MAILSORT.MDB");
    EXPECT_EQ(allTables(), before);
}

// A database file the program may not write, or a folder where its lock
// file cannot be made: the plain refusal; the form stays for another folder.
TEST_F(RefForm, ADatabaseThatCannotBeWrittenIsRefusedPlainly) {
    // Two cases: the database file itself read-only, and the folder read-only so the lock file
    // beside the database cannot be created; each has its own expected message.
    seedOldData();
    const auto before = allTables();
    generate(qv::pogen::Form::Comma);
    const struct {
        fs::path readOnly;
        QString message;
    } cases[] = {
        {dir_ / "mailsort.mdb", "The database mailsort.mdb is read-only."},
        {dir_, "Cannot create the lock file '" + QString::fromStdString((dir_ / "mailsort.mdb.lock").string()) +
                   "': Permission denied."},
    };
    for (const auto& c : cases) {
        // The trace names which path was made read-only when an expectation fails.
        SCOPED_TRACE(c.readOnly);
        scriptedMessages().clear();
        auto f = shown(FileForm::Comma);
        type(*f, "txtDrive", "po");
        scriptedMessages().answer(qv::platform::Answer::Ok, c.message);
        {
            // The read-only state lasts only for this block, so allTables below can read the
            // database again.
            const qv::testkit::ReadOnly readOnly(c.readOnly);
            import(*f);
        }
        EXPECT_TRUE(scriptedMessages().failures().empty());
        EXPECT_EQ(scriptedMessages().texts().size(), 1);
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(allTables(), before);
    }
}

// A sound database on a disk with no room for the log's 32 KB index beside
// it is refused plainly, never named damaged, and left as it was.
TEST_F(RefForm, ADiskThatCannotTakeTheLogIsNoDamagedDatabase) {
    // The database bytes are kept before the click, so the check after it can prove nothing was
    // written.
    seedOldData();
    const auto before = allTables();
    const std::string bytes = readAll(dir_ / "mailsort.mdb");
    generate(qv::pogen::Form::Comma);
    auto f = shown(FileForm::Comma);
    type(*f, "txtDrive", "po");
    scriptedMessages().answer(qv::platform::Answer::Ok,
                              "The database mailsort.mdb cannot be used: the disk is full or cannot be written (disk "
                              "I/O error). The database has not been changed.");
    {
        // A 16 KB file-size limit, half the 32 KB the log's index needs, holds only while the
        // click runs; it is lifted before the checks read the files.
        const qv::testkit::FileSizeLimit full(16 * 1024);
        import(*f);
    }
    EXPECT_TRUE(scriptedMessages().failures().empty());
    EXPECT_EQ(scriptedMessages().texts().size(), 1);
    EXPECT_TRUE(f->isVisible());
    // Equal bytes and no backup show the refusal happened before any change was made.
    EXPECT_EQ(readAll(dir_ / "mailsort.mdb"), bytes);
    EXPECT_FALSE(qv::fileExists("mailsort.bak"));
    EXPECT_EQ(allTables(), before);
}

TEST_F(RefForm, AFaultyFileIsReportedAndTheOldDataKept) {
    seedOldData();
    const auto before = allTables();
    generate(qv::pogen::Form::Comma);
    // Replaces the generated msortb.dat with two records, the second lacking its closing quote.
    write("msortb.dat", {R"("2","10101","FINE")", R"("2","10102","BROKEN)"});
    auto f = shown(FileForm::Comma);
    type(*f, "txtDrive", "po");
    // %1 takes the full path of the faulty file; kUnchanged is appended after it.
    const QString text = QStringLiteral("Line 2 of file %1 is not a valid comma-delimited record: a field has no "
                                        "closing quote.")
                             .arg(QString::fromStdString((po() / "msortb.dat").string())) +
                         kUnchanged;
    scriptedMessages().answer(qv::platform::Answer::Ok, text);
    import(*f);
    EXPECT_TRUE(scriptedMessages().failures().empty());
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(child<QLabel>(f.get(), "status")->isVisible());
    EXPECT_EQ(allTables(), before);
    EXPECT_TRUE(qv::fileExists("mailsort.mdb"));
}

TEST_F(RefForm, ARecordThatDoesNotFitItsFormIsReportedNotTakenForSuccess) {
    seedOldData();
    const auto before = allTables();
    generate(qv::pogen::Form::Fixed);
    // The second record, "1QA1 3", is 6 characters long and ends before columns 7-11, where the
    // selection code should be.
    write("msorta.dat", {"1QA1 210101", "1QA1 3"});
    auto f = shown(FileForm::Fixed);
    type(*f, "txtDrive", "po");
    const QString text = QStringLiteral("Line 2 of file %1 is not a valid record: it is 6 characters long, too short "
                                        "to hold its selection code (columns 7-11).")
                             .arg(QString::fromStdString((po() / "msorta.dat").string())) +
                         kUnchanged;
    scriptedMessages().answer(qv::platform::Answer::Ok, text);
    import(*f);
    EXPECT_TRUE(scriptedMessages().failures().empty());
    EXPECT_EQ(scriptedMessages().texts().size(), 1);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(allTables(), before);
}

// A stray Ctrl-Z amid the sector file, or a control character in an
// outward code, is reported with its line, not taken for success.
TEST_F(RefForm, AStrayCtrlZOrControlCharacterIsReportedWithItsLine) {
    // One damaged msorta.dat per case with the exact message it must raise.
    struct Case {
        FileForm form;
        std::string sectors;  // msorta.dat
        const char* says;
    };
    const Case cases[] = {
        {FileForm::Fixed, "1QA1 210101\r\n1QA1 310102\r\n\x1a" "1QA1 410103\r\n",
         "Line 3 of file %1 holds an end-of-file mark (Ctrl-Z) with more records after it."},
        {FileForm::Comma, "\"1\",\"QA1\",\"2\",\"10101\"\r\n\x1a\r\n\"1\",\"QA1\",\"3\",\"10102\"\r\n",
         "Line 2 of file %1 holds an end-of-file mark (Ctrl-Z) with more records after it."},
        {FileForm::Comma, "\"1\",\"QA1\",\"2\",\"10101\"\r\n\"1\",\"QA\t1\",\"3\",\"10102\"\r\n",
         "Line 2 of file %1 is not a valid record: its outward code holds a tab."},
    };
    seedOldData();
    const auto before = allTables();
    for (const auto& c : cases) {
        // Each case starts from a complete generated set of its form; writeRaw then replaces only
        // msorta.dat.
        generate(c.form == FileForm::Fixed ? qv::pogen::Form::Fixed : qv::pogen::Form::Comma);
        writeRaw("msorta.dat", c.sectors);
        auto f = shown(c.form);
        type(*f, "txtDrive", "po");
        const QString text =
            QString::fromUtf8(c.says).arg(QString::fromStdString((po() / "msorta.dat").string())) + kUnchanged;
        scriptedMessages().answer(qv::platform::Answer::Ok, text);
        import(*f);
        EXPECT_TRUE(scriptedMessages().failures().empty()) << c.says;
        // Exactly one message, the expected one, was shown.
        EXPECT_EQ(scriptedMessages().texts(), QStringList{text});
        EXPECT_TRUE(f->isVisible()) << c.says;
        EXPECT_EQ(allTables(), before) << c.says;
        scriptedMessages().clear();
    }
}

// 3000 sectors make the load's log outgrow the 32 KB limit partway through, so the failure comes
// during the write and not before it.
TEST_F(RefForm, AFullDiskDuringTheLoadIsReportedAndTheOldDataKept) {
    seedOldData();
    const auto before = allTables();
    // Enough data that the load's log outgrows the room left.
    qv::pogen::writeFiles(qv::pogen::generate({.seed = 5, .sectors = 3000}), qv::pogen::Form::Comma, dir_ / "po");
    auto f = shown(FileForm::Comma);
    type(*f, "txtDrive", "po");
    scriptedMessages().answer(qv::platform::Answer::Ok);
    {
        // The limit holds only while the click runs.
        qv::testkit::FileSizeLimit full(32 * 1024);
        import(*f);
    }
    // On a wrong count, all the texts shown are printed, joined by line ends.
    ASSERT_EQ(scriptedMessages().texts().size(), 1) << scriptedMessages().texts().join("\n").toStdString();
    const QString shownText = scriptedMessages().texts()[0];
    // Only the start of the message and its kUnchanged ending are fixed; the error text between
    // them is left to the database layer.
    EXPECT_TRUE(shownText.startsWith("The reference data could not be stored (error 3027: ")) << shownText.toStdString();
    EXPECT_TRUE(shownText.endsWith(kUnchanged)) << shownText.toStdString();
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(allTables(), before);
}

// The load succeeds, then the substituted compactor throws: three messages follow in order,
// "Database not compressed", the passed-over report, then kDone; the window closes with the new
// data kept.
TEST_F(RefForm, AFailedCompactionIsReportedAfterTheLoad) {
    generate(qv::pogen::Form::Comma);
    // A repeated key is reported too.
    write("msortd.dat", {R"("6","A","101")", R"("6","B","101")"});
    auto f = shown(FileForm::Comma);
    // The substitute ignores both names it is given and fails every time.
    f->setCompactor([](const std::string&, const std::string&) {
        throw qv::db::DbError(qv::db::err::WriteFailed, "no room");
    });
    type(*f, "txtDrive", "po");
    scriptedMessages().answer(qv::platform::Answer::Ok, "Database not compressed");
    // The passed-over report is queued without text; its content is checked below.
    scriptedMessages().answer(qv::platform::Answer::Ok);
    scriptedMessages().answer(qv::platform::Answer::Ok, kDone);
    import(*f);
    EXPECT_TRUE(scriptedMessages().failures().empty());
    ASSERT_EQ(scriptedMessages().texts().size(), 3);
    // The second record for residue 101 is a repeated key and counted as passed over.
    EXPECT_TRUE(scriptedMessages().texts()[1].contains("1 record of msortd.dat for table region"));
    EXPECT_FALSE(f->isVisible());
    // Only the first record for 101 stays, with region letter A stored as 1.
    EXPECT_EQ(rows("region"), (Rows{{"101", "1"}}));
    EXPECT_FALSE(qv::fileExists("mailsort.bak"));
}

// Held by another program, for its sole use or (as a running sortation
// holds it) shared: the tables that program reads are not changed under it.
TEST_F(RefForm, ADatabaseHeldByAnotherProgramIsLeftAlone) {
    // The import is refused whether the other program holds the database exclusively or shared.
    for (const auto mode : {qv::db::OpenMode::Exclusive, qv::db::OpenMode::Shared}) {
        SCOPED_TRACE(mode == qv::db::OpenMode::Shared ? "shared" : "exclusive");
        // Read before the holder takes the database, so the snapshot is not blocked by it.
        const auto before = rows("region");
        qv::testkit::DatabaseHolder holder(mode);
        ASSERT_TRUE(holder.holding());
        auto f = shown(FileForm::Comma);
        type(*f, "txtDrive", "po");
        scriptedMessages().clear();
        scriptedMessages().answer(qv::platform::Answer::Ok,
                                  "Another option is currently running, wait until it has finished then try again.");
        import(*f);
        EXPECT_TRUE(scriptedMessages().failures().empty());
        // No answers left means the refusal message was indeed shown.
        EXPECT_EQ(scriptedMessages().pendingAnswers(), 0u);
        EXPECT_TRUE(f->isVisible());
        // Released before reading, so rows can open the database.
        holder.release();
        EXPECT_EQ(rows("region"), before);
    }
}

// Exit closes the window without raising any message.
TEST_F(RefForm, ExitEndsTheProgram) {
    auto f = shown(FileForm::Fixed);
    QTest::mouseClick(child<QPushButton>(f.get(), "cmdExit"), Qt::LeftButton);
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(scriptedMessages().texts().isEmpty());
}

}  // namespace
