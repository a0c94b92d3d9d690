/*
 * Tests the File menu clean-up, which drops the bags and mmwork work tables, deletes the .dat work
 * files and dot-prefixed leftovers, then compacts mailsort.mdb and keeps the file it replaced as
 * mailsort.bak. Some tests drive MainWindow: they open the dialog through MnuFileClean, script the
 * answer to the message box expected on cmdOK, and check the folder afterwards. Others call
 * cleanUpWorkFiles directly and read its CleanupResult. Another holder of the database, whether a
 * shared or exclusive OtherProgram, the label configuration dialog or a forked writer, keeps the
 * file in place instead of letting it be replaced, as does a file-size limit.
 */
#include "console_fixture.h"

#include "common/parm/parmrecord.h"
#include "console/cleanup.h"
#include "console/configlabs.h"
#include "console/housekeeping.h"
#include "console/mainwindow.h"
#include "platform/forms.h"
#include "platform/messages.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

using namespace qv::console;
using namespace qv::console::testing;
using qv::db::Database;
using qv::db::OpenMode;
using qv::platform::Answer;
using qv::platform::child;
using qv::platform::testing::scriptedMessages;
namespace key = qv::parm::key;

namespace {

// Each test starts from the ConsoleTest folder; leaveAJobBehind adds what a sortation leaves, and
// the helpers read files back through fresh database connections.
class CleanupTest : public ConsoleTest {
protected:
    // What a finished job leaves: both work tables, with enough rows that
    // dropping them leaves space to win back, and the work files.
    void leaveAJobBehind() {
        auto db = Database::open("mailsort.mdb");
        for (const char* table : {"bags", "mmwork"}) {
            qv::db::TableDef def{table, {{"name", qv::db::FieldType::Text, 200}}, {}};
            db->createTable(def);
            auto rs = db->openTable(table);
            // 3000 rows of 150 characters is about 450,000 bytes per table, 900,000 for both. That
            // is enough for the compacted file to be under half the backup's size, as the size
            // checks require.
            for (int i = 0; i < 3000; ++i) {
                rs->addNew();
                // Cycling the letter with i % 26 (i = 27 gives 'b') keeps the rows from being all
                // alike.
                rs->set("name", std::string(150, char('a' + i % 26)));
                rs->update();
            }
        }
        db->close();
        // Upper- and lower-case .dat names check that matching ignores case; pofile.dat beside
        // POFILE.DAT gives two distinct files on a case-sensitive file system.
        writeFile(dir() / "DOVODEDOD.DAT", "\"merge\"\r\n");
        writeFile(dir() / "quorvel.dat", "x");
        writeFile(dir() / "POFILE.DAT", "line listing");
        writeFile(dir() / "pofile.dat", "an older listing");
        // An upper-case old backup, which the clean-up must replace with lower-case mailsort.bak.
        writeFile(dir() / "MAILSORT.BAK", "the previous backup");
        // What killed sortations left hidden: an earlier file kept while the
        // files were put in place, a temporary file and a report's PDF.
        for (const char* name : kLeftovers) writeFile(dir() / name, "Mrs A Customer, 1 High Street");
    }
    // Each name starts with a dot, so hiddenNames sees it; none ends in .dat, so the visible-.dat
    // filter in AnotherHolderKeepsTheDatabaseInPlace passes over them.
    static constexpr const char* kLeftovers[] = {".POADDR.CSV.k3pt01", ".POFILE.DAT.x1y2z3", ".printing.pdf.a1b2c3"};
    QStringList hiddenNames() const { return folderNames().filter(QRegularExpression("^\\.")); }

    static bool hasTable(const char* file, const char* table) {
        auto db = Database::open(file);
        return db->hasTable(table);
    }

    // Reads every field of the parm record as text in field order, so two files can be compared
    // field by field.
    std::vector<std::string> parmRow(const char* file) {
        auto db = Database::open(file);
        qv::parm::ParmRecord p(*db);
        std::vector<std::string> row;
        for (int i = 0; i < p.recordset().fieldCount(); ++i) row.push_back(p.recordset().get(i).toString());
        return row;
    }

