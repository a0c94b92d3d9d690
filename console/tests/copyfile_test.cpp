/*
 * Checks the copy of the Post Office line listing to a diskette drive through the main window's
 * CopyFile action. The fixture writes a sorted job of one address and maps drive A to a folder
 * under the test directory and drive B to a folder that is never created, so copies land where the
 * test can read them and B fails. Each test opens the dialog from a shown MainWindow, presses OK,
 * and checks the scripted message and the drive folder's contents. A refused copy must leave the
 * folder empty and the dialog open.
 */
#include "console_fixture.h"

#include "common/jobtables.h"
#include "common/parm/parmrecord.h"
#include "common/testing/parmkeys.h"
#include "common/testing/sortedjob.h"
#include "console/housekeeping.h"
#include "console/mainwindow.h"
#include "platform/drives.h"
#include "platform/forms.h"
#include "platform/messages.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>

#include <fstream>
#include <functional>

using namespace qv::console;
using namespace qv::console::testing;
using qv::platform::Answer;
using qv::platform::Icon;
using qv::platform::child;
using qv::platform::testing::scriptedMessages;

namespace {

class CopyFileTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        sortedJob();
        floppy_ = dir() / "floppy";
        fs::create_directories(floppy_);
        // Drive letters resolve through setDriveFolder, so the copy goes to floppy_ rather than to
        // a real drive.
        qv::platform::setDriveFolder('A', QString::fromStdString(floppy_.string()));
        qv::platform::setDriveFolder('B', QString::fromStdString((dir() / "no-second-drive").string()));
    }

    CopyFileDialog* open(MainWindow& w) {
        // The main window creates the dialog when its action is triggered and hands it out through
        // copyFile, which is null when none is open.
        child<QAction>(&w, "CopyFile")->trigger();
        CopyFileDialog* d = w.copyFile();
        EXPECT_NE(d, nullptr);
        if (d) {
            // EXPECT rather than ASSERT, since the function returns a value; callers ASSERT that
            // the pointer is not null.
            EXPECT_TRUE(waitActive(d));
        }
        return d;
    }

    // A job of one address, sorted by the keys as they stand (a bag limit of 1000).
    void sortedJob() {
        // The bag limit is one of the keys the job is sorted by; a later case changes it to 2000
        // to make the listing out of date.
        qv::testkit::setParmKeys({{"BagMax", "1000"}});
        qv::testkit::writeSortedJob();
    }

    fs::path floppy_;
};

}  // namespace

TEST_F(CopyFileTest, CopiesTheListingToTheRootOfDriveA) {
    writeFile(dir() / "POFILE.DAT", "0001 12\r\n0002 3\r\n");  // as the sortation spells it
    // A stale listing on the diskette that the copy must replace.
    writeFile(floppy_ / "POFILE.DAT", "last month's listing");
    MainWindow w;
    ASSERT_TRUE(showActive(&w));
    CopyFileDialog* d = open(w);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Copy PO Line List File to Diskette");
    EXPECT_EQ(child<QLineEdit>(d, "txtDrive")->text(), "A");
    // Success is reported without an icon, and its answer is scripted before OK.
    scriptedMessages().answer(Answer::Ok, "Copy to diskette complete");
    QTest::mouseClick(child<QPushButton>(d, "cmdOK"), Qt::LeftButton);
    EXPECT_EQ(scriptedMessages().pendingAnswers(), 0u);
    EXPECT_EQ(scriptedMessages().messages().at(0).icon, Icon::None);
    // One file there, with the new listing, under the name it already had.
    ASSERT_EQ(std::distance(fs::directory_iterator(floppy_), fs::directory_iterator()), 1);
    EXPECT_EQ(readFile(floppy_ / "POFILE.DAT"), "0001 12\r\n0002 3\r\n");
    // The dialog stays open after a copy.
    EXPECT_TRUE(d->isVisible());
}

