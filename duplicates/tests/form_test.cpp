/*
 * Drives the duplicate checker's forms end to end under Google Test. Each test writes input files
 * into a work folder, chooses one in the file chooser and answers the headings question through
 * scripted messages. It then picks key fields and lets a CheckWindow run until the program ends or
 * the run window goes away. The Fennick fixture builds the start form with hooks that count
 * endings and keep their status, and that let a test replace the run's Ask callback or prepare
 * each CheckWindow before it loads. DialogClicker answers DuplicateDialogs from a button script,
 * and the two FullDisk filters put a file-size limit on the process at a chosen stage of the run.
 * Scripted answers are queued before the action that shows their message, and TearDown expects
 * none to be left over.
 */
#include "duplicates/checkwindow.h"
#include "duplicates/duplicatedialog.h"
#include "duplicates/keyfieldswindow.h"
#include "duplicates/program.h"

#include "workfolder.h"

#include "common/db/database.h"
#include "common/dbbuild/builder.h"
#include "platform/forms.h"
#include "platform/help.h"
#include "platform/testing/filelimit.h"
#include "platform/testing/qtprint.h"
#include "platform/testing/readonly.h"
#include "platform/testing/test_services.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <deque>
#include <optional>
#include <sstream>

using namespace qv::duplicates;
using qv::platform::Answer;
using qv::platform::Buttons;
using qv::platform::testing::scriptedMessages;

namespace {

// Message texts that scripted answers are matched against; each must equal the text the forms
// show, word for word, or the answer is not used.
const QString kHeadings =
    QStringLiteral("Do you want to use the first record of the selected file as field headings?");
const QString kNoKey = QStringLiteral("At least one key field must be selected");
const QString kCancel = QStringLiteral("Are you sure you want to cancel processing?");

// Reads the key list's entries from top to bottom, so a test can compare the whole list and its
// order in one assertion.
QStringList listed(const KeyFieldsWindow& form) {
    QStringList out;
    for (int i = 0; i < form.lstKeys()->count(); ++i) out << form.lstKeys()->item(i)->text();
    return out;
}

// Answers each frmDupFound as it opens by pressing the next button of the
// script, and remembers what the dialog showed.
class DialogClicker : public QObject {
public:
    // A 5 ms timer polls for dialogs instead of waiting on a signal, so a dialog is found whatever
    // event loop is running when it opens, as long as that loop handles timer events.
    explicit DialogClicker(std::deque<QString> buttons) : buttons_(std::move(buttons)) {
        connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
        timer_.start(5);
    }
    // upper holds the text of lblDup1 and lower the text of lblDup2; both labels are kept so tests
    // can check each caption next to its record.
    struct Shown {
        QString title, label1, upper, label2, lower;
    };
    // One entry for each dialog answered, in the order the dialogs were found.
    std::vector<Shown> shown;
    // Runs after the dialog is recorded and before its button is pressed, so a test can look at
    // the run's state while the dialog is open.
    std::function<void()> beforeClick;
    // Number of scripted buttons not yet used.
    std::size_t left() const { return buttons_.size(); }

private:
    // Each tick scans every top-level widget. A dialog is handled once, when it is first seen
    // visible, and is then remembered in done_, so a dialog that is still closing is not answered
    // a second time.
    void poll() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<DuplicateDialog*>(w);
            if (!d || !d->isVisible() || done_.contains(d)) continue;
            done_.append(d);
            shown.push_back({d->windowTitle(), qv::platform::child<QLabel>(d, "Label1")->text(),
                             qv::platform::child<QPlainTextEdit>(d, "lblDup1")->toPlainText(),
                             qv::platform::child<QLabel>(d, "Label2")->text(),
                             qv::platform::child<QPlainTextEdit>(d, "lblDup2")->toPlainText()});
            if (beforeClick) beforeClick();
            // A dialog beyond the script fails the test and is rejected, so the run can go on
            // rather than wait for an answer that never comes.
            if (buttons_.empty()) {
                ADD_FAILURE() << "a dialog nobody answers";
                d->reject();
                return;
            }
            const QString name = buttons_.front();
            buttons_.pop_front();
            // "close" shuts the window without pressing any button, which the run must treat like
            // Leave Both.
            if (name == QLatin1String("close"))
                d->close();
            else
                qv::platform::child<QPushButton>(d, name)->click();
        }
    }
    QTimer timer_;
    std::deque<QString> buttons_;
    // QPointer entries become null when their dialog is deleted instead of dangling, so contains()
    // never matches a later dialog that reuses the address.
    QList<QPointer<DuplicateDialog>> done_;
};

