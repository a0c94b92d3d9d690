// The window: its start and run guard, interactive and sequenced runs, the
// stop, the hand-over and the messages of a run that cannot go on.
#include "coding/importwindow.h"
#include "common/testing/sortedjob.h"
#include "platform/platform.h"
#include "platform/testing/filelimit.h"
#include "platform/testing/readonly.h"
#include "platform/testing/test_services.h"
#include "tests/fixture.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <optional>

using namespace qv::coding;
using namespace qv::platform;
using qv::platform::testing::recordingLauncher;
using qv::platform::testing::recordingPrinter;
using qv::platform::testing::scriptedMessages;
namespace key = qv::parm::key;

namespace {

// The fixed start of the unexpected-error message; an error number and its description follow it.
const QString kUnexpected =
    "An unexpected error has occurred.  Please make a note of the following error details and contact Brackwith "
    "Mailing Services.  Error number: ";

// Each test starts with one pcode row and one place row that code LS1 4AB in LEEDS, and a company
// name for the report header.
class Window : public fixture::DatabaseFolder {
protected:
    void SetUp() override {
        DatabaseFolder::SetUp();
        addPcode({{"LS1 4", "12345", 3}});
        addPlaces({{"LEEDS", "123", 2}});
        setParm({{"Company Name", "Acme Mailing"}});
    }
    // The window is destroyed before the base removes its folder. Every answer a test scripted
    // must have been used by a message that was shown.
    void TearDown() override {
        form_.reset();
        EXPECT_EQ(scriptedMessages().pendingAnswers(), 0u);
        DatabaseFolder::TearDown();
    }

    // A comma file of n good addresses and its layout.
    std::string customers(int n, const std::string& name = "cust.csv") {
        std::vector<std::string> lines;
        for (int i = 1; i <= n; ++i) lines.push_back("Customer " + std::to_string(i) + ",1 High St,LEEDS,LS1 4AB,R");
        const std::string file = writeFile(name, lines);
        setLayout(file, "N", "N", {{Name1, {1, 1}}, {Address11, {2, 2}}, {Town, {3, 3}}, {Postcode1, {4, 4}}});
        return file;
    }
    // Setting RunAlone and RunCodes to Y makes the next window loaded run by itself; reports and
    // labels choose what is started after it.
    void sequence(const char* reports, const char* labels) {
        setParm({{key::RunAlone, "Y"}, {key::RunCodes, "Y"}, {key::RunReports, reports}, {key::RunLabels, labels}});
    }

    // Form_Load must succeed here. Sequenced tests then show the window and wait for the end;
    // interactive ones click Import.
    ImportWindow& start() {
        form_ = std::make_unique<ImportWindow>();
        EXPECT_TRUE(form_->Form_Load());
        return *form_;
    }
    // Waits until the window is active, so that the clicks and timers that follow reach it.
    void show() {
        form_->show();
        form_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    }
    // Keeps the event loop turning for up to 20 seconds until the program has ended.
    void waitForEnd() { QTRY_VERIFY_WITH_TIMEOUT(form_->programEnded(), 20000); }

    // Runs `act` once, at the first yield of a run.
    void duringRun(std::function<void()> act) {
        // The zero-interval timer fires on every pass of the event loop, including the passes a
        // run makes when it yields. It does nothing until a run is under way, then stops itself so
        // that act runs once. Parenting it to the window deletes it with the window.
        auto* t = new QTimer(form_.get());
        t->setInterval(0);
        QObject::connect(t, &QTimer::timeout, form_.get(), [this, t, act] {
            if (!form_->runUnderWay()) return;
            t->stop();
            act();
        });
        t->start();
    }

    template <class W>
    W* ctl(const char* name) {
        // Finds a control of the window by its object name.
        return child<W>(form_.get(), name);
    }
    // mouseClick returns only when the button's handler does, so an interactive run has ended by
    // the next line; actions in the middle of a run therefore go through duringRun.
    void click(const char* name) { QTest::mouseClick(ctl<QPushButton>(name), Qt::LeftButton); }
    QString status() { return ctl<QLabel>("Status")->text(); }
    // Searches every line printed since the recorder was last cleared for the summary's first
    // label.
    bool summaryPrinted() { return recordingPrinter().texts().join('\n').contains("Records Processed:"); }
    // A finished interactive run of n addresses, the job a later run replaces.
    void earlierJob(int n) {
        // The earlier job is imported by a window that is never shown. Its scope ends before the
        // test's own window is made, and the printer is cleared so that later checks see only the
        // later run.
        customers(n, "earlier.csv");
        {
            ImportWindow first;
            ASSERT_TRUE(first.Form_Load());
            first.cmdImport_Click();
        }
        ASSERT_EQ(mmwork().size(), std::size_t(n));
        recordingPrinter().clear();
    }
    void expectCancelledMessage() {
        // A cancelled run must show exactly one box, an information box with this text.
        ASSERT_EQ(scriptedMessages().messages().size(), 1u);
        EXPECT_EQ(scriptedMessages().messages()[0].text,
                  "The import was cancelled. Nothing has been changed: the records read so far have not been stored.");
        EXPECT_EQ(scriptedMessages().messages()[0].icon, Icon::Information);
    }

