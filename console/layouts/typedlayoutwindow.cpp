/*
 * Edits a file's typed layout in a window: a combo box of the stored files, three layout-type
 * options and sixteen numeric boxes, two per address part. Form_Load must run first: it opens the
 * database, and every handler that needs the database returns when none is held. Changing the file
 * name reloads the boxes through typed::load, and OK runs typed::valid, then typed::store, then
 * commits and closes. Focus arriving on a type option or a Name box runs hintTest, which may open
 * the new-file hint and, from it, the layout wizard. The event filter keeps three flags,
 * typedActivation_, messageLeftFocus_ and skipNameFocus_, so that the combo box's own activations
 * and the focus returning from this form's messages start nothing again.
 */
#include "console/layouts/typedlayoutwindow.h"

#include "console/layouts/layoutfile.h"
#include "console/layouts/layoutwizardwindow.h"
#include "console/layouts/newfilehint.h"
#include "platform/forms.h"
#include "platform/help.h"
#include "platform/messages.h"
#include "platform/numericbox.h"
#include "platform/strings.h"

#include "common/filesel/frmfilesel.h"
#include "common/parm/parmrecord.h"
#include "common/programstart.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QStringListModel>
#include <QTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <tuple>

namespace qv::console {

using platform::control;
using platform::NumericBox;
using typed::BoxCount;

namespace {

// The boxes' names, part by part: first box, second box.
constexpr const char* kBoxes[BoxCount] = {
    "txtNamefrom",     "txtNameLength",     "txtAddress1from", "txtAddress1length", "txtAddress2from",
    "txtAddress2length", "txtAddress3from", "txtAddress3length", "txtTownfrom",     "txtTownlength",
    "txtCountyfrom",   "txtCountylength",   "txtPostcodefrom", "txtPostcodelength", "txtReffrom",
    "txtReflength",
};
// In the same order as kBoxes, so index b names the label of box b; setlabels captions them
// through typed::caption.
constexpr const char* kLabels[BoxCount] = {
    "lblNamefrom",     "lblNamelength",     "lblAddress1from", "lblAddress1length", "lblAddress2from",
    "lblAddress2length", "lblAddress3from", "lblAddress3length", "lblTownfrom",     "lblTownlength",
    "lblCountyfrom",   "lblCountylength",   "lblPostcodefrom", "lblPostcodelength", "lblReffrom",
    "lblReflength",
};

using qv::platform::qs;

// A plain message with only an OK button and no icon; each message this form shows goes through
// here except the notice after a store.
void say(const QString& text) { platform::messages().msgBox(text, platform::Buttons::OkOnly, platform::Icon::None); }

// A database error is worded by start::refusalText from its number and description.
void tellDbFailure(const db::DbError& e) {
    say(qs(start::refusalText(e.number(), e.description())));
}

}  // namespace

// Builds the widgets only; the database is opened by Form_Load, which the caller must run before
// showing the form.
TypedLayoutWindow::TypedLayoutWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmLayout"));
    setWindowTitle(QStringLiteral("Layout of Extract File"));
    // The form deletes itself once closed. The destructor's Form_Unload then finds no database,
    // because closeEvent has already let it go.
    setAttribute(Qt::WA_DeleteOnClose);
    platform::setHelpTopic(this, 74);  // the layout topic, which tells of these forms too

    auto* layout = new QVBoxLayout(this);
    auto* menuBar = new QMenuBar(this);
    auto* mnuEdit = menuBar->addMenu(QStringLiteral("Edit"));
    mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
    mnuDelete_ = mnuEdit->addAction(QStringLiteral("Delete Layout"));
    mnuDelete_->setObjectName(QStringLiteral("mnuDelete"));
    mnuDelete_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    auto* mnuOptions = menuBar->addMenu(QStringLiteral("Options"));
    mnuOptions->setObjectName(QStringLiteral("mnuOptions"));
    mnuCorvath_ = mnuOptions->addAction(QStringLiteral("Layout Wizard"));
    mnuCorvath_->setObjectName(QStringLiteral("mnuCorvath"));
    mnuCorvath_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    layout->setMenuBar(menuBar);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(control<QLabel>(this, "Label1", "File:"));
    txtFile_ = control<QComboBox>(this, "TxtFile");
    txtFile_->setEditable(true);
    // Typed names never join the list, which holds only the stored files that fillList reads.
    txtFile_->setInsertPolicy(QComboBox::NoInsert);
    // The text is the name as typed: nothing completes it, and a typed name is
    // matched with the entries only letter for letter (never recased).
    auto* exact = new QCompleter(new QStringListModel(txtFile_), txtFile_);
    exact->setCaseSensitivity(Qt::CaseSensitive);
    txtFile_->setCompleter(exact);
    txtFile_->setMinimumWidth(360);
    fileRow->addWidget(txtFile_, 1);
    cmdSelFile_ = control<QPushButton>(this, "cmdSelFile", "...");
    // Just wide enough for four dots plus 12 pixels.
    cmdSelFile_->setFixedWidth(cmdSelFile_->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 12);
    cmdSelFile_->setAutoDefault(false);
    fileRow->addWidget(cmdSelFile_);
    layout->addLayout(fileRow);

