/*
 * Drives the console's main window through its named widgets and menu actions, and checks three
 * outputs: the messages the scripted message box records, the commands the recording launcher
 * records, and the run flags kept in the parameter store. Expected answers are queued, with their
 * text, before the action that should raise them, so a pending count of zero afterwards shows each
 * message appeared with the expected wording. OtherProgram holds the database in a chosen open
 * mode to stand for a step that is already running. The kGuarded table lists the menu entries that
 * must get sole use of the database before acting, and three tests walk it: with the database
 * free, held by another program, and unusable.
 */
#include "console_fixture.h"

#include "common/parm/parmrecord.h"
#include "common/testing/damage.h"
#include "console/configlabs.h"
#include "console/housekeeping.h"
#include "console/mainwindow.h"
#include "console/tariffs/estimateforms.h"
#include "console/tariffs/mailsorttariffform.h"
#include "console/tariffs/standardtariffform.h"
#include "platform/forms.h"
#include "platform/help.h"
#include "platform/launcher.h"
#include "platform/messages.h"
#include "platform/testing/readonly.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include <fstream>
#include <functional>
#include <optional>

using namespace qv::console;
using namespace qv::console::testing;
using qv::db::OpenMode;
using qv::platform::Answer;
using qv::platform::Buttons;
using qv::platform::Icon;
using qv::platform::child;
using qv::platform::testing::recordingLauncher;
using qv::platform::testing::scriptedMessages;
namespace key = qv::parm::key;

namespace {

// Refusal shown with an exclamation icon when the database is in use elsewhere, including by an
// open form of this window.
const char* const kAnotherRunning =
    "Another option is currently running, wait until it has finished then try again.";
// Question asked when exactly one box is ticked; it offers OK and Cancel, and only OK starts the
// step.
const char* const kOneOption =
    "To just run one option you can click on its icon. Selecting an option like this will cause the option to "
    "start running immediately.";
// Hint shown when the run button is clicked with no box ticked.
const char* const kNoOption =
    "If you want to run just one option then click on its icon, if you want to run more than one option then "
    "select them and click on 'run selected options' again.";
// Refusal shown when the ticked rows leave a gap, such as parameters and reports without codes.
const char* const kSequence = "Options must be run in sequence.";

// Fires the named action directly, as a menu click would, without opening its menu.
void trigger(MainWindow& w, const char* action) { child<QAction>(&w, action)->trigger(); }

// Adds helpers that seed and read back the four run flags the run button writes.
class MainWindowTest : public ConsoleTest {
protected:
    // Flags that no run writes, so a write shows.
    void markFlags() {
        // Uses the same four keys that flags() reads, so "XXXX" afterwards means no flag was
        // written.
        for (const char* k : {key::RunAlone, key::RunCodes, key::RunReports, key::RunLabels}) setParm(k, "X");
    }
    // Concatenates the flags in the order RunAlone, RunCodes, RunReports, RunLabels; for example
    // "YNYY" means a run was started with reports and labels ticked but not codes.
    std::string flags() {
        return parmText(key::RunAlone) + parmText(key::RunCodes) + parmText(key::RunReports) +
               parmText(key::RunLabels);
    }
};

}  // namespace

// Starting the window shows the stored update date, resets only RunAlone, and releases the
// database once it has read it.
TEST_F(MainWindowTest, StartShowsTheDataDateAndClearsTheRunInProgress) {
    setParm(key::RunAlone, "Y");
    setParm(key::RunCodes, "Y");
    setParm(key::UpdDate, "15/03/2027");
    MainWindow w;
    ASSERT_TRUE(showActive(&w));
    EXPECT_EQ(w.windowTitle(), "Quorvel - Mailsort System");
    EXPECT_EQ(child<QLabel>(&w, "LblUpdDat")->text(), "15/03/2027");
    EXPECT_EQ(parmText(key::RunAlone), "N");
    EXPECT_EQ(parmText(key::RunCodes), "Y");  // only RunAlone is reset
    // The window must not keep the database open after start-up, or the programs it starts could
    // not get sole use of it.
    EXPECT_FALSE(w.holdsDatabase());
    EXPECT_TRUE(shownMessages().isEmpty());
}

// With no database file, start-up raises no message and leaves the label's fixed text in place
// instead of a date.
TEST_F(MainWindowTest, StartWithoutTheDatabaseOpensQuietly) {
    fs::remove(dir() / "mailsort.mdb");
    MainWindow w;
    ASSERT_TRUE(showActive(&w));
    EXPECT_EQ(child<QLabel>(&w, "LblUpdDat")->text(), "Update 04/08");
    EXPECT_TRUE(shownMessages().isEmpty());
    EXPECT_FALSE(fs::exists(dir() / "mailsort.mdb"));  // nothing created
}

