/*
 * Builds and drives the layout wizard window. The window has a records box showing two ruler lines
 * and the file's first records, a radio button beside each record line, and a grid of nine rows,
 * each with a read-only text box and a start box and a length box. Form_Load looks up the file
 * once, fills the box and proposes numbers for record 1. Choosing another record reads that record
 * whole into sample_, then either proposes afresh (LayoutType, then DoAscii) or, with Keep
 * position values checked, re-cuts every row's text from the numbers already in the boxes. Leaving
 * a start or length box re-cuts only that row. Apply checks the numbers and the stored name,
 * writes the row through applyLayout and closes; loaded_ stops the first button's toggle from
 * reading the file again during Form_Load.
 */
#include "console/layouts/layoutwizardwindow.h"

#include "platform/forms.h"
#include "platform/help.h"
#include "platform/messages.h"
#include "platform/numericbox.h"
#include "platform/strings.h"

#include "common/db/database.h"
#include "common/programstart.h"
#include "common/text/chars.h"
#include "common/text/files.h"

#include <QCheckBox>
#include <QFont>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace qv::console {

using platform::control;
using platform::NumericBox;
using namespace wizard;

namespace {

constexpr int kHelpTopic = 74;

// Digits a start or length box takes as typed.
constexpr int kDigits = 5;

// Object names of one form row's text, start and length boxes, and the most characters its text
// box displays. kRows is indexed by Part, so kRows[p] belongs to part p.
struct Row {
    const char* shown;
    const char* start;
    const char* length;
    int maxShown;  // 0: no limit
};
// The postcode rows display at most 8 characters; the reference (maxShown 0) displays up to
// ShownColumns; every other row displays 45.
const Row kRows[PartCount] = {
    {"txtName", "strName", "endName", 45},
    {"txtAdd1", "strAdd1", "endAdd1", 45},
    {"txtAdd2", "strAdd2", "endAdd2", 45},
    {"txtAdd3", "strAdd3", "endAdd3", 45},
    {"txtTown", "strTown", "endTown", 45},
    {"txtCounty", "strCounty", "endCounty", 45},
    {"txtPostcode", "strPostcode", "endPostcode", 8},
    {"TxtPostcode2", "StrPostcode2", "EndPostcode2", 8},
    {"txtRef", "strRef", "endRef", 0},
};

using qv::platform::qs;

// Shows a database failure as the program's refusal text, built from the error's number and
// description, with only an OK button.
void tellUnexpected(const db::DbError& e) {
    platform::messages().msgBox(qs(start::refusalText(e.number(), e.description())), platform::Buttons::OkOnly,
                                platform::Icon::Exclamation);
}

}  // namespace

