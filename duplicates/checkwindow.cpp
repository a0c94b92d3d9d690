/*
 * Runs the duplicate check in its own window. Form_Load opens the work database and re-makes and
 * opens its tables. The window's first activation then starts a single run through checkFile,
 * which asks about each pair through ask_ and shows progress through RunHooks. The run, the Cancel
 * button and the close box share started_, running_, cancelRequested_ and work_. A completed run
 * writes OUTPUT.CSV and ends the program with status 0, or with 1 when the output is given up;
 * database errors end it with status 1 after a message, while an unreadable file only closes the
 * window.
 */
#include "duplicates/checkwindow.h"

#include "duplicates/duplicatedialog.h"

#include "common/programstart.h"
#include "common/suitetexts.h"
#include "common/text/files.h"
#include "common/text/lines.h"
#include "platform/forms.h"
#include "platform/messages.h"
#include "platform/strings.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <system_error>

namespace qv::duplicates {

using qv::db::DbError;
using qv::platform::Answer;
using qv::platform::Buttons;
using qv::platform::control;
using qv::platform::messages;

namespace {

const QString kProcessing = QStringLiteral("Currently processing record number:");
const QString kCreating = QStringLiteral("Creating CSV file: OUTPUT.CSV");

using qv::platform::qs;

// Adapts the window's ask_ function to the Decider interface that checkFile calls; it holds a
// reference, so ask_ must outlive it, and in Form_GotFocus the decider lives only for the run.
class AskDecider : public Decider {
public:
    explicit AskDecider(const CheckWindow::Ask& ask) : ask_(ask) {}
    Decision decide(const DuplicatePair& pair) override { return ask_(pair); }

private:
    const CheckWindow::Ask& ask_;
};

}  // namespace

QString unexpectedError(int number, const QString& description) {
    return QString::fromStdString(texts::duplicateCheckerUnexpectedError(number, description.toStdString()));
}

// Used only when MakeTables fails; every other database error goes through unexpectedError.
QString tableError(int number, const QString& description) {
    return QStringLiteral("An unexpected error occured when deleting/creating ACCESS table.  Please report the "
                          "following details to Brackwith Mailing Services:  Error number: ") +
           QString::number(number) + QStringLiteral("  Description: ") + description;
}

CheckWindow::CheckWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    // The end handler leaves the Qt event loop with the status it is given.
    setEndHandler([](int status) { QCoreApplication::exit(status); });
    setObjectName(QStringLiteral("frmCheckDup"));
    setWindowTitle(QStringLiteral("Checking for duplicates"));
    lblStage_ = control<QLabel>(this, QStringLiteral("lblStage"), kProcessing);
    lblRecNum_ = control<QLabel>(this, QStringLiteral("lblRecNum"), QString(""));
    cmdCancel_ = control<QPushButton>(this, QStringLiteral("cmdCancel"), QStringLiteral("Cancel"));
    // Cancel is shown only while the run is going.
    cmdCancel_->hide();
    lblRecNum_->setMinimumWidth(90);

    auto* box = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(lblStage_);
    row->addWidget(lblRecNum_);
    row->addStretch(1);
    box->addLayout(row);
    box->addWidget(cmdCancel_, 0, Qt::AlignHCenter);
    resize(380, 110);