// While another program holds the database exclusively, start-up neither complains nor resets
// RunAlone.
TEST_F(MainWindowTest, StartWhileAStepHoldsTheDatabaseWritesNothing) {
    setParm(key::RunAlone, "Y");
    {
        OtherProgram step(OpenMode::Exclusive);
        ASSERT_TRUE(step.holding());
        MainWindow w;
        ASSERT_TRUE(showActive(&w));
        EXPECT_EQ(child<QLabel>(&w, "LblUpdDat")->text(), "Update 04/08");
        EXPECT_FALSE(w.holdsDatabase());
        EXPECT_TRUE(shownMessages().isEmpty());
    }
    // Read after the holder is released, so the value is what the window left behind.
    EXPECT_EQ(parmText(key::RunAlone), "Y");
}

// Each ticked combination either starts the program of its first ticked row or is refused, and the
// flags record the outcome.
TEST_F(MainWindowTest, RunSequenceTable) {
    struct Case {
        const char* ticks;                  // P, C, R, L in row order
        std::optional<Answer> oneStepAnswer;  // the answer to the one-step question
        const char* message;                // the second message, if any
        const char* flags;                  // RunAlone RunCodes RunReports RunLabels afterwards
        const char* started;                // "" when nothing starts
    };
    // The ticks must form an unbroken run in row order. A refusal, the hint, or a cancelled
    // question writes only RunAlone "N". A start writes RunAlone "Y" plus Y or N for each later
    // row. For example, "RL" gives "YNYY" and starts the reports row's program; "PC" gives "YYNN"
    // and starts the parameters row's program.
    const Case cases[] = {
        {"PR", {}, kSequence, "NXXX", ""},
        {"L", Answer::Ok, nullptr, "YNNY", "mistrel.exe"},
        {"CRL", {}, nullptr, "YYYY", "kavrin.exe"},
        {"PCRL", {}, nullptr, "YYYY", "pelgrin.exe"},
        {"", {}, kNoOption, "NXXX", ""},
        {"C", Answer::Cancel, nullptr, "NXXX", ""},
        {"P", Answer::Ok, nullptr, "YNNN", "pelgrin.exe"},
        {"RL", {}, nullptr, "YNYY", "zolbern.exe"},
        {"PC", {}, nullptr, "YYNN", "pelgrin.exe"},
        {"PCR", {}, nullptr, "YYYN", "pelgrin.exe"},
        {"CL", {}, kSequence, "NXXX", ""},
        {"PL", {}, kSequence, "NXXX", ""},
        {"PCL", {}, kSequence, "NXXX", ""},
        {"PRL", {}, kSequence, "NXXX", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("ticked: ") + c.ticks);
        // Reseeded for each case so one case's writes cannot satisfy the next.
        markFlags();
        scriptedMessages().clear();
        recordingLauncher().clear();
        MainWindow w;
        ASSERT_TRUE(showActive(&w));
        // Kept as a std::string so find() can test each row letter below.
        const std::string ticks = c.ticks;
        const std::pair<char, const char*> rows[] = {
            {'P', "chkParameters"}, {'C', "chkCodes"}, {'R', "chkReports"}, {'L', "chkLabels"}};
        for (auto [letter, name] : rows)
            if (ticks.find(letter) != std::string::npos) clickIndicator(child<QCheckBox>(&w, name));
        // The one-step question comes before any second message, so its answer is queued first.
        if (c.oneStepAnswer) scriptedMessages().answer(*c.oneStepAnswer, QString::fromLatin1(kOneOption));
        if (c.message) scriptedMessages().answer(Answer::Ok, QString::fromLatin1(c.message));
        // A real mouse click goes through the button's signal rather than calling the slot.
        QTest::mouseClick(child<QPushButton>(&w, "cmdRun"), Qt::LeftButton);

        // Zero pending means every queued answer was used by a message with exactly that text.
        EXPECT_EQ(scriptedMessages().pendingAnswers(), 0u);
        EXPECT_EQ(flags(), c.flags);
        EXPECT_EQ(recordingLauncher().commands(),
                  *c.started ? QStringList{QString::fromLatin1(c.started)} : QStringList{});
        EXPECT_FALSE(w.holdsDatabase());
        // The boxes keep their ticks.
        for (auto [letter, name] : rows)
            EXPECT_EQ(child<QCheckBox>(&w, name)->isChecked(), ticks.find(letter) != std::string::npos) << name;
    }
    // The icons of the messages: the question and the hint have none, the refusal an exclamation.
    MainWindow w;
    ASSERT_TRUE(showActive(&w));
    scriptedMessages().clear();
    scriptedMessages().answer(Answer::Ok);
    // No box is ticked here, so this click shows the hint.
    w.cmdRun_Click();
    clickIndicator(child<QCheckBox>(&w, "chkParameters"));
    // Parameters and labels with a gap between them, so the second click is refused.
    clickIndicator(child<QCheckBox>(&w, "chkLabels"));
    scriptedMessages().answer(Answer::Ok);
    w.cmdRun_Click();
    // The clear() above leaves only the hint and the refusal.
    ASSERT_EQ(scriptedMessages().messages().size(), 2u);
    EXPECT_EQ(scriptedMessages().messages()[0].icon, Icon::None);
    EXPECT_EQ(scriptedMessages().messages()[1].icon, Icon::Exclamation);
}