    std::unique_ptr<ImportWindow> form_;
};

// A freshly loaded window holds the database open but not shared, and the All option is chosen.
TEST_F(Window, OpensWithItsCaptions) {
    start();
    EXPECT_EQ(form_->windowTitle(), "Apply Mailsort Codes");
    EXPECT_EQ(form_->objectName(), "Form1");  // the old form's name
    EXPECT_EQ(ctl<QLabel>("Label1")->text(), "Quorvel - Database Import");
    EXPECT_EQ(ctl<QLabel>("Label3")->text(),
              "If too many errors are reported, the names and addresses can be corrected and this program re-run  "
              "before printing the Post Office reports.");
    EXPECT_TRUE(ctl<QRadioButton>("optAll")->isChecked());
    EXPECT_EQ(ctl<QRadioButton>("optSummary")->text(), "Only Print Summary.");
    EXPECT_EQ(ctl<QPushButton>("cmdImport")->text(), "Import");
    EXPECT_EQ(ctl<QPushButton>("cmdCancel")->text(), "Cancel");
    EXPECT_EQ(status(), " ");
    EXPECT_TRUE(form_->databaseOpen());
    EXPECT_FALSE(form_->databaseShared());
}

TEST_F(Window, RefusesToStartWhileAnotherProgramHoldsTheDatabase) {
    // The lock is taken before the window loads, so Form_Load fails, shows one exclamation box and
    // marks the program ended.
    auto held = qv::db::DatabaseLock::exclusive("mailsort.mdb");
    scriptedMessages().answer(Answer::Ok,
                              "Another option is currently running, wait until it has finished then try again.");
    form_ = std::make_unique<ImportWindow>();
    EXPECT_FALSE(form_->Form_Load());
    EXPECT_TRUE(form_->programEnded());
    ASSERT_EQ(scriptedMessages().messages().size(), 1u);
    EXPECT_EQ(scriptedMessages().messages()[0].icon, Icon::Exclamation);
}

TEST_F(Window, ADatabaseFileThatCannotBeUsedIsRefusedByName) {
    const struct {
        const char* what;
        std::function<void()> make;
        std::filesystem::path readOnly;  // while the form loads; empty for none
        QString message;
        std::uint64_t room = 0;  // bytes a file may reach while the form loads; 0 for no limit
    } cases[] = {
        {"a read-only file", [] {}, dir_ / "mailsort.mdb", "The database mailsort.mdb is read-only."},
        {"a read-only folder", [] {}, dir_,
         "Cannot create the lock file '" + QString::fromStdString((dir_ / "mailsort.mdb.lock").string()) +
             "': Permission denied."},
        {"two files of one name", [] { std::filesystem::copy_file("mailsort.mdb", "MAILSORT.MDB"); }, {},
         "More than one file here is named Mailsort.mdb (MAILSORT.MDB, mailsort.mdb): keep one of them."},
        // No room for the log's 32 KB index beside a sound file.
        {"a disk that cannot take the log", [] {}, {},
         "The database mailsort.mdb cannot be used: the disk is full or cannot be written (disk I/O error). The "
         "database has not been changed.",
         16 * 1024},
    };
    // Each case builds its hindrance, then loads a new window. The read-only mark and the
    // file-size limit last only for the block around Form_Load, so the teardown and the next case
    // can write again. Every case must end the program with status 1 and one critical box.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh recording services for each case, so that message counts and scripted answers
        // start from nothing.
        qv::platform::testing::installTestServices();
        c.make();
        scriptedMessages().answer(Answer::Ok, c.message);
        form_ = std::make_unique<ImportWindow>();
        {
            std::optional<qv::testkit::ReadOnly> readOnly;
            if (!c.readOnly.empty()) readOnly.emplace(c.readOnly);
            std::optional<qv::testkit::FileSizeLimit> full;
            if (c.room) full.emplace(c.room);
            EXPECT_FALSE(form_->Form_Load());
        }
        EXPECT_TRUE(form_->programEnded());
        EXPECT_EQ(form_->exitStatus(), 1);
        EXPECT_EQ(scriptedMessages().pendingAnswers(), 0u);
        ASSERT_EQ(scriptedMessages().messages().size(), 1u);
        EXPECT_EQ(scriptedMessages().messages()[0].icon, Icon::Critical);
        form_.reset();
        // Removes the second file made by the case of two names; in the other cases there is no
        // such file, and nothing is removed.
        std::filesystem::remove("MAILSORT.MDB");
    }
}