    // The default asker shows DuplicateDialog for the pair, parented to this window, and returns
    // its decision.
    ask_ = [this](const DuplicatePair& pair) { return DuplicateDialog::ask(pair, this); };
    connect(cmdCancel_, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    // The run starts when the window is first activated, not when it is built, so Form_Load has
    // already prepared the database.
    qv::platform::onFirstAppearance(
        this, [this] { Form_GotFocus(); }, qv::platform::FirstAppearance::Trigger::Activation);
    qv::platform::centreOnScreen(this);
}

CheckWindow::~CheckWindow() = default;

// Each of the three steps has its own message. On failure, unexpected has already released the
// database and ended the program, and false tells the caller not to go on.
bool CheckWindow::Form_Load(const CheckSetup& setup) {
    cancelRequested_ = false;
    setup_ = setup;
    try {
        work_ = DupWork::open();
    } catch (const DbError& e) {
        // Refused as every program words it, but an error nobody expected
        // in the checker's own words.
        unexpected(qs(start::refusalText(e.number(), e.description(), texts::duplicateCheckerUnexpectedError)));
        return false;
    }
    try {
        work_->MakeTables();
    } catch (const DbError& e) {
        unexpected(tableError(e.number(), qs(e.description())));
        return false;
    }
    try {
        work_->openTables();
    } catch (const DbError& e) {
        unexpected(unexpectedError(e.number(), qs(e.description())));
        return false;
    }
    return true;
}

void CheckWindow::Form_GotFocus() {
    // Runs once, and only after Form_Load has opened the database.
    if (started_ || !work_) return;
    started_ = true;
    running_ = true;
    // shield_, when set, is told true as the run starts and false in giveUp.
    if (shield_) shield_(true);
    cmdCancel_->show();

    AskDecider decider(ask_);
    RunHooks hooks;
    // The run blocks the event loop between goOn calls, so the label is repainted at once.
    hooks.showRecord = [this](int64_t n) {
        lblRecNum_->setText(QString::number(n));
        qv::platform::repaintNow(lblRecNum_);
    };
    // Yielding lets a Cancel click or the close box be handled; a confirmed cancel sets
    // cancelRequested_, and the run stops after the current record.
    hooks.goOn = [this] {
        qv::platform::yieldToUi();
        return !cancelRequested_;
    };
    RunEnd end = RunEnd::Cancelled;
    try {
        end = checkFile(*work_, setup_, decider, hooks);
    } catch (const DbError& e) {
        running_ = false;
        unexpected(unexpectedError(e.number(), qs(e.description())));
        return;
    } catch (const std::system_error&) {
        running_ = false;
        messages().msgBox(QStringLiteral("File ") + qs(setup_.path) + QStringLiteral(" cannot be read."),
                          Buttons::OkOnly);
        giveUp();
        return;
    } catch (const qv::UnclosedQuote& e) {
        // The file was changed after it was chosen: told as the choice tells it.
        running_ = false;
        messages().msgBox(qs(qv::unclosedQuoteText(setup_.path, e.line(), e.lastLine())) +
                              QStringLiteral(" Correct its quotes, then choose the file again."),
                          Buttons::OkOnly);
        giveUp();
        return;
    }
    running_ = false;
    cmdCancel_->hide();
    // A cancelled run ends the program without writing OUTPUT.CSV.
    if (end == RunEnd::Cancelled) {
        endProgram();
        return;
    }
    // The stage label changes and the window is repainted before the write blocks the event loop.
    lblStage_->setText(kCreating);
    lblRecNum_->clear();
    qv::platform::repaintNow(this);
    const bool written = writeOutputFile();
    if (written)
        messages().msgBox(QStringLiteral("Created CSV file ") + QDir::toNativeSeparators(QDir::currentPath()) +
                              QDir::separator() + QStringLiteral("OUTPUT.CSV with duplicates removed."),
                          Buttons::OkOnly);
    // An output given up after its failure is a failed run: status 1.
    endProgram(written ? 0 : 1);
}

// Retries the write for as long as the user answers Retry, and returns false on any other answer;
// a database error ends the program through unexpected instead.
bool CheckWindow::writeOutputFile() {
    for (;;) {
        try {
            writeOutput(*work_, setup_.layout.fields, qv::filePath(OutputFile));
            return true;
        } catch (const std::system_error& e) {
            const Answer a = messages().msgBox(
                QStringLiteral("OUTPUT.CSV could not be written: ") + qs(e.code().message()) + QStringLiteral("."),
                Buttons::RetryCancel);
            if (a != Answer::Retry) return false;
        } catch (const DbError& e) {
            unexpected(unexpectedError(e.number(), qs(e.description())));
            return false;
        }
    }
}

// Only sets the flag; checkFile sees it through goOn after the record in hand.
void CheckWindow::cmdCancel_Click() {
    if (messages().msgBox(QStringLiteral("Are you sure you want to cancel processing?"), Buttons::YesNo) ==
        Answer::Yes)
        cancelRequested_ = true;
}

void CheckWindow::closeEvent(QCloseEvent* event) {
    // The close box during the run is the Cancel button.
    if (running_) {
        event->ignore();
        cmdCancel_Click();
        return;
    }
    QWidget::closeEvent(event);
}

// Releases the work database and lifts the shield before closing, for a failure that ends the run
// but not the program.
void CheckWindow::giveUp() {
    work_.reset();
    if (shield_) shield_(false);
    close();
}

// The work database is released before the message box appears; the program then ends with status
// 1.
void CheckWindow::unexpected(const QString& message) {
    work_.reset();
    messages().msgBox(message, Buttons::OkOnly);
    endProgram(1);
}

}  // namespace qv::duplicates