// The one-step question must let the user back out with Cancel and shows no icon.
TEST_F(MainWindowTest, OneStepQuestionOffersOkAndCancel) {
    MainWindow w;
    ASSERT_TRUE(showActive(&w));
    clickIndicator(child<QCheckBox>(&w, "chkReports"));
    // Cancel is queued so that nothing starts after the question.
    scriptedMessages().answer(Answer::Cancel);
    w.cmdRun_Click();
    ASSERT_EQ(scriptedMessages().messages().size(), 1u);
    EXPECT_EQ(scriptedMessages().messages()[0].buttons, Buttons::OkCancel);
    EXPECT_EQ(scriptedMessages().messages()[0].icon, Icon::None);
}

// A guarded run while another program holds the database shows the refusal and launches nothing.
TEST_F(MainWindowTest, RunWhileAStepHoldsTheDatabaseIsRefused) {
    MainWindow w;
    ASSERT_TRUE(showActive(&w));
    markFlags();
    OtherProgram coding(OpenMode::Exclusive);
    ASSERT_TRUE(coding.holding());
    clickIndicator(child<QCheckBox>(&w, "chkCodes"));
    clickIndicator(child<QCheckBox>(&w, "chkReports"));
    scriptedMessages().answer(Answer::Ok, QString::fromLatin1(kAnotherRunning));
    QTest::mouseClick(child<QPushButton>(&w, "cmdRun"), Qt::LeftButton);
    EXPECT_EQ(scriptedMessages().pendingAnswers(), 0u);
    EXPECT_EQ(scriptedMessages().messages().at(0).icon, Icon::Exclamation);
    EXPECT_TRUE(recordingLauncher().commands().isEmpty());
    EXPECT_FALSE(w.holdsDatabase());
}

// When the program cannot start, the run raises no message but keeps the flags it has already
// written.
TEST_F(MainWindowTest, RunWhoseProgramCannotStartKeepsTheFlagsQuietly) {
    MainWindow w;
    ASSERT_TRUE(showActive(&w));
    recordingLauncher().setFailing(true);
    clickIndicator(child<QCheckBox>(&w, "chkReports"));
    clickIndicator(child<QCheckBox>(&w, "chkLabels"));
    w.cmdRun_Click();
    EXPECT_TRUE(shownMessages().isEmpty());
    // Reports is the first ticked row, so its program is the one attempted.
    EXPECT_EQ(recordingLauncher().commands(), QStringList{"zolbern.exe"});
    // RunAlone is written before the start is tried, so a failed start leaves it at "Y".
    EXPECT_EQ(parmText(key::RunAlone), "Y");
}

// Each program start is checked, just before launch, for whether the database can be opened
// exclusively.
TEST_F(MainWindowTest, NoProgramStartsWhileTheConsoleHoldsTheDatabase) {
    // Each start must find the database free for the started program's sole use.
    std::vector<bool> free;
    // The hook records one entry per start; a DbError means someone, the console included, still
    // held the database.
    qv::platform::setBeforeProgramStart([&] {
        try {
            qv::db::DatabaseLock::exclusive("mailsort.mdb");
            free.push_back(true);
        } catch (const qv::db::DbError&) {
            free.push_back(false);
        }
    });
    MainWindow w;
    ASSERT_TRUE(showActive(&w));
    clickIndicator(child<QCheckBox>(&w, "chkParameters"));
    clickIndicator(child<QCheckBox>(&w, "chkCodes"));
    // Three starts: the run button with parameters and codes ticked, the comma load entry, and the
    // codes icon.
    w.cmdRun_Click();
    trigger(w, "MnuFileComma");
    w.Image3_Click();
    EXPECT_EQ(free, (std::vector<bool>{true, true, true}));
}