// With reports Y the first program is started whatever labels says; with reports N and labels Y
// the other program is started. With both N nothing starts and RunAlone is set back to N. RunCodes
// stays Y in every case.
TEST_F(Window, SequencedRunHandsOnByTheRunFlags) {
    struct Case {
        const char* reports;
        const char* labels;
        QStringList started;
        const char* runAloneAfter;
    };
    const Case cases[] = {
        {"Y", "Y", {"zolbern.exe"}, "Y"},
        {"N", "Y", {"mistrel.exe"}, "Y"},
        {"N", "N", {}, "N"},
    };
    for (const auto& c : cases) {
        qv::platform::testing::installTestServices();
        customers(12);
        sequence(c.reports, c.labels);
        start();
        // In a sequence the buttons and options are disabled from the load onward, before the
        // window is shown.
        for (const char* name : {"cmdImport", "cmdCancel"}) EXPECT_FALSE(ctl<QPushButton>(name)->isEnabled());
        for (const char* name : {"optAll", "optSummary"}) EXPECT_FALSE(ctl<QRadioButton>(name)->isEnabled());
        show();
        waitForEnd();
        EXPECT_EQ(recordingLauncher().commands(), c.started) << c.reports << c.labels;
        EXPECT_EQ(parmText(key::RunAlone), c.runAloneAfter) << c.reports << c.labels;
        EXPECT_EQ(parmText(key::RunCodes), "Y");
        // After the hand-over the database is closed and the window is hidden.
        EXPECT_FALSE(form_->databaseOpen());
        EXPECT_FALSE(form_->isVisible());
        EXPECT_EQ(mmwork().size(), 12u);
        // The full report: its header, then the summary on a page of its own.
        ASSERT_EQ(recordingPrinter().documents().size(), 1u);
        const auto& pages = recordingPrinter().documents()[0];
        // Twelve good addresses print nothing beyond page 1's header, so page 2 holds the summary,
        // whose fourth line is the processed count.
        ASSERT_EQ(pages.size(), 2u);
        EXPECT_TRUE(pages[0][0].text.endsWith("Page: 1"));
        EXPECT_EQ(pages[1][3].text, "                        Records Processed:          12");
        form_.reset();
    }
}

// The report goes to a PDF in a folder that cannot take it (a file holds
// the folder's name): the rows are stored, the failure is shown with its
// cause, and a sequenced run hands nothing on.
TEST_F(Window, AReportThatCannotBeWrittenIsReportedAndEndsTheSequence) {
    // Each case runs once sequenced and once alone. The report fails only after the 30 rows are
    // stored.
    for (const bool inSequence : {true, false}) {
        SCOPED_TRACE(inSequence ? "sequenced" : "alone");
        qv::platform::testing::installTestServices();
        customers(30);
        if (inSequence) sequence("Y", "Y");
        // A plain file takes the name that the PDF folder needs.
        writeFile("reports", {"not a folder"});
        auto pdf = std::make_shared<PdfPrinter>();
        pdf->setPdfFolder(QString::fromStdString((dir_ / "reports").string()));
        setPrinter(pdf);
        // An answer with no text to check, for the one failure box.
        scriptedMessages().answer(Answer::Ok);
        start();
        show();
        // A sequenced run starts when the window is shown; an interactive run starts with the
        // click.
        if (inSequence) waitForEnd();
        else click("cmdImport");
        const QStringList shown = scriptedMessages().texts();
        ASSERT_EQ(shown.size(), 1) << shown.join('\n').toStdString();
        EXPECT_TRUE(shown[0].startsWith("The records have been stored, but the report could not be printed: "));
        EXPECT_TRUE(shown[0].contains(QString::fromStdString((dir_ / "reports").string()))) << shown[0].toStdString();
        EXPECT_EQ(mmwork().size(), 30u);
        EXPECT_TRUE(recordingLauncher().commands().isEmpty());
        EXPECT_EQ(parmText(key::RunAlone), "N");
        // Only the sequenced run ends the program, with status 1; an interactive run leaves the
        // window open.
        EXPECT_EQ(form_->programEnded(), inSequence);
        if (inSequence) {
            EXPECT_EQ(form_->exitStatus(), 1);
        }
        form_.reset();
    }
    qv::platform::testing::installTestServices();
}

// The launcher refuses every start, so the hand-over fails with its cause in the message, RunAlone
// goes back to N and the database is closed.
TEST_F(Window, AHandOverThatCannotStartTheNextProgramEndsTheSequence) {
    customers(3);
    sequence("Y", "N");
    recordingLauncher().setFailing(true, "no such program");
    scriptedMessages().answer(Answer::Ok, "The program zolbern.exe could not be started: no such program");
    start();
    show();
    waitForEnd();
    EXPECT_EQ(parmText(key::RunAlone), "N");
    EXPECT_FALSE(form_->databaseOpen());
}

TEST_F(Window, ASequencedRunStoppedByCancelEndsTheSequence) {
    earlierJob(4);
    customers(35);
    sequence("Y", "Y");
    start();
    // Cancel is pressed at the run's first yield. The sequence disabled it at load, but it is
    // enabled while the run is under way.
    duringRun([this] {
        EXPECT_TRUE(ctl<QPushButton>("cmdCancel")->isEnabled());
        click("cmdCancel");
    });
    scriptedMessages().answer(Answer::Ok);
    show();
    waitForEnd();
    // A stop the user asked for is no failure; the earlier job stays whole.
    EXPECT_EQ(form_->exitStatus(), 0);
    EXPECT_EQ(status(), "Import incomplete");
    expectCancelledMessage();
    EXPECT_TRUE(recordingLauncher().commands().isEmpty());
    EXPECT_EQ(parmText(key::RunAlone), "N");
    // Only the four earlier rows remain, headed by the earlier file's first customer, and no
    // report document was begun.
    const auto rows = mmwork();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].text("name"), "Customer 1");
    EXPECT_FALSE(summaryPrinted());
    EXPECT_TRUE(recordingPrinter().documents().empty());
}

