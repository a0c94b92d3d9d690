/*
 * Runs the coding import as a window: Form_Load opens the database for sole use and reads the parm
 * record, and the first showing calls Form_GotFocus, which in a sequenced run (RunAlone set)
 * presses Import by itself and then hands the job on. cmdImport_Click drives run(), which calls
 * runCodingJob with callbacks for status text and for the stop flag, then turns the JobOutcome
 * into a message. Failures go through failed, refused or reportUnexpected; those that end a
 * sequence first clear RunAlone through endSequence while db_ and parm_ are still open. During a
 * run, Cancel and closing the window only set flags, and the end of the run acts on them.
 */
#include "coding/importwindow.h"

#include "coding/codingjob.h"
#include "common/forms/refusal.h"
#include "common/programstart.h"
#include "common/suitetexts.h"
#include "common/text/chars.h"
#include "common/text/files.h"
#include "common/text/lines.h"
#include "platform/platform.h"
#include "platform/strings.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace qv::coding {

namespace key = parm::key;
using platform::Buttons;
using platform::Icon;

namespace {

namespace msg {
constexpr const char* IncorrectType = "Error in definition file - incorrect type";
constexpr const char* Cancelled =
    "The import was cancelled. Nothing has been changed: the records read so far have not been stored.";
constexpr const char* NoDatabase = "The database mailsort.mdb was not found in the current folder.";
constexpr const char* NoMailFile =
    "No customer's file has been chosen for this job. Save the layout of the file with the layout designer, then "
    "try again.";
}  // namespace msg

// The status label is repainted at most this often during a run.
constexpr int kRepaintMs = 50;

using qv::platform::qs;

}  // namespace

ImportWindow::ImportWindow(QWidget* parent) : QWidget(parent) {
    build();
    report_ = std::make_unique<CodingReport>(platform::printer());
}

// The destructor releases the parm record and the database in the same order as every other close.
ImportWindow::~ImportWindow() { closeDatabase(); }