// The icons launch their programs without checking the database and without writing flags.
TEST_F(MainWindowTest, IconsStartTheirStepAloneWithoutGuard) {
    MainWindow w;
    ASSERT_TRUE(showActive(&w));
    markFlags();
    {
        OtherProgram step(OpenMode::Exclusive);  // the started step refuses for itself
        const std::pair<const char*, const char*> icons[] = {
            {"Image2", "pelgrin.exe"}, {"Image3", "kavrin.exe"}, {"Image4", "zolbern.exe"}, {"Image1", "mistrel.exe"}};
        for (auto [icon, program] : icons) {
            recordingLauncher().clear();
            QTest::mouseClick(child<QWidget>(&w, icon), Qt::LeftButton);
            EXPECT_EQ(recordingLauncher().commands(), QStringList{program}) << icon;
        }
    }
    EXPECT_TRUE(shownMessages().isEmpty());
    // "XXXX" shows that no icon wrote a flag.
    EXPECT_EQ(flags(), "XXXX");
}

// Without a guard, a failed launch shows the launcher's error text with an exclamation icon, from
// both the icon and the de-duplicate entry.
TEST_F(MainWindowTest, UnguardedStartThatFailsSaysWhy) {
    MainWindow w;
    ASSERT_TRUE(showActive(&w));
    // The failure text is set once, so every launch attempt reports the same text, whichever
    // program is named.
    recordingLauncher().setFailing(true, "File not found: mistrel.exe");
    scriptedMessages().answer(Answer::Ok, "File not found: mistrel.exe");
    w.Image1_Click();
    scriptedMessages().answer(Answer::Ok, "File not found: mistrel.exe");
    trigger(w, "mnuDepDup");
    EXPECT_EQ(scriptedMessages().pendingAnswers(), 0u);
    EXPECT_EQ(scriptedMessages().messages().at(0).icon, Icon::Exclamation);
}

// De-duplicate is not guarded: it launches and stays silent even while a step holds the database
// exclusively.
TEST_F(MainWindowTest, DeDuplicateStartsEvenWhileAStepRuns) {
    MainWindow w;
    ASSERT_TRUE(showActive(&w));
    OtherProgram step(OpenMode::Exclusive);
    trigger(w, "mnuDepDup");
    EXPECT_EQ(recordingLauncher().commands(), QStringList{"fennick.exe"});
    EXPECT_TRUE(shownMessages().isEmpty());
}

namespace {
// The guarded entries: the program each starts, or the form it shows.
struct Guarded {
    // Object name of the QAction to trigger.
    const char* action;
    const char* command;  // nullptr: shows a form
    // Reads the window's pointer to the form an entry should show; it is null for entries that
    // launch a program.
    QWidget* (*form)(const MainWindow&);
};
// Five entries launch a program, some with an argument, and six show a form held by the window.
const Guarded kGuarded[] = {
    {"MnuFileDovodedod", "shoravel.exe C", nullptr},
    {"MnuFileComma", "lurrow.exe C", nullptr},
    {"MnuFileFixed", "lurrow.exe F", nullptr},
    {"MnuFileLayout", "dovanet.exe", nullptr},
    {"Mnufixed", "Corvath.exe", nullptr},
    {"MnuFileClean", nullptr, [](const MainWindow& w) -> QWidget* { return w.cleanup(); }},
    {"CopyFile", nullptr, [](const MainWindow& w) -> QWidget* { return w.copyFile(); }},
    {"MnuUtilitiesConfigure", nullptr, [](const MainWindow& w) -> QWidget* { return w.configLabs(); }},
    {"MnuUtilitiesEstimator", nullptr, [](const MainWindow& w) -> QWidget* { return w.estimator(); }},
    {"MnuPricesMailsort", nullptr, [](const MainWindow& w) -> QWidget* { return w.mailsortPrices(); }},
    {"MnuPricesPO", nullptr, [](const MainWindow& w) -> QWidget* { return w.poPrices(); }},
};
}  // namespace

// With the database free, each guarded entry launches its command or shows its form, silently, and
// leaves the database unheld.
TEST_F(MainWindowTest, GuardedEntriesActWhenTheDatabaseIsFree) {
    for (const Guarded& g : kGuarded) {
        SCOPED_TRACE(g.action);
        recordingLauncher().clear();
        MainWindow w;
        ASSERT_TRUE(showActive(&w));
        trigger(w, g.action);
        if (g.command) {
            EXPECT_EQ(recordingLauncher().commands(), QStringList{g.command});
        } else {
            // Checked before dereferencing, because a refused entry leaves the form pointer null.
            ASSERT_NE(g.form(w), nullptr);
            EXPECT_TRUE(g.form(w)->isVisible());
            EXPECT_TRUE(recordingLauncher().commands().isEmpty());
        }
        EXPECT_TRUE(shownMessages().isEmpty());
        EXPECT_FALSE(w.holdsDatabase());
    }
}