// After a finished interactive run, Cancel reads Exit and the database is shared; the window stays
// open for another run.
TEST_F(Window, InteractiveRunsThenExit) {
    customers(25);
    start();
    show();
    click("cmdImport");
    EXPECT_EQ(status(), "Import complete");
    EXPECT_EQ(ctl<QPushButton>("cmdCancel")->text(), "Exit");
    EXPECT_TRUE(form_->databaseShared());
    EXPECT_TRUE(summaryPrinted());
    EXPECT_EQ(form_->counters().processed, 25);

    // A second run re-creates mmwork on the shared database.
    customers(3, "other.csv");
    recordingPrinter().clear();
    click("cmdImport");
    EXPECT_EQ(mmwork().size(), 3u);
    EXPECT_TRUE(summaryPrinted());
    EXPECT_TRUE(recordingLauncher().commands().isEmpty());
    EXPECT_FALSE(form_->programEnded());

    // Exit now ends the program and closes the database.
    click("cmdCancel");
    EXPECT_TRUE(form_->programEnded());
    EXPECT_FALSE(form_->databaseOpen());
}

// A stopped run keeps the Cancel caption and the four earlier rows, and a second click imports all
// 35 records.
TEST_F(Window, AStoppedInteractiveRunCanBeRunAgain) {
    earlierJob(4);
    customers(35);
    start();
    show();
    duringRun([this] { click("cmdCancel"); });
    scriptedMessages().answer(Answer::Ok);
    click("cmdImport");
    EXPECT_EQ(status(), "Import incomplete");
    EXPECT_EQ(ctl<QPushButton>("cmdCancel")->text(), "Cancel");
    expectCancelledMessage();
    EXPECT_EQ(mmwork().size(), 4u);
    EXPECT_FALSE(summaryPrinted());
    EXPECT_FALSE(form_->programEnded());
    EXPECT_EQ(parmText(key::RunAlone), "N");

    click("cmdImport");
    EXPECT_EQ(status(), "Import complete");
    EXPECT_EQ(mmwork().size(), 35u);
    EXPECT_TRUE(summaryPrinted());
}

// The second press comes in the middle of the run and is ignored: 30 records are processed, not
// 60, and there is one report document.
TEST_F(Window, ASecondPressOfImportDuringARunDoesNothing) {
    customers(30);
    start();
    show();
    duringRun([this] { click("cmdImport"); });
    click("cmdImport");
    EXPECT_EQ(form_->counters().processed, 30);
    EXPECT_EQ(mmwork().size(), 30u);
    EXPECT_EQ(recordingPrinter().documents().size(), 1u);
}

// Closing the window in the middle of a run cancels it as the button does, then ends the program;
// the earlier rows are kept.
TEST_F(Window, ClosingTheWindowDuringARunStopsItAndEnds) {
    earlierJob(4);
    customers(35);
    start();
    show();
    duringRun([this] { form_->close(); });
    scriptedMessages().answer(Answer::Ok);
    click("cmdImport");
    EXPECT_TRUE(form_->programEnded());
    expectCancelledMessage();
    EXPECT_EQ(mmwork().size(), 4u);
    EXPECT_FALSE(summaryPrinted());
}

// A layout that reads no records, or of no type the import knows, is refused
// before anything changes: the sorted earlier job stays with its bags, the
// program ends with status 1, and a sequence ends with RunAlone "N".
TEST_F(Window, ALayoutOfTypeDOrOfAnUnknownTypeIsRefusedAndTheEarlierJobKept) {
    struct Case {
        const char* what;
        qv::db::Value type;
        bool inSequence;
        Icon icon;
    };
    // Type D gets its own critical message, which names the file. Any other type, Null included,
    // gets the incorrect-type message with no icon.
    const Case cases[] = {
        {"type D, alone", qv::db::Value("D"), false, Icon::Critical},
        {"type D, sequenced", qv::db::Value("D"), true, Icon::Critical},
        {"type X, alone", qv::db::Value("X"), false, Icon::None},
        {"type X, sequenced", qv::db::Value("X"), true, Icon::None},
        {"type Null, alone", qv::db::Value(), false, Icon::None},
        {"type Null, sequenced", qv::db::Value(), true, Icon::None},
    };
    const QString file = QString::fromStdString((dir_ / "cust.csv").string());
    const QString noRecords = QString("The layout saved for the file %1 is of type \"D\", which reads no records, so "
                                      "nothing has been imported. Save the file's layout again with the layout "
                                      "designer, then try again.")
                                  .arg(file);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qv::platform::testing::installTestServices();
        // RunAlone is set to N first, so the earlier job's window loads for an interactive run
        // whatever the previous case left.
        setParm({{key::RunAlone, "N"}});
        earlierJob(4);
        // The earlier job is sorted and bagged, so jobSorted can show that the refused run left it
        // untouched.
        qv::testkit::sortTheJobStanding();
        ASSERT_TRUE(jobSorted());
        customers(3);
        // The layout row that customers wrote is given the case's type.
        setLayoutType(c.type);
        if (c.inSequence) sequence("Y", "Y");
        // Null is not text, so it takes the incorrect-type message.
        scriptedMessages().answer(Answer::Ok, c.type.isText() && c.type.text() == "D"
                                                  ? noRecords
                                                  : QString("Error in definition file - incorrect type"));
        start();
        show();
        if (c.inSequence) waitForEnd();
        else click("cmdImport");
        EXPECT_TRUE(form_->programEnded());
        EXPECT_EQ(form_->exitStatus(), 1);
        ASSERT_EQ(scriptedMessages().messages().size(), 1u);
        EXPECT_EQ(scriptedMessages().messages()[0].icon, c.icon);
        EXPECT_NE(status(), "Import complete");
        EXPECT_TRUE(recordingLauncher().commands().isEmpty());
        EXPECT_EQ(parmText(key::RunAlone), "N");
        const auto rows = mmwork();
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_EQ(rows[0].text("name"), "Customer 1");
        EXPECT_TRUE(jobSorted());
        EXPECT_TRUE(recordingPrinter().documents().empty());
        form_.reset();
    }
    qv::platform::testing::installTestServices();
}

