/*
 * Shows the key-field form. It scans the chosen file through scanKeyFields, lists one caption per
 * field for multiple selection, and on OK hands the path, layout, selection and file to the
 * start-run callback. loadFile has to succeed before setup or OK carry anything useful, since it
 * stores what they pass on. A failed scan only shows a message; problemText turns each ScanProblem
 * into that message's text.
 */
#include "duplicates/keyfieldswindow.h"

#include "common/filesel/frmfilesel.h"
#include "common/suitetexts.h"
#include "common/text/lines.h"
#include "common/text/numtext.h"
#include "platform/forms.h"
#include "platform/messages.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::duplicates {

using qv::platform::Buttons;
using qv::platform::control;
using qv::platform::messages;

namespace {

// None falls out of the switch and returns an empty string. The mark and quote messages come from
// shared texts that also carry the line numbers, with a closing instruction appended.
QString problemText(ScanProblem problem, const QString& path, std::uint64_t line, std::uint64_t lastLine) {
    switch (problem) {
    case ScanProblem::None: break;
    case ScanProblem::NotFound: return QStringLiteral("File ") + path + QStringLiteral(" not found.");
    case ScanProblem::NotRegular: return QStringLiteral("File ") + path + QStringLiteral(" is not a regular file.");
    case ScanProblem::CannotOpen: return QStringLiteral("File ") + path + QStringLiteral(" cannot be read.");
    case ScanProblem::Utf16: return QString::fromLatin1(qv::texts::Utf16File);
    case ScanProblem::NotText: return QString::fromLatin1(qv::texts::NotTextFile);
    case ScanProblem::Empty: return QStringLiteral("The selected file is empty.");
    case ScanProblem::EmptyFirstRecord:
        return QStringLiteral("The first record of the selected file is empty, so its fields cannot be found.");
    case ScanProblem::TextAfterEnd:
        return QString::fromStdString(qv::strayCtrlZText(path.toStdString(), line)) +
               QStringLiteral(" Remove the mark, then choose the file again.");
    case ScanProblem::UnclosedQuote:
        return QString::fromStdString(qv::unclosedQuoteText(path.toStdString(), line, lastLine)) +
               QStringLiteral(" Correct its quotes, then choose the file again.");
    case ScanProblem::TooFewLines:
        return QStringLiteral("The selected file has fewer than three records: the columns of a fixed-column "
                              "file are found from its first three.");
    }
    return {};
}

}  // namespace

KeyFieldsWindow::KeyFieldsWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmKeyFields"));
    setWindowTitle(QStringLiteral("Key Fields"));
    label1_ = control<QLabel>(this, QStringLiteral("Label1"), QStringLiteral("Select Key Fields:"));
    lstKeys_ = control<QListWidget>(this, QStringLiteral("lstKeys"));
    lstKeys_->setSelectionMode(QAbstractItemView::MultiSelection);
    cmdAll_ = control<QPushButton>(this, QStringLiteral("cmdAll"), QStringLiteral("Select All"));
    cmdOK_ = control<QPushButton>(this, QStringLiteral("cmdOK"), QStringLiteral("OK"));
    cmdCancel_ = control<QPushButton>(this, QStringLiteral("cmdCancel"), QStringLiteral("Exit"));

    // Wide enough for either caption of the toggle.
    cmdAll_->setText(QStringLiteral("De-Select All"));
    // The width is measured while the longer caption is set, and then the caption is restored. The
    // toggle's text change therefore never resizes it, and all three buttons get the same minimum
    // width so the column stays even.
    const int width = cmdAll_->sizeHint().width();
    cmdAll_->setText(QStringLiteral("Select All"));
    for (QPushButton* b : {cmdAll_, cmdOK_, cmdCancel_}) b->setMinimumWidth(width);

    auto* grid = new QGridLayout(this);
    grid->addWidget(label1_, 0, 0);
    grid->addWidget(lstKeys_, 1, 0);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdAll_);
    // The stretch pushes OK and Exit to the foot of the button column, leaving the toggle at the
    // top.
    buttons->addStretch(1);
    buttons->addWidget(cmdOK_);
    buttons->addWidget(cmdCancel_);
    grid->addLayout(buttons, 1, 1);
    // Only column 0 takes extra width, so the list grows with the window while the buttons keep
    // their size.
    grid->setColumnStretch(0, 1);
    resize(380, 360);

    connect(cmdAll_, &QPushButton::clicked, this, [this] { cmdAll_Click(); });
    connect(cmdOK_, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel_, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    qv::platform::setCancelButton(this, cmdCancel_);
}

bool KeyFieldsWindow::Form_Load(const filesel::FileChooser& chooser) {
    return loadFile(chooser.lblFile()->text(), chooser.DummyField()->text(), chooser.chosenFile());
}

bool KeyFieldsWindow::loadFile(const QString& path, const QString& dummyField, const std::filesystem::path& file) {
    // Headings are on only when DummyField's text begins with the number 6. Any other value gives
    // lettered captions.
    const bool headings = qv::leadingNumber(dummyField.toStdString()) == 6;
    // Path and file are stored before the scan, so they change even when the scan fails.
    path_ = path;
    file_ = file;
    const KeyScan scan = scanKeyFields(file, headings);
    // On failure the list and layout_ keep what the last good load put there, and false is
    // returned.
    if (scan.problem != ScanProblem::None) {
        messages().msgBox(problemText(scan.problem, path, scan.line, scan.lastLine), Buttons::OkOnly);
        return false;
    }
    layout_ = scan.layout;
    // The list is cleared so that a second load does not add to the captions of the first.
    lstKeys_->clear();
    for (const auto& caption : scan.captions) lstKeys_->addItem(QString::fromStdString(caption));
    qv::platform::centreOnScreen(this);
    return true;
}

void KeyFieldsWindow::cmdAll_Click() {
    // The toggle decides by its own flag, not by the items' current state. Items the user picked
    // one by one do not change what the next press does.
    const bool select = !allSelected_;
    for (int i = 0; i < lstKeys_->count(); ++i) lstKeys_->item(i)->setSelected(select);
    allSelected_ = select;
    cmdAll_->setText(select ? QStringLiteral("De-Select All") : QStringLiteral("Select All"));
}

CheckSetup KeyFieldsWindow::setup() const {
    CheckSetup s{path_.toStdString(), layout_, {}, file_};
    // One flag per list item in list order, so index i stands for field i + 1 of layout_.
    for (int i = 0; i < lstKeys_->count(); ++i) s.selected.push_back(lstKeys_->item(i)->isSelected());
    return s;
}

void KeyFieldsWindow::cmdOK_Click() {
    const CheckSetup s = setup();
    bool any = false;
    // OK goes on only when at least one flag is set.
    for (const bool b : s.selected) any = any || b;
    if (!any) {
        messages().msgBox(QStringLiteral("At least one key field must be selected"), Buttons::OkOnly);
        return;
    }
    // With no callback set, OK does nothing once the selection passes the check.
    if (startRun_) startRun_(*this, s);
}

void KeyFieldsWindow::cmdCancel_Click() { close(); }

}  // namespace qv::duplicates