class Fennick : public ::testing::Test {
protected:
    void SetUp() override {
        // The hooks replace the real ending and run set-up. endProgram counts calls and keeps the
        // last status, so a test can check that the program ended once and with which status.
        ProgramHooks hooks;
        hooks.endProgram = [this](int status) {
            ++ended;
            endStatus = status;
        };
        // Applied to each CheckWindow before it runs. A non-empty ask replaces the window's
        // question, which lets a test decide duplicates without any dialog.
        hooks.prepareRun = [this](CheckWindow& run) {
            if (ask) run.setAsk(ask);
            if (prepare) prepare(run);
        };
        // The chooser must be the active window before tests drive it, so the fixture fails at
        // set-up if it never becomes active.
        chooser = makeStartForm(hooks);
        chooser->show();
        chooser->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(chooser));
    }
    void TearDown() override {
        // Deletes the chooser, key forms and run windows left by the test. Each is enabled first,
        // because a run disables the chooser and key form while it goes.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w == chooser.data() || qobject_cast<KeyFieldsWindow*>(w) || qobject_cast<CheckWindow*>(w)) {
                w->setEnabled(true);
                delete w;
            }
        }
        // Every answer a test queued must have been taken by a message. A leftover means an
        // expected message never appeared.
        EXPECT_EQ(scriptedMessages().pendingAnswers(), 0u);
    }

    // Chooses a file in the chooser and answers the headings question.
    // A message the key-field form then shows is answered OK.
    void choose(const std::string& name, Answer headings, std::optional<QString> refusal = std::nullopt) {
        // The path is set on every call, so a second choice looks in the same work folder.
        chooser->setPath(QString::fromStdString(folder.dir().string()));
        ASSERT_TRUE(chooser->selectFile(QString::fromStdString(name))) << name;
        // The headings answer is queued before the OK click that shows the question.
        scriptedMessages().answer(headings, kHeadings);
        if (refusal) scriptedMessages().answer(Answer::Ok, *refusal);
        chooser->cmdOK_Click();
    }
    // The key-field form now open from the chooser, or null when there is none.
    KeyFieldsWindow* keys() const { return keyFieldsOf(*chooser); }

    // Selects the entries and presses OK; the run goes as the window takes the focus.
    void runWith(const std::vector<int>& entries) {
        // Entries are row indices into the key list, counted from 0.
        ASSERT_NE(keys(), nullptr);
        for (int e : entries) keys()->lstKeys()->item(e)->setSelected(true);
        keys()->cmdOK_Click();
        CheckWindow* run = runOf(*chooser);
        // With no run window, for example when no key is selected or the run was refused at once,
        // there is nothing to wait for.
        if (!run) return;
        // Processes events for up to 10 seconds until the program ends or the run window is gone,
        // which is when the run's work and its messages are done.
        QTRY_VERIFY_WITH_TIMEOUT(ended > 0 || !runOf(*chooser), 10000);
    }

    // Texts of every message shown so far. The headings question is the first, which is why the
    // tests count two messages for a single failure.
    std::vector<std::string> messagesShown() const {
        std::vector<std::string> out;
        for (const auto& m : scriptedMessages().messages()) out.push_back(m.text.toStdString());
        return out;
    }

    // The expected closing message. The current directory appears with native separators, followed
    // by a forward slash and OUTPUT.CSV, so on Windows a directory C:\w gives "C:\w/OUTPUT.CSV".
    std::string endMessage() const {
        return "Created CSV file " + QDir::toNativeSeparators(QDir::currentPath()).toStdString() + "/" +
               "OUTPUT.CSV with duplicates removed.";
    }

    test::WorkFolder folder;
    QPointer<qv::filesel::FileChooser> chooser;
    // Empty by default, which leaves the run's own question in place.
    CheckWindow::Ask ask;
    // Called from prepareRun after ask is applied, so a test can watch labels or change the input
    // file just before the run loads it.
    std::function<void(CheckWindow&)> prepare;  // more for each run window before it loads
    int ended = 0;
    // -1 until endProgram is called, so a test can tell that no status was ever given.
    int endStatus = -1;
};

// Answering Yes lists the first record's fields. Answering No lists one "Column X" entry per
// field, lettered from A, whatever the first record holds. The fixed-column file is listed with
// its first heading keeping trailing spaces.
TEST_F(Fennick, TheKeyListFromHeadingsOrColumnLetters) {
    folder.write("people.csv", {R"("Name","Town","Post code")", R"("Ann","York","YO1 1AA")"});
    folder.write("plain.csv", {"a,b,c,d,e"});
    folder.write("fixed.txt", {"Name      Town", "Smith     Leeds", "Jones     York"});
    struct Case {
        const char* file;
        Answer headings;
        QStringList list;
    };
    const Case cases[] = {
        {"people.csv", Answer::Yes, {"Name", "Town", "Post code"}},
        {"people.csv", Answer::No, {"Column A", "Column B", "Column C"}},
        {"plain.csv", Answer::No, {"Column A", "Column B", "Column C", "Column D", "Column E"}},
        {"fixed.txt", Answer::Yes, {"Name  ", "Town"}},
    };
    // The same chooser is reused for every case; each choice replaces the key form.
    for (const auto& c : cases) {
        choose(c.file, c.headings);
        ASSERT_NE(keys(), nullptr) << c.file;
        EXPECT_EQ(keys()->windowTitle(), "Key Fields");
        EXPECT_EQ(qv::platform::child<QLabel>(keys(), "Label1")->text(), "Select Key Fields:");
        EXPECT_EQ(listed(*keys()), c.list) << c.file;
        EXPECT_TRUE(keys()->isVisible());
        EXPECT_TRUE(chooser->isVisible());  // the chooser stays
    }
}

