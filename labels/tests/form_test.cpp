// The print-range dialog and the progress form, offscreen, with scripted
// message boxes and a recording LPT1.
#include "fixture.h"
#include "labels/labelprogresswindow.h"
#include "labels/printrangedialog.h"
#include "platform/platform.h"
#include "platform/printer.h"
#include "platform/testing/filelimit.h"
#include "platform/testing/qtprint.h"
#include "platform/testing/readonly.h"
#include "platform/testing/runpressing.h"
#include "platform/testing/recordingport.h"
#include "platform/testing/test_services.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <optional>

namespace qv::labels {
namespace {

using fixture::DatabaseFolder;
using platform::Answer;
using platform::Icon;
using platform::testing::scriptedMessages;
using Status = RunResult::Status;
namespace key = parm::key;

class Dialog : public DatabaseFolder {
protected:
    void SetUp() override {
        DatabaseFolder::SetUp();
        // The job is written only after the base fixture's SetUp has run, so it lands in the
        // folder that set-up prepared.
        writeStandardJob();
        // Every test prints to a recording port installed as LPT1, so all a run sends to the
        // printer can be read back line by line; TearDown takes the port out again before the base
        // fixture tears the folder down.
        port_ = std::make_shared<platform::RecordingPort>();
        platform::setLptPort(port_);
    }
    void TearDown() override {
        platform::setLptPort(nullptr);
        DatabaseFolder::TearDown();
    }
    // Mouse clicks reach any shown widget, but key clicks and focus checks need the window to be
    // the active one. A failed ASSERT here returns only from this helper, so the calling test
    // records the failure and carries on.
    static void showAndActivate(QWidget& w) {
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    static QRadioButton* option(PrintRangeDialog& f, const char* name) {
        return platform::child<QRadioButton>(&f, QString::fromLatin1(name));
    }
    static QLineEdit* box(PrintRangeDialog& f, const char* name) { return platform::child<QLineEdit>(&f, QString::fromLatin1(name)); }
    // Presses OK and waits for the run to end.
    static void runFrom(PrintRangeDialog& f) {
        QTest::mouseClick(platform::child<QPushButton>(&f, "cmdOK"), Qt::LeftButton);
        // QTRY_VERIFY_WITH_TIMEOUT keeps processing events while it waits, which is what lets the
        // run and its progress form advance at all; a run still going after 10 seconds fails the
        // test.
        QTRY_VERIFY_WITH_TIMEOUT(!f.running(), 10000);
    }
    // Runs the program as its main does and presses OK once frmPrint shows,
    // `beforeOk` just before; the exit status.
    static int runProgramPressingOk(const std::function<void()>& beforeOk = {}) {
        return platform::testing::runPressing(runMistrel, QStringLiteral("frmPrint"), "cmdOK", beforeOk);
    }
    // The platform holds this same object, so the program writes where the test reads. Assigning a
    // fresh RecordingPort to it clears the record without installing the port again.
    std::shared_ptr<platform::RecordingPort> port_;
};

// Reads each control's "text" property through QWidget, so labels, option buttons and push buttons
// are all checked the same way; the Cancel button's caption is "Exit".
TEST_F(Dialog, CaptionsAsTheUserSeesThem) {
    PrintRangeDialog f;
    ASSERT_TRUE(f.Form_Load());
    EXPECT_EQ(f.windowTitle(), "Print Labels");
    auto text = [&](const char* name) { return platform::child<QWidget>(&f, name)->property("text").toString(); };
    EXPECT_EQ(text("Label4"), "Print Labels");
    EXPECT_EQ(text("Label1"),
              "This option will take the mailsort details from Apply Mailsort Codes option and print labels in "
              "mailsort sequence.");
    EXPECT_EQ(text("optAll"), "Print all labels");
    EXPECT_EQ(text("optBagRange"), "Print bag range");
    EXPECT_EQ(text("optLabRange"), "Print label range");
    EXPECT_EQ(text("Label2"), "From:");
    EXPECT_EQ(text("Label3"), "To:");
    EXPECT_EQ(text("cmdOK"), "OK");
    EXPECT_EQ(text("cmdCancel"), "Exit");
}

// Each case stores an option and a range, loads a new dialog and reads back what it preset. An
// empty or unknown option falls back to the bag range with the stored numbers. With no From
// stored, the dialog presets "Print all labels" with 1 and 20, whatever option is stored. No case
// shows a message.
TEST_F(Dialog, PresetsComeFromTheLastRange) {
    struct Case {
        const char* what;
        db::Value labopt, from, to;
        const char* option;
        QString type, fromText, toText;
    };
    const Case cases[] = {
        {"bag range", "B", "5", "9", "optBagRange", "B", "5", "9"},
        {"label range", "L", "100", "250", "optLabRange", "L", "100", "250"},
        {"all labels", "A", "3", "4", "optAll", "A", "3", "4"},
        {"empty option", "", "5", "9", "optBagRange", "B", "5", "9"},
        {"unknown option", "X", "5", "9", "optBagRange", "B", "5", "9"},
        {"no From stored", "L", db::Value(), "9", "optAll", "A", "1", "20"},
    };
    for (const Case& c : cases) {
        // Stored before the dialog is made, since the presets are read when Form_Load runs.
        setParm({{key::Labopt, c.labopt}, {key::Labfrom, c.from}, {key::Labto, c.to}});
        PrintRangeDialog f;
        ASSERT_TRUE(f.Form_Load()) << c.what;
        EXPECT_TRUE(option(f, c.option)->isChecked()) << c.what;
        EXPECT_EQ(f.printType(), c.type) << c.what;
        EXPECT_EQ(f.fromText(), c.fromText) << c.what;
        EXPECT_EQ(f.toText(), c.toText) << c.what;
        EXPECT_TRUE(scriptedMessages().messages().empty()) << c.what;
    }
}

TEST_F(Dialog, HeldByAnotherProgramRefusesTheStart) {
    // The test itself holds the database exclusively, so the dialog's own open fails. The one
    // scripted Ok answers the exclamation box, Form_Load returns false and the dialog marks the
    // program as ended.
    auto held = db::Database::open("mailsort.mdb", db::OpenMode::Exclusive);
    scriptedMessages().answer(Answer::Ok);
    PrintRangeDialog f;
    EXPECT_FALSE(f.Form_Load());
    EXPECT_TRUE(f.programEnded());
    ASSERT_EQ(scriptedMessages().messages().size(), 1u);
    EXPECT_EQ(scriptedMessages().messages()[0].text,
              "Another option is currently running, wait until it has finished then try again.");
    EXPECT_EQ(scriptedMessages().messages()[0].icon, Icon::Exclamation);
}

// A database file the program may not write, or a folder where its lock
// file cannot be made: the plain refusal, and the program ends with status 1.
TEST_F(Dialog, ADatabaseThatCannotBeWrittenRefusesTheStart) {
    // The first case makes the database file read-only. The second makes the folder read-only, so
    // the file opens but its lock file cannot be created beside it.
    const struct {
        std::filesystem::path readOnly;
        QString message;
    } cases[] = {
        {dir() / "mailsort.mdb", "The database mailsort.mdb is read-only."},
        {dir(), "Cannot create the lock file '" + QString::fromStdString((dir() / "mailsort.mdb.lock").string()) +
                    "': Permission denied."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.readOnly);
        // The test services are installed again at the start of each case, and the single message
        // counted below is this case's own.
        platform::testing::installTestServices();
        // The scripted answer carries the text the box must show; no answer left pending
        // afterwards means the box was shown and answered.
        scriptedMessages().answer(Answer::Ok, c.message);
        PrintRangeDialog f;
        {
            // The read-only state lasts only for this block, so the folder is writable again
            // before the next case and before TearDown.
            const testkit::ReadOnly readOnly(c.readOnly);
            EXPECT_FALSE(f.Form_Load());
        }
        EXPECT_TRUE(f.programEnded());
        EXPECT_EQ(f.exitStatus(), 1);
        EXPECT_EQ(scriptedMessages().pendingAnswers(), 0u);
        ASSERT_EQ(scriptedMessages().messages().size(), 1u);
        EXPECT_EQ(scriptedMessages().messages()[0].icon, Icon::Critical);
    }
}

TEST_F(Dialog, TheDialogHoldsTheDatabaseForItsSoleUse) {
    // While the loaded dialog is open, a second exclusive open throws db::DbError. Closing the
    // dialog ends the program and lets the database go, so the same open then succeeds.
    PrintRangeDialog f;
    ASSERT_TRUE(f.Form_Load());
    EXPECT_THROW(db::Database::open("mailsort.mdb", db::OpenMode::Exclusive), db::DbError);
    f.close();
    EXPECT_TRUE(f.programEnded());
    EXPECT_NO_THROW(db::Database::open("mailsort.mdb", db::OpenMode::Exclusive));
}

// The print type follows the checked option itself, not only mouse clicks. Up on the bag-range
// button moves the check to "Print all labels", as arrow keys do among auto-exclusive radio
// buttons, and the type becomes "A".
TEST_F(Dialog, ThePrintTypeFollowsTheOptionHoweverItIsChosen) {
    PrintRangeDialog f;
    ASSERT_TRUE(f.Form_Load());
    showAndActivate(f);
    QTest::mouseClick(option(f, "optLabRange"), Qt::LeftButton);
    EXPECT_EQ(f.printType(), "L");
    QTest::mouseClick(option(f, "optBagRange"), Qt::LeftButton);
    EXPECT_EQ(f.printType(), "B");
    option(f, "optBagRange")->setFocus();
    QTest::keyClick(option(f, "optBagRange"), Qt::Key_Up);
    EXPECT_TRUE(option(f, "optAll")->isChecked());
    EXPECT_EQ(f.printType(), "A");
}

// Non-digits are dropped as they are typed, so "1a-2.x3" leaves "123", and Backspace still works
// on what is left.
TEST_F(Dialog, RangeBoxesTakeDigitsOnly) {
    PrintRangeDialog f;
    ASSERT_TRUE(f.Form_Load());
    showAndActivate(f);
    QLineEdit* from = box(f, "txtFrom");
    from->setFocus();
    QTest::keyClicks(from, "1a-2.x3");
    EXPECT_EQ(from->text(), "123");
    QTest::keyClick(from, Qt::Key_Backspace);
    EXPECT_EQ(from->text(), "12");
    // Entering a box selects its text, so typing replaces it.
    QLineEdit* to = box(f, "txtTo");
    QTest::keyClick(from, Qt::Key_Tab);
    EXPECT_TRUE(to->hasFocus());
    QTest::keyClicks(to, "7");
    EXPECT_EQ(to->text(), "7");
}

TEST_F(Dialog, FromAboveToIsRefusedWhateverThePrintType) {
    // The range is checked even with "Print all labels" chosen, where it is not used. Focus is
    // left in the To box before OK, so the test can see the refusal move it back to From. The box
    // has no icon, no run starts and nothing is printed. From equal to To then runs.
    PrintRangeDialog f;
    ASSERT_TRUE(f.Form_Load());
    showAndActivate(f);
    bool started = false;
    QObject::connect(&f, &PrintRangeDialog::runStarted, [&] { started = true; });
    box(f, "txtFrom")->setText("30");
    box(f, "txtTo")->setText("20");
    QTest::mouseClick(option(f, "optAll"), Qt::LeftButton);
    box(f, "txtTo")->setFocus();
    scriptedMessages().answer(Answer::Ok, QStringLiteral("From value cannot be greater than to value"));
    QTest::mouseClick(platform::child<QPushButton>(&f, "cmdOK"), Qt::LeftButton);
    EXPECT_FALSE(started);
    EXPECT_EQ(scriptedMessages().pendingAnswers(), 0u);
    ASSERT_EQ(scriptedMessages().messages().size(), 1u);
    EXPECT_EQ(scriptedMessages().messages()[0].icon, Icon::None);
    EXPECT_TRUE(box(f, "txtFrom")->hasFocus());
    EXPECT_TRUE(port_->lines().isEmpty());
    // Equal is accepted.
    box(f, "txtFrom")->setText("20");
    runFrom(f);
    EXPECT_TRUE(started);
}

TEST_F(Dialog, OkPrintsTheRangeAndTheDialogStaysForTheNext) {
    // With Ref on, each label without a reference prints a running number on its first line. A
    // zero top margin leaves each label row as nine port lines, so two labels give eighteen lines
    // and the second label starts at index 9.
    setParm({{key::Ref, "Y"}, {key::TopMarg, "0"}});
    PrintRangeDialog f;
    ASSERT_TRUE(f.Form_Load());
    showAndActivate(f);
    QString shownText;
    int shownBlocks = -1;
    // The progress form is handed over as the run starts. Its percent text and block count are
    // read when it signals finished: 100.00 percent and 20 blocks for a completed run.
    QObject::connect(&f, &PrintRangeDialog::runStarted, [&](LabelProgressWindow* form) {
        EXPECT_EQ(form->windowTitle(), "Print Labels in Progress");
        QObject::connect(form, &LabelProgressWindow::finished, [&shownText, &shownBlocks, form] {
            shownText = form->percentText();
            shownBlocks = form->blocksShown();
        });
    });
    QTest::mouseClick(option(f, "optLabRange"), Qt::LeftButton);
    box(f, "txtFrom")->setText("1");
    // The range is stored as typed: To keeps its leading zero in the parm while the run prints
    // labels 1 and 2.
    box(f, "txtTo")->setText("02");
    runFrom(f);
    EXPECT_EQ(f.lastResult().status, Status::Completed);
    EXPECT_EQ(shownText, "100.00 percent complete");
    EXPECT_EQ(shownBlocks, 20);
    EXPECT_EQ(port_->lines().size(), 2 * 9);
    // Labels without a reference are numbered; a later run goes on counting.
    EXPECT_EQ(port_->lines()[0].trimmed(), "1");
    EXPECT_EQ(port_->lines()[9].trimmed(), "2");
    EXPECT_EQ(parmText(key::Labfrom), "1");
    EXPECT_EQ(parmText(key::Labto), "02");
    EXPECT_EQ(parmText(key::Labopt), "L");
    // Both run flags are back to "N" once the run completes, and OK is enabled again for another
    // range.
    EXPECT_EQ(parmText(key::RunLabels), "N");
    EXPECT_EQ(parmText(key::RunAlone), "N");
    EXPECT_TRUE(platform::child<QPushButton>(&f, "cmdOK")->isEnabled());

    *port_ = platform::RecordingPort();
    // The second run prints the same two labels but numbers the first one 3, since the count
    // carries on from the first run in the same dialog.
    runFrom(f);
    ASSERT_EQ(port_->lines().size(), 2 * 9);
    EXPECT_EQ(port_->lines()[0].trimmed(), "3");
    EXPECT_TRUE(scriptedMessages().messages().empty());
}

// The last job's bag range is the next job's preset: one past this job's 6
// bags is told, nothing is printed, and the dialog stays for another range.
TEST_F(Dialog, ARangeWithNothingOfTheJobIsToldAndTheDialogStays) {
    // The stored bag range 60 to 70 becomes the preset, while the job's bags run only from 1 to 6.
    setParm({{key::Labopt, "B"}, {key::Labfrom, "60"}, {key::Labto, "70"}, {key::TopMarg, "0"}});
    PrintRangeDialog f;
    ASSERT_TRUE(f.Form_Load());
    showAndActivate(f);
    scriptedMessages().answer(
        Answer::Ok, QStringLiteral("No bag of the job lies in the range 60 to 70: the job's bags run from 1 to 6. "
                                   "Choose another range."));
    runFrom(f);
    // A refused range prints nothing, stores no new range and leaves the dialog shown with OK
    // enabled; unlike a failed run, it does not end the program.
    EXPECT_EQ(f.lastResult().status, Status::Refused);
    EXPECT_EQ(scriptedMessages().pendingAnswers(), 0u);
    ASSERT_EQ(scriptedMessages().messages().size(), 1u);
    EXPECT_EQ(scriptedMessages().messages()[0].icon, Icon::Exclamation);
    EXPECT_TRUE(port_->lines().isEmpty());
    EXPECT_EQ(parmText(key::Labfrom), "60");
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(platform::child<QPushButton>(&f, "cmdOK")->isEnabled());

    // From 6 with To still 70 covers the job's last bag, so the run completes and the new From is
    // stored.
    box(f, "txtFrom")->setText("6");
    runFrom(f);
    EXPECT_EQ(f.lastResult().status, Status::Completed);
    EXPECT_EQ(port_->lines().size(), 3 * 9);  // D1, D2 and bag 6
    EXPECT_EQ(parmText(key::Labfrom), "6");
}

TEST_F(Dialog, CancelAsksThenReportsTheLastLabelPrinted) {
    setParm({{key::TopMarg, "0"}});
    PrintRangeDialog f;
    f.setRepaintInterval(0);  // every record hands the interface its events
    ASSERT_TRUE(f.Form_Load());
    showAndActivate(f);
    // Cancel is pressed once the fourth row (bag 1) is out; A4 waits in the row.
    QObject::connect(&f, &PrintRangeDialog::runStarted, [this](LabelProgressWindow* form) {
        // The timer is owned by the progress form, so it goes away with the form. With interval 0
        // it fires on every pass of the event loop. It waits until four rows of nine lines are
        // recorded, then stops itself, so Cancel is clicked once per run. The connection also
        // serves the second run.
        auto* timer = new QTimer(form);
        QObject::connect(timer, &QTimer::timeout, form, [form, timer, this] {
            if (port_->lines().size() < 4 * 9) return;
            timer->stop();
            QTest::mouseClick(form->cancelButton(), Qt::LeftButton);
        });
        timer->start(0);
    });
    // Answered No: the run goes on to the end.
    scriptedMessages().answer(Answer::No, QStringLiteral("Are you sure you want to cancel ?"));
    runFrom(f);
    EXPECT_EQ(f.lastResult().status, Status::Completed);
    // Declining the cancel lets all 22 rows of the job print.
    EXPECT_EQ(port_->lines().size(), 22 * 9);
    EXPECT_EQ(scriptedMessages().pendingAnswers(), 0u);

    // Answered Yes: the run stops after the record in hand.
    *port_ = platform::RecordingPort();
    scriptedMessages().answer(Answer::Yes, QStringLiteral("Are you sure you want to cancel ?"));
    // Yes brings a second box reporting the last label number printed, and the run stops with
    // exactly four rows recorded.
    scriptedMessages().answer(Answer::Ok, QStringLiteral("Last label number printed: 4"));
    runFrom(f);
    EXPECT_EQ(f.lastResult().status, Status::Cancelled);
    EXPECT_EQ(port_->lines().size(), 4 * 9);
    EXPECT_EQ(scriptedMessages().pendingAnswers(), 0u);
    // The stored option stays "A", the default preset, and the run flag is cleared even after a
    // cancel.
    EXPECT_EQ(parmText(key::Labopt), "A");
    EXPECT_EQ(parmText(key::RunLabels), "N");
}

// A run that fails shows its message and ends the program with status 1,
// the database let go: LPT1 or the PDF on a full disk, a port that cannot be
// opened. What an earlier run put in place stays as it was, and nothing of
// the failed run appears.
TEST_F(Dialog, AFailedRunEndsTheProgramWithStatusOne) {
    // These bytes sit in the LPT1 file before each run, and a failed run must leave them exactly
    // as they are.
    const std::string earlier = "earlier labels\r\n";
    const QString folder = QString::fromStdString(dir().string());
    // Switches the parms to a three-across laser layout and installs a PDF printer, so the run
    // writes a PDF file in the folder instead of printing to the port.
    const auto laser = [this] {
        setParm({{key::Printer, "L"}, {key::LabelHeight, "38.1"}, {key::LabelWidth, "63.5"}, {key::VertGap, "0"},
                 {key::HorGap, "2.5"}, {key::TopMarg, "19"}, {key::LeftMarg, "8"}, {key::AddOffset, "2"},
                 {key::LabAcross, "3"}, {key::LabelsPage, "7"}, {key::FontSize, 12}});
        platform::setPrinter(std::make_shared<platform::PdfPrinter>());
    };
    struct Case {
        const char* what;
        std::function<void()> output;  // installs what the run prints on
        bool fullDisk;
        QString message;
        const char* runLabelsAfter;  // a full disk stores nothing
    };
    const Case cases[] = {
        {"LPT1 on a full disk", [] { platform::setLptPort(std::make_shared<platform::FilePort>()); }, true,
         "The labels could not be printed on LPT1: Cannot write to LPT1: File too large  None of this run's labels "
         "has been printed.  The run flags could not be saved: disk I/O error.",
         "Y"},
        {"a PDF on a full disk", laser, true,
         "The labels could not be printed: Could not write a PDF file in " + folder +
             ": File too large  None of this run's labels has been printed.  The run flags could not be saved: disk "
             "I/O error.",
         "Y"},
        {"LPT1 that cannot be opened", [this] { port_->setFailOpen(true); }, false,
         "The labels could not be printed on LPT1: Cannot open LPT1: the port is not available", "N"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from fresh test services, a fresh recording port and the standard keys,
        // so what one case changed does not carry into the next.
        platform::testing::installTestServices();
        port_ = std::make_shared<platform::RecordingPort>();
        platform::setLptPort(port_);
        standardKeys();
        scratch().writeBytes("LPT1", earlier);
        c.output();
        scriptedMessages().answer(Answer::Ok, c.message);
        // The file-size limit goes in only just before OK is pressed, so loading the dialog and
        // opening the database are not held to it. reset lifts the limit before the checks read
        // the files.
        std::optional<testkit::FileSizeLimit> full;
        EXPECT_EQ(runProgramPressingOk([&] {
                      if (c.fullDisk) full.emplace(2048);
                  }),
                  1);
        full.reset();
        EXPECT_EQ(scriptedMessages().pendingAnswers(), 0u);
        ASSERT_EQ(scriptedMessages().messages().size(), 1u);
        EXPECT_EQ(scriptedMessages().messages()[0].icon, Icon::Exclamation);
        EXPECT_EQ(scratch().readBytes("LPT1"), earlier);
        // No PDF, finished or partial, is left in the folder.
        for (const std::string& name : scratch().names()) EXPECT_FALSE(QString::fromStdString(name).contains(".pdf")) << name;
        EXPECT_NO_THROW(db::Database::open("mailsort.mdb", db::OpenMode::Exclusive));
        // On a full disk the run flag stays "Y", because saving it failed as well, as the message
        // says. When the port only fails to open, the flag is cleared to "N".
        EXPECT_EQ(parmText(key::RunLabels), c.runLabelsAfter);
    }
}

// The program as its main runs it: a database error part way through the
// job shows the unexpected-error message, and the program then ends with
// status 1, the database let go.
TEST_F(Dialog, AnUnexpectedErrorEndsTheProgramWithStatusOne) {
    // The page count taken before the long job marks the pages the job added. Those pages are
    // zeroed, which this test relies on to make the run fail part way through the job.
    const std::uint64_t fresh = pages();
    writeLongJob(3000);
    zeroPagesAfter(fresh);
    scriptedMessages().answer(Answer::Ok);
    EXPECT_EQ(runProgramPressingOk(), 1);
    ASSERT_EQ(scriptedMessages().messages().size(), 1u);
    const auto& box = scriptedMessages().messages()[0];
    EXPECT_TRUE(box.text.startsWith("An unexpected error has occurred.  Please make a note of the following error "
                                    "details and contact Brackwith Mailing Services.  Error number: "))
        << box.text.toStdString();
    EXPECT_EQ(box.icon, Icon::None);
    // Some lines were recorded before the error, and the port was abandoned once, so none of them
    // is kept as output.
    EXPECT_GT(port_->lines().size(), 0);  // the run had begun printing
    EXPECT_EQ(port_->abandons(), 1);      // and nothing of it is put in place
    // Nothing holds the database any more.
    EXPECT_NO_THROW(db::Database::open("mailsort.mdb", db::OpenMode::Exclusive));
    EXPECT_EQ(parmText(key::RunLabels), "N");
}

TEST_F(Dialog, F1OpensTheHelpOnPrintingLabels) {
    // F1 is tried from three kinds of control. Each time the dialog is made active again first,
    // since the help window takes the activation. Topic 5 with the print-labels text is expected
    // every time.
    platform::installHelpKey();
    PrintRangeDialog f;
    ASSERT_TRUE(f.Form_Load());
    showAndActivate(f);
    for (const char* name : {"txtFrom", "optBagRange", "cmdOK"}) {
        f.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        auto* w = platform::child<QWidget>(&f, QString::fromLatin1(name));
        w->setFocus();
        QTest::keyClick(w, Qt::Key_F1);
        EXPECT_TRUE(platform::helpWindow().isVisible()) << name;
        EXPECT_EQ(platform::helpWindow().currentTopic(), 5) << name;
        const QString shown = platform::helpWindow().currentText();
        EXPECT_TRUE(shown.startsWith("Print Labels")) << name;
        EXPECT_TRUE(shown.contains("Choose \"Print all labels\", \"Print bag range\" or \"Print label range\""))
            << name;
        platform::helpWindow().close();
    }
    // And on the progress form, while it prints.
    int topic = -1;
    // With a repaint interval of zero, the timer below gets its turn while records are being
    // printed.
    f.setRepaintInterval(0);
    QObject::connect(&f, &PrintRangeDialog::runStarted, [&](LabelProgressWindow* form) {
        // The timer waits until the progress form is the active window and its Cancel button has
        // focus, so that F1 reaches the progress form rather than the dialog. It then stops and
        // reads the topic shown.
        auto* timer = new QTimer(form);
        QObject::connect(timer, &QTimer::timeout, form, [form, timer, &topic] {
            if (!form->isActiveWindow() || QApplication::focusWidget() != form->cancelButton()) return;
            timer->stop();
            QTest::keyClick(form->cancelButton(), Qt::Key_F1);
            topic = platform::helpWindow().currentTopic();
        });
        timer->start(0);
    });
    runFrom(f);
    EXPECT_EQ(topic, 5);
    platform::helpWindow().close();
}

}  // namespace
}  // namespace qv::labels