// With Only Print Summary chosen, 20 records in error give one page of the 14 summary lines, the
// first of them the date and title.
TEST_F(Window, OnlySummaryPrintsTheSummaryPageAlone) {
    // Every address in error: the full report would print a block for each.
    std::vector<std::string> lines(20, "Nobody,,NOWHERE,ZZ");
    setLayout(writeFile("bad.csv", lines), "N", "N", {{Name1, {1, 1}}, {Town, {3, 3}}, {Postcode1, {4, 4}}});
    start();
    show();
    ctl<QRadioButton>("optSummary")->click();
    click("cmdImport");
    ASSERT_EQ(recordingPrinter().documents().size(), 1u);
    const auto& pages = recordingPrinter().documents()[0];
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].size(), 14u);
    EXPECT_EQ(pages[0][0].text, "10/12/2026                     Mailsort Line Report                       ");
    EXPECT_EQ(pages[0][1].text, "Acme Mailing");
    EXPECT_EQ(pages[0][13].text, "                         Records in error:          20");
}

// Every case runs sequenced. Each must end with status 1, one box with its icon, no hand-over,
// RunAlone N, nothing in mmwork and nothing printed.
TEST_F(Window, ARunThatCannotGoOnEndsTheSequence) {
    struct Case {
        const char* what;
        std::function<void()> setUp;
        QString message;
        Icon icon;
    };
    const Case cases[] = {
        {"an unknown layout type",
         [&] { setLayout(writeFile("a.csv", {"a"}), "X", "N", {{Name1, {1, 1}}}); },
         "Error in definition file - incorrect type", Icon::None},
        {"no layout row for the file",
         [&] {
             // A layout row exists for cust.csv, but MailFile then names a file that has none.
             customers(3);
             setParm({{key::MailFile, (dir_ / "unknown.csv").string()}});
         },
         QString("No layout has been saved for the file %1. Save its layout with the layout designer, then try "
                 "again.")
             .arg(QString::fromStdString((dir_ / "unknown.csv").string())),
         Icon::None},
        {"no file named",
         [&] {
             // MailFile is emptied after a layout has been saved.
             customers(3);
             setParm({{key::MailFile, ""}});
         },
         "No customer's file has been chosen for this job. Save the layout of the file with the layout designer, "
         "then try again.",
         Icon::None},
        {"the file not found",
         [&] { setLayout((dir_ / "gone.csv").string(), "N", "N", {{Name1, {1, 1}}}); },
         QString("File %1 not found.").arg(QString::fromStdString((dir_ / "gone.csv").string())), Icon::Critical},
        // Opening a FIFO would wait for a writer for ever, holding the database.
        {"a FIFO",
         [&] {
             // A named pipe that only its owner may read and write.
             ASSERT_EQ(mkfifo((dir_ / "pipe.csv").c_str(), 0600), 0);
             setLayout((dir_ / "pipe.csv").string(), "N", "N", {{Name1, {1, 1}}});
         },
         QString("File %1 is not a regular file.").arg(QString::fromStdString((dir_ / "pipe.csv").string())),
         Icon::Critical},
        {"a folder named in another case",
         [&] {
             // The folder's name differs from the layout's file name only in letter case.
             std::filesystem::create_directory(dir_ / "FOLDER.CSV");
             setLayout((dir_ / "folder.csv").string(), "N", "N", {{Name1, {1, 1}}});
         },
         QString("File %1 is not a regular file.").arg(QString::fromStdString((dir_ / "folder.csv").string())),
         Icon::Critical},
        {"a name two files fit",
         [&] {
             // Two files whose names the import takes as the one name the layout gives.
             writeFile("ZO\xCB.CSV", {"a,LEEDS"});
             writeFile("zo\xC3\xAB.csv", {"b,LEEDS"});
             setLayout((dir_ / "ZOË.CSV").string(), "N", "N", {{Name1, {1, 1}}, {Town, {2, 2}}});
         },
         QString("The name %1 fits more than one file in its folder (capitals and small letters count alike). "
                 "Rename one of the files, then import the file again.")
             .arg(QString::fromStdString((dir_ / "ZOË.CSV").string())),
         Icon::Critical},
        {"a file that is no text",
         [&] {
             // Six bytes, two of them zero, make a file that is not text.
             std::ofstream(dir_ / "binary.csv", std::ios::binary) << std::string("PK\x03\x04\0\0", 6);
             setLayout((dir_ / "binary.csv").string(), "N", "N", {{Name1, {1, 1}}});
         },
         "The selected file is not a text file.", Icon::Critical},
        {"a spreadsheet's Unicode Text",
         [&] {
             // The twelve bytes that the message calls UTF-16 text.
             std::ofstream(dir_ / "wide.csv", std::ios::binary) << std::string("\xFF\xFE" "a\0,\0b\0\r\0\n\0", 12);
             setLayout((dir_ / "wide.csv").string(), "N", "N", {{Name1, {1, 1}}});
         },
         "The selected file is Unicode text in UTF-16, which cannot be read. Save it as CSV, or as text in UTF-8 or "
         "Windows-1252, then use that file.",
         Icon::Critical},
        {"an empty file",
         [&] { setLayout(writeFile("empty.csv", {}), "N", "Y", {{Name1, {1, 1}}}); },
         QString("File %1 holds no records.").arg(QString::fromStdString((dir_ / "empty.csv").string())),
         Icon::Critical},
        {"a heading line alone",
         [&] { setLayout(writeFile("heading.csv", {"\"Name\",\"Town\""}), "C", "Y", {{Name1, {1, 1}}}); },
         QString("File %1 holds no records.").arg(QString::fromStdString((dir_ / "heading.csv").string())),
         Icon::Critical},
        {"a Ctrl-Z with records after it",
         [&] {
             setLayout(writeFile("mark.csv", {"a,LEEDS", "\x1A" "b,LEEDS", "c,LEEDS"}), "N", "N",
                       {{Name1, {1, 1}}, {Town, {2, 2}}});
         },
         QString("Line 2 of file %1 holds an end-of-file mark (Ctrl-Z) with more records after it. Remove the mark, "
                 "then import the file again.")
             .arg(QString::fromStdString((dir_ / "mark.csv").string())),
         Icon::Critical},
        {"a Ctrl-Z first with records after it",
         [&] {
             setLayout(writeFile("first.csv", {"\x1A" "a,LEEDS", "b,LEEDS"}), "N", "N", {{Name1, {1, 1}}, {Town, {2, 2}}});
         },
         QString("Line 1 of file %1 holds an end-of-file mark (Ctrl-Z) with more records after it. Remove the mark, "
                 "then import the file again.")
             .arg(QString::fromStdString((dir_ / "first.csv").string())),
         Icon::Critical},
        {"a quoted field never closed",
         [&] {
             // Written directly, so that the second line's last field opens a quote and the file
             // ends before the quote is closed.
             std::ofstream(dir_ / "open.csv", std::ios::binary) << "\"a\",\"LEEDS\"\r\n\"b\",\"LEEDS\r\n";
             setLayout((dir_ / "open.csv").string(), "C", "N", {{Name1, {1, 1}}, {Town, {2, 2}}});
         },
         QString("Line 2 of file %1 opens a quoted field that is not closed properly by line 2. Correct its "
                 "quotes, then import the file again.")
             .arg(QString::fromStdString((dir_ / "open.csv").string())),
         Icon::Critical},
        {"records of empty fields",
         [&] { setLayout(writeFile("commas.csv", {",", ","}), "N", "N", {{Name1, {1, 1}}, {Town, {2, 2}}}); },
         QString("File %1 holds no addresses: every field its layout reads is blank.")
             .arg(QString::fromStdString((dir_ / "commas.csv").string())),
         Icon::Critical},
    };
    for (const auto& c : cases) {
        qv::platform::testing::installTestServices();
        c.setUp();
        sequence("Y", "Y");
        scriptedMessages().answer(Answer::Ok, c.message);
        start();
        show();
        waitForEnd();
        EXPECT_EQ(form_->exitStatus(), 1) << c.what;
        ASSERT_EQ(scriptedMessages().messages().size(), 1u) << c.what;
        EXPECT_EQ(scriptedMessages().messages()[0].icon, c.icon) << c.what;
        EXPECT_TRUE(recordingLauncher().commands().isEmpty()) << c.what;
        EXPECT_EQ(parmText(key::RunAlone), "N") << c.what;
        EXPECT_TRUE(mmwork().empty()) << c.what;
        EXPECT_FALSE(summaryPrinted()) << c.what;
        EXPECT_TRUE(recordingPrinter().documents().empty()) << c.what;
        form_.reset();
    }
}