// Select All and De-Select All are one button that flips its caption and the whole selection. OK
// with no key selected shows the OK-only kNoKey message, opens no run and leaves the key form up.
TEST_F(Fennick, SelectAllTogglesAndOkWantsAKey) {
    folder.write("plain.csv", {"a,b,c,d,e"});
    choose("plain.csv", Answer::No);
    ASSERT_NE(keys(), nullptr);
    QPushButton* all = keys()->cmdAll();
    EXPECT_EQ(all->text(), "Select All");
    all->click();
    EXPECT_EQ(keys()->lstKeys()->selectedItems().size(), 5);
    EXPECT_EQ(all->text(), "De-Select All");
    all->click();
    EXPECT_EQ(keys()->lstKeys()->selectedItems().size(), 0);
    EXPECT_EQ(all->text(), "Select All");

    scriptedMessages().answer(Answer::Ok, kNoKey);
    qv::platform::child<QPushButton>(keys(), "cmdOK")->click();
    EXPECT_EQ(runOf(*chooser), nullptr);
    EXPECT_EQ(scriptedMessages().messages().back().buttons, Buttons::OkOnly);
    EXPECT_TRUE(keys()->isVisible());
}

// Each unusable file shows its refusal, which choose answers OK, and leaves no key form while the
// chooser stays visible. Choosing a good file at the end shows that the chooser still works after
// every refusal.
TEST_F(Fennick, AFileThatCannotBeUsedLeadsBackToTheChooser) {
    folder.write("empty.csv", {});
    folder.write("blank.csv", {"", "a,b,c,d,e"});
    folder.write("short.txt", {"Name      Town", "Smith     Leeds"});
    folder.write("good.csv", {"a,b,c,d,e"});
    // Bytes with a Ctrl-Z before their first NUL are no text all the same.
    folder.writeBytes("binary.csv", std::string("a,b,c,d,e\x1A\x03\0\xFF\x10\0", 15));
    // Records after a Ctrl-Z would be missing from OUTPUT.CSV.
    folder.writeBytes("mark.csv", "a,b,c,d,e\r\nf,g,h,i,j\r\n\x1Ak,l,m,n,o\r\n");
    // Adjacent literals keep the escape to its single byte, so the mark is the file's very first
    // byte.
    folder.writeBytes("first.csv", "\x1A" "a,b,c,d,e\r\nf,g,h,i,j\r\n");
    // The explicit length keeps the NUL bytes, which would otherwise end the literal early.
    folder.writeBytes("padding.csv", std::string("\x1A\r\n\0\0\0", 6));
    folder.writeBytes("open.csv", "\"a\",\"b\",\"c\",\"d\",\"e\"\r\n\"f\",\"g\r\nh,i,j\r\n");
    // The explicit length of 22 keeps every NUL byte of the UTF-16 text in the file.
    folder.writeBytes("unicode.txt", std::string("\xFE\xFF\0a\0,\0b\0,\0c\0,\0d\0,\0e\0\r\0\n", 22));
    struct Case {
        const char* file;
        std::string message;
    };
    const Case cases[] = {
        {"empty.csv", "The selected file is empty."},
        {"padding.csv", "The selected file is empty."},
        {"binary.csv", "The selected file is not a text file."},
        {"unicode.txt", "The selected file is Unicode text in UTF-16, which cannot be read. Save it as CSV, or as "
                        "text in UTF-8 or Windows-1252, then use that file."},
        {"blank.csv", "The first record of the selected file is empty, so its fields cannot be found."},
        {"short.txt", "The selected file has fewer than three records: the columns of a fixed-column file are "
                      "found from its first three."},
        {"mark.csv", "Line 3 of file " + (folder.dir() / "mark.csv").string() +
                         " holds an end-of-file mark (Ctrl-Z) with more records after it. Remove the mark, "
                         "then choose the file again."},
        {"open.csv", "Line 2 of file " + (folder.dir() / "open.csv").string() +
                         " opens a quoted field that is not closed properly by line 3. Correct its quotes, then "
                         "choose the file again."},
        {"first.csv", "Line 1 of file " + (folder.dir() / "first.csv").string() +
                          " holds an end-of-file mark (Ctrl-Z) with more records after it. Remove the mark, "
                          "then choose the file again."},
    };
    for (const auto& c : cases) {
        choose(c.file, Answer::No, QString::fromStdString(c.message));
        EXPECT_EQ(keys(), nullptr) << c.file;
        EXPECT_TRUE(chooser->isVisible());
    }
    choose("good.csv", Answer::No);
    ASSERT_NE(keys(), nullptr);
    EXPECT_EQ(listed(*keys()).size(), 5);
}

