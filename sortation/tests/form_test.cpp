// The program's two windows offscreen: captions, the guard, a run started
// alone and by a run sequence, Cancel, refusals and the hand-over.
#include "common/testing/damage.h"
#include "platform/platform.h"
#include "platform/printer.h"
#include "platform/testing/filelimit.h"
#include "platform/testing/readonly.h"
#include "platform/tests/pdftools.h"
#include "platform/testing/test_services.h"
#include "sortation/runwindow.h"
#include "sortation/startwindow.h"
#include "sortation/tests/fixture.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <optional>


namespace qv::sortation {
namespace {

using platform::Answer;
using platform::Icon;
using platform::testing::recordingLauncher;
using platform::testing::recordingPrinter;
using platform::testing::scriptedMessages;

// The scripted message service answers by this text, so it must match the program's question
// exactly. Both the Cancel button and closing the run window put this question.
const QString kCancelQuestion = QStringLiteral("Are you sure you want to cancel ?");

// Each test starts from the SortFolder database with two labels and a 36-address job: 30 of 12345,
// 4 of 12399 and 2 residue "1". 12399 has no label and is too few for the selection of 25, so a
// completed run leaves POFILE.DAT listing only 12345 and 123.
class Program : public fixture::SortFolder {
protected:
    void SetUp() override {
        // The base SetUp runs first: it makes the scratch folder, the database and the default
        // keys that the labels and the job below are written into.
        fixture::SortFolder::SetUp();
        addLabels({{"12345", "NEWTOWN DIRECT"}, {"123", "NEWTOWN RESIDUE"}});
        makeMmwork(join({group("12345", 30), group("12399", 4), group("1", 2)}));
    }
    void TearDown() override {
        // The form goes before the base TearDown removes the folder. The processEvents call lets
        // events queued by its windows run while the database still exists.
        form_.reset();
        QCoreApplication::processEvents();
        fixture::SortFolder::TearDown();
    }

    // Sets the flags as a run sequence leaves them. RunAlone "Y" makes the start run at once
    // without the dialog, and labels decides whether the label program is started when the run
    // ends.
    void sequence(const char* labels) {
        setParm({{"RunAlone", "Y"}, {"RunCodes", "Y"}, {"RunReports", "Y"}, {"RunLabels", labels}});
    }
    // Starts the program as main does; false when the guard ended it.
    bool start() {
        // Each call makes a new StartWindow, so the cases that loop reset form_ and the test
        // services between passes.
        form_ = std::make_unique<StartWindow>();
        // Counts every call of the end handler; the tests expect exactly 1 once the program has
        // ended.
        form_->setEndHandler([this](int) { ++ends_; });
        // Form_Load returns false when the guard or an unreadable flag ended the program before
        // any window showed.
        const bool loaded = form_->Form_Load();
        // The dialog is shown only when the load left neither an ended program nor a run already
        // started. A sequenced start goes straight to the run window and stays hidden.
        if (loaded && !form_->programEnded() && !form_->runWindow()) platform::showActivated(form_.get());
        return loaded;
    }
    // Waits up to 10 seconds, pumping events, for the program to end; false means it never did.
    bool waitForEnd() { return QTest::qWaitFor([this] { return form_->programEnded(); }, 10000); }
    // True once the run window is gone. With RunAlone "N" this marks a finished run while the
    // dialog stays open.
    bool waitForRun() { return QTest::qWaitFor([this] { return !form_->runWindow(); }, 10000); }
    template <class W>
    W* ctl(QWidget* w, const char* name) {
        return platform::child<W>(w, QString::fromLatin1(name));
    }
    // Read in the order RunAlone, RunCodes, RunReports, RunLabels; every flags() comparison below
    // uses this order.
    std::vector<std::string> flags() {
        return {parmText("RunAlone"), parmText("RunCodes"), parmText("RunReports"), parmText("RunLabels")};
    }