// Answers every box with OK after running a hook.
class HookedMessages : public MessageService {
public:
    std::function<void()> hook;
    QStringList texts;
    Answer msgBox(const QString& text, Buttons, Icon, const QString&) override {
        texts << text;
        // The hook runs after the text is kept and before the box is answered, so whatever it does
        // happens while the run waits on the box.
        if (hook) hook();
        return Answer::Ok;
    }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&) override { return {}; }
};

// The earlier job is stored by a window that is gone before the sequenced one loads. MailFile then
// names a file with no layout, and the refused run must leave the four rows and set RunAlone to N.
TEST_F(Window, ARunWithNoLayoutKeepsTheLastJob) {
    customers(4);
    sequence("N", "N");
    {
        ImportWindow first;  // an earlier job of 4 rows
        ASSERT_TRUE(first.Form_Load());
        setParm({{key::RunAlone, "N"}});
        first.cmdImport_Click();
    }
    ASSERT_EQ(mmwork().size(), 4u);
    sequence("Y", "N");
    setParm({{key::MailFile, (dir_ / "unknown.csv").string()}});
    scriptedMessages().answer(Answer::Ok);
    start();
    show();
    waitForEnd();
    EXPECT_EQ(mmwork().size(), 4u);
    EXPECT_EQ(parmText(key::RunAlone), "N");
}