// A file named with a byte that is not UTF-8 is chosen by the name the
// chooser shows and read by its real name.
TEST_F(Fennick, AFileWhoseNameIsNotUtf8IsChosenAndRead) {
    // The file is created under a name holding a byte that is not UTF-8, then chosen by the name
    // the chooser shows.
    folder.writeBytes("Zo\xEB.csv", "Name,Town,Post,Ref,Tel\r\nZo\xEB,Leeds,LS1,1,2\r\n");
    choose("Zoë.csv", Answer::Yes);
    ASSERT_NE(keys(), nullptr);
    EXPECT_EQ(listed(*keys()), (QStringList{"Name", "Town", "Post", "Ref", "Tel"}));
    scriptedMessages().answer(Answer::Ok, QString::fromStdString(endMessage()));
    runWith({0});
    // OUTPUT.CSV quotes every field and ends each record with CRLF. The heading record is kept
    // because the headings question was answered Yes.
    EXPECT_EQ(folder.read("OUTPUT.CSV"), "\"Name\",\"Town\",\"Post\",\"Ref\",\"Tel\"\r\n\"Zoë\",\"Leeds\",\"LS1\",\"1\",\"2\"\r\n");
}

// Of two files whose names show alike but for case, the one chosen is the one
// listed and checked.
TEST_F(Fennick, OfTwoFilesNamedAlikeTheOneChosenIsChecked) {
    // The two names differ in case and in how their bytes are written. The fields check and
    // setup().path show that the file chosen, and not its look-alike, is the one read.
    folder.writeBytes("ZO\xCB.CSV", "Name,Town,Post,Ref,Tel\r\nZo\xEB,Leeds,LS1,1,2\r\n");
    folder.writeBytes("zo\xC3\xAB.csv", "Other,Fields,Of,Another,Customer\r\nx,y,z,1,2\r\n");
    choose("ZOË.CSV", Answer::Yes);
    ASSERT_NE(keys(), nullptr);
    EXPECT_EQ(listed(*keys()), (QStringList{"Name", "Town", "Post", "Ref", "Tel"}));
    EXPECT_EQ(keys()->setup().path, (folder.dir() / "ZOË.CSV").string());
    scriptedMessages().answer(Answer::Ok, QString::fromStdString(endMessage()));
    runWith({0});
    EXPECT_EQ(folder.read("OUTPUT.CSV"), "\"Name\",\"Town\",\"Post\",\"Ref\",\"Tel\"\r\n\"Zoë\",\"Leeds\",\"LS1\",\"1\",\"2\"\r\n");
}

// A second choice must replace the first key form rather than add a list. The QPointer and the
// isNull check allow the old form to be either deleted or hidden, and processEvents lets a
// deferred deletion happen.
TEST_F(Fennick, ASecondChoiceReloadsTheKeyList) {
    folder.write("five.csv", {"a,b,c,d,e"});
    folder.write("six.csv", {"Name,Town,Post,Ref,Tel,Mail"});
    choose("five.csv", Answer::No);
    QPointer<KeyFieldsWindow> first = keys();
    first->lstKeys()->item(0)->setSelected(true);
    choose("six.csv", Answer::Yes);
    QApplication::processEvents();
    EXPECT_TRUE(first.isNull() || !first->isVisible());
    ASSERT_NE(keys(), nullptr);
    EXPECT_EQ(listed(*keys()), (QStringList{"Name", "Town", "Post", "Ref", "Tel", "Mail"}));
    // A selection made in the first form does not carry over to the new list.
    EXPECT_TRUE(keys()->lstKeys()->selectedItems().isEmpty());
    EXPECT_EQ(keys()->setup().path, (folder.dir() / "six.csv").string());
}

// The third record's key, "smith " with a trailing space, matches the first record's key "Smith"
// once case and trailing spaces are set aside. The dialog shows the new record with its space
// above and the earlier record below. cmdDelete1 drops the new record and cmdDelete2 drops the
// earlier one, and in the output the space is gone.
TEST_F(Fennick, EachDecisionOfTheDialog) {
    const std::vector<std::string> lines = {"Smith,1 High St,Leeds,LS1 1AA,1", "Jones,2 Low Rd,York,YO1 1AA,2",
                                            "smith ,9 Other St,Hull,HU1 1AA,3"};
    const std::string one = "\"Smith\",\"1 High St\",\"Leeds\",\"LS1 1AA\",\"1\"\r\n";
    const std::string two = "\"Jones\",\"2 Low Rd\",\"York\",\"YO1 1AA\",\"2\"\r\n";
    const std::string three = "\"smith\",\"9 Other St\",\"Hull\",\"HU1 1AA\",\"3\"\r\n";
    struct Case {
        const char* button;
        std::string output;
    };
    const Case cases[] = {
        {"cmdDelete1", one + two},
        {"cmdDelete2", two + three},
        {"cmdLeave", one + two + three},
        {"close", one + two + three},  // closed without a button: both stay
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // Each case starts with no output and a freshly written input, and the end count is reset.
        std::filesystem::remove(folder.dir() / "OUTPUT.CSV");
        folder.write("cust.csv", lines);
        ended = 0;
        choose("cust.csv", Answer::No);
        // The clicker is made before the run, so it is already polling when the dialog opens.
        DialogClicker clicker({c.button});
        scriptedMessages().answer(Answer::Ok, QString::fromStdString(endMessage()));
        runWith({0});
        EXPECT_EQ(ended, 1);
        ASSERT_EQ(clicker.shown.size(), 1u);
        const auto& d = clicker.shown[0];
        EXPECT_EQ(d.title, "Duplicate record found");
        EXPECT_EQ(d.label1, "Record found that exists:");
        EXPECT_EQ(d.upper, "smith \n9 Other St\nHull\nHU1 1AA\n3");
        EXPECT_EQ(d.label2, "Duplicate already in file:");
        EXPECT_EQ(d.lower, "Smith\n1 High St\nLeeds\nLS1 1AA\n1");
        EXPECT_EQ(folder.read("OUTPUT.CSV"), c.output);
        // After a normal end the run window stays with its last stage shown. It is deleted so that
        // the next case finds only its own run.
        CheckWindow* run = runOf(*chooser);
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(run->windowTitle(), "Checking for duplicates");
        EXPECT_EQ(run->lblStage()->text(), "Creating CSV file: OUTPUT.CSV");
        EXPECT_EQ(run->lblRecNum()->text(), "");
        delete run;
    }
}