// Builds every control but reads nothing. The file's text and numbers arrive in Form_Load, which
// open calls before showing the window. An empty `entry` leaves the lookup of `path` to Form_Load.
LayoutWizardWindow::LayoutWizardWindow(const QString& path, const std::filesystem::path& entry, QWidget* parent)
    : QWidget(parent, Qt::Window), path_(path.toStdString()), entry_(entry) {
    setObjectName(QStringLiteral("frmCorvath"));
    setWindowTitle(QStringLiteral("Layout Wizard"));
    // The window frees itself on any close, including the one Form_Load makes when the file cannot
    // be read.
    setAttribute(Qt::WA_DeleteOnClose);
    platform::setHelpTopic(this, kHelpTopic);

    auto* layout = new QVBoxLayout(this);
    auto* fileRow = new QHBoxLayout;
    auto* label2 = control<QLabel>(this, "Label2", "Selected File:");
    lblSelFile_ = control<QLabel>(this, "lblSelFile");
    QFont bold = font();
    bold.setBold(true);
    label2->setFont(bold);
    lblSelFile_->setFont(bold);
    fileRow->addWidget(label2);
    fileRow->addWidget(lblSelFile_, 1);
    layout->addLayout(fileRow);
    layout->addWidget(control<QLabel>(this, "Label1", "First records of selected file:"));

    txtRecords_ = control<QPlainTextEdit>(this, "txtRecords");
    // A fixed-pitch font keeps every character in its ruler column, so column n of each record
    // sits under the ruler's n.
    QFont fixed(QStringLiteral("Courier New"));
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setPointSizeF(8.25);
    txtRecords_->setFont(fixed);
    // Without wrapping, each record stays one line under the ruler, and placeRecordButtons can
    // take each text block as one line.
    txtRecords_->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtRecords_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtRecords_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtRecords_->setReadOnly(true);
    txtRecords_->setFocusPolicy(Qt::ClickFocus);
    platform::setHelpTopic(txtRecords_, kHelpTopic);

    // One record button beside each record line, under the two ruler lines;
    // placed on the lines once the text is laid out (placeRecordButtons).
    auto* records = new QHBoxLayout;
    recordButtons_ = new QWidget(this);
    // The line spacing of the records' font sizes the box below, so that exactly the two rulers
    // and seven records fit.
    const int line = QFontMetrics(fixed).lineSpacing();
    // The button strip is one radio button wide; the buttons themselves are positioned by hand in
    // placeRecordButtons, not by a layout.
    recordButtons_->setFixedWidth(QRadioButton().sizeHint().width());
    for (int i = 0; i < RecordsShown; ++i) {
        optRec_[std::size_t(i)] = control<QRadioButton>(recordButtons_, QStringLiteral("optRec%1").arg(i + 1));
        platform::setHelpTopic(optRec_[std::size_t(i)], kHelpTopic);
        // A record is chosen when its button becomes the selected one; a click
        // on the selected button changes nothing (and keeps the user's numbers).
        connect(optRec_[std::size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            // Form_Load checks button 1 while loaded_ is still false. That toggle is therefore
            // ignored, because Form_Load has already read record 1.
            if (on && loaded_) chooseRecord(i + 1);
        });
    }
    // top is the gap from the box's edge to its first line. Worked example: frame 1, margin 4,
    // line spacing 13 and a 17-pixel bar give 2*5 + 9*13 + 17 + 4 = 148 pixels. The vertical
    // scroll bar is off because everything fits.
    const int top = txtRecords_->frameWidth() + int(txtRecords_->document()->documentMargin());
    txtRecords_->setFixedHeight(2 * top + (2 + RecordsShown) * line +
                                txtRecords_->horizontalScrollBar()->sizeHint().height() + 4);
    records->addWidget(recordButtons_);
    records->addWidget(txtRecords_, 1);
    layout->addLayout(records);

    chkKeepPos_ = control<QCheckBox>(this, "chkKeepPos", "Keep position values");
    layout->addWidget(chkKeepPos_);

    auto* grid = new QGridLayout;
    grid->addWidget(control<QLabel>(this, "Label3", "Value"), 0, 1);
    lblFrom_ = control<QLabel>(this, "lblFrom");
    lblTo_ = control<QLabel>(this, "lblTo");
    grid->addWidget(lblFrom_, 0, 2);
    grid->addWidget(lblTo_, 0, 3);
    // Fits five digits, the most a box takes by typing, plus 16 pixels for the box's frame and
    // padding.
    const int boxWidth = fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16;
    for (int p = 0; p < PartCount; ++p) {
        const Row& r = kRows[p];
        grid->addWidget(control<QLabel>(this, QStringLiteral("lblPart%1").arg(p + 1),
                                        QString::fromLatin1(partName(Part(p))) + u':'),
                        p + 1, 0);
        auto* shown = control<QLineEdit>(this, QString::fromLatin1(r.shown));
        shown->setReadOnly(true);
        shown->setFocusPolicy(Qt::ClickFocus);
        // setShown cuts the text by characters; the box counts UTF-16 units, two
        // for a character outside the Basic Multilingual Plane, so it must not
        // cut again.
        shown->setMaxLength(2 * (r.maxShown ? r.maxShown : ShownColumns));
        shown_[std::size_t(p)] = shown;
        auto* start = new NumericBox(QString::fromLatin1(r.start), this);
        auto* length = new NumericBox(QString::fromLatin1(r.length), this);
        for (NumericBox* b : {start, length}) {
            // Typing stops at five digits, but a proposal is shown whole: a box
            // that cut it would store another column than the one proposed.
            platform::setKeyPressHandler(b, [b](QChar c) {
                // A null QChar refuses the key.
                if (!NumericBox::keyAllowed(c, false)) return QChar();
                // Selected characters do not count, since a typed key replaces them. Worked
                // example: "12345" with "45" selected counts 3, so one more digit is accepted.
                // Backspace always passes, so a full box can still be shortened.
                if (c != u'\b' && b->text().size() - b->selectedText().size() >= kDigits) return QChar();
                return c;
            });
            // An emptied box shows 0, which matches what values() and boxLeft read from an empty
            // box.
            b->setEmptyBecomesZero(true);
            b->setFixedWidth(boxWidth);
            platform::setHelpTopic(b, kHelpTopic);
        }
        start_[std::size_t(p)] = start;
        length_[std::size_t(p)] = length;
        // Leaving a box re-cuts that row's text at once, without re-proposing the other rows.
        connect(start, &NumericBox::lostFocus, this, [this, p] { boxLeft(p, true); });
        connect(length, &NumericBox::lostFocus, this, [this, p] { boxLeft(p, false); });
        grid->addWidget(shown, p + 1, 1);
        grid->addWidget(start, p + 1, 2);
        grid->addWidget(length, p + 1, 3);
    }
    platform::setHelpTopic(shown_[Name], kHelpTopic);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    auto* buttonRow = new QHBoxLayout;
    cmdOK_ = control<QPushButton>(this, "cmdOK", "Apply Layout");
    cmdCancel_ = control<QPushButton>(this, "cmdCancel", "Cancel");
    for (QPushButton* b : {cmdOK_, cmdCancel_}) {
        b->setFont(bold);
        b->setAutoDefault(false);
        b->setDefault(false);
        platform::setHelpTopic(b, kHelpTopic);
    }
    buttonRow->addStretch(1);
    buttonRow->addWidget(cmdOK_);
    buttonRow->addWidget(cmdCancel_);
    buttonRow->addStretch(1);
    layout->addLayout(buttonRow);
    platform::setCancelButton(this, nullptr);

    // Tab order runs through the record buttons, then each row's start and length in row order,
    // then OK, Cancel and the check box. The read-only text boxes take focus only by a click, so
    // they are left out.
    QList<QWidget*> order;
    for (QRadioButton* b : optRec_) order << b;
    for (int p = 0; p < PartCount; ++p) order << start_[std::size_t(p)] << length_[std::size_t(p)];
    order << cmdOK_ << cmdCancel_ << chkKeepPos_;
    for (qsizetype i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);

    connect(cmdOK_, &QPushButton::clicked, this, &LayoutWizardWindow::cmdOK_Click);
    connect(cmdCancel_, &QPushButton::clicked, this, &LayoutWizardWindow::cmdCancel_Click);
    resize(760, sizeHint().height());
}