    frame1_ = control<QGroupBox>(this, "Frame1", "Layout Type");
    auto* types = new QHBoxLayout(frame1_);
    optAscii_ = control<QRadioButton>(frame1_, "optAscii", "Fixed Format");
    optComma_ = control<QRadioButton>(frame1_, "optComma", "Comma Delimited");
    optNoquotes_ = control<QRadioButton>(frame1_, "optNoquotes", "No Quotes");
    // Each option is filtered so that its FocusIn reaches eventFilter, where the hint test runs. A
    // click re-captions the labels.
    for (QRadioButton* o : {optAscii_, optComma_, optNoquotes_}) {
        types->addWidget(o);
        o->installEventFilter(this);
        connect(o, &QRadioButton::clicked, this, &TypedLayoutWindow::setlabels);
    }
    layout->addWidget(frame1_);

    auto* grid = new QGridLayout;
    // Fits six zeros plus 16 pixels, one more digit than the five-character limit each box takes.
    const int boxWidth = fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 16;
    for (int b = 0; b < BoxCount; ++b) {
        // Part p takes boxes 2p and 2p+1. Even parts fill grid columns 0 and 1, odd parts columns
        // 3 and 4, two parts to a pair of rows. Example: b = 5 (the second box of Address2) gives
        // part 2, column 0 and row 2 + 1 = 3.
        const int part = b / 2;
        const int column = (part % 2) * 3;
        const int row = (part / 2) * 2 + b % 2;
        labels_[std::size_t(b)] = control<QLabel>(this, QString::fromLatin1(kLabels[b]));
        boxes_[std::size_t(b)] = new NumericBox(QString::fromLatin1(kBoxes[b]), this);
        boxes_[std::size_t(b)]->setEmptyBecomesZero(true);
        boxes_[std::size_t(b)]->setMaxLength(5);
        boxes_[std::size_t(b)]->setFixedWidth(boxWidth);
        grid->addWidget(labels_[std::size_t(b)], row, column);
        grid->addWidget(boxes_[std::size_t(b)], row, column + 1);
        // From the second row pair onward, the row of each part's first box is made taller (box
        // height plus 8) to set the pairs of parts apart.
        if (part / 2 > 0 && b % 2 == 0) grid->setRowMinimumHeight(row, boxes_[0]->sizeHint().height() + 8);
    }
    // Column 2 holds no widget; it is the gap between the two columns of parts and takes any extra
    // width.
    grid->setColumnMinimumWidth(2, 24);
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);
    // Only the two Name boxes run the hint test. They are filtered because a watched object's
    // event filter sees its FocusIn before the box handles it, so skipNameFocus_ is already set
    // when the focus is a return from a message.
    for (int b : {0, 1}) {
        NumericBox* box = boxes_[std::size_t(b)];
        box->installEventFilter(this);
        connect(box, &NumericBox::gotFocus, this, [this, box] {
            // The focus came back from this form's own message; the flag is used up and no test
            // runs, so the message cannot show again in a loop.
            if (skipNameFocus_) {
                skipNameFocus_ = false;
                return;
            }
            hintTest(box);
        });
    }

    std::tie(cmdOK_, cmdCancel_) = platform::addOkCancelRow(this, layout);

    // Tab order: the file box, the chooser button, the three options, the sixteen boxes part by
    // part, then OK and Cancel.
    QList<QWidget*> order{txtFile_, cmdSelFile_, optAscii_, optComma_, optNoquotes_};
    for (NumericBox* b : boxes_) order << b;
    order << cmdOK_ << cmdCancel_;
    for (qsizetype i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);

    // Every change of the text, down to each keystroke, reloads the boxes for the name as it
    // stands.
    connect(txtFile_, &QComboBox::editTextChanged, this, &TypedLayoutWindow::TxtFile_Change);
    // A name chosen from the list; the combo box also "activates" a typed name
    // that matches an entry when Enter is pressed or the box is left, which is
    // no choice.
    connect(txtFile_, &QComboBox::activated, this, [this] {
        if (!typedActivation_) TxtFile_Change();
    });
    // The line edit gets the key presses and focus changes itself, so both it and the combo box
    // are filtered.
    txtFile_->installEventFilter(this);
    txtFile_->lineEdit()->installEventFilter(this);
    connect(cmdOK_, &QPushButton::clicked, this, &TypedLayoutWindow::cmdOK_Click);
    connect(cmdCancel_, &QPushButton::clicked, this, &TypedLayoutWindow::cmdCancel_Click);
    connect(cmdSelFile_, &QPushButton::clicked, this, &TypedLayoutWindow::cmdSelFile_Click);
    connect(mnuDelete_, &QAction::triggered, this, &TypedLayoutWindow::mnuDelete_Click);
    connect(mnuCorvath_, &QAction::triggered, this, &TypedLayoutWindow::mnuCorvath_Click);
}