TEST_F(CopyFileTest, FailuresShowTheirDescriptionAndKeepTheDialog) {
    struct Case {
        bool listing;
        const char* drive;
        const char* message;  // the start of the description
    };
    // The drive text forms a path such as A:\pofile.dat, so an empty drive gives :\pofile.dat and
    // a digit gives 7:\pofile.dat; messages are matched only by how they start.
    const Case cases[] = {
        {false, "A", "File not found: pofile.dat"},
        {true, "", "Bad file name or number: :\\pofile.dat"},
        {true, "B", "Path not found: drive B"},
        {true, "7", "Bad file name or number: 7:\\pofile.dat"},
    };
    MainWindow w;
    ASSERT_TRUE(showActive(&w));
    CopyFileDialog* d = open(w);
    ASSERT_NE(d, nullptr);
    auto* drive = child<QLineEdit>(d, "txtDrive");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Each case starts without the listing and writes it back only when it needs one.
        fs::remove(dir() / "pofile.dat");
        if (c.listing) writeFile(dir() / "pofile.dat", "listing");
        scriptedMessages().clear();
        scriptedMessages().answer(Answer::Ok);
        drive->setFocus();
        drive->selectAll();
        // The drive box is emptied by keys before the case's drive is typed, so an empty drive
        // leaves it empty.
        QTest::keyClick(drive, Qt::Key_Backspace);
        QTest::keyClicks(drive, c.drive);
        QTest::mouseClick(child<QPushButton>(d, "cmdOK"), Qt::LeftButton);
        ASSERT_EQ(scriptedMessages().messages().size(), 1u);
        EXPECT_TRUE(scriptedMessages().messages()[0].text.startsWith(c.message))
            << scriptedMessages().messages()[0].text.toStdString();
        EXPECT_EQ(scriptedMessages().messages()[0].icon, Icon::Exclamation);
        EXPECT_TRUE(d->isVisible());
    }
    // No failing case put anything on the diskette.
    EXPECT_TRUE(fs::is_empty(floppy_));
}

// The listing goes to the Post Office only as the line listing of the job in
// hand, sorted by the keys it has now. Each job below has a listing lying
// beside it that must stay where it is.
TEST_F(CopyFileTest, OnlyTheListingOfTheJobSortedByItsKeysIsCopied) {
    writeFile(dir() / "POFILE.DAT", "0001 12\r\n");
    const QString earlier =
        "POFILE.DAT is the line listing of an earlier job: the job imported since has not been sorted. Run Print PO "
        "Reports first, then copy the listing.";
    const QString noJob =
        "POFILE.DAT is the line listing of no job in hand: the job's work table is missing or empty. Run Apply "
        "Mailsort Codes and Print PO Reports first, then copy the listing.";
    struct Case {
        const char* name;
        std::function<void(qv::db::Database&)> job;  // done to the sorted job
        QString message;
    };
    // Each case alters a freshly sorted job in one way, and each change must stop the copy with
    // its own message.
    const Case cases[] = {
        {"a new import", [](qv::db::Database& db) { qv::jobtables::dropSort(db); }, earlier},
        {"a cancelled sortation",
         [](qv::db::Database& db) { qv::jobtables::makeSort(db, {}); }, earlier},
        {"sorted before the keys were kept",
         [](qv::db::Database& db) { qv::jobtables::dropIfThere(db, qv::jobtables::SortKeys); },
         "POFILE.DAT has not been copied. The job was sorted before the suite kept the keys it was sorted by, so "
         "nothing tells whether its bags are those of the job as it stands. Run Print PO Reports again, then copy "
         "the listing."},
        {"a sortation that did not put all its files in place",
         [](qv::db::Database& db) { qv::jobtables::filesPlacing(db, {}); },
         "POFILE.DAT has not been copied. The job's last sortation did not finish putting its Post Office files in "
         "place, so they may not be the files of its bags. Run Print PO Reports again, then copy the listing."},
        {"Post Office data loaded since the sort",
         [](qv::db::Database& db) { qv::jobtables::countDataLoad(db); },
         "POFILE.DAT has not been copied. The Post Office data has been loaded since the job was sorted. Run Apply "
         "Mailsort Codes and Print PO Reports again, then copy the listing."},
        {"no work table", [](qv::db::Database& db) { qv::jobtables::dropIfThere(db, qv::jobtables::Mmwork); },
         noJob},
        {"an empty work table",
         [](qv::db::Database& db) {
             qv::jobtables::dropIfThere(db, qv::jobtables::Mmwork);
             db.createTable(qv::jobtables::mmworkDef());
         },
         noJob},
        {"the bag limit changed since",
         [](qv::db::Database& db) {
             qv::parm::ParmRecord p(db);
             p.edit();
             p.set("BagMax", "2000");
             p.update();
         },
         "POFILE.DAT lists the job as it was sorted, and the job's keys have changed since: the bag limit was "
         "\"1000\" when the job was sorted and is now \"2000\". Run Print PO Reports again, then copy the listing."},
    };
    MainWindow w;
    ASSERT_TRUE(showActive(&w));
    CopyFileDialog* d = open(w);
    ASSERT_NE(d, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sorting again before each case undoes the last case's change, so each case tests only
        // its own.
        sortedJob();
        {
            // The database object ends with the block, before OK makes the dialog read the
            // database.
            auto db = qv::db::Database::open("mailsort.mdb");
            c.job(*db);
        }
        scriptedMessages().clear();
        scriptedMessages().answer(Answer::Ok, c.message);
        QTest::mouseClick(child<QPushButton>(d, "cmdOK"), Qt::LeftButton);
        EXPECT_EQ(scriptedMessages().pendingAnswers(), 0u);
        ASSERT_EQ(scriptedMessages().messages().size(), 1u);
        EXPECT_EQ(scriptedMessages().messages().at(0).icon, Icon::Exclamation);
        // A refused copy leaves the diskette empty.
        EXPECT_TRUE(fs::is_empty(floppy_));
    }

    // With the job sorted by its current keys, the same listing copies.
    sortedJob();
    scriptedMessages().clear();
    scriptedMessages().answer(Answer::Ok, "Copy to diskette complete");
    QTest::mouseClick(child<QPushButton>(d, "cmdOK"), Qt::LeftButton);
    EXPECT_EQ(scriptedMessages().pendingAnswers(), 0u);
    EXPECT_EQ(readFile(floppy_ / "pofile.dat"), "0001 12\r\n");
}