// Any FileUnreadable from the lookup or the read ends the wizard before any of its contents are
// shown.
bool LayoutWizardWindow::Form_Load() {
    lblSelFile_->setText(qs(path_));
    platform::WaitCursor wait;
    FirstRecords records;
    try {
        // A typed name is looked up once: every later read is of this file.
        if (entry_.empty()) entry_ = wizardFile(path_);
        records = firstRecords(path_, entry_);
    } catch (const FileUnreadable& e) {
        // The busy cursor is restored before the message box, so it does not stay over the
        // message.
        wait.restore();
        platform::messages().msgBox(qs(e.what()), platform::Buttons::OkOnly, platform::Icon::Exclamation);
        // This close deletes the window, and open then returns nullptr.
        close();
        return false;
    }
    // The rulers are text blocks 0 and 1, so record i is block 2 + i. placeRecordButtons depends
    // on that numbering.
    QStringList text{qs(rulerTens()), qs(rulerUnits())};
    for (const std::string& l : records.shown) text << qs(l);
    txtRecords_->setPlainText(text.join(u'\n'));
    // Placed here and again on show and on resize, because the line positions change with the
    // box's geometry.
    placeRecordButtons();
    chkKeepPos_->setChecked(false);
    // loaded_ is still false at this point, so this toggle does not call chooseRecord.
    optRec_[0]->setChecked(true);
    // Record 1 as a click on its button chooses it, from the read just made.
    record_ = 1;
    sample_ = std::move(records.first);
    // Proposes the numbers for record 1 from the sample just stored.
    LayoutType();
    loaded_ = true;
    return true;
}

void LayoutWizardWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    placeRecordButtons();
}

void LayoutWizardWindow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    placeRecordButtons();
}

void LayoutWizardWindow::placeRecordButtons() {
    // Each button on the middle of its line; a record the file does not have
    // still gets its place, one line further down.
    QTextCursor cursor(txtRecords_->document());
    cursor.setPosition(txtRecords_->document()->findBlockByNumber(1).position());
    const QRect units = txtRecords_->cursorRect(cursor);
    const QPoint first = recordButtons_->mapFrom(this, txtRecords_->viewport()->mapTo(this, units.center()));
    for (int i = 0; i < RecordsShown; ++i) {
        QRadioButton* b = optRec_[std::size_t(i)];
        const QSize size = b->sizeHint();
        // Default position: i + 1 lines below the ruler of units, where record i's line would lie.
        // Worked example: line height 13 puts button 3 (i = 2) 39 pixels below the ruler's centre.
        int y = first.y() + (i + 1) * units.height();
        const QTextBlock block = txtRecords_->document()->findBlockByNumber(2 + i);
        if (block.isValid()) {
            cursor.setPosition(block.position());
            y = recordButtons_->mapFrom(this, txtRecords_->viewport()->mapTo(this, txtRecords_->cursorRect(cursor).center())).y();
        }
        // The button's centre is placed on the line's centre.
        b->setGeometry(0, y - size.height() / 2, size.width(), size.height());
    }
}

// Reads record record_ whole. When the file has fewer records, readRecord gives none and sample_
// keeps the earlier record, which the following proposal or re-cut then uses.
std::optional<QString> LayoutWizardWindow::ReadFile() {
    try {
        if (auto record = readRecord(path_, record_, entry_)) sample_ = std::move(*record);
    } catch (const FileUnreadable& e) {
        return qs(e.what());
    }
    return std::nullopt;
}