TypedLayoutWindow::~TypedLayoutWindow() { Form_Unload(); }

// These pointers become null once the window they track is deleted.
NewFileHint* TypedLayoutWindow::hintWindow() const { return layWin_; }
LayoutWizardWindow* TypedLayoutWindow::wizard() const { return wizard_; }
filesel::FileChooser* TypedLayoutWindow::chooser() const { return chooser_; }

// Starts with Fixed Format checked and its captions. Clearing lastfile_ lets the hint test run
// again for whatever name comes next.
bool TypedLayoutWindow::Form_Load() {
    optAscii_->setChecked(true);
    setlabels();
    lastfile_.clear();
    try {
        db_ = db::Database::open("mailsort.mdb", db::OpenMode::Shared);
        // Reading the settings row here makes a database whose settings cannot be read fail the
        // load at once, rather than at the first hint test. After a failure db_ is reset, and the
        // caller (runCorvath) deletes the form.
        parm::ParmRecord check(*db_);  // the hint test reads the settings row
        fillList();
    } catch (const db::DbError& e) {
        db_.reset();
        tellDbFailure(e);
        return false;
    }
    // Sized and centred only after a load that succeeded; the focus starts in the file box.
    adjustSize();
    platform::centreOnScreen(this);
    txtFile_->setFocus();
    return true;
}

// Runs from both closeEvent and the destructor; the second call finds db_ null and does nothing.
void TypedLayoutWindow::Form_Unload() {
    if (!db_) return;
    try {
        db_->close();
    } catch (const db::DbError&) {
        // Nothing is left to store: every write was committed when made.
    }
    db_.reset();
}

void TypedLayoutWindow::closeEvent(QCloseEvent* e) {
    // The database goes first, so a hint or chooser that is closing can no longer reach it through
    // this form.
    Form_Unload();
    // The hint and the chooser belong to this form; a wizard it opened stays
    // open until the user is done with it.
    if (layWin_) layWin_->close();
    if (chooser_) chooser_->close();
    QWidget::closeEvent(e);
}

bool TypedLayoutWindow::eventFilter(QObject* watched, QEvent* event) {
    // Enter or leaving the box marks any activation the combo box raises while handling that event
    // as typed, not chosen. A zero-delay timer clears the mark once control is back in the event
    // loop, so a later pick from the list still loads.
    if (watched == txtFile_ || watched == txtFile_->lineEdit()) {
        const bool enter = event->type() == QEvent::KeyPress &&
                           (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
                            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter);
        if (enter || event->type() == QEvent::FocusOut) {
            typedActivation_ = true;
            QTimer::singleShot(0, this, [this] { typedActivation_ = false; });
        }
        // The event itself always goes on unchanged.
        return QWidget::eventFilter(watched, event);
    }
    const bool option = watched == optAscii_ || watched == optComma_ || watched == optNoquotes_;
    const bool nameBox = watched == boxes_[0] || watched == boxes_[1];
    if (event->type() == QEvent::FocusIn && (option || nameBox)) {
        // The focus coming back from the message this test just showed is no
        // new arrival: testing again would show the message again, for ever.
        const bool back =
            messageLeftFocus_ && static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason;
        messageLeftFocus_ = false;
        // Options run the test here. The Name boxes leave it to their gotFocus handler, which
        // skipNameFocus_ suppresses after a return.
        if (option && !back) hintTest(nullptr);
        if (nameBox) skipNameFocus_ = back;
    }
    return QWidget::eventFilter(watched, event);
}