void ImportWindow::build() {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Apply Mailsort Codes"));

    Label1_ = platform::control<QLabel>(this, QStringLiteral("Label1"), QStringLiteral("Quorvel - Database Import"));
    QFont title(QStringLiteral("Arial"));
    title.setPointSize(14);
    title.setBold(true);
    Label1_->setFont(title);
    Label2_ = platform::control<QLabel>(
        this, QStringLiteral("Label2"),
        QStringLiteral("This program will import your names and addresses into Quorvel's own format and then "
                       "attempt to match it with the Post Office's database."));
    Label3_ = platform::control<QLabel>(
        this, QStringLiteral("Label3"),
        QStringLiteral("If too many errors are reported, the names and addresses can be corrected and this program "
                       "re-run  before printing the Post Office reports."));
    for (QLabel* l : {Label2_, Label3_}) l->setWordWrap(true);
    Image1_ = platform::control<QLabel>(this, QStringLiteral("Image1"));
    // Without a window icon of its own, the style's network drive icon is drawn instead, at 32 by
    // 32 pixels.
    const QIcon icon = windowIcon().isNull() ? style()->standardIcon(QStyle::SP_DriveNetIcon) : windowIcon();
    Image1_->setPixmap(icon.pixmap(32, 32));

    optAll_ = platform::control<QRadioButton>(this, QStringLiteral("optAll"), QStringLiteral("Print All Reports."));
    optSummary_ =
        platform::control<QRadioButton>(this, QStringLiteral("optSummary"), QStringLiteral("Only Print Summary."));
    // The option is checked before the toggled handler is connected, so that handler, which uses
    // report_, does not run while build is still inside the constructor and report_ is still
    // empty.
    optAll_->setChecked(true);
    // The option is read for every record: a change during a run counts from the next one.
    connect(optAll_, &QRadioButton::toggled, this, [this](bool on) { report_->setPrintAll(on); });
    cmdImport_ = platform::control<QPushButton>(this, QStringLiteral("cmdImport"), QStringLiteral("Import"));
    cmdCancel_ = platform::control<QPushButton>(this, QStringLiteral("cmdCancel"), QStringLiteral("Cancel"));
    Status_ = platform::control<QLabel>(this, QStringLiteral("Status"), QStringLiteral(" "));
    // A fixed size keeps each new status text from laying the window out again.
    Status_->setFixedSize(480, Status_->fontMetrics().height() + 4);

    auto* top = new QHBoxLayout;
    top->addWidget(Image1_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(Label1_);
    texts->addWidget(Label2_);
    texts->addWidget(Label3_);
    top->addLayout(texts, 1);

    auto* options = new QVBoxLayout;
    options->addWidget(optAll_);
    options->addWidget(optSummary_);
    auto* buttons = new QHBoxLayout;
    buttons->addLayout(options);
    buttons->addStretch(1);
    buttons->addWidget(cmdImport_);
    buttons->addWidget(cmdCancel_);

    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addSpacing(8);
    all->addLayout(buttons);
    all->addWidget(Status_);
    // The window width is fixed as well as the status label's, so a status text never widens the
    // window.
    setFixedWidth(520);

    connect(cmdImport_, &QPushButton::clicked, this, [this] { cmdImport_Click(); });
    connect(cmdCancel_, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    // The window takes the focus as it appears; waiting for the show rather
    // than the activation starts a sequenced run even where the window
    // manager keeps the focus from a program started by another.
    platform::onFirstAppearance(this, [this] { Form_GotFocus(); }, platform::FirstAppearance::Trigger::Show);
}

// ---- Start and hand-over ----------------------------------------------------------

bool ImportWindow::Form_Load() {
    platform::centreOnScreen(this);
    // The exclusive hold keeps the database for this program alone while it runs; after a manual
    // run it is reopened shared.
    start::Opened opened = start::openDatabase(db::OpenMode::Exclusive, "Mailsort.mdb ");
    if (!opened) {
        // A missing database in the program's own words, any other refusal
        // as every program tells it.
        if (opened.error == db::err::FileNotFound) platform::messages().msgBox(QString::fromLatin1(msg::NoDatabase));
        else forms::showRefusal(opened);
        // The message has been shown; the exit status is 1, and false tells the caller that the
        // start was refused.
        endProgram(1);
        return false;
    }
    // From here the window owns the database and releases it through closeDatabase.
    db_ = std::move(opened.db);
    try {
        parm_ = std::make_unique<parm::ParmRecord>(*db_);
        // Cancel is disabled here, but Form_GotFocus enables it again so a sequenced run can still
        // be stopped; Import and the options stay disabled.
        if (sequenced()) {
            // A sequenced run always prints the full report.
            for (QWidget* w : std::initializer_list<QWidget*>{cmdImport_, cmdCancel_, optSummary_, optAll_})
                w->setEnabled(false);
        }
    } catch (const db::DbError& e) {
        // reportUnexpected closes the database just opened and ends the program with status 1.
        reportUnexpected(e.number(), qs(e.description()));
        return false;
    }
    Status_->setText(QStringLiteral(" "));
    running_ = false;
    return true;
}

// Returns false when RunAlone is off, and also once closeDatabase has reset parm_ or when reading
// the flag fails, so after a close later checks treat the run as manual.
bool ImportWindow::sequenced() const {
    try {
        return parm_ && parm_->yes(key::RunAlone);
    } catch (const db::DbError&) {
        return false;
    }
}

void ImportWindow::Form_GotFocus() {
    // A refused start has already ended the program, so there is nothing to run.
    if (programEnded()) return;
    cmdCancel_->setEnabled(true);
    // A manual run waits for the Import button.
    if (!sequenced()) return;
    cmdImport_Click();
    // A run that ended the program is not handed on; a stopped one still is, with stopRequested_
    // passed to start::handOver.
    if (programEnded()) return;
    handOver();
}

void ImportWindow::handOver() {
    // The window is hidden before start::handOver receives the database, the parm record and the
    // stop flag; the callback gets the program and the error when the next step could not be
    // started.
    hide();
    start::handOver(db_, parm_, start::Step::Codes, stopRequested_,
                    [this](const std::string& program, const std::string& error) {
                        // The sequence cannot go on: nothing is to start later steps by itself.
                        // The database was closed for the start; a failure to open it again
                        // has been reported by itself.
                        QString flags;
                        // RunAlone can be cleared and saved only if the database opens again; if
                        // it does not, reportUnexpected has already shown that failure and ended
                        // the program, and flags stays empty.
                        if (reopenShared()) {
                            flags = endSequence();
                            closeDatabase();
                        }
                        platform::messages().msgBox(
                            QStringLiteral("The program %1 could not be started: %2").arg(qs(program), qs(error)) +
                            flags);
                    });
    // After start::handOver returns, the database is released and endProgram is called with status
    // 0.
    closeDatabase();
    endProgram(0);
}

// ---- The run ------------------------------------------------------------------------

void ImportWindow::cmdImport_Click() {
    // One run at a time: a press during a run finds it under way.
    if (running_ || programEnded() || !db_) return;
    // Counters start from zero on each run, so counters() shows the last run's totals.
    counters_ = Counters{};
    platform::WaitCursor wait;
    running_ = true;
    // The timer starts with the run, so the first status repaint comes once kRepaintMs have
    // passed.
    painted_.start();
    Status_->setUpdatesEnabled(false);  // repainted by showStatus at its own pace
    run();
    Status_->setUpdatesEnabled(true);
    wait.restore();
    // refused, reportUnexpected and a sequenced failed have already ended the program, so nothing
    // more is done.
    if (programEnded()) return;
    // stopRequested_ is set both by Cancel and by a manual failed, so either one skips the
    // completion text and the Exit label.
    if (!stopRequested_) {
        showStatus(QStringLiteral("Import complete"));
        cmdCancel_->setText(QStringLiteral("Exit"));
    }
    // After a manual run the stop flag is cleared for the next run and the exclusive hold is given
    // up for a shared one; a sequenced run keeps its exclusive database for handOver.
    if (!sequenced()) {
        stopRequested_ = false;
        closeDatabase();
        // A failed reopen has ended the program; running_ stays true, so a later press returns at
        // once.
        if (!reopenShared()) return;
    }
    running_ = false;
    // A close asked for during the run is carried out now; in a sequence, Form_GotFocus goes on to
    // handOver instead.
    if (closeRequested_ && !sequenced()) close();
}

void ImportWindow::run() {
    JobOptions options;
    // printAll is taken from the option at the start; report_ follows later toggles through the
    // handler set in build.
    options.printAll = optAll_->isChecked();
    // Status texts from the job repaint at most every kRepaintMs and yield to the UI, so a Cancel
    // press can set stopRequested_ while the job polls stop.
    options.status = [this](const std::string& s) { showStatus(qs(s), true); };
    options.stop = [this] { return stopRequested_; };
    const JobResult r = runCodingJob(*db_, *report_, counters_, options);
    switch (r.outcome) {
    case JobOutcome::Done:
        return;
    case JobOutcome::Stopped:
        // A stop is reported as information; stopRequested_ stays set, so cmdImport_Click shows
        // neither the completion text nor the Exit label.
        platform::messages().msgBox(QString::fromLatin1(msg::Cancelled), Buttons::OkOnly, Icon::Information);
        return;
    case JobOutcome::NoMailFile:
        failed(QString::fromLatin1(msg::NoMailFile));
        return;
    case JobOutcome::NoLayout:
        failed(QStringLiteral("No layout has been saved for the file %1. Save its "
                              "layout with the layout designer, then try again.")
                   .arg(qs(r.mailFile)));
        return;
    case JobOutcome::WorkTableNotReplaced:
        failed(QStringLiteral("The work table mmwork of the last job could not be replaced, so nothing has been "
                              "imported. Close any program that is using it, then try again. (%1)")
                   .arg(qs(r.detail)));
        return;
    case JobOutcome::ReadsNoRecords:
        refused(QStringLiteral("The layout saved for the file %1 is of type \"D\", which reads no records, so nothing "
                               "has been imported. Save the file's layout again with the layout designer, then try "
                               "again.")
                    .arg(qs(r.mailFile)),
                Icon::Critical);
        return;
    case JobOutcome::IncorrectType:
        refused(QString::fromLatin1(msg::IncorrectType), Icon::None);
        return;
    case JobOutcome::ReaderFailed:
        // r.failure is dereferenced only for this outcome.
        readerFailed(*r.failure);
        return;
    case JobOutcome::NotStored:
        // mmwork is as it was before the run.
        Status_->setText(QStringLiteral("Import incomplete"));
        failed(QStringLiteral("The records could not be stored: ") + qs(r.detail), Icon::Critical);
        return;
    case JobOutcome::NotPrinted:
        // The rows are stored, but the user has not seen what the coding
        // found: a sequenced run goes no further.
        failed(QStringLiteral("The records have been stored, but the report could not be printed: ") + qs(r.detail),
               Icon::Critical);
        return;
    }
}

// endSequence runs before closeDatabase because it needs db_ and parm_ to write and save RunAlone;
// once the database is closed, sequenced() is false.
void ImportWindow::failed(const QString& text, Icon icon) {
    if (sequenced()) {
        // The sequence ends here, as a failure: nothing is handed on.
        const QString flags = endSequence();
        closeDatabase();
        platform::messages().msgBox(text + flags, Buttons::OkOnly, icon);
        hide();
        endProgram(1);
        return;
    }
    platform::messages().msgBox(text, Buttons::OkOnly, icon);
    // This marks the manual run as not complete, so cmdImport_Click skips its completion text and
    // then clears the flag before reopening.
    stopRequested_ = true;
}

void ImportWindow::refused(const QString& text, Icon icon) {
    // Outside a sequence endSequence returns an empty string, so only the text is shown.
    const QString flags = endSequence();
    closeDatabase();
    platform::messages().msgBox(text + flags, Buttons::OkOnly, icon);
    hide();
    endProgram(1);
}

// Each known kind gets its own message and goes through refused; an unexpected kind is reported
// with its error number and description.
void ImportWindow::readerFailed(const ReaderFailure& f) {
    // mmwork is as it was before the run; a sequence ends here.
    if (f.kind != ReaderFailure::Kind::Unexpected) {
        QString text;
        switch (f.kind) {
        case ReaderFailure::Kind::FileNotFound: text = QStringLiteral("File %1 not found.").arg(qs(f.path)); break;
        case ReaderFailure::Kind::NotRegularFile:
            text = QStringLiteral("File %1 is not a regular file.").arg(qs(f.path));
            break;
        case ReaderFailure::Kind::AmbiguousName:
            text = qs(ambiguousNameText(f.path)) + QStringLiteral(" Rename one of the files, then import the file again.");
            break;
        case ReaderFailure::Kind::Utf16: text = QString::fromLatin1(texts::Utf16File); break;
        case ReaderFailure::Kind::NotText: text = QString::fromLatin1(texts::NotTextFile); break;
        case ReaderFailure::Kind::Empty: text = QStringLiteral("File %1 holds no records.").arg(qs(f.path)); break;
        case ReaderFailure::Kind::TextAfterEnd:
            text = qs(strayCtrlZText(f.path, f.line)) + QStringLiteral(" Remove the mark, then import the file again.");
            break;
        case ReaderFailure::Kind::UnclosedQuote:
            text = qs(unclosedQuoteText(f.path, f.line, f.lastLine)) +
                   QStringLiteral(" Correct its quotes, then import the file again.");
            break;
        case ReaderFailure::Kind::NoAddresses:
            text = QStringLiteral("File %1 holds no addresses: every field its layout reads is blank.").arg(qs(f.path));
            break;
        // The case is listed so the switch names every kind; this kind takes the else branch
        // below.
        case ReaderFailure::Kind::Unexpected: break;
        }
        refused(text, Icon::Critical);
    } else {
        // The flags are worked out before reportUnexpected, because reportUnexpected closes the
        // database they are written to.
        const QString flags = endSequence();
        reportUnexpected(f.number, qs(f.description), flags);
    }
}

QString ImportWindow::endSequence() {
    // There is nothing to clear without an open database or outside a sequence, and an empty
    // result adds nothing to the caller's message.
    if (!db_ || !sequenced()) return {};
    try {
        start::writeFlag(*parm_, key::RunAlone, false);
        // The flag is saved at once, because the program ends right after the failure is shown.
        db_->save();
    } catch (const db::DbError& e) {
        // The leading newline puts this line under the failure's own message.
        return QStringLiteral("\nThe run flags could not be saved: ") + qs(e.description());
    }
    return {};
}

void ImportWindow::showStatus(const QString& text, bool duringRun) {
    Status_->setText(text);
    if (!duringRun) {
        platform::repaintNow(Status_);
        return;
    }
    // During a run the label paints only when kRepaintMs have passed since the last paint: with a
    // new text every 10 ms, about every fifth one is drawn. Updates are switched on just for that
    // paint, so setText alone draws nothing in between.
    if (painted_.elapsed() >= kRepaintMs) {
        Status_->setUpdatesEnabled(true);
        platform::repaintNow(Status_);
        Status_->setUpdatesEnabled(false);
        painted_.restart();
    }
    // Every status call yields, even without a repaint, so button presses are handled while the
    // job runs.
    platform::yieldToUi();
}

// ---- Stop and end -------------------------------------------------------------------

void ImportWindow::cmdCancel_Click() {
    // During a run, Cancel only asks for the stop: the label is painted at once because its
    // updates are off, and the job sees stopRequested_ through its stop callback.
    if (running_) {
        Status_->setText(QStringLiteral("Import incomplete"));
        Status_->setUpdatesEnabled(true);
        platform::repaintNow(Status_);
        stopRequested_ = true;
        return;
    }
    close();
}

void ImportWindow::closeEvent(QCloseEvent* e) {
    // The close is refused during a run and remembered; when the run finishes outside a sequence,
    // cmdImport_Click closes the window.
    if (running_) {
        // Closed during a run: stop it first; the program ends after it.
        e->ignore();
        closeRequested_ = true;
        cmdCancel_Click();
        return;
    }
    e->accept();
    // Closing while idle releases the database and ends with status 0.
    closeDatabase();
    endProgram(0);
}

bool ImportWindow::reopenShared() {
    try {
        // The database is opened shared so it is no longer held for this program alone, and a new
        // parm record is read from it because the old one went with closeDatabase.
        db_ = db::Database::open("mailsort.mdb", db::OpenMode::Shared);
        parm_ = std::make_unique<parm::ParmRecord>(*db_);
        return true;
    } catch (const db::DbError& e) {
        reportUnexpected(e.number(), qs(e.description()));
        return false;
    }
}

void ImportWindow::closeDatabase() {
    // The parm record is released before the database it reads from.
    parm_.reset();
    start::closeQuietly(db_);
}

void ImportWindow::reportUnexpected(int number, const QString& description, const QString& addition) {
    // The database is closed before the message, so it is not held while the message waits for the
    // user.
    closeDatabase();
    platform::messages().msgBox(qs(texts::unexpectedError(number, description.toStdString())) + addition);
    hide();
    endProgram(1);
}

int runKavrin() {
    ImportWindow form;
    return platform::runForm(form);
}

}  // namespace qv::coding