    // Opens the clean-up from the File menu and presses OK.
    void pressOk(MainWindow& w, const char* expectedMessage = "Cleanup Complete") {
        // A second call reuses the dialog still open from the first press; the menu is triggered
        // only when none is open.
        if (!w.cleanup()) child<QAction>(&w, "MnuFileClean")->trigger();
        ASSERT_NE(w.cleanup(), nullptr);
        w.cleanup()->activateWindow();
        ASSERT_TRUE(waitActive(w.cleanup()));
        // The answer is queued before the click because the message box appears during it. No
        // pending answers afterwards means it was taken.
        scriptedMessages().answer(Answer::Ok, QString::fromLatin1(expectedMessage));
        QTest::mouseClick(child<QPushButton>(w.cleanup(), "cmdOK"), Qt::LeftButton);
        EXPECT_EQ(scriptedMessages().pendingAnswers(), 0u);
    }
};

}  // namespace

TEST_F(CleanupTest, AfterAJobLeavesOnlyTheCompactedDatabaseAndItsBackup) {
    leaveAJobBehind();
    const auto parmBefore = parmRow("mailsort.mdb");
    MainWindow w;
    ASSERT_TRUE(showActive(&w));
    pressOk(w);

    // The plain substring filter, ignoring case, covers DOVODEDOD.DAT, quorvel.dat and both POFILE
    // spellings.
    EXPECT_EQ(folderNames().filter(".dat", Qt::CaseInsensitive), QStringList{});
    EXPECT_EQ(hiddenNames(), QStringList{});
    ASSERT_TRUE(fs::exists(dir() / "mailsort.mdb"));
    ASSERT_TRUE(fs::exists(dir() / "mailsort.bak"));
    // The old upper-case backup is gone, replaced rather than kept beside the new one.
    EXPECT_FALSE(fs::exists(dir() / "MAILSORT.BAK"));
    for (const char* file : {"mailsort.mdb", "mailsort.bak"}) {
        EXPECT_FALSE(hasTable(file, "bags")) << file;
        EXPECT_FALSE(hasTable(file, "mmwork")) << file;
        EXPECT_TRUE(hasTable(file, "Price")) << file;
        EXPECT_EQ(parmRow(file), parmBefore) << file;
    }
    // The backup keeps the space the work tables took; the database has it back.
    EXPECT_LT(fs::file_size(dir() / "mailsort.mdb") * 2, fs::file_size(dir() / "mailsort.bak"));
    EXPECT_TRUE(w.cleanup()->isVisible());  // stays open until Cancel
}

// The second run backs up the first run's compacted file, so the new backup's size equals
// firstResult.
TEST_F(CleanupTest, TwiceInARowReplacesTheBackupWithTheFirstResult) {
    leaveAJobBehind();
    MainWindow w;
    ASSERT_TRUE(showActive(&w));
    pressOk(w);
    const auto firstBackup = fs::file_size(dir() / "mailsort.bak");
    const auto firstResult = fs::file_size(dir() / "mailsort.mdb");
    pressOk(w);
    // The new backup is the compacted database, not the one with the work tables' space.
    EXPECT_EQ(fs::file_size(dir() / "mailsort.bak"), firstResult);
    EXPECT_LT(fs::file_size(dir() / "mailsort.bak") * 2, firstBackup);
    EXPECT_TRUE(hasTable("mailsort.mdb", "parmcode"));
}

// Escape closes the dialog, and cleanup() must return to null within 2000 ms without a file or
// table changing.
TEST_F(CleanupTest, CancelChangesNothing) {
    leaveAJobBehind();
    const QStringList before = folderNames();
    MainWindow w;
    ASSERT_TRUE(showActive(&w));
    child<QAction>(&w, "MnuFileClean")->trigger();
    ASSERT_NE(w.cleanup(), nullptr);
    ASSERT_TRUE(waitActive(w.cleanup()));
    QTest::keyClick(w.cleanup(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.cleanup() == nullptr; }, 2000));
    EXPECT_EQ(folderNames(), before);
    EXPECT_TRUE(hasTable("mailsort.mdb", "bags"));
    EXPECT_TRUE(scriptedMessages().messages().empty());
}