TEST_F(Window, AWorkTableThatCannotBeReplacedStopsTheRun) {
    customers(4);
    {
        ImportWindow first;  // an earlier job of 4 rows
        ASSERT_TRUE(first.Form_Load());
        first.cmdImport_Click();
    }
    sequence("Y", "N");
    customers(9, "next.csv");
    start();
    // Another program in the middle of writing: the drop waits, then fails.
    auto other = open();
    other->beginTransaction();
    {
        qv::parm::ParmRecord p(*other);
        p.edit();
        p.set(key::JobRef, "busy");
        p.update();
    }
    auto boxes = std::make_shared<HookedMessages>();
    // The other transaction is rolled back only when the failure box shows.
    boxes->hook = [&] { other->rollback(); };
    setMessageService(boxes);
    show();
    waitForEnd();
    EXPECT_EQ(form_->exitStatus(), 1);
    ASSERT_EQ(boxes->texts.size(), 1);
    EXPECT_TRUE(boxes->texts[0].startsWith("The work table mmwork of the last job could not be replaced, so nothing "
                                           "has been imported."));
    // The other program still holds the database as the sequence ends, so
    // the run flags cannot be saved either, and the message says so.
    EXPECT_TRUE(boxes->texts[0].contains(")\nThe run flags could not be saved: ")) << boxes->texts[0].toStdString();
    EXPECT_EQ(mmwork().size(), 4u);
    // RunAlone is still the Y that sequence set, since the flags could not be written.
    EXPECT_EQ(parmText(key::RunAlone), "Y");
    EXPECT_TRUE(recordingLauncher().commands().isEmpty());
}

// A row the table refuses ends the run with the unexpected-error message:
// not one row of the file is kept, nor the lines of its report, and a
// sequence ends with it.
TEST_F(Window, AReaderFailureKeepsTheEarlierJobAndSaysWhere) {
    for (const bool inSequence : {false, true}) {
        SCOPED_TRACE(inSequence ? "sequenced" : "alone");
        qv::platform::testing::installTestServices();
        customers(4, "earlier.csv");
        setParm({{key::RunAlone, "N"}});
        {
            ImportWindow first;  // an earlier job of 4 rows
            ASSERT_TRUE(first.Form_Load());
            first.cmdImport_Click();
        }
        ASSERT_EQ(mmwork().size(), 4u);
        recordingPrinter().clear();
        // The third record has no name, which the table refuses; the second
        // has a postcode the reference data does not know, so it is reported.
        setLayout(writeFile("a.dat", {"Smith     LS1 4AB", "Jones     ZZ9 9ZZ", ""}), "A", "N",
                  {{Name1, {1, 10}}, {Postcode1, {11, 8}}});
        if (inSequence) sequence("Y", "Y");
        // Every box is answered with OK, with no scripted text.
        scriptedMessages().setAutoAcceptOk(true);
        start();
        show();
        if (inSequence) waitForEnd();
        else click("cmdImport");
        EXPECT_TRUE(form_->programEnded());
        EXPECT_EQ(form_->exitStatus(), 1);
        ASSERT_EQ(scriptedMessages().messages().size(), 1u);
        const QString text = scriptedMessages().messages()[0].text;
        // The message carries the unexpected-error prefix with its error number, then the record
        // and line where reading stopped.
        EXPECT_TRUE(text.startsWith(kUnexpected + "3315  Description: ")) << text.toStdString();
        EXPECT_TRUE(text.endsWith("The import stopped at record 3 (line 3 of the file).")) << text.toStdString();
        const auto rows = mmwork();
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_EQ(rows[0].text("name"), "Customer 1");
        EXPECT_FALSE(summaryPrinted());
        // No document was ended, so no report was put out.
        EXPECT_EQ(recordingPrinter().count(qv::platform::RecordingPrinter::EventKind::EndDoc), 0);
        EXPECT_TRUE(recordingLauncher().commands().isEmpty());
        EXPECT_EQ(parmText(key::RunAlone), "N");
        form_.reset();
    }
    qv::platform::testing::installTestServices();
}

}  // namespace

// The disk fills before the closing commit: writes that grow a file beyond a
// small size fail, as on a full file system, until the first message box.
class FullDisk : public qv::platform::MessageService {
public:
    explicit FullDisk(rlim_t bytes) {
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
        // process.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit small = saved_;
        // Only the soft limit is lowered, and lift() puts the saved limits back. The limit holds
        // for every file the process writes.
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    // Lifts again on destruction, so the limit never outlives the object.
    ~FullDisk() override { lift(); }
    void lift() { setrlimit(RLIMIT_FSIZE, &saved_); }
    Answer msgBox(const QString& text, Buttons, Icon icon, const QString&) override {
        // The limit is lifted before anything is recorded, so what the program writes after its
        // first box, and the test's own checks, are not limited.
        lift();
        shown.push_back(text);
        icons.push_back(icon);
        return Answer::Ok;
    }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&) override { return std::nullopt; }
    QStringList shown;
    std::vector<Icon> icons;

private:
    rlimit saved_{};
};

