/*
 * Runs the sortation from a progress window and then ends the program, choosing what follows from
 * the run flags in the parameter record. The window's first showing calls Form_GotFocus, which
 * opens the database shared and runs runSortation with hooks that drive the bar and keep the UI
 * responsive. Refusals, failures and set-up errors go through endWithMessage, which clears the
 * flags of a sequence and ends the program with 1. Completed or cancelled runs go to handOver. The
 * handle db_ is kept across these steps and closed before the program ends, and again in the
 * destructor.
 */
#include "sortation/runwindow.h"

#include "common/db/database.h"
#include "common/forms/refusal.h"
#include "common/parm/parmrecord.h"
#include "common/programstart.h"
#include "common/suitetexts.h"
#include "platform/platform.h"
#include "sortation/startwindow.h"

namespace qv::sortation {

using platform::Buttons;
using platform::Icon;

RunWindow::RunWindow(StartWindow& start)
    : ProgressWindow(QStringLiteral("Print PO Reports in Progress"), QStringLiteral("Allocation"),
                     QStringLiteral("percent complete (step 1 of 2)")),
      start_(start) {
    setObjectName(QStringLiteral("Form2"));
    platform::centreOnScreen(this);
    platform::onFirstAppearance(this, [this] { Form_GotFocus(); }, platform::FirstAppearance::Trigger::Show);
}

RunWindow::~RunWindow() { closeDatabase(); }

void RunWindow::Form_GotFocus() {
    // The handler can fire again while the run yields to the UI: running_ blocks re-entry, and
    // result_ blocks a second run once one has returned.
    if (running_ || result_) return;
    running_ = true;
    platform::WaitCursor wait;
    setStopRequested(false);
    showControls();

    RunHooks hooks;
    hooks.stopRequested = [this] { return stopRequested(); };
    // The step number is ignored because the texts change in reportStarting. Yielding lets a
    // Cancel press be seen by stopRequested.
    hooks.progress = [this](int, double p, bool) {
        showProgress(p);
        platform::yieldToUi();
    };
    hooks.pause = [] { platform::yieldToUi(); };
    hooks.reportStarting = [this] {
        clearperc();
        setStepText(QStringLiteral("  Printing "));
        setWords(QStringLiteral("percent complete (step 2 of 2)"));
    };
    start::Opened opened = start::openDatabase(db::OpenMode::Shared);
    if (!opened) {
        running_ = false;
        // The wait cursor is given back before any message box, so the user reads it with the
        // normal cursor.
        wait.restore();
        // Refused as the start tells it.
        endWithMessage(QString::fromStdString(opened.refusal()), forms::refusalIcon(opened.error));
        return;
    }
    db_ = std::move(opened.db);
    try {
        result_ = runSortation(*db_, platform::printer(), hooks);
    } catch (const db::DbError& e) {
        running_ = false;
        wait.restore();
        setupFailed(e.number(), QString::fromStdString(e.description()));
        return;
    }
    running_ = false;
    wait.restore();
    if (result_->status == RunStatus::Refused) {
        refused(result_->refusal);
        return;
    }
    if (result_->status == RunStatus::Failed) {
        failed(result_->failure);
        return;
    }
    // A cancelled run still hands over, so a sequence's flags are cleared; it only stops the
    // labels from starting.
    handOver(result_->status == RunStatus::Cancelled);
}

void RunWindow::handOver(bool cancelled) {
    hide();
    bool sequenced = false, labels = false;
    try {
        parm::ParmRecord parm(*db_);
        start::RunFlags flags = start::readRunFlags(parm);
        // flags.alone marks a run inside a sequence. For example, alone and labels both set, not
        // cancelled: the flags are cleared and saved, the label program starts, and the program
        // ends with 0. If cancelled, labels is false and the program ends with 0 without starting
        // them.
        sequenced = flags.alone;
        if (sequenced) {
            labels = flags.labels && !cancelled;
            flags.alone = false;
            flags.reports = false;
            start::writeRunFlags(parm, flags);
        }
    } catch (const db::DbError& e) {
        // Unread, the run is over whatever the flags say; unwritten, the
        // labels must not start as if the sequence were in order.
        if (sequenced) return flagsNotSaved(e.description());
    }
    if (!sequenced) {
        closeDatabase();
        start_.runFinished();
        return;
    }
    try {
        // The cleared flags must be saved before the label program starts, so that it reads them
        // as written.
        db_->save();
    } catch (const db::DbError& e) {
        return flagsNotSaved(e.description());
    }
    // Whether the label program starts is not looked at: this one ends.
    if (labels) start::closeAndStart(db_, start::Program::Labels);
    closeDatabase();
    start_.endProgram(0);
}

namespace {
QString flagsNotSavedText(const std::string& cause) {
    return QStringLiteral("The run flags could not be saved: ") + QString::fromStdString(cause);
}
}  // namespace

// The program ends with 1 and nothing further is started.
void RunWindow::flagsNotSaved(const std::string& cause) {
    closeDatabase();
    platform::messages().msgBox(flagsNotSavedText(cause), Buttons::OkOnly, Icon::Critical);
    start_.endProgram(1);
}

void RunWindow::refused(const std::string& message) {
    endWithMessage(QString::fromStdString(message), Icon::Exclamation);
}

void RunWindow::failed(const std::string& message) { endWithMessage(QString::fromStdString(message), Icon::Critical); }

void RunWindow::setupFailed(int number, const QString& description) {
    endWithMessage(QString::fromStdString(texts::unexpectedError(number, description.toStdString())), Icon::None);
}

// A run that cannot be made ends its sequence and the program: nothing
// further is started.
void RunWindow::endWithMessage(QString message, Icon icon) {
    // endSequence returns a cause only when clearing the flags was attempted and failed; that
    // cause is added to the user's message.
    const std::string flags = endSequence();
    if (!flags.empty()) message += QStringLiteral("\n") + flagsNotSavedText(flags);
    platform::messages().msgBox(message, Buttons::OkOnly, icon);
    start_.endProgram(1);
}

// Resets RunAlone and RunReports in a sequence; the cause when they could
// not be saved.
std::string RunWindow::endSequence() {
    hide();
    // db_ is empty when the earlier opening was refused or handOver had closed it, so it is opened
    // again to reach the flags.
    if (!db_) {
        start::Opened opened = start::openDatabase(db::OpenMode::Shared);
        if (!opened) return {};  // without the database there are no flags to reset
        db_ = std::move(opened.db);
    }
    std::string failure;
    bool writing = false;
    try {
        {
            parm::ParmRecord parm(*db_);
            start::RunFlags flags = start::readRunFlags(parm);
            if (flags.alone) {
                flags.alone = false;
                flags.reports = false;
                writing = true;
                start::writeRunFlags(parm, flags);
            }
        }
        // The save happens only when the flags were actually changed; a run outside a sequence
        // leaves the database unsaved.
        if (writing) db_->save();
    } catch (const db::DbError& e) {
        // Unreadable flags are left to the console, which resets them.
        if (writing) failure = e.description();
    }
    closeDatabase();
    return failure;
}

void RunWindow::closeDatabase() { start::closeQuietly(db_); }

}  // namespace qv::sortation