// A shared holder opened after the dialog still lets the work tables and visible files go, but
// blocks the compaction and the backup.
TEST_F(CleanupTest, AnotherHolderKeepsTheDatabaseInPlace) {
    leaveAJobBehind();
    MainWindow w;
    ASSERT_TRUE(showActive(&w));
    child<QAction>(&w, "MnuFileClean")->trigger();
    ASSERT_NE(w.cleanup(), nullptr);
    {
        // A program started after the dialog opened still has the database open.
        OtherProgram merge(OpenMode::Shared);
        ASSERT_TRUE(merge.holding());
        pressOk(w, "Database not compressed");
    }
    EXPECT_TRUE(fs::exists(dir() / "mailsort.mdb"));
    EXPECT_FALSE(fs::exists(dir() / "mailsort.bak"));
    EXPECT_FALSE(hasTable("mailsort.mdb", "mmwork"));
    // The pattern skips names starting with a dot, so only visible .dat files are required gone.
    EXPECT_EQ(folderNames().filter(QRegularExpression("^[^.].*\\.dat$", QRegularExpression::CaseInsensitiveOption)),
              QStringList{});
    // A sortation may be putting its files in place beside it: its hidden
    // files stay for the next clean-up.
    EXPECT_EQ(hiddenNames().size(), std::size(kLeftovers));
}

// No job is left here; the configuration dialog is opened after the clean-up dialog and holds its
// own connection through the clean-up.
TEST_F(CleanupTest, OwnLabelConfigurationOpenMeanwhileKeepsItsConnection) {
    MainWindow w;
    ASSERT_TRUE(showActive(&w));
    child<QAction>(&w, "MnuFileClean")->trigger();
    child<QAction>(&w, "MnuUtilitiesConfigure")->trigger();
    ASSERT_NE(w.configLabs(), nullptr);
    // Its own open connection keeps the file from being replaced.
    pressOk(w, "Database not compressed");
    EXPECT_FALSE(fs::exists(dir() / "mailsort.bak"));
    // Its save still reaches the database in use.
    child<QLineEdit>(w.configLabs(), "txtCompName")->setText("Still Here Ltd");
    QTest::mouseClick(child<QPushButton>(w.configLabs(), "cmdOK"), Qt::LeftButton);
    EXPECT_EQ(parmText(key::CompanyName), "Still Here Ltd");
}

// An exclusive holder stops everything: the folder listing and the bags table stay exactly as
// before.
TEST_F(CleanupTest, StepProgramHoldingTheDatabaseStopsTheCleanupBeforeItStarts) {
    leaveAJobBehind();
    const QStringList before = folderNames();
    MainWindow w;
    ASSERT_TRUE(showActive(&w));
    child<QAction>(&w, "MnuFileClean")->trigger();
    {
        OtherProgram labels(OpenMode::Exclusive);
        ASSERT_TRUE(labels.holding());
        pressOk(w, "Another option is currently running, wait until it has finished then try again.");
    }
    EXPECT_EQ(folderNames(), before);
    EXPECT_TRUE(hasTable("mailsort.mdb", "bags"));
}

TEST_F(CleanupTest, FailedCompactionPutsTheDatabaseBack) {
    leaveAJobBehind();
    const auto parmBefore = parmRow("mailsort.mdb");
    // The compaction step is replaced by one that leaves a partial target and throws. The tables
    // are already dropped by then, so bags is gone, yet mailsort.mdb must stay whole with its parm
    // row unchanged and no backup made.
    const CleanupResult r = cleanUpWorkFiles([](const std::string&, const std::string& target) {
        writeFile(target, "half a file");
        throw qv::db::DbError(qv::db::err::WriteFailed, "disk full");
    });
    EXPECT_FALSE(r.compacted);
    EXPECT_EQ(r.compactionFailure, "disk full");
    EXPECT_FALSE(fs::exists(dir() / "mailsort.bak"));
    EXPECT_TRUE(qv::db::Database::selfContained("mailsort.mdb"));
    EXPECT_EQ(parmRow("mailsort.mdb"), parmBefore);
    EXPECT_FALSE(hasTable("mailsort.mdb", "bags"));
}