TEST_F(Fennick, TheDialogsButtons) {
    // The texts end in CRLF, as the run passes records to the dialog.
    DuplicateDialog d(QStringLiteral("a\r\nb\r\n"), QStringLiteral("c\r\n"));
    const std::pair<const char*, const char*> captions[] = {
        {"cmdDelete1", "Delete Record"}, {"cmdDelete2", "Delete Record"}, {"cmdLeave", "Leave Both Records in File"}};
    for (const auto& [name, caption] : captions) EXPECT_EQ(qv::platform::child<QPushButton>(&d, name)->text(), caption);
    struct Case {
        const char* button;
        Decision decision;
    };
    // cmdDelete1 maps to DeleteNew and cmdDelete2 to DeleteEarlier, matching the upper and lower
    // records the dialog shows.
    const Case cases[] = {{"cmdDelete1", Decision::DeleteNew},
                          {"cmdDelete2", Decision::DeleteEarlier},
                          {"cmdLeave", Decision::LeaveBoth}};
    for (const auto& c : cases) {
        DuplicateDialog dialog(QStringLiteral("x\r\n"), QStringLiteral("y\r\n"));
        dialog.show();
        qv::platform::child<QPushButton>(&dialog, c.button)->click();
        EXPECT_EQ(dialog.decision(), c.decision) << c.button;
        EXPECT_FALSE(dialog.isVisible()) << c.button;
    }
    // Escape hides the dialog with LeaveBoth, the same as closing it without any button.
    DuplicateDialog escaped(QStringLiteral("x\r\n"), QStringLiteral("y\r\n"));
    escaped.show();
    QTest::keyClick(&escaped, Qt::Key_Escape);
    EXPECT_FALSE(escaped.isVisible());
    EXPECT_EQ(escaped.decision(), Decision::LeaveBoth);
}