void LayoutWizardWindow::LayoutType() {
    lblFrom_->setText(QStringLiteral("Start"));
    lblTo_->setText(QStringLiteral("Length"));
    DoAscii();
}

void LayoutWizardWindow::DoAscii() { showValues(wizard::DoAscii(sample_)); }

// Uses the numbers now in the boxes, so with Keep position values checked the user's numbers
// survive a change of record.
void LayoutWizardWindow::ShowParts() {
    Parts parts = values();
    wizard::ShowParts(sample_, parts);
    for (int p = 0; p < PartCount; ++p) setShown(p, parts[std::size_t(p)].shown);
}

void LayoutWizardWindow::setShown(int part, const std::string& text) {
    // Cut before it becomes a QString: a part of a long record can be megabytes.
    const int most = kRows[part].maxShown ? kRows[part].maxShown : ShownColumns;
    shown_[std::size_t(part)]->setText(qs(left(text, std::size_t(most))));
}

// record_ is set first, because ReadFile reads the record that record_ names.
void LayoutWizardWindow::chooseRecord(int n) {
    record_ = n;
    std::optional<QString> unreadable;
    {
        // A record of megabytes takes a moment to read and to propose.
        const platform::WaitCursor wait;
        unreadable = ReadFile();
        if (chkKeepPos_->isChecked()) ShowParts();
        else LayoutType();
    }
    // The message waits until the busy cursor has gone out of scope.
    if (unreadable) platform::messages().msgBox(*unreadable, platform::Buttons::OkOnly, platform::Icon::Exclamation);
}

void LayoutWizardWindow::showValues(const Parts& parts) {
    for (int p = 0; p < PartCount; ++p) {
        const PartValues& v = parts[std::size_t(p)];
        setShown(p, v.shown);
        start_[std::size_t(p)]->setText(QString::number(v.start));
        length_[std::size_t(p)]->setText(QString::number(v.length));
    }
}

// QString::toInt gives 0 for empty text or text that is not a number, so such a box counts as an
// absent start or a zero length.
Parts LayoutWizardWindow::values() const {
    Parts parts;
    for (int p = 0; p < PartCount; ++p) {
        parts[std::size_t(p)].shown = shown_[std::size_t(p)]->text().toStdString();
        // An empty box counts as 0.
        parts[std::size_t(p)].start = start_[std::size_t(p)]->text().toInt();
        parts[std::size_t(p)].length = length_[std::size_t(p)]->text().toInt();
    }
    return parts;
}

// When the start is set, the row's text is re-cut with the current length. When the start is 0,
// only leaving the start box clears the text; leaving the length box keeps it.
void LayoutWizardWindow::boxLeft(int part, bool startBox) {
    const int start = start_[std::size_t(part)]->text().toInt();
    const int length = length_[std::size_t(part)]->text().toInt();
    if (start != 0) {
        setShown(part, cut(sample_, start, length));
    } else if (startBox) {
        // An absent part shows no text, postcodes included.
        shown_[std::size_t(part)]->clear();
    }
}

// Checks run in order: what the row can hold, then the stored name, then the database write. Any
// failure leaves the window open with the user's numbers.
void LayoutWizardWindow::cmdOK_Click() {
    const Parts parts = values();
    if (const auto refused = checkLimits(parts)) {
        platform::messages().msgBox(qs(refused->message), platform::Buttons::OkOnly, platform::Icon::Exclamation);
        (refused->startBox ? start_ : length_)[std::size_t(refused->part)]->setFocus();
        return;
    }
    // The name stored is the one shown, which the import looks up: it must
    // find the file read and no other.
    if (const auto why = storedNameRefusal(path_, entry_, "Apply Layout")) {
        platform::messages().msgBox(qs(*why), platform::Buttons::OkOnly, platform::Icon::Exclamation);
        return;
    }
    try {
        // The database is opened only for this write and closed after it. On a DbError the window
        // stays open.
        auto db = db::Database::open("mailsort.mdb", db::OpenMode::Shared);
        applyLayout(*db, path_, parts);
        db->close();
    } catch (const db::DbError& e) {
        tellUnexpected(e);
        return;
    }
    close();
}

void LayoutWizardWindow::cmdCancel_Click() { close(); }

// Returns nullptr when Form_Load fails. That window has already closed itself and is deleted by
// WA_DeleteOnClose.
LayoutWizardWindow* LayoutWizardWindow::open(const QString& path, const std::filesystem::path& entry) {
    auto* w = new LayoutWizardWindow(path, entry);
    if (!w->Form_Load()) return nullptr;
    w->show();
    platform::centreOnScreen(w);
    w->raise();
    w->activateWindow();
    w->optRec_[0]->setFocus();  // the first of the tab order
    return w;
}

}  // namespace qv::console