// Any hold by another program refuses every guarded entry, because the guard needs sole use.
TEST_F(MainWindowTest, GuardedEntriesRefuseWhileAnotherProgramHoldsTheDatabase) {
    // Shared is included because even a reader blocks sole use.
    for (OpenMode mode : {OpenMode::Exclusive, OpenMode::Shared}) {
        OtherProgram other(mode);
        ASSERT_TRUE(other.holding());
        MainWindow w;
        ASSERT_TRUE(showActive(&w));
        for (const Guarded& g : kGuarded) {
            SCOPED_TRACE(g.action);
            scriptedMessages().clear();
            scriptedMessages().answer(Answer::Ok, QString::fromLatin1(kAnotherRunning));
            trigger(w, g.action);
            EXPECT_EQ(scriptedMessages().pendingAnswers(), 0u);
            EXPECT_EQ(scriptedMessages().messages().at(0).icon, Icon::Exclamation);
            if (g.form) {
                // A refused entry must not create its form.
                EXPECT_EQ(g.form(w), nullptr);
            }
        }
        scriptedMessages().clear();
        scriptedMessages().answer(Answer::Ok, QString::fromLatin1(kAnotherRunning));
        // The recorder is not cleared inside this test, so an empty list shows that no entry in
        // either mode launched anything.
        trigger(w, "MnuUtilitiesEstimator");
        EXPECT_EQ(scriptedMessages().pendingAnswers(), 0u);
        EXPECT_TRUE(recordingLauncher().commands().isEmpty());
    }
}

// Unlike the icons, a guarded entry whose program fails to start raises no message.
TEST_F(MainWindowTest, GuardedEntriesEndSilentlyWhenTheirProgramCannotStart) {
    MainWindow w;
    ASSERT_TRUE(showActive(&w));
    recordingLauncher().setFailing(true);
    trigger(w, "Mnufixed");  // the layout program cannot be started
    EXPECT_EQ(recordingLauncher().commands(), QStringList{"Corvath.exe"});
    EXPECT_TRUE(shownMessages().isEmpty());
}

// A database the guard cannot open for sole use, other than one held by
// another program: each guarded entry says why as every program words a
// refused open (a file's own refusal plainly with the stop sign, else the
// unexpected error), and neither starts its program nor shows its form; so
// does the run button.
TEST_F(MainWindowTest, GuardedEntriesSayWhyTheDatabaseCannotBeUsed) {
    // Each case spoils the database, or makes it or its folder read-only, after the window is up.
    // It then expects every guarded entry and the run button to show one message with the case's
    // text and icon.
    const fs::path database = dir() / "mailsort.mdb";
    const fs::path delivered = dir() / "delivered.mdb";
    // A pristine copy is kept so the database can be restored after each case.
    fs::copy_file(database, delivered);
    const QString unexpected = QStringLiteral(
        "An unexpected error has occurred.  Please make a note of the following error details and contact Brackwith "
        "Mailing Services.  Error number: ");
    // One row per failure: how to spoil the database, what to make read-only, and the message and
    // icon expected.
    const struct {
        const char* what;
        std::function<void()> spoil;
        fs::path readOnly;  // while the entries are chosen; empty for none
        QString message;
        Icon icon;
    } cases[] = {
        {"no database", [&] { fs::remove(database); }, {},
         unexpected + "3024  Description: Could not find the database file 'mailsort.mdb'.", Icon::None},
        {"a damaged database",
         [&] {
             // Opened for both reading and writing so it is not truncated; only its first page is
             // overwritten.
             std::fstream f(database, std::ios::in | std::ios::out | std::ios::binary);
             // One page of zeros wipes the header while keeping the file's size.
             const std::string zeros(qv::testkit::pageSizeOf(database), '\0');
             f.write(zeros.data(), std::streamsize(zeros.size()));
         },
         {}, unexpected + "3049  Description: The database mailsort.mdb is damaged: file is not a database.",
         Icon::None},
        {"a read-only database", [] {}, database, "The database mailsort.mdb is read-only.", Icon::Critical},
        {"a read-only folder", [] {}, dir(),
         "Cannot create the lock file '" + QString::fromStdString((dir() / "mailsort.mdb.lock").string()) +
             "': Permission denied.",
         Icon::Critical},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindow w;
        ASSERT_TRUE(showActive(&w));
        // Spoiled after start-up so that the window itself opened normally.
        c.spoil();
        recordingLauncher().clear();
        {
            // Held only inside the block, so the read-only state is lifted before the database is
            // replaced below.
            std::optional<qv::testkit::ReadOnly> readOnly;
            if (!c.readOnly.empty()) readOnly.emplace(c.readOnly);
            for (const Guarded& g : kGuarded) {
                SCOPED_TRACE(g.action);
                scriptedMessages().clear();
                scriptedMessages().answer(Answer::Ok, c.message);
                trigger(w, g.action);
                EXPECT_EQ(scriptedMessages().pendingAnswers(), 0u);
                // Exactly one message: the guard stops at the first failure and does not add the
                // busy refusal.
                ASSERT_EQ(scriptedMessages().messages().size(), 1u);
                EXPECT_EQ(scriptedMessages().messages()[0].text, c.message);
                EXPECT_EQ(scriptedMessages().messages()[0].icon, c.icon);
                if (g.form) {
                    EXPECT_EQ(g.form(w), nullptr);
                }
            }
            // The run, which cannot write its flags, says the same.
            scriptedMessages().clear();
            scriptedMessages().answer(Answer::Ok, c.message);
            // Reports and labels form a valid sequence, so only the database failure can stop this
            // run.
            clickIndicator(child<QCheckBox>(&w, "chkReports"));
            clickIndicator(child<QCheckBox>(&w, "chkLabels"));
            QTest::mouseClick(child<QPushButton>(&w, "cmdRun"), Qt::LeftButton);
            EXPECT_EQ(scriptedMessages().pendingAnswers(), 0u);
            ASSERT_EQ(scriptedMessages().messages().size(), 1u);
            EXPECT_EQ(scriptedMessages().messages()[0].text, c.message);
            EXPECT_EQ(scriptedMessages().messages()[0].icon, c.icon);
        }
        // None of the cases may have launched a program from any entry or the run.
        EXPECT_TRUE(recordingLauncher().commands().isEmpty());
        // Restored from the copy so the next case starts from an intact database.
        fs::remove(database);
        fs::copy_file(delivered, database);
    }
}