// The ask callback takes the place of the duplicate dialog. "A" duplicates "a", so the callback
// runs during the run, and from there it checks the run's state and cancels. Yes ends with no
// output. No lets the run finish and write OUTPUT.CSV with the OK-only end message. The program
// ends once in every case.
TEST_F(Fennick, CancelAskedDuringTheRun) {
    struct Case {
        const char* what;
        bool closeBox;  // the window's close box instead of the Cancel button
        Answer answer;
        bool output;
    };
    const Case cases[] = {
        {"Cancel, Yes", false, Answer::Yes, false},
        {"Cancel, No", false, Answer::No, true},
        {"close box, Yes", true, Answer::Yes, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(folder.dir() / "OUTPUT.CSV");
        folder.write("cust.csv", {"a,1,x,y,z", "A,2,x,y,z", "b,3,x,y,z"});
        ended = 0;
        choose("cust.csv", Answer::No);
        // Cancel pressed while the run is at its second record.
        ask = [this, &c](const DuplicatePair&) {
            CheckWindow* run = runOf(*chooser);
            EXPECT_TRUE(run->cmdCancel()->isVisible());
            EXPECT_EQ(run->lblStage()->text(), "Currently processing record number:");
            EXPECT_EQ(run->lblRecNum()->text(), "1");
            // Nothing else takes input meanwhile.
            EXPECT_FALSE(chooser->isEnabled());
            EXPECT_FALSE(keys()->isEnabled());
            EXPECT_FALSE(keys()->close());
            // The close box is refused like a close request, yet it asks the same cancel question
            // as the button.
            if (c.closeBox)
                EXPECT_FALSE(run->close());
            else
                run->cmdCancel()->click();
            return Decision::LeaveBoth;
        };
        // The cancel answer is queued first because it is asked first. The end message follows
        // only when the run goes on.
        scriptedMessages().answer(c.answer, kCancel);
        if (c.output) scriptedMessages().answer(Answer::Ok, QString::fromStdString(endMessage()));
        runWith({0});
        EXPECT_EQ(ended, 1);
        // The last message is the Yes/No cancel question when the run stopped, and the OK-only end
        // message when it finished.
        EXPECT_EQ(scriptedMessages().messages().back().buttons, c.output ? Buttons::OkOnly : Buttons::YesNo);
        EXPECT_EQ(folder.read("OUTPUT.CSV") != "<missing>", c.output);
        // Once the run window is gone, the key form must accept closing again, so ending the
        // program can close every window.
        delete runOf(*chooser);
        // Ending the program closes every window; none may refuse.
        EXPECT_TRUE(keys()->close());
    }
}

TEST_F(Fennick, AWorkDatabaseFaultEndsTheProgramBeforeTheRunStarts) {
    folder.write("cust.csv", {"a,1,x,y,z"});
    struct Case {
        const char* what;
        std::function<void()> spoil;
        std::string message;
    };
    // The cases run in order and share the folder. The second rebuilds the databases, which brings
    // back the DupWork.mdb that the first removed, so only the dropped table is at fault.
    const Case cases[] = {
        {"no DupWork.mdb", [&] { std::filesystem::remove(folder.dir() / "DupWork.mdb"); },
         "An unexpected error occured.  Please report the following details to Brackwith Mailing Services:  "
         "Error number: 3024  Description: "},
        {"no table work",
         [&] {
             std::ostringstream out, err;
             // Streams catch the builder's output so the test shows nothing. The build writes into
             // the work folder from QV_DATA_DIR.
             qv::dbbuild::makeDatabases({QV_DATA_DIR, folder.dir(), true}, out, err);
             qv::db::Database::open("DupWork.mdb")->dropTable("work");
         },
         "An unexpected error occured when deleting/creating ACCESS table.  Please report the following details "
         "to Brackwith Mailing Services:  Error number: 3376  Description: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ended = 0;
        endStatus = -1;
        c.spoil();
        choose("cust.csv", Answer::No);
        // Queued without a text, because the message ends in a description the test cannot know in
        // advance.
        scriptedMessages().answer(Answer::Ok);
        runWith({0});
        const auto shown = messagesShown();
        ASSERT_FALSE(shown.empty());
        // Only the fixed lead is compared. The longer length check shows that a description
        // follows it.
        EXPECT_EQ(shown.back().substr(0, c.message.size()), c.message);
        EXPECT_GT(shown.back().size(), c.message.size());  // a description follows
        EXPECT_EQ(runOf(*chooser), nullptr);
        // The unexpected error ends the program: no way back to the key list.
        EXPECT_EQ(ended, 1);
        EXPECT_EQ(endStatus, 1);
        EXPECT_EQ(folder.read("OUTPUT.CSV"), "<missing>");
    }
}

// A DupWork.mdb the program may not write, or a folder where its lock file
// cannot be made: the plain refusal, and the program ends with status 1.
TEST_F(Fennick, AWorkDatabaseThatCannotBeWrittenIsRefusedPlainly) {
    folder.write("cust.csv", {"a,1,x,y,z"});
    const struct {
        std::filesystem::path readOnly;
        std::string message;
    } cases[] = {
        {folder.dir() / "DupWork.mdb", "The database DupWork.mdb is read-only."},
        {folder.dir(),
         "Cannot create the lock file '" + (folder.dir() / "DupWork.mdb.lock").string() + "': Permission denied."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.readOnly);
        ended = 0;
        endStatus = -1;
        // Messages from the previous case are cleared so each case counts its own two.
        scriptedMessages().clear();
        choose("cust.csv", Answer::No);
        scriptedMessages().answer(Answer::Ok, QString::fromStdString(c.message));
        {
            // The read-only state lasts only for this block, so it is restored before the checks
            // and before the next case.
            const qv::testkit::ReadOnly readOnly(c.readOnly);
            runWith({0});
        }
        EXPECT_EQ(messagesShown().size(), 2u);  // the headings question, then the refusal
        EXPECT_EQ(runOf(*chooser), nullptr);
        EXPECT_EQ(ended, 1);
        EXPECT_EQ(endStatus, 1);
        EXPECT_EQ(folder.read("OUTPUT.CSV"), "<missing>");
    }
}

// A DupWork.mdb another checker holds: the held-elsewhere text every program
// gives, not the checker's unexpected error; the program ends with status 1.
TEST_F(Fennick, AWorkDatabaseHeldByAnotherCheckerIsRefusedAsEveryProgramRefusesIt) {
    folder.write("cust.csv", {"a,1,x,y,z"});
    // The work database is held open for the whole test, so the run finds it held elsewhere.
    const auto other = DupWork::open();
    choose("cust.csv", Answer::No);
    scriptedMessages().answer(
        Answer::Ok, QStringLiteral("Another option is currently running, wait until it has finished then try again."));
    runWith({0});
    EXPECT_EQ(messagesShown().size(), 2u);  // the headings question, then the refusal
    EXPECT_EQ(runOf(*chooser), nullptr);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(endStatus, 1);
    EXPECT_EQ(folder.read("OUTPUT.CSV"), "<missing>");
}

// Puts a file-size limit on the process once the run shows its first record:
// the records it stores in DupWork.mdb then meet a full disk.
class FullDiskForTheRecords : public QObject {
public:
    // The filter watches the record-number label, which is the first place the run shows a record.
    void watch(CheckWindow& run) { run.lblRecNum()->installEventFilter(this); }
    bool limited() const { return limit_.has_value(); }
    // Destroying the limit object lifts it before the test reads files.
    void lift() { limit_.reset(); }

protected:
    // On the first paint with a non-empty number, the limit is set to DupWork.mdb's current size
    // plus 4096 bytes, so storing the records soon exceeds it. Returning false lets the paint go
    // on.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* label = qobject_cast<QLabel*>(watched);
        if (event->type() == QEvent::Paint && label && !limit_ && !label->text().isEmpty())
            limit_.emplace(std::filesystem::file_size("DupWork.mdb") + 4096);
        return false;
    }

private:
    std::optional<qv::testkit::FileSizeLimit> limit_;
};

TEST_F(Fennick, AFullDiskDuringTheRunEndsTheProgram) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 20000; ++i)
        lines.push_back("name" + std::to_string(i) + "," + std::string(200, 'a' + char(i % 26)) + ",x,y,z");
    folder.write("cust.csv", lines);
    // An earlier OUTPUT.CSV that must survive the failed run unchanged; folder.write ends its line
    // in CRLF.
    folder.write("OUTPUT.CSV", {"the last run's output"});
    FullDiskForTheRecords full;
    prepare = [&](CheckWindow& run) { full.watch(run); };
    choose("cust.csv", Answer::No);
    scriptedMessages().answer(Answer::Ok);
    runWith({0, 1});
    EXPECT_TRUE(full.limited());
    // Lifted before messages and files are read, so the checks themselves do not meet the limit.
    full.lift();
    const auto shown = messagesShown();
    ASSERT_EQ(shown.size(), 2u);  // the headings question, then the failure
    const std::string lead =
        "An unexpected error occured.  Please report the following details to Brackwith Mailing Services:  "
        "Error number: 3027  Description: ";
    EXPECT_EQ(shown[1].substr(0, lead.size()), lead) << shown[1];
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(endStatus, 1);
    EXPECT_EQ(folder.read("OUTPUT.CSV"), "the last run's output\r\n");
}