// On a folder with no job, the clean-up still opens and compacts, and both the result and the
// backup keep parmcode.
TEST_F(CleanupTest, MissingWorkTablesAndFilesArePassedOver) {
    const CleanupResult r = cleanUpWorkFiles();
    EXPECT_TRUE(r.opened);
    EXPECT_TRUE(r.compacted);
    EXPECT_TRUE(hasTable("mailsort.mdb", "parmcode"));
    EXPECT_TRUE(hasTable("mailsort.bak", "parmcode"));
}

TEST_F(CleanupTest, DatabaseGoneBeforeOkIsReportedNotCompleted) {
    MainWindow w;
    ASSERT_TRUE(showActive(&w));
    child<QAction>(&w, "MnuFileClean")->trigger();
    // The file vanishes after the dialog opened but before OK, so the failure comes from opening
    // it during the press.
    fs::remove(dir() / "mailsort.mdb");
    // Told as every program tells a database it cannot find.
    pressOk(w, "An unexpected error has occurred.  Please make a note of the following error details and contact "
               "Brackwith Mailing Services.  Error number: 3024  Description: Could not find the database file "
               "'mailsort.mdb'.");
    EXPECT_FALSE(fs::exists(dir() / "mailsort.mdb"));
}

TEST_F(CleanupTest, ACompactionThatFailsOnAFullDiskIsReportedNotCompleted) {
    leaveAJobBehind();
    MainWindow w;
    ASSERT_TRUE(showActive(&w));
    child<QAction>(&w, "MnuFileClean")->trigger();
    ASSERT_NE(w.cleanup(), nullptr);
    w.cleanup()->activateWindow();
    ASSERT_TRUE(waitActive(w.cleanup()));
    // A full disk: no file may grow beyond a few pages.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // 36 * 1024 = 36,864 bytes, small enough that the compacted copy cannot be written.
    small.rlim_cur = 36 * 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    scriptedMessages().answer(Answer::Ok, "Database not compressed");
    QTest::mouseClick(child<QPushButton>(w.cleanup(), "cmdOK"), Qt::LeftButton);
    // The normal limit is restored straight after the click so that the checks below can open and
    // write files.
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(scriptedMessages().texts(), QStringList{"Database not compressed"});
    EXPECT_FALSE(hasTable("mailsort.mdb", "bags"));
    EXPECT_TRUE(qv::db::Database::selfContained("mailsort.mdb"));
    // Only mailsort.mdb may remain: no backup and no partial compaction file with the name.
    EXPECT_EQ(folderNames().filter("mailsort", Qt::CaseInsensitive), QStringList{"mailsort.mdb"});
}

TEST_F(CleanupTest, WorkTablesThatCannotBeDroppedAreReportedNotCompleted) {
    leaveAJobBehind();
    // Another program is in the middle of writing and keeps the file busy.
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    // The child opens the database, starts a transaction and updates the parm record, then holds
    // it open until the parent writes to done.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // _exit ends the forked copy without running the parent's exit handlers or test teardown.
    if (pid == 0) {
        auto db = Database::open("mailsort.mdb");
        db->beginTransaction();
        qv::parm::ParmRecord p(*db);
        p.edit();
        p.set(key::CompanyName, "Busy Ltd");
        p.update();
        char c = 1;
        (void)!write(ready[1], &c, 1);
        (void)!read(done[0], &c, 1);
        _exit(0);
    }
    char c = 0;
    // Waiting for the ready byte ensures the clean-up runs while the child's transaction is still
    // open.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    const CleanupResult r = cleanUpWorkFiles();
    (void)!write(done[1], &c, 1);
    waitpid(pid, nullptr, 0);
    EXPECT_TRUE(r.opened);
    EXPECT_NE(r.dropFailure, "");
    EXPECT_FALSE(r.compacted);
    EXPECT_TRUE(hasTable("mailsort.mdb", "bags"));
    EXPECT_FALSE(fs::exists(dir() / "mailsort.bak"));
}