std::string TypedLayoutWindow::file() const { return txtFile_->currentText().toStdString(); }

// Falls to NoQuotes when neither of the first two options is checked.
typed::Kind TypedLayoutWindow::kind() const {
    if (optAscii_->isChecked()) return typed::Kind::Fixed;
    if (optComma_->isChecked()) return typed::Kind::Comma;
    return typed::Kind::NoQuotes;
}

// The raw box texts in box order; typed::valid and typed::store read the numbers from them.
std::array<std::string, BoxCount> TypedLayoutWindow::boxTexts() const {
    std::array<std::string, BoxCount> out;
    for (int b = 0; b < BoxCount; ++b) out[std::size_t(b)] = boxes_[std::size_t(b)]->text().toStdString();
    return out;
}

// Captions have two sets only: No Quotes shares the Comma captions, since both count fields.
void TypedLayoutWindow::setlabels() {
    const typed::Kind k = optAscii_->isChecked() ? typed::Kind::Fixed : typed::Kind::Comma;
    for (int b = 0; b < BoxCount; ++b) labels_[std::size_t(b)]->setText(QString::fromLatin1(typed::caption(b, k)));
}

void TypedLayoutWindow::setAllBoxes(const QString& text) {
    for (NumericBox* b : boxes_) b->setText(text);
}

// Signals are blocked so that clearing and refilling the list does not reach TxtFile_Change and
// reload the boxes. The typed text is put back with no entry selected.
void TypedLayoutWindow::fillList() {
    const QSignalBlocker block(txtFile_);
    const QString text = txtFile_->currentText();
    txtFile_->clear();
    for (const std::string& f : typed::listFiles(*db_)) txtFile_->addItem(qs(f));
    txtFile_->setCurrentIndex(-1);
    txtFile_->setEditText(text);
}

// With no stored row the boxes go to 0 under the current option's captions, and the type option is
// left as it is.
void TypedLayoutWindow::TxtFile_Change() {
    if (!db_) return;
    try {
        const auto stored = typed::load(*db_, file());
        if (!stored) {
            setlabels();
            setAllBoxes(QStringLiteral("0"));
            return;
        }
        switch (typed::kindOf(stored->type)) {
        case typed::Kind::Fixed: optAscii_->setChecked(true); break;
        case typed::Kind::Comma: optComma_->setChecked(true); break;
        case typed::Kind::NoQuotes: optNoquotes_->setChecked(true); break;
        }
        // setChecked emits no clicked signal, so the captions are reset here explicitly.
        setlabels();
        for (int b = 0; b < BoxCount; ++b) boxes_[std::size_t(b)]->setText(qs(stored->boxes[std::size_t(b)]));
    } catch (const db::DbError& e) {
        tellDbFailure(e);
    }
}

// On a failure the message is shown, checkFailed_ is set and the focus moves as the failure asks.
// Without a failure checkFailed_ is left alone, which is why cmdOK_Click clears it first.
void TypedLayoutWindow::valid() {
    const auto failure = typed::valid(file(), kind(), boxTexts());
    if (!failure) return;
    say(qs(failure->message));
    checkFailed_ = true;
    switch (failure->focus) {
    case typed::CheckFailure::Focus::FileBox: txtFile_->setFocus(); break;
    case typed::CheckFailure::Focus::Box: boxes_[std::size_t(failure->box)]->setFocus(); break;
    case typed::CheckFailure::Focus::Stay: break;
    }
}

// The store may write to another row when the name is the job's file in other letters (see
// destination). A failed store or commit is told and keeps the form open with its boxes unchanged.
void TypedLayoutWindow::cmdOK_Click() {
    checkFailed_ = false;
    valid();
    if (checkFailed_ || !db_) return;
    typed::Destination stored;
    try {
        stored = typed::store(*db_, file(), kind(), boxTexts());
        db_->commit();
    } catch (const db::DbError& e) {
        tellDbFailure(e);
        return;
    }
    // Only the job's file is imported: a layout kept for another file must
    // not pass for the one the next import uses.
    if (!stored.jobsFile)
        platform::messages().msgBox(qs(typed::notJobsFileText(file(), stored.mailFile)), platform::Buttons::OkOnly,
                                    platform::Icon::Information);
    close();
}