// A file changed after it was chosen so that a quoted field is left open is
// told as the choice tells it, and the run ends without an output.
TEST_F(Fennick, AQuotedFieldLeftOpenAfterTheChoiceIsTold) {
    folder.write("cust.csv", {R"("a","1","x","y","z")", R"("b","2","x","y","z")"});
    prepare = [&](CheckWindow&) { folder.writeBytes("cust.csv", "\"a\",\"1\",\"x\",\"y\",\"z\"\r\n\"b\",\"2\r\n"); };
    choose("cust.csv", Answer::No);
    scriptedMessages().answer(Answer::Ok);
    runWith({0});
    const auto shown = messagesShown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], "Line 2 of file " + (folder.dir() / "cust.csv").string() +
                            " opens a quoted field that is not closed properly by line 2. Correct its quotes, then "
                            "choose the file again.");
    // The damaged record stops the run without calling endProgram, unlike the database failures.
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(folder.read("OUTPUT.CSV"), "<missing>");
}

TEST_F(Fennick, AFailedOutputIsReportedAndNotCalledDone) {
    folder.write("cust.csv", {"a,1,x,y,z"});
    // A directory named OUTPUT.CSV makes the write fail on every try.
    std::filesystem::create_directories(folder.dir() / "OUTPUT.CSV");  // a folder in its place
    choose("cust.csv", Answer::No);
    // Retry answers the first failure, and Cancel answers the second, which ends the program with
    // status 1.
    scriptedMessages().answer(Answer::Retry).answer(Answer::Cancel);
    runWith({0});
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(endStatus, 1);
    const auto& shown = scriptedMessages().messages();
    ASSERT_EQ(shown.size(), 3u);  // the headings question, then twice the write failure
    EXPECT_TRUE(shown[1].text.startsWith("OUTPUT.CSV could not be written: ")) << shown[1].text.toStdString();
    EXPECT_EQ(shown[2].buttons, Buttons::RetryCancel);
}

// Puts a file-size limit on the process once the run shows that it writes
// OUTPUT.CSV: the records are stored by then, so only the output meets it.
class FullDiskForTheOutput : public QObject {
public:
    // The filter watches the stage label. The limit is set when that label first paints "Creating
    // CSV file: OUTPUT.CSV", after all records are stored.
    void watch(CheckWindow& run) { run.lblStage()->installEventFilter(this); }
    bool limited() const { return limit_.has_value(); }
    void lift() { limit_.reset(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* label = qobject_cast<QLabel*>(watched);
        if (event->type() == QEvent::Paint && label && !limit_ &&
            label->text() == QLatin1String("Creating CSV file: OUTPUT.CSV"))
            limit_.emplace(1024);
        return false;
    }

private:
    std::optional<qv::testkit::FileSizeLimit> limit_;
};

TEST_F(Fennick, AFullDiskIsReportedWithItsCauseAndTheEarlierOutputStays) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 300; ++i) lines.push_back("name" + std::to_string(i) + ",2,x,y,z");
    folder.write("cust.csv", lines);
    folder.write("OUTPUT.CSV", {"the last run's output"});
    FullDiskForTheOutput full;
    prepare = [&](CheckWindow& run) { full.watch(run); };
    choose("cust.csv", Answer::No);
    scriptedMessages().answer(Answer::Cancel, QStringLiteral("OUTPUT.CSV could not be written: File too large."));
    runWith({0});
    EXPECT_TRUE(full.limited());
    full.lift();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(endStatus, 1);
    ASSERT_EQ(scriptedMessages().messages().size(), 2u);  // the headings question, then the failure
    EXPECT_EQ(scriptedMessages().messages()[1].buttons, Buttons::RetryCancel);
    EXPECT_EQ(folder.read("OUTPUT.CSV"), "the last run's output\r\n");
    // rfind with position 0 tests whether a name begins with ".OUTPUT.CSV". No file named that way
    // may be left after the failed write.
    for (const auto& e : std::filesystem::directory_iterator(folder.dir()))
        EXPECT_NE(e.path().filename().string().rfind(".OUTPUT.CSV", 0), 0u) << e.path();
}