TEST_F(MainWindowTest, FileExitEndsTheProgram) {
    MainWindow w;
    ASSERT_TRUE(showActive(&w));
    markFlags();
    // Queued so the exit action fires inside exec() below.
    QTimer::singleShot(0, &w, [&w] { trigger(w, "MnuFileExit"); });
    // Fallback that ends the loop with 99 if the exit action does not quit, so a hang fails the
    // test instead of blocking it.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
    // Zero shows the application quit normally through the exit action.
    EXPECT_EQ(QCoreApplication::exec(), 0);
    // Leaving the program writes no run flags and launches nothing.
    EXPECT_EQ(flags(), "XXXX");
    EXPECT_TRUE(recordingLauncher().commands().isEmpty());
}

// An open label-configuration form holds the database, so the guarded entries refuse until it
// closes.
TEST_F(MainWindowTest, OpenLabelConfigurationKeepsTheGuardedEntriesOut) {
    MainWindow w;
    ASSERT_TRUE(showActive(&w));
    trigger(w, "MnuUtilitiesConfigure");
    ASSERT_NE(w.configLabs(), nullptr);
    // One refusal is queued for each of the three entries, including opening the configuration
    // form a second time.
    for (const char* action : {"MnuFileClean", "MnuFileComma", "MnuUtilitiesConfigure"}) {
        scriptedMessages().answer(Answer::Ok, QString::fromLatin1(kAnotherRunning));
        trigger(w, action);
    }
    EXPECT_EQ(scriptedMessages().pendingAnswers(), 0u);
    // The cleanup form was refused, so it was never created.
    EXPECT_EQ(w.cleanup(), nullptr);
    EXPECT_TRUE(recordingLauncher().commands().isEmpty());

    // Closed, it lets them through again.
    QTest::mouseClick(child<QPushButton>(w.configLabs(), "cmdCancel"), Qt::LeftButton);
    trigger(w, "MnuFileClean");
    EXPECT_NE(w.cleanup(), nullptr);
    // Three messages in all: the three refusals, and none when cleanup opens after the form has
    // closed.
    EXPECT_EQ(scriptedMessages().messages().size(), 3u);
}

namespace {
// What the user reads on a control: a window's title, a label's or button's
// caption (with its access-key "&"), or a box's text.
std::string shownText(QWidget* w) {
    // A window's text is its title, checked first because dialogs are also widgets.
    if (w->isWindow()) return w->windowTitle().toStdString();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text().toStdString();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text().toStdString();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text().toStdString();
    // Any other control reports its class name in angle brackets, so a mismatch shows what was
    // found.
    return std::string("<") + w->metaObject()->className() + ">";
}
}  // namespace