void TypedLayoutWindow::cmdCancel_Click() { close(); }

// A new chooser on each click, deleted when closed; chooser_ tracks the latest one. Once a file is
// accepted, its next form is the layout wizard, given the chooser's text and the accepted file.
void TypedLayoutWindow::cmdSelFile_Click() {
    auto* chooser = new filesel::FileChooser(filesel::Variant::Console);
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setNextForm([this](filesel::FileChooser& c, const filesel::FileChooser::Accepted& a) {
        wizard_ = LayoutWizardWindow::open(c.TxtFile()->text(), a.file);
    });
    chooser_ = chooser;
    platform::showActivated(chooser);
}

// A name with no stored row ends quietly. After a delete the emptied text reloads nothing, the
// boxes read 0, and the list is refilled without the name.
void TypedLayoutWindow::mnuDelete_Click() {
    if (!db_) return;
    if (txtFile_->currentText().isEmpty()) {
        say(QStringLiteral("Must select which file layout you would like to delete"));
        txtFile_->setFocus();
        return;
    }
    try {
        if (!typed::remove(*db_, file())) return;
        db_->commit();
        txtFile_->setEditText(QString());
        setAllBoxes(QStringLiteral("0"));
        fillList();
    } catch (const db::DbError& e) {
        tellDbFailure(e);
    }
}

// Needs a name first, then a file that passes testFile. A missing file sends the focus back to the
// file box; any other failure only shows its description.
void TypedLayoutWindow::mnuCorvath_Click() {
    if (txtFile_->currentText().isEmpty()) {
        say(QStringLiteral("Please select file before running the layout wizard"));
        txtFile_->setFocus();
        return;
    }
    const FileTest t = testFile(file());
    if (t.missing()) {
        say(QStringLiteral("A valid file must be entered"));
        txtFile_->setFocus();
        return;
    }
    if (!t.ok()) {
        say(qs(t.description));
        return;
    }
    openWizard();
}

void TypedLayoutWindow::openWizard() { wizard_ = LayoutWizardWindow::open(txtFile_->currentText()); }

// A missing file moves the focus to the file box, so no return is expected there. Any other
// failure leaves the focus where it was, and messageLeftFocus_ keeps its return from testing
// again.
void TypedLayoutWindow::hintTest(NumericBox* nameBox) {
    const FileTest t = testFile(file());
    if (t.missing()) {
        if (nameBox) nameBox->deselect();
        say(QStringLiteral("A valid file must be entered"));
        txtFile_->setFocus();
        return;
    }
    if (!t.ok()) {
        if (nameBox) nameBox->deselect();
        say(qs(t.description));
        messageLeftFocus_ = true;
        return;
    }
    const QString name = txtFile_->currentText();
    try {
        // Runs only when the LayWin setting is "Y" and the name differs from the last one tested.
        // lastfile_ is set even when a row exists, so focusing Name twice for the same new name
        // shows the hint at most once.
        if (db_ && !name.isEmpty() && parm::ParmRecord(*db_).text(parm::key::LayWin) == "Y" && name != lastfile_) {
            lastfile_ = name;
            if (!typed::load(*db_, file())) showHintWindow();
        }
    } catch (const db::DbError& e) {
        tellDbFailure(e);
        messageLeftFocus_ = true;
    }
    if (nameBox) nameBox->selectAll();
}

// An open hint is reused. A new one opens the wizard through a guarded pointer, so it never calls
// a form already deleted; a hint whose Form_Load fails is dropped and nothing is shown.
void TypedLayoutWindow::showHintWindow() {
    if (!layWin_) {
        QPointer<TypedLayoutWindow> self(this);
        auto* w = new NewFileHint([self] {
            if (self) self->openWizard();
        });
        if (!w->Form_Load()) {
            w->deleteLater();
            return;
        }
        layWin_ = w;
    }
    layWin_->show();
    layWin_->raise();
    layWin_->activateWindow();
}

// The form has no parent. When the load fails it is deleted directly, since it holds no database
// by then, and the status is 1; otherwise the event loop runs until the last window closes.
int runCorvath() {
    auto* form = new TypedLayoutWindow;
    if (!form->Form_Load()) {
        delete form;
        return 1;
    }
    platform::showActivated(form);
    return QApplication::exec();
}

}  // namespace qv::console