TEST_F(Fennick, ExitInTheChooserEndsTheProgramAndInTheKeyFormGoesBack) {
    folder.write("plain.csv", {"a,b,c,d,e"});
    choose("plain.csv", Answer::No);
    ASSERT_NE(keys(), nullptr);
    // Exit on the key form goes back to the chooser without ending the program; processEvents lets
    // the form's deletion happen.
    qv::platform::child<QPushButton>(keys(), "cmdCancel")->click();
    QApplication::processEvents();
    EXPECT_EQ(keys(), nullptr);
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(chooser->isVisible());
    chooser->cmdExit_Click();
    EXPECT_EQ(ended, 1);
}

// Closing the chooser is accepted and ends the program once, as its Exit button does.
TEST_F(Fennick, TheChoosersCloseBoxEndsTheProgramAsExitDoes) {
    folder.write("plain.csv", {"a,b,c,d,e"});
    choose("plain.csv", Answer::No);
    ASSERT_NE(keys(), nullptr);
    EXPECT_TRUE(chooser->close());
    EXPECT_EQ(ended, 1);
}

// The order in which Tab walks the controls, from the first.
std::vector<std::string> tabWalk(QWidget* window, const char* first, int steps) {
    window->show();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    qv::platform::child<QWidget>(window, first)->setFocus();
    std::vector<std::string> walk{QApplication::focusWidget()->objectName().toStdString()};
    for (int i = 0; i < steps; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walk.push_back(QApplication::focusWidget()->objectName().toStdString());
    }
    return walk;
}

TEST_F(Fennick, F1OpensNoHelpInAnyWindow) {
    // The help key is installed so that F1 would reach the help window if any window passed it on.
    qv::platform::installHelpKey();
    folder.write("plain.csv", {"a,b,c,d,e"});
    choose("plain.csv", Answer::No);
    ASSERT_NE(keys(), nullptr);
    DuplicateDialog dialog(QStringLiteral("a\r\n"), QStringLiteral("b\r\n"));
    CheckWindow run;
    const std::pair<QWidget*, const char*> places[] = {
        {chooser, "cmdOK"}, {keys(), "lstKeys"}, {&dialog, "cmdLeave"}, {&run, "lblStage"}};
    for (const auto& [window, name] : places) {
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window)) << name;
        auto* w = qv::platform::child<QWidget>(window, name);
        w->setFocus();
        QTest::keyClick(w, Qt::Key_F1);
        QApplication::processEvents();
        EXPECT_FALSE(qv::platform::helpWindow().isVisible()) << window->objectName().toStdString();
    }
    // Rejecting closes the dialog before it and the run window go out of scope.
    dialog.reject();
}

TEST_F(Fennick, CaptionsAndKeyboardOrderOfEachWindow) {
    folder.write("plain.csv", {"a,b,c,d,e"});
    choose("plain.csv", Answer::No);
    ASSERT_NE(keys(), nullptr);
    const std::pair<const char*, const char*> keyButtons[] = {
        {"cmdAll", "Select All"}, {"cmdOK", "OK"}, {"cmdCancel", "Exit"}};
    for (const auto& [name, caption] : keyButtons)
        EXPECT_EQ(qv::platform::child<QPushButton>(keys(), name)->text(), caption) << name;
    // Four Tab presses over the four controls wrap back to lstKeys.
    EXPECT_EQ(tabWalk(keys(), "lstKeys", 4),
              (std::vector<std::string>{"lstKeys", "cmdAll", "cmdOK", "cmdCancel", "lstKeys"}));

    DuplicateDialog dialog(QStringLiteral("a\r\n"), QStringLiteral("b\r\n"));
    // The dialog's two record boxes take focus between the buttons. Five presses over five
    // controls wrap back to lblDup1.
    EXPECT_EQ(tabWalk(&dialog, "lblDup1", 5), (std::vector<std::string>{"lblDup1", "cmdDelete1", "lblDup2",
                                                                       "cmdDelete2", "cmdLeave", "lblDup1"}));
    dialog.reject();

    CheckWindow run;
    EXPECT_EQ(run.windowTitle(), "Checking for duplicates");
    EXPECT_EQ(run.lblStage()->text(), "Currently processing record number:");
    EXPECT_EQ(run.cmdCancel()->text(), "Cancel");
    run.show();
    // A run window that has not started keeps its Cancel button hidden.
    EXPECT_FALSE(run.cmdCancel()->isVisible());  // until the run starts
}

}  // namespace