// A database that cannot be read cannot say whose listing lies here: nothing
// is copied, and the message says why.
TEST_F(CopyFileTest, ADatabaseThatCannotBeReadCopiesNothing) {
    writeFile(dir() / "POFILE.DAT", "0001 12\r\n");
    sortedJob();
    MainWindow w;
    ASSERT_TRUE(showActive(&w));
    CopyFileDialog* d = open(w);
    ASSERT_NE(d, nullptr);
    const QString lead =
        "POFILE.DAT has not been copied: the database cannot be read to tell whether it is the line listing of the "
        "job in hand. ";
    {
        // A holder with the database open exclusively stands for another option running; it is
        // released at the end of the block.
        qv::testkit::DatabaseHolder sortation(qv::db::OpenMode::Exclusive);
        ASSERT_TRUE(sortation.holding());
        scriptedMessages().answer(Answer::Ok);
        QTest::mouseClick(child<QPushButton>(d, "cmdOK"), Qt::LeftButton);
        ASSERT_EQ(scriptedMessages().messages().size(), 1u);
        EXPECT_EQ(scriptedMessages().messages().at(0).text,
                  lead + "Another option is currently running, wait until it has finished then try again.");
    }
    EXPECT_TRUE(fs::is_empty(floppy_));

    {
        // The file's header gone: no database at all.
        std::fstream f(dir() / "mailsort.mdb", std::ios::in | std::ios::out | std::ios::binary);
        const std::string zeros(100, '\0');
        f.write(zeros.data(), std::streamsize(zeros.size()));
    }
    scriptedMessages().clear();
    scriptedMessages().answer(Answer::Ok);
    QTest::mouseClick(child<QPushButton>(d, "cmdOK"), Qt::LeftButton);
    ASSERT_EQ(scriptedMessages().messages().size(), 1u);
    // Only the start is compared, since the unexpected error's own text may follow.
    EXPECT_TRUE(scriptedMessages().messages().at(0).text.startsWith(lead + "An unexpected error has occurred."))
        << scriptedMessages().messages().at(0).text.toStdString();
    EXPECT_TRUE(fs::is_empty(floppy_));
}

TEST_F(CopyFileTest, DriveBoxTakesOneCharacter) {
    MainWindow w;
    ASSERT_TRUE(showActive(&w));
    CopyFileDialog* d = open(w);
    ASSERT_NE(d, nullptr);
    auto* drive = child<QLineEdit>(d, "txtDrive");
    drive->setFocus();
    drive->selectAll();
    // The box keeps the first character typed and drops the second.
    QTest::keyClicks(drive, "BA");
    EXPECT_EQ(drive->text(), "B");
    QTest::keyClick(d, Qt::Key_Escape);
    // Escape closes the dialog, and the main window's copyFile turns null once it is gone, which
    // may not be at once, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.copyFile() == nullptr; }, 2000));
}