// Checks the menu bar's layout and object names, and the fixed captions of the window and two File
// dialogs.
TEST_F(MainWindowTest, MenusAndFixedCaptions) {
    MainWindow w;
    ASSERT_TRUE(showActive(&w));

    // The menu bar as one line per entry, in order: a menu at the left, its
    // entries indented under it, "-" for a separator.
    const std::vector<std::string> tree = {
        "MnuFile &File",
        "  mnuDepDup &De-Duplicate",
        "  MnuFileDovodedod Create &Dovodedod File",
        "  sep1 -",
        "  MnuFileComma Load new PO database - &Comma",
        "  MnuFileFixed Load new PO database - &Fixed",
        "  sep2 -",
        "  MnuFileClean Clean&up Work Files",
        "  CopyFile Copy &PO Line List File to Disk",
        "  sep3 -",
        "  MnuFileExit E&xit",
        "mnuUtilities &Utilities",
        "  MnuUtilitiesEstimator &Estimator",
        "  MnuUtilitiesConfigure &Configure Labels",
        "  MnuFileLayout E&xtract File Layout",
        "  Mnufixed Fixed Format Layout",
        "MnuPrices &Prices",
        "  MnuPricesMailsort &Mailsort Prices",
        "  MnuPricesPO &PO Prices",
        "MnuHelp &Help",
        "  MnuHelpQuorvel &Quorvel Help",
        "  sep4 -",
        "  MnuHelpAbout A&bout Quorvel",
    };
    std::vector<std::string> walked;
    for (QAction* top : w.menuBar()->actions()) {
        QMenu* menu = top->menu();
        // A top-level entry without a menu is recorded as a failure and skipped, so the walk can
        // go on.
        if (!menu) {
            ADD_FAILURE() << "menu bar entry without a menu: " << top->text().toStdString();
            continue;
        }
        // Uses the menu's object name but the caption of the bar action that opens it.
        walked.push_back(menu->objectName().toStdString() + " " + top->text().toStdString());
        for (QAction* a : menu->actions()) {
            walked.push_back("  " + a->objectName().toStdString() + " " +
                             (a->isSeparator() ? std::string("-") : a->text().toStdString()));
            // Flat menus, and no entry has a shortcut key.
            EXPECT_EQ(a->menu(), nullptr) << a->objectName().toStdString();
            // No entry may have a keyboard shortcut; the "&" access keys are covered by the tree
            // instead.
            EXPECT_TRUE(a->shortcut().isEmpty()) << a->objectName().toStdString();
        }
    }
    EXPECT_EQ(walked, tree);

    // The fixed texts of the main window and of the two dialogs the File menu
    // shows; a row naming the form itself is its title.
    trigger(w, "MnuFileClean");
    // Both File dialogs are opened so that their controls exist to be read.
    trigger(w, "CopyFile");
    ASSERT_NE(w.cleanup(), nullptr);
    ASSERT_NE(w.copyFile(), nullptr);
    struct Row {
        QWidget* form;  // searched for the control; the dialogs are children of the window
        const char* name;
        const char* text;
    };
    // The window's own controls are searched for under its central widget.
    QWidget* main = w.centralWidget();
    const Row rows[] = {
        {&w, "frmMailsort", "Quorvel - Mailsort System"},
        {main, "Label5", "Quorvel"},
        {main, "Label1", "4.1"},
        {main, "chkParameters", "Update Parameters"},
        {main, "chkCodes", "Apply Mailsort Codes"},
        {main, "chkReports", "Print PO Reports"},
        {main, "chkLabels", "Print Labels"},
        {main, "cmdRun", "&Run Selected Options"},
        {main, "cmdOK", "E&xit"},
        {w.cleanup(), "frmCleanup", "Cleanup Mailsort Work Files"},
        {w.cleanup(), "Label1", "This option will delete the work files used by Mailsort."},
        {w.cleanup(), "Label2",
         "You should have produced all reports and labels required before running this option.  If you require "
         "reports/labels after taking this option, you will need to start the Mailsort process again."},
        {w.cleanup(), "cmdOK", "OK"},
        {w.cleanup(), "cmdCancel", "Cancel"},
        {w.copyFile(), "frmCpyfile", "Copy PO Line List File to Diskette"},
        {w.copyFile(), "Label1",
         "This program will take the file created from the Print PO Reports option and copy it to a diskette.  "
         "This can then be sent to the Post Office to allow them to create bag labels.  It is just an electronic "
         "version of the line listing."},
        {w.copyFile(), "Label2", "Insert a blank, formatted diskette and ensure it is not write-protected."},
        {w.copyFile(), "Label3", "Target drive (A/B):"},
        {w.copyFile(), "txtDrive", "A"},
        {w.copyFile(), "Label4", "Name: POFILE"},
        {w.copyFile(), "cmdOK", "OK"},
        {w.copyFile(), "cmdCancel", "Cancel"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A row whose name is the form's own object name checks the form itself, which gives its
        // title; otherwise the name is searched for among its descendants.
        QWidget* c = r.form->objectName() == QLatin1String(r.name) ? r.form
                                                                    : r.form->findChild<QWidget*>(QLatin1String(r.name));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(shownText(c), r.text);
    }

    // The step rows stand top to bottom in row order, and start unticked.
    int above = -1;
    for (const char* name : {"chkParameters", "chkCodes", "chkReports", "chkLabels"}) {
        auto* box = child<QCheckBox>(&w, name);
        // Each box must sit strictly lower than the one before, measured in window coordinates.
        EXPECT_GT(box->mapTo(&w, QPoint(0, 0)).y(), above) << name;
        above = box->mapTo(&w, QPoint(0, 0)).y();
        EXPECT_EQ(box->checkState(), Qt::Unchecked) << name;
    }
}

TEST_F(MainWindowTest, HelpOpensAtTheContents) {
    MainWindow w;
    ASSERT_TRUE(showActive(&w));
    // Moving to another topic first proves that the Help entry resets to the contents, topic 0.
    qv::platform::helpWindow().showTopic(30);
    trigger(w, "MnuHelpQuorvel");
    EXPECT_TRUE(qv::platform::helpWindow().isVisible());
    EXPECT_EQ(qv::platform::helpWindow().currentTopic(), 0);
    // Closed because the help window is shared and would otherwise carry over into later tests.
    qv::platform::helpWindow().close();
}

TEST_F(MainWindowTest, AboutNamesProgramVersionAndSupplier) {
    MainWindow w;
    ASSERT_TRUE(showActive(&w));
    trigger(w, "MnuHelpAbout");
    AboutBox* about = w.about();
    ASSERT_NE(about, nullptr);
    ASSERT_TRUE(waitActive(about));
    QStringList texts;
    // Gathers every label's text so the checks do not depend on which label holds which text.
    for (QLabel* l : about->findChildren<QLabel*>()) texts << l->text();
    EXPECT_TRUE(texts.contains("Quorvel"));
    // filter() matches substrings, so exactly one label may mention the version.
    EXPECT_TRUE(texts.filter("4.1").size() == 1);
    EXPECT_TRUE(texts.contains("Brackwith Mailing Services"));
    QTest::mouseClick(child<QPushButton>(about, "cmdOK"), Qt::LeftButton);
    // Waits up to two seconds for the window to drop its pointer after the box closes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.about() == nullptr; }, 2000));
}

// Escape on the main window ends the program even while the configuration form is open, and writes
// no flags.
TEST_F(MainWindowTest, EscapeEndsTheProgramAndWritesNothing) {
    MainWindow w;
    ASSERT_TRUE(showActive(&w));
    trigger(w, "MnuUtilitiesConfigure");
    ASSERT_NE(w.configLabs(), nullptr);
    // Focus goes back to the main window so that the Escape key reaches it rather than the form.
    w.activateWindow();
    ASSERT_TRUE(waitActive(&w));
    markFlags();
    // Sent from inside the event loop, like the exit test, with the same 99 fallback.
    QTimer::singleShot(0, &w, [&w] { QTest::keyClick(&w, Qt::Key_Escape); });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(flags(), "XXXX");
}

// Reopening a form straight after closing it must build a new one, not reuse the closing one.
TEST_F(MainWindowTest, FormClosedAndOpenedAgainAtOnceStartsAfresh) {
    MainWindow w;
    ASSERT_TRUE(showActive(&w));
    trigger(w, "MnuUtilitiesConfigure");
    ASSERT_NE(w.configLabs(), nullptr);
    QTest::mouseClick(child<QPushButton>(w.configLabs(), "cmdCancel"), Qt::LeftButton);
    // Changed between close and reopen, so a title showing this printer proves the form read the
    // parameters afresh.
    setParm(key::Printer, "E");
    trigger(w, "MnuUtilitiesConfigure");  // before the closed one has gone
    ASSERT_NE(w.configLabs(), nullptr);
    EXPECT_TRUE(w.configLabs()->isVisible());
    // The new form takes hold of the database even though the old one may still be pending
    // deletion.
    EXPECT_TRUE(w.configLabs()->holdsDatabase());
    EXPECT_EQ(w.configLabs()->windowTitle(), "Configure Labels - Dot Matrix");
}