// The disk fills while the rows are stored, part-way through the file: mmwork
// is the earlier job, no coding report is put in place, and a sequence ends
// with RunAlone "N" and a status that is not 0. The cases with the commit
// interval at 0 store the same way: no interval commits are made inside the
// import's one transaction, so they too are a store that fails part-way
// through the file, not one that has committed some of it.
TEST_F(Window, AStoreThatFailsKeepsTheEarlierJobAndEndsTheSequence) {
    struct Case {
        const char* what;
        bool inSequence;
        int commitInterval;
        rlim_t room;       // bytes any file may reach
        bool flagsSaved;   // RunAlone "N" is stored; else the message says it is not
    };
    const Case cases[] = {
        {"sequenced, long commit interval", true, 600000, 64 * 1024, true},
        {"alone, long commit interval", false, 600000, 64 * 1024, true},
        {"sequenced, commit interval 0", true, 0, 64 * 1024, true},
        {"alone, commit interval 0", false, 0, 64 * 1024, true},
        {"sequenced, no room for the run flags either", true, 600000, 1024, false},
    };
    // Lists the names of files in the folder that contain .pdf; comparing the list before and
    // after shows that no report file was put in place.
    const auto pdfs = [this] {
        std::vector<std::string> found;
        for (const auto& e : std::filesystem::directory_iterator(dir_))
            if (e.path().filename().string().find(".pdf") != std::string::npos)
                found.push_back(e.path().filename().string());
        return found;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qv::platform::testing::installTestServices();
        customers(4, "earlier.csv");
        setParm({{key::RunAlone, "N"}});
        {
            ImportWindow first;  // an earlier job of 4 rows
            ASSERT_TRUE(first.Form_Load());
            first.cmdImport_Click();
        }
        ASSERT_EQ(mmwork().size(), 4u);
        // Every fifth address has a postcode the reference data does not know.
        std::vector<std::string> lines;
        // 3000 records make the store outgrow the room part of the way through. When i % 5 is zero
        // (5, 10 and so on) the postcode is unknown, which gives the report lines to print.
        for (int i = 1; i <= 3000; ++i)
            lines.push_back("Customer " + std::to_string(i) + ",1 High St,LEEDS," + (i % 5 ? "LS1 4AB" : "ZZ9 9ZZ"));
        setLayout(writeFile("cust.csv", lines), "N", "N",
                  {{Name1, {1, 1}}, {Address11, {2, 2}}, {Town, {3, 3}}, {Postcode1, {4, 4}}});
        if (c.inSequence) sequence("Y", "Y");
        auto pdf = std::make_shared<PdfPrinter>();
        pdf->setPdfFolder(QString::fromStdString(dir_.string()));
        setPrinter(pdf);
        const auto pdfsBefore = pdfs();
        // Set before the window loads, for this case's store.
        qv::db::Database::setCommitInterval(c.commitInterval);
        start();
        // The limit starts after the load, so only the run's writes meet it.
        auto disk = std::make_shared<FullDisk>(c.room);
        qv::platform::setMessageService(disk);
        show();
        if (c.inSequence) waitForEnd();
        else click("cmdImport");
        // Lifted again before the checks in case no box was shown; then the commit interval is set
        // to 500.
        disk->lift();
        qv::db::Database::setCommitInterval(500);

        // Exactly one critical box must be shown, its text giving a cause after the fixed start.
        ASSERT_EQ(disk->shown.size(), 1u) << disk->shown.join('\n').toStdString();
        EXPECT_TRUE(disk->shown[0].startsWith("The records could not be stored: ")) << disk->shown[0].toStdString();
        EXPECT_GT(disk->shown[0].size(), QString("The records could not be stored: ").size());
        EXPECT_EQ(disk->icons[0], Icon::Critical);
        EXPECT_EQ(status(), "Import incomplete");
        EXPECT_NE(ctl<QPushButton>("cmdCancel")->text(), "Exit");
        EXPECT_EQ(pdfs(), pdfsBefore);
        EXPECT_TRUE(recordingLauncher().commands().isEmpty());
        EXPECT_EQ(form_->programEnded(), c.inSequence);
        if (c.inSequence) {
            EXPECT_EQ(form_->exitStatus(), 1);
        }
        const auto rows = mmwork();
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_EQ(rows[0].text("name"), "Customer 1");
        if (c.flagsSaved) {
            EXPECT_EQ(parmText(key::RunAlone), "N");
            EXPECT_FALSE(disk->shown[0].contains("The run flags could not be saved"));
        } else {
            EXPECT_TRUE(disk->shown[0].contains("\nThe run flags could not be saved: ")) << disk->shown[0].toStdString();
        }
        form_.reset();
        // The message service is set to null; the next case installs the test services again.
        qv::platform::setMessageService(nullptr);
    }
    qv::platform::testing::installTestServices();
}