    // Every write of the flags that ends the sequence is refused.
    void refuseFlagsAtTheEnd() {
        // The trigger aborts only the parmcode update that sets RunReports to "N", which is the
        // write that ends a sequence. The expected Y,N,Y,Y after such a run shows that RunCodes
        // was cleared by an earlier write the trigger let through.
        testkit::rawSql("mailsort.mdb",
                        "CREATE TRIGGER refuse BEFORE UPDATE ON parmcode WHEN NEW.RunReports = 'N' "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }

    std::unique_ptr<StartWindow> form_;
    // How many times the end handler ran for the current form.
    int ends_ = 0;
};

TEST_F(Program, StartDialogCaptions) {
    ASSERT_TRUE(start());
    EXPECT_TRUE(form_->isVisible());
    EXPECT_EQ(form_->windowTitle(), "Print Line List and Sort");
    EXPECT_EQ(ctl<QLabel>(form_.get(), "Label1")->text(), "Print PO Reports");
    EXPECT_TRUE(ctl<QLabel>(form_.get(), "Label1")->font().bold());
    EXPECT_EQ(ctl<QLabel>(form_.get(), "Label2")->text(),
              "This option will take the mailsort details and allocate them to direct or residue selections as "
              "appropriate and then print the line list report.");
    EXPECT_EQ(ctl<QLabel>(form_.get(), "Label3")->text(),
              "You must have already run the option to apply the mailsort codes before running this option.");
    auto* ok = ctl<QPushButton>(form_.get(), "cmdOK");
    auto* exit = ctl<QPushButton>(form_.get(), "cmdCancel");
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_EQ(exit->text(), "Exit");
    // OK must sit to the left of Exit.
    EXPECT_LT(ok->geometry().left(), exit->geometry().left());
    // Only looked up; the test checks nothing of its contents.
    ctl<QLabel>(form_.get(), "Picture1");
    // Started alone (RunAlone "N" from SetUp), no run begins until OK is pressed.
    EXPECT_FALSE(form_->runWindow());
}

TEST_F(Program, ExitEndsTheProgram) {
    ASSERT_TRUE(start());
    QTest::mouseClick(ctl<QPushButton>(form_.get(), "cmdCancel"), Qt::LeftButton);
    // Checked straight after the click: Exit ends the program at once, and ends_ shows the handler
    // ran once.
    EXPECT_TRUE(form_->programEnded());
    EXPECT_EQ(ends_, 1);
}

TEST_F(Program, HeldByAnotherProgramTheGuardEndsIt) {
    sequence("Y");
    // An exclusive lock on the database makes the guard's own open fail.
    auto held = db::DatabaseLock::exclusive("mailsort.mdb");
    scriptedMessages().answer(Answer::Ok,
                              "Another option is currently running, wait until it has finished then try again.");
    EXPECT_FALSE(start());
    EXPECT_TRUE(form_->programEnded());
    EXPECT_FALSE(form_->isVisible());
    EXPECT_FALSE(form_->runWindow());
    ASSERT_EQ(scriptedMessages().messages().size(), 1u);
    EXPECT_EQ(scriptedMessages().messages()[0].icon, Icon::Exclamation);
    // The lock is released before the flags are read, since reading them opens the database. All
    // four stay "Y": a refusal by the guard writes no flag.
    held.reset();
    EXPECT_EQ(flags(), (std::vector<std::string>{"Y", "Y", "Y", "Y"}));
}

TEST_F(Program, ASequencedRunRunsByItselfAndHandsOnToTheLabels) {
    sequence("Y");
    ASSERT_TRUE(start());
    EXPECT_FALSE(form_->isVisible());
    // A sequenced start has its run window as soon as start() returns, with the dialog hidden.
    ASSERT_TRUE(form_->runWindow());
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(form_->exitStatus(), 0);
    // No box of its own, the label program started, and its flag left to it.
    EXPECT_TRUE(scriptedMessages().messages().empty());
    EXPECT_EQ(recordingLauncher().commands(), QStringList{"mistrel.exe"});
    // The sequence's three flags are cleared; RunLabels stays "Y" for the label program to act on.
    EXPECT_EQ(flags(), (std::vector<std::string>{"N", "N", "N", "Y"}));
    EXPECT_EQ(column("bags", "Bag Number").size(), 3u);
    // Three bags of 12345 and one of 123, as the SetUp job allocates.
    EXPECT_EQ(fileBytes("POFILE.DAT"), "12345,3\r\n123,1\r\n");
    EXPECT_EQ(recordingPrinter().documents().size(), 1u);
    EXPECT_FALSE(form_->isVisible());
}

// Printed with no printer, the reports are a PDF that names itself and the suite.
TEST_F(Program, TheReportsPdfCarriesItsTitleAndTheSuiteAsItsMaker) {
    sequence("N");
    // A PDF printer writing into the scratch folder replaces the recording printer, so the report
    // becomes a file whose info can be read back.
    auto pdf = std::make_shared<platform::PdfPrinter>();
    pdf->setPdfFolder(QString::fromStdString(dir_.string()));
    platform::setPrinter(pdf);
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(form_->exitStatus(), 0);
    ASSERT_FALSE(pdf->lastPdfFile().isEmpty());
    const QMap<QString, QString> info = platform::testing::pdfInfo(pdf->lastPdfFile());
    EXPECT_EQ(info.value("Title").toStdString(), "Mailsort Line Report");
    EXPECT_EQ(info.value("Creator").toStdString(), "Quorvel");
    EXPECT_EQ(info.value("Producer").toStdString(), "Quorvel");
}

TEST_F(Program, ASequenceWithoutLabelsEndsWithoutStartingAnything) {
    sequence("N");
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitForEnd());
    // With RunLabels "N" nothing is launched, and all four flags end as "N".
    EXPECT_TRUE(recordingLauncher().commands().isEmpty());
    EXPECT_EQ(flags(), (std::vector<std::string>{"N", "N", "N", "N"}));
    EXPECT_TRUE(scriptedMessages().messages().empty());
}

TEST_F(Program, AFailedLabelStartIsNotLookedAt) {
    sequence("Y");
    // The launch fails, yet the run counts as done: exit status 0, no message box, and the flags
    // are the same as after a launch that worked.
    recordingLauncher().setFailing(true);
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(form_->exitStatus(), 0);
    EXPECT_TRUE(scriptedMessages().messages().empty());
    EXPECT_EQ(flags(), (std::vector<std::string>{"N", "N", "N", "Y"}));
}

TEST_F(Program, ACancelledSequenceStartsNoLabels) {
    sequence("Y");
    // An earlier POFILE.DAT is laid down so the test can show that a cancelled run leaves it
    // untouched.
    writeFile("POFILE.DAT", "777,7\r\n");
    scriptedMessages().answer(Answer::Yes, kCancelQuestion);
    ASSERT_TRUE(start());
    // Pressed while the first step runs: seen at its first pause.
    QTimer::singleShot(0, [this] { QTest::mouseClick(form_->runWindow()->cancelButton(), Qt::LeftButton); });
    ASSERT_TRUE(waitForEnd());
    EXPECT_TRUE(recordingLauncher().commands().isEmpty());
    // Cancelling still ends the sequence, with RunLabels left "Y", and nothing is printed.
    EXPECT_EQ(flags(), (std::vector<std::string>{"N", "N", "N", "Y"}));
    EXPECT_EQ(fileBytes("POFILE.DAT"), "777,7\r\n");
    EXPECT_TRUE(recordingPrinter().events().empty());
}

TEST_F(Program, ClosingTheRunWindowAsksTheCancelQuestion) {
    sequence("Y");
    scriptedMessages().answer(Answer::Yes, kCancelQuestion);
    ASSERT_TRUE(start());
    // Closing the window goes through the same question as Cancel. No pending answer afterwards
    // proves the question was put.
    QTimer::singleShot(0, [this] { form_->runWindow()->close(); });
    ASSERT_TRUE(waitForEnd());
    EXPECT_TRUE(recordingLauncher().commands().isEmpty());
    EXPECT_EQ(flags(), (std::vector<std::string>{"N", "N", "N", "Y"}));
    EXPECT_EQ(scriptedMessages().pendingAnswers(), 0u);
}

TEST_F(Program, AnsweringNoLetsTheRunGoOn) {
    sequence("Y");
    scriptedMessages().answer(Answer::No, kCancelQuestion);
    ASSERT_TRUE(start());
    QTimer::singleShot(0, [this] { QTest::mouseClick(form_->runWindow()->cancelButton(), Qt::LeftButton); });
    ASSERT_TRUE(waitForEnd());
    // After "No" the run completes: the label program starts and POFILE.DAT holds the new sort.
    EXPECT_EQ(recordingLauncher().commands(), QStringList{"mistrel.exe"});
    EXPECT_EQ(fileBytes("POFILE.DAT"), "12345,3\r\n123,1\r\n");
}

TEST_F(Program, StartedAloneItWritesNoFlagAndStaysOpen) {
    setParm({{"RunAlone", "N"}, {"RunCodes", "Y"}, {"RunReports", "Y"}, {"RunLabels", "Y"}});
    ASSERT_TRUE(start());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    // Two runs from one dialog: each OK opens a run window that closes on completion, and each run
    // adds one printed document.
    for (int run = 1; run <= 2; ++run) {
        QTest::mouseClick(ctl<QPushButton>(form_.get(), "cmdOK"), Qt::LeftButton);
        ASSERT_TRUE(form_->runWindow());
        EXPECT_EQ(form_->runWindow()->windowTitle(), "Print PO Reports in Progress");
        // The run number is printed on failure to tell the passes apart.
        ASSERT_TRUE(waitForRun()) << run;
        EXPECT_FALSE(form_->programEnded());
        EXPECT_TRUE(form_->isVisible());
        EXPECT_EQ(recordingPrinter().documents().size(), std::size_t(run));
    }
    EXPECT_TRUE(recordingLauncher().commands().isEmpty());
    // A run started alone writes no flag; RunCodes, RunReports and RunLabels keep the values set
    // above.
    EXPECT_EQ(flags(), (std::vector<std::string>{"N", "Y", "Y", "Y"}));
    QTest::mouseClick(ctl<QPushButton>(form_.get(), "cmdCancel"), Qt::LeftButton);
    EXPECT_TRUE(form_->programEnded());
}

// Records what the run window shows whenever the report prints a line.
class WatchingPrinter : public platform::RecordingPrinter {
public:
    // Called after each recorded line; left empty, the printer only records.
    std::function<void()> onLine;

protected:
    void lineAdded(const platform::PrintedLine& l) override {
        // The base records the line first, so the printer's record is complete whatever onLine
        // does.
        RecordingPrinter::lineAdded(l);
        if (onLine) onLine();
    }
};

TEST_F(Program, TheRunWindowShowsEachStep) {
    auto printer = std::make_shared<WatchingPrinter>();
    platform::setPrinter(printer);
    QStringList seen;
    printer->onLine = [&] {
        // Only the first report line is captured, and only while the run window is still there.
        if (!seen.isEmpty() || !form_->runWindow()) return;
        RunWindow* w = form_->runWindow();
        seen << w->stepLabel()->text() << w->percentLabel()->text() << w->wordsLabel()->text()
             << QString::number(w->blocksShown());
    };
    sequence("N");
    ASSERT_TRUE(start());
    RunWindow* w = form_->runWindow();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "Print PO Reports in Progress");
    // Before its first pause the window shows step 1 with an empty percentage.
    EXPECT_EQ(w->stepLabel()->text(), "Allocation");
    EXPECT_EQ(w->percentLabel()->text(), "");
    EXPECT_EQ(w->wordsLabel()->text(), "percent complete (step 1 of 2)");
    EXPECT_EQ(w->cancelButton()->text(), "Cancel");
    ASSERT_TRUE(waitForEnd());
    // At the report's first line: step 2's texts, its bar cleared, step 1's
    // final percentage still shown.
    EXPECT_EQ(seen, (QStringList{"  Printing ", "100.00", "percent complete (step 2 of 2)", "0"}));
}

TEST_F(Program, KeysThatCannotBagTheJobAreRefusedAndEndTheSequence) {
    sequence("Y");
    // A weight of 0 is a key that cannot bag the job, so the run is refused before the pass.
    setParm({{"Weight", "0"}});
    scriptedMessages().answer(Answer::Ok,
                              "The item weight of this job is \"0\", not a number of grams above 0, so its items cannot "
                              "be put into bags. Correct it in the job parameters (\"Update Parameters\"), then run "
                              "this option again.");
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(form_->exitStatus(), 1);
    EXPECT_TRUE(recordingLauncher().commands().isEmpty());
    EXPECT_EQ(flags(), (std::vector<std::string>{"N", "N", "N", "Y"}));
    const auto codes = column("mmwork", "mscode");
    // The refusal comes before the pass stores anything: the four 12399 addresses keep their code
    // and no POFILE.DAT is written.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "12399"), 4);
    EXPECT_FALSE(fileExists("POFILE.DAT"));
}

TEST_F(Program, AJobNeverImportedSaysWhatToRunFirstAndEndsTheProgram) {
    for (const bool inSequence : {false, true}) {
        SCOPED_TRACE(inSequence ? "sequenced" : "alone");
        {
            auto db = open();
            // With mmwork dropped, the job looks never imported, whether started alone or in a
            // sequence.
            jobtables::dropIfThere(*db, jobtables::Mmwork);
        }
        if (inSequence) sequence("Y");
        else setParm({{"RunAlone", "N"}, {"RunCodes", "N"}, {"RunReports", "N"}, {"RunLabels", "N"}});
        scriptedMessages().answer(Answer::Ok,
                                  "There are no addresses to sort: the job's work table is missing or empty. Run "
                                  "Apply Mailsort Codes first.");
        ASSERT_TRUE(start());
        if (!inSequence) {
            ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
            // Started alone, the refusal comes only after OK is pressed.
            QTest::mouseClick(ctl<QPushButton>(form_.get(), "cmdOK"), Qt::LeftButton);
        }
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(form_->exitStatus(), 1);
        ASSERT_EQ(scriptedMessages().messages().size(), 1u);
        EXPECT_EQ(scriptedMessages().messages()[0].icon, Icon::Exclamation);
        EXPECT_TRUE(recordingLauncher().commands().isEmpty());
        // RunLabels stays "Y" only for the sequenced pass; alone, every flag was already "N".
        EXPECT_EQ(flags(), (std::vector<std::string>{"N", "N", "N", inSequence ? "Y" : "N"}));
        EXPECT_TRUE(recordingPrinter().documents().empty());
        form_.reset();
        // Fresh test services let the second pass count only its own messages, launches and
        // documents.
        platform::testing::installTestServices();
    }
}

TEST_F(Program, ASetUpFailureIsReportedAndEndsTheProgram) {
    {
        auto db = open();
        // Without the pcode table the run meets a database error. It is shown in the
        // unexpected-error box with error number 3011.
        jobtables::dropIfThere(*db, "pcode");
    }
    setParm({{"RunAlone", "N"}});
    ASSERT_TRUE(start());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    // The message is accepted whatever its full text, since only its start is checked.
    scriptedMessages().setAutoAcceptOk(true);
    QTest::mouseClick(ctl<QPushButton>(form_.get(), "cmdOK"), Qt::LeftButton);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(form_->exitStatus(), 1);
    ASSERT_EQ(scriptedMessages().messages().size(), 1u);
    EXPECT_TRUE(scriptedMessages().messages()[0].text.startsWith(
        "An unexpected error has occurred.  Please make a note of the following error details and contact Brackwith "
        "Mailing Services.  Error number: 3011  Description: "));
}

// A database file the program may not write, or a folder where its lock
// file cannot be made, whether the start's guard or the run's own connection
// meets it: the plain refusal, nothing printed, and the program ends with
// status 1.
TEST_F(Program, ADatabaseThatCannotBeWrittenIsRefusedPlainly) {
    // The lock file is made beside the database, so a folder without write permission refuses it
    // with this text.
    const QString noLockFile = "Cannot create the lock file '" +
                               QString::fromStdString((dir_ / "mailsort.mdb.lock").string()) + "': Permission denied.";
    const struct {
        const char* what;
        std::filesystem::path readOnly;
        bool atTheRun;
        QString message;
    } cases[] = {
        {"a read-only file at the start", dir_ / "mailsort.mdb", false, "The database mailsort.mdb is read-only."},
        {"a read-only folder at the start", dir_, false, noLockFile},
        {"a read-only folder at the run", dir_, true, noLockFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::testing::installTestServices();
        form_.reset();
        ends_ = 0;
        setParm({{"RunAlone", "N"}});
        scriptedMessages().answer(Answer::Ok, c.message);
        {
            // The read-only state lasts only for this block, so permissions are back before the
            // checks and the next case.
            std::optional<testkit::ReadOnly> readOnly;
            if (c.atTheRun) {
                ASSERT_TRUE(start());
                ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
                // Made read-only after the dialog is up, so it is the run's own connection, not
                // the guard, that meets it.
                readOnly.emplace(c.readOnly);
                QTest::mouseClick(ctl<QPushButton>(form_.get(), "cmdOK"), Qt::LeftButton);
                ASSERT_TRUE(waitForEnd());
            } else {
                // Made read-only before start(), so the guard meets it and start() returns false.
                readOnly.emplace(c.readOnly);
                EXPECT_FALSE(start());
            }
        }
        EXPECT_EQ(form_->exitStatus(), 1);
        EXPECT_EQ(ends_, 1);
        EXPECT_EQ(scriptedMessages().pendingAnswers(), 0u);
        ASSERT_EQ(scriptedMessages().messages().size(), 1u);
        EXPECT_EQ(scriptedMessages().messages()[0].icon, Icon::Critical);
        EXPECT_TRUE(recordingPrinter().documents().empty());
        EXPECT_TRUE(recordingLauncher().commands().isEmpty());
    }
}

// Another program takes the database between the start and OK: the run's
// own open is refused as the start refuses it, with the held-elsewhere text,
// and the program ends with status 1, nothing printed or started.
TEST_F(Program, ARunWhoseDatabaseAnotherProgramTookIsRefusedAsTheStartRefusesIt) {
    setParm({{"RunAlone", "N"}});
    ASSERT_TRUE(start());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    {
        // Another connection holds the database exclusively from after the start until the run has
        // ended; it is released at the block's end.
        testkit::DatabaseHolder other(db::OpenMode::Exclusive);
        ASSERT_TRUE(other.holding());
        scriptedMessages().answer(
            Answer::Ok, "Another option is currently running, wait until it has finished then try again.");
        QTest::mouseClick(ctl<QPushButton>(form_.get(), "cmdOK"), Qt::LeftButton);
        ASSERT_TRUE(waitForEnd());
    }
    EXPECT_EQ(form_->exitStatus(), 1);
    EXPECT_EQ(scriptedMessages().pendingAnswers(), 0u);
    ASSERT_EQ(scriptedMessages().messages().size(), 1u);
    // The held-elsewhere refusal carries the exclamation icon, as the guard's does, not the
    // critical one of a database that cannot be written.
    EXPECT_EQ(scriptedMessages().messages()[0].icon, Icon::Exclamation);
    EXPECT_TRUE(recordingPrinter().documents().empty());
    EXPECT_TRUE(recordingLauncher().commands().isEmpty());
}

// Run flags that cannot be read: the message comes at once, before any
// window, and the program ends.
TEST_F(Program, FlagsThatCannotBeReadAreReportedAtOnce) {
    struct Case {
        const char* what;
        std::function<void()> spoil;
        QString message;  // its start
        Icon icon;
    };
    const QString unexpected = QStringLiteral(
        "An unexpected error has occurred.  Please make a note of the following error details and contact Brackwith "
        "Mailing Services.  Error number: ");
    const Case cases[] = {
        {"no parmcode",
         [&] {
             auto db = open();
             jobtables::dropIfThere(*db, "parmcode");
         },
         unexpected + "3011  Description: ", Icon::None},
        {"no database", [&] { std::filesystem::remove(dir_ / "mailsort.mdb"); }, unexpected + "3024  Description: ", Icon::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Damages the database before start(), so the failure meets the first reading of the
        // flags.
        c.spoil();
        scriptedMessages().setAutoAcceptOk(true);
        EXPECT_FALSE(start());
        EXPECT_TRUE(form_->programEnded());
        EXPECT_EQ(form_->exitStatus(), 1);
        EXPECT_EQ(ends_, 1);
        EXPECT_FALSE(form_->isVisible());
        EXPECT_FALSE(form_->runWindow());
        ASSERT_EQ(scriptedMessages().messages().size(), 1u);
        EXPECT_TRUE(scriptedMessages().messages()[0].text.startsWith(c.message))
            << scriptedMessages().messages()[0].text.toStdString();
        EXPECT_EQ(scriptedMessages().messages()[0].icon, c.icon);
        form_.reset();
        ends_ = 0;
        // The form, the end count and the services are reset so the next case starts like a fresh
        // test.
        platform::testing::installTestServices();
    }
}

// A job whose address file needs far more room than its database's log.
class FullDiskProgram : public Program {
protected:
    void SetUp() override {
        Program::SetUp();
        std::vector<fixture::Address> job;
        // Ten codes, 20000 to 20090, of 100 addresses each, every one with a label, so every code
        // can be a direct selection.
        for (int g = 0; g < 10; ++g) {
            const std::string code = std::to_string(20000 + g * 10);
            addLabels({{code, "DIRECT " + code}});
            auto members = group(code, 100);
            for (auto& a : members) {
                // A long name and four full address lines make POADDR.CSV far larger than the file
                // limit below.
                a.name = std::string(45, 'N');
                a.lines = {std::string(40, 'A'), std::string(40, 'B'), std::string(40, 'C'), std::string(40, 'D')};
            }
            job.insert(job.end(), members.begin(), members.end());
        }
        makeMmwork(job);
        // An earlier POFILE.DAT shows that a failed run leaves the earlier files in place.
        writeFile("POFILE.DAT", "777,7\r\n");
    }
    // Runs the program to its end with every file held to 128 KiB: room for
    // the log, none for POADDR.CSV's 230 KB.
    void runOnAFullDisk() {
        scriptedMessages().answer(Answer::Ok, "The sortation could not be completed: POADDR.CSV could not be written: "
                                              "File too large");
        // The limit is held only inside this call and is lifted when `full` is destroyed after the
        // program has ended.
        testkit::FileSizeLimit full(128 * 1024);
        ASSERT_TRUE(start());
        // A sequenced start already has its run window; started alone, OK must be pressed first.
        if (!form_->runWindow()) {
            ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
            QTest::mouseClick(ctl<QPushButton>(form_.get(), "cmdOK"), Qt::LeftButton);
        }
        ASSERT_TRUE(waitForEnd());
    }
    void expectNothingHandedOn() {
        EXPECT_EQ(form_->exitStatus(), 1);
        ASSERT_EQ(scriptedMessages().messages().size(), 1u);
        EXPECT_EQ(scriptedMessages().messages()[0].icon, Icon::Critical);
        EXPECT_TRUE(recordingLauncher().commands().isEmpty());
        EXPECT_TRUE(recordingPrinter().documents().empty());
        // The earlier POFILE.DAT survives and no POADDR.CSV is left behind: a failure to write one
        // file leaves none of the new files in place.
        EXPECT_EQ(fileBytes("POFILE.DAT"), "777,7\r\n");
        EXPECT_FALSE(fileExists("POADDR.CSV"));
    }
};

TEST_F(FullDiskProgram, ASequencedRunThatCannotWriteItsFilesEndsTheSequence) {
    sequence("Y");
    runOnAFullDisk();
    expectNothingHandedOn();
    // A failed run still ends the sequence, leaving RunLabels "Y", and starts nothing.
    EXPECT_EQ(flags(), (std::vector<std::string>{"N", "N", "N", "Y"}));
}

TEST_F(FullDiskProgram, StartedAloneAFailedRunWritesNoFlag) {
    setParm({{"RunAlone", "N"}, {"RunCodes", "Y"}, {"RunReports", "Y"}, {"RunLabels", "Y"}});
    runOnAFullDisk();
    expectNothingHandedOn();
    // Started alone, the failure leaves all four flags as they were.
    EXPECT_EQ(flags(), (std::vector<std::string>{"N", "Y", "Y", "Y"}));
}

TEST_F(Program, RunFlagsThatCannotBeSavedStartNoLabels) {
    sequence("Y");
    refuseFlagsAtTheEnd();
    scriptedMessages().setAutoAcceptOk(true);
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(form_->exitStatus(), 1);
    ASSERT_EQ(scriptedMessages().messages().size(), 1u);
    EXPECT_TRUE(scriptedMessages().messages()[0].text.startsWith("The run flags could not be saved: "))
        << scriptedMessages().messages()[0].text.toStdString();
    EXPECT_TRUE(recordingLauncher().commands().isEmpty());
    // The write that ends the sequence was refused, so RunAlone and RunReports stay "Y". The label
    // program is not started, and the exit status is 1.
    EXPECT_EQ(flags(), (std::vector<std::string>{"Y", "N", "Y", "Y"}));
}

TEST_F(Program, ARefusalSaysWhenTheFlagsCouldNotBeSaved) {
    sequence("Y");
    setParm({{"Weight", "0"}});
    refuseFlagsAtTheEnd();
    scriptedMessages().setAutoAcceptOk(true);
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(form_->exitStatus(), 1);
    ASSERT_EQ(scriptedMessages().messages().size(), 1u);
    const QString text = scriptedMessages().messages()[0].text;
    EXPECT_TRUE(text.startsWith("The item weight of this job is \"0\"")) << text.toStdString();
    // The refusal and the failed save share one box: the refusal's text, a line break, then the
    // save error.
    EXPECT_TRUE(text.contains("this option again.\nThe run flags could not be saved: ")) << text.toStdString();
    EXPECT_EQ(flags(), (std::vector<std::string>{"Y", "N", "Y", "Y"}));
}

TEST_F(Program, ASequenceEndedElsewhereDuringTheRunShowsTheStartDialogAgain) {
    // The console, started while the first step walks the job, resets RunAlone.
    sequence("Y");
    bool reset = false;
    QTimer console;
    // The timer fires on every event-loop pass until the run window reports a run in progress. It
    // then sets RunAlone "N" once and stops, standing in for a console started mid-run.
    QObject::connect(&console, &QTimer::timeout, [&] {
        if (!form_ || !form_->runWindow() || !form_->runWindow()->running()) return;
        console.stop();
        setParm({{"RunAlone", "N"}});
        reset = true;
    });
    console.start(0);
    ASSERT_TRUE(start());
    EXPECT_FALSE(form_->isVisible());
    ASSERT_TRUE(waitForRun());
    ASSERT_TRUE(reset);
    EXPECT_FALSE(form_->programEnded());
    EXPECT_TRUE(form_->isVisible());
    EXPECT_TRUE(recordingLauncher().commands().isEmpty());
    EXPECT_TRUE(scriptedMessages().messages().empty());
    // RunCodes was cleared during the run; RunReports and RunLabels keep "Y", since the sequence
    // was not ended by this program.
    EXPECT_EQ(flags(), (std::vector<std::string>{"N", "N", "Y", "Y"}));
    // It is the dialog it would be started alone: Exit ends the program.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    QTest::mouseClick(ctl<QPushButton>(form_.get(), "cmdCancel"), Qt::LeftButton);
    EXPECT_TRUE(form_->programEnded());
    // Exit from this dialog ends with status 0, as after a run started alone.
    EXPECT_EQ(form_->exitStatus(), 0);
}

}  // namespace
}  // namespace qv::sortation
