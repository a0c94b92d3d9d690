/*
 * Runs the Define File Layout window. The constructor builds every control and watches OK for
 * focus. The first focus of OK starts the work: it checks and opens the chosen file, detects its
 * type, cuts the first record into fields and lists their captions. After that, drags between the
 * field list and the part boxes go through model_, which holds the assignment, and the buttons
 * step through the sample records. OK builds and saves the layout row. started_ gates every
 * handler until that start has run, and ended_, set when the window closes, stops them afterwards.
 * Every failure goes through refuse, which shows the message, ends the program with status 1 and
 * closes the window.
 */
#include "designer/designerwindow.h"

#include "common/programstart.h"
#include "common/suitetexts.h"
#include "designer/fieldlist.h"
#include "designer/layoutrow.h"
#include "designer/partbox.h"

#include "common/text/chars.h"
#include "common/text/files.h"
#include "common/text/lines.h"
#include "common/text/numtext.h"
#include "platform/files.h"
#include "platform/forms.h"
#include "platform/messages.h"
#include "platform/strings.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <system_error>

namespace qv::designer {

using qv::platform::control;
using qv::platform::messages;

// Indexed by Part, because buildControls names each box kPartBoxNames[p]. The order must therefore
// follow the Part enum.
const std::array<const char*, PartCount> kPartBoxNames = {
    "txtName1", "txtName2", "txtName3", "txtAdd11", "txtAdd12", "txtAdd13", "txtAdd21", "txtAdd22", "txtAdd23",
    "txtAdd31", "txtAdd32", "txtAdd33", "Txtadd4",  "txtTown",  "txtCounty", "txtPost1", "txtPost2", "txtRef",
};

// Indexed by SampleBox, because buildControls names each sample box from its row's SampleBox
// value.
const std::array<const char*, SampleCount> kSampleBoxNames = {
    "txtSmpName", "txtSmpAdd1", "txtSmpAdd2", "txtSmpAdd3", "Txtsmpadd4",
    "txtSmpTown", "txtSmpCounty", "txtSmpPost", "txtSmpRef",
};

namespace {

// Formats the text shown when saving the layout fails with a database error.
QString unexpected(int number, const QString& description) {
    return QString::fromStdString(texts::unexpectedError(number, description.toStdString()));
}

using qv::platform::qs;

// Plain text, so that a caption containing markup characters is shown as written and not read as
// rich text.
QLabel* boldLabel(QWidget* parent, const QString& name, const QString& text) {
    auto* l = control<QLabel>(parent, name, text);
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

QLabel* plainLabel(QWidget* parent, const QString& name, const QString& text) {
    auto* l = control<QLabel>(parent, name, text);
    l->setTextFormat(Qt::PlainText);
    return l;
}

}  // namespace

// Mouse tracking lets mouseMoveEvent see moves with no button held, which clear the marker. The
// event filter on OK catches the focus-in that runs the one-time start.
DesignerWindow::DesignerWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmDovanet"));
    setWindowTitle(QStringLiteral("Define File Layout"));
    buildControls();
    setMouseTracking(true);
    cmdOK_->installEventFilter(this);
    // OK is the control that takes the focus when the form comes up.
    cmdOK_->setFocus(Qt::OtherFocusReason);
}

DesignerWindow::~DesignerWindow() = default;

void DesignerWindow::buildControls() {
    // Builds a vertical stack of rows: the selected file, the instructions, the field list beside
    // the Defined Layout frame, the skip-first tick box and the buttons.
    auto* top = new QVBoxLayout(this);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(boldLabel(this, QStringLiteral("lblSelected"), QStringLiteral("Selected Mailsort File:")));
    lblFile_ = plainLabel(this, QStringLiteral("lblFile"), QString(""));
    fileRow->addWidget(lblFile_, 1);
    top->addLayout(fileRow);

    // Never shown. It carries the chooser's headings answer into the start, and afterwards
    // setMarker mirrors the current drag marker into it.
    dummyField_ = plainLabel(this, QStringLiteral("DummyField"), QStringLiteral("DummyField"));
    dummyField_->hide();

    // The instructions, label after label as they read.
    struct Piece {
        const char* text;
        bool bold;
    };
    const std::vector<std::vector<Piece>> lines = {
        {{"Click and drag the fields from the ", false},
         {"File Fields", true},
         {"list to the appropriate field in the ", false},
         {"Defined Layout", true},
         {"section.", false}},
        {{"The result of the layout you have defined can be seen in the ", false},
         {"Sample Record", true},
         {"section.  You can scroll through all the records in your file", false}},
        {{"to check the layout you have defined by using the navigation buttons below the sample record.  When you "
          "are happy with the layout click",
          false}},
        {{"on the", false}, {"OK", true}, {"button to save.", false}},
    };
    // Counts across all four lines, so the names run on: for example the first line makes
    // lblInstruction1 to 5 and the second 6 to 8.
    int pieceNo = 0;
    for (const auto& line : lines) {
        auto* row = new QHBoxLayout;
        row->setSpacing(4);
        for (const Piece& p : line) {
            const QString name = QStringLiteral("lblInstruction%1").arg(++pieceNo);
            row->addWidget(p.bold ? boldLabel(this, name, QString::fromLatin1(p.text))
                                  : plainLabel(this, name, QString::fromLatin1(p.text)));
        }
        // The stretch keeps each line's pieces packed to the left.
        row->addStretch(1);
        top->addLayout(row);
    }

    auto* middle = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(boldLabel(this, QStringLiteral("lblFileFields"), QStringLiteral("File Fields:")));
    auto* list = new FieldList(this);
    list->setObjectName(QStringLiteral("lstFields"));
    // The list reports pointer moves, drag starts and drops through these callbacks to the
    // matching handlers.
    list->onPointerMove = [this] { lstFields_MouseMove(); };
    list->onDragStart = [this] { lstFields_OLEStartDrag(); };
    list->onDrop = [this] { lstFields_OLEDragDrop(); };
    lstFields_ = list;
    left->addWidget(lstFields_, 1);
    middle->addLayout(left, 1);

    auto* frame = control<QGroupBox>(this, QStringLiteral("fraLayout"), QStringLiteral("Defined Layout"));
    auto* grid = new QGridLayout(frame);
    // Row 0 holds this heading over the sample column, which is why the part rows start at row 1.
    grid->addWidget(boldLabel(frame, QStringLiteral("lblSample"), QStringLiteral("Sample Record:")), 0, 4);
    struct Row {
        const char* caption;
        std::vector<Part> parts;
        SampleBox sample;
    };
    // These rows name 18 parts (3+3+3+3+1+1+1+2+1), matching the 18 names in kPartBoxNames, so
    // each boxes_ entry gets one box. The nine sample boxes fill samples_ the same way. A row's
    // parts take columns 1 to 3 in order and its sample box takes column 4.
    const Row rows[] = {
        {"Name:", {Name1, Name2, Name3}, SmpName},
        {"Address 1:", {Add11, Add12, Add13}, SmpAdd1},
        {"Address 2:", {Add21, Add22, Add23}, SmpAdd2},
        {"Address 3:", {Add31, Add32, Add33}, SmpAdd3},
        {"Address 4:", {Add4}, SmpAdd4},
        {"Town:", {Town}, SmpTown},
        {"County:", {County}, SmpCounty},
        {"Postcode:", {Post1, Post2}, SmpPost},
        {"Reference:", {Ref}, SmpRef},
    };
    int r = 1;
    for (const Row& row : rows) {
        grid->addWidget(plainLabel(frame, QStringLiteral("lblRow%1").arg(r), QString::fromLatin1(row.caption)), r,
                        0);
        int c = 1;
        for (Part p : row.parts) {
            auto* box = new PartBox(frame);
            box->setObjectName(QString::fromLatin1(kPartBoxNames[static_cast<std::size_t>(p)]));
            // p is captured by value, so each box reports its own part to the shared handlers.
            box->onPointerMove = [this, p] { box_MouseMove(p); };
            box->onDragStart = [this, p] { box_OLEStartDrag(p); };
            box->onDrop = [this, p] { box_OLEDragDrop(p); };
            boxes_[static_cast<std::size_t>(p)] = box;
            grid->addWidget(box, r, c++);
        }
        auto* smp = control<QLineEdit>(frame, QString::fromLatin1(kSampleBoxNames[row.sample]));
        // Sample boxes only display: they refuse drops and have no menu, and ClickFocus keeps them
        // out of Tab order.
        smp->setReadOnly(true);
        smp->setAcceptDrops(false);
        smp->setContextMenuPolicy(Qt::NoContextMenu);
        smp->setFocusPolicy(Qt::ClickFocus);
        smp->setMinimumWidth(220);
        samples_[row.sample] = smp;
        grid->addWidget(smp, r, 4);
        ++r;
    }
    // After the nine rows r is 10, and that empty row takes up any extra height.
    grid->setRowStretch(r, 1);
    middle->addWidget(frame, 3);
    top->addLayout(middle, 1);

    chkSkipFirst_ = control<QCheckBox>(this, QStringLiteral("chkSkipFirst"),
                                       QStringLiteral("Skip first record (header) on import"));
    top->addWidget(chkSkipFirst_);

    auto* buttons = new QHBoxLayout;
    cmdPrevious_ = control<QPushButton>(this, QStringLiteral("cmdPrevious"), QStringLiteral("First Record"));
    cmdNext_ = control<QPushButton>(this, QStringLiteral("cmdNext"), QStringLiteral("Next Record"));
    cmdOK_ = control<QPushButton>(this, QStringLiteral("cmdOK"), QStringLiteral("OK"));
    cmdCancel_ = control<QPushButton>(this, QStringLiteral("cmdCancel"), QStringLiteral("Exit"));
    buttons->addStretch(1);
    buttons->addWidget(cmdPrevious_);
    buttons->addWidget(cmdNext_);
    buttons->addSpacing(40);
    buttons->addWidget(cmdOK_);
    buttons->addWidget(cmdCancel_);
    top->addLayout(buttons);

    connect(cmdPrevious_, &QPushButton::clicked, this, [this] { cmdPrevious_Click(); });
    connect(cmdNext_, &QPushButton::clicked, this, [this] { cmdNext_Click(); });
    connect(cmdOK_, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel_, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });

    resize(980, 560);
}

bool DesignerWindow::Form_Load() {
    // On any failure the message is shown and status 1 is set before returning false. The caller
    // must then not show the form.
    start::Opened opened = start::openDatabase(db::OpenMode::Shared);
    if (!opened) {
        messages().msgBox(qs(opened.refusal()));
        endProgram(1);
        return false;
    }
    db_ = std::move(opened.db);
    try {
        data_ = db_->openTable("data");
        data_->setIndex("File");
    } catch (const db::DbError& e) {
        // Both handles are released before the message, so the failed form keeps no half-open
        // database.
        data_.reset();
        db_.reset();
        messages().msgBox(qs(start::refusalText(e.number(), e.description())));
        endProgram(1);
        return false;
    }
    qv::platform::centreOnScreen(this);
    return true;
}

bool DesignerWindow::eventFilter(QObject* watched, QEvent* event) {
    // Posts only while the start has not run. cmdOK_GotFocus checks started_ again, because
    // several focus-ins can be queued before the first post runs.
    if (watched == cmdOK_ && event->type() == QEvent::FocusIn && !started_) {
        // Posted: the start may show a message, which is no business of a focus event.
        QMetaObject::invokeMethod(this, [this] { cmdOK_GotFocus(); }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void DesignerWindow::mouseMoveEvent(QMouseEvent* event) {
    // A move with a button held is part of a drag, so only buttonless moves over the form clear
    // the marker.
    if (event->buttons() == Qt::NoButton) Form_MouseMove();
    QWidget::mouseMoveEvent(event);
}

void DesignerWindow::closeEvent(QCloseEvent* event) {
    // The close box leaves like Exit: nothing is written.
    file_.close();
    data_.reset();
    db_.reset();
    event->accept();
    // Makes every later handler return early and stops leave from closing the window a second
    // time.
    ended_ = true;
}

void DesignerWindow::leave() {
    // Guards against closing again once closeEvent has already run.
    if (!ended_) close();
}

// A customer's file that cannot be laid out ends the program as a failure.
void DesignerWindow::refuse(const QString& message) {
    // The message comes first, then the failure status is set, then the window closes.
    messages().msgBox(message);
    endProgram(1);
    leave();
}

// ---- the one-time start ---------------------------------------------------------

void DesignerWindow::cmdOK_GotFocus() {
    if (started_ || ended_) return;
    // The one-time start runs only once: later focus-ins, and any focus-in after the window has
    // ended, return here.
    started_ = true;  // before any message box can give the focus back to OK
    // Cleared here because startFile refills only as many captions as the file has fields.
    for (auto& c : captions_) c.clear();
    // The chooser's answer counts as yes only when its leading number is 6. For example "6" ticks
    // Skip first record and makes the first line the headings, while any other text leaves both
    // off.
    const bool yes = qv::leadingNumber(dummyField_->text().toStdString()) == 6;
    headings_ = yes;
    chkSkipFirst_->setChecked(yes);
    startFile(lblFile_->text().toStdString());
}

bool DesignerWindow::startFile(const std::string& path) {
    const QString shown = qs(path);
    // Refused before anything is read, because the path is stored with the layout and must fit.
    if (qv::charLength(path) > static_cast<std::size_t>(MaxPathLength)) {
        refuse(QStringLiteral("The path of the selected file is longer than 255 characters, so its layout "
                              "cannot be stored."));
        return false;
    }
    if (entry_.empty()) {
        // No entry handed over: the name decides which file is read.
        try {
            // namedFile gives the entry matching the name, or nothing, in which case the path
            // itself is used. An ambiguous name or a name that is not a regular file is refused.
            entry_ = qv::namedFile(path).value_or(qv::pathFromUtf8(path));
        } catch (const qv::AmbiguousFileName& e) {
            refuse(qs(e.what()) + QStringLiteral(" Rename one of the files, then choose the file again."));
            return false;
        } catch (const qv::NotRegularFile&) {
            refuse(QStringLiteral("File ") + shown + QStringLiteral(" is not a regular file."));
            return false;
        }
    }
    // Only FileProblem::None goes on to read; every other problem is refused with its own message.
    switch (checkSampleFile(entry_)) {
    case FileProblem::None: break;
    case FileProblem::NotFound: refuse(QStringLiteral("File ") + shown + QStringLiteral(" not found.")); return false;
    case FileProblem::NotRegular:
        refuse(QStringLiteral("File ") + shown + QStringLiteral(" is not a regular file."));
        return false;
    case FileProblem::CannotOpen:
        refuse(QStringLiteral("File ") + shown + QStringLiteral(" cannot be read."));
        return false;
    case FileProblem::Utf16: refuse(QString::fromLatin1(texts::Utf16File)); return false;
    case FileProblem::NotText: refuse(QString::fromLatin1(texts::NotTextFile)); return false;
    case FileProblem::Empty: refuse(QStringLiteral("The selected file is empty.")); return false;
    case FileProblem::TextAfterEnd:
        refuse(qs(qv::strayCtrlZText(path, 1)) + QStringLiteral(" Remove the mark, then choose the file again."));
        return false;
    }

    try {
        file_.open(entry_);
        // The first line is the sample, and the file type is detected from it.
        file_.readLine(current_);
        sample_ = current_;
        fileType_ = DetectType(sample_);
        if (isDelimited(fileType_)) {
            // A delimited record is split into fields directly; a fixed-column file needs its
            // first three records before its columns are known.
            SplitFields(sample_, fields_);
        } else {
            std::string second, third;
            if (!file_.readLine(second) || !file_.readLine(third)) {
                refuse(QStringLiteral("The selected file has fewer than three records: the columns of a "
                                      "fixed-column file are found from its first three."));
                return false;
            }
            if (DoFirstAscii(sample_, second, third, fields_, columns_) == ScanResult::TooManyColumns) {
                refuse(QStringLiteral("The selected file has more than 30 columns."));
                return false;
            }
            // Reopening and reading one line leaves a fixed-column file positioned after its first
            // record, just as the delimited branch leaves its file.
            file_.reopen();
            std::string first;
            file_.readLine(first);
        }

        const bool headings = headings_;
        int count = 0;
        // Captions are made for field 1 up to MaxFields, stopping at the end of fields_. For
        // example five fields give captions 1 to 5 and count 5, and slot 0 is never used.
        for (int n = 1; n != MaxFields + 1 && !fields_.isEnd(n); ++n) {
            captions_[static_cast<std::size_t>(n)] = fieldCaption(n, headings, fields_[n]);
            count = n;
        }
        model_.reset(captions_, count);
        refreshList();

        // With headings the first line only supplied the captions: the next record becomes the
        // sample and is cut, replacing the heading's values in fields_.
        if (headings) {
            if (!file_.readLine(current_)) {
                refuse(QStringLiteral("The selected file has no record after its heading line."));
                return false;
            }
            sample_ = current_;
            cut();
        }
    } catch (const std::system_error&) {
        // Any read error during the start is refused as an unreadable file.
        refuse(QStringLiteral("File ") + shown + QStringLiteral(" cannot be read."));
        return false;
    }
    return true;
}

void DesignerWindow::cut() {
    // A fixed-column record is cut at the columns found during the start, so columns_ matters only
    // for that file type.
    if (isDelimited(fileType_))
        SplitFields(sample_, fields_);
    else
        DoAscii(sample_, columns_, fields_);
}

// ---- sample records -------------------------------------------------------------

void DesignerWindow::readFirstDataRecord() {
    // Goes back to the first record, skipping the heading line when there is one. If the file is
    // too short, current_ comes back empty.
    file_.reopen();
    if (!file_.readLine(current_)) current_.clear();
    if (headings_ && !file_.readLine(current_)) current_.clear();
}

void DesignerWindow::cmdPrevious_Click() {
    // Ignored before the start has read a file, or after the window has ended.
    if (!started_ || ended_) return;
    try {
        readFirstDataRecord();
    } catch (const std::system_error&) {
        messages().msgBox(QStringLiteral("File ") + lblFile_->text() + QStringLiteral(" cannot be read."));
        return;
    }
    sample_ = current_;
    cut();
    ShowSample();
}

void DesignerWindow::cmdNext_Click() {
    if (!started_ || ended_) return;
    try {
        // Reaching the end shows a message, rewinds past any heading and returns, so the sample on
        // show stays as it was. The next click then reads the first data record.
        const bool got = file_.readLine(current_);
        if (!got || file_.atEnd()) {
            // The last line is never shown: the file starts again.
            messages().msgBox(QStringLiteral("Reached end of file."));
            file_.reopen();
            if (headings_) {
                std::string heading;
                file_.readLine(heading);
            }
            return;
        }
    } catch (const std::system_error&) {
        messages().msgBox(QStringLiteral("File ") + lblFile_->text() + QStringLiteral(" cannot be read."));
        return;
    }
    sample_ = current_;
    cut();
    ShowSample();
}

void DesignerWindow::ShowSample() {
    // The texts are listed in SampleBox order, so entry i fills samples_[i].
    const SampleTexts s = designer::ShowSample(fields_, model_.numbers());
    const std::string* texts[SampleCount] = {&s.name, &s.add1, &s.add2, &s.add3, &s.add4,
                                             &s.town, &s.county, &s.post, &s.ref};
    for (int i = 0; i < SampleCount; ++i) samples_[static_cast<std::size_t>(i)]->setText(qs(*texts[i]));
}

// ---- save -----------------------------------------------------------------------

bool DesignerWindow::CheckLayout() {
    // A Post1 number of 0 means no field is assigned to it, and this is the only part the layout
    // requires.
    if (model_.number(Post1) == 0) {
        messages().msgBox(QStringLiteral("Postcode field must be selected."));
        return false;
    }
    return true;
}

// The name stored is the one shown, which the import looks up: it must
// find the file read and no other.
bool DesignerWindow::storedNameFindsFileRead() {
    // The stored name is the label's text. The check gives a message to show whenever that name
    // would not lead back to entry_.
    const auto why = qv::storedNameRefusal(lblFile_->text().toStdString(), entry_, "OK");
    if (why) messages().msgBox(qs(*why));
    return !why;
}

void DesignerWindow::cmdOK_Click() {
    // Nothing is saved when Form_Load never opened the database, or after the window has ended.
    if (ended_ || !db_) return;
    if (!CheckLayout()) return;
    if (!storedNameFindsFileRead()) return;
    // The tick box is read here rather than headings_, so the user's change to it is what gets
    // stored.
    const LayoutRow row = buildLayoutRow(fileType_, model_.numbers(), columns_, chkSkipFirst_->isChecked(),
                                         lblFile_->text().toStdString());
    try {
        saveLayout(*db_, row);
    } catch (const db::DbError& e) {
        messages().msgBox(unexpected(e.number(), qs(e.description())));
        // A failed save still reaches leave, so the window closes in both cases with status 1 set.
        endProgram(1);
    }
    leave();
}

void DesignerWindow::cmdCancel_Click() { leave(); }

// ---- drag and drop --------------------------------------------------------------

void DesignerWindow::setMarker(const std::string& m) {
    // Keeps the model's marker and DummyField's text the same.
    model_.setMarker(m);
    dummyField_->setText(qs(m));
}

void DesignerWindow::Form_MouseMove() {
    // A move over the form background clears the marker, but only after the start.
    if (started_) setMarker("");
}

void DesignerWindow::lstFields_MouseMove() {
    if (started_) setMarker(AssignmentModel::ListMarker);
}

void DesignerWindow::box_MouseMove(Part p) {
    if (started_) setMarker(model_.box(p));
}

void DesignerWindow::lstFields_OLEStartDrag() {
    // The pointer is on the list when its drag begins.
    lstFields_MouseMove();
    // OK gets the focus back. started_ is already set, so the event filter ignores this focus-in.
    parkFocus();
}

void DesignerWindow::box_OLEStartDrag(Part p) { box_MouseMove(p); }

void DesignerWindow::box_OLEDragDrop(Part p) {
    if (!started_) return;
    // With no selection the drop passes -1. When dropOnBox reports no change, nothing is redrawn.
    const int selected = lstFields_->selectedItems().isEmpty() ? -1 : lstFields_->currentRow();
    if (!model_.dropOnBox(p, selected)) return;
    // Every box is rewritten from the model, not only p, so the boxes show whatever the drop
    // changed.
    for (int i = 0; i < PartCount; ++i)
        boxes_[static_cast<std::size_t>(i)]->setText(qs(model_.box(static_cast<Part>(i))));
    refreshList();
    ShowSample();
    parkFocus();
}

void DesignerWindow::lstFields_OLEDragDrop() {
    if (!started_) return;
    model_.dropOnList();
    // As after a box drop, all boxes are redrawn from the model, followed by the list.
    for (int i = 0; i < PartCount; ++i)
        boxes_[static_cast<std::size_t>(i)]->setText(qs(model_.box(static_cast<Part>(i))));
    refreshList();
}

void DesignerWindow::refreshList() {
    const auto& items = model_.list();
    // Only the changes, so that the list keeps its scroll position.
    while (lstFields_->count() > static_cast<int>(items.size())) delete lstFields_->takeItem(lstFields_->count() - 1);
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        const QString t = qs(items[static_cast<std::size_t>(i)]);
        if (i < lstFields_->count()) {
            if (lstFields_->item(i)->text() != t) lstFields_->item(i)->setText(t);
        } else {
            lstFields_->addItem(t);
        }
    }
    // Clearing the selection stops an old selection from feeding the next box drop, which then
    // passes -1.
    lstFields_->clearSelection();
    lstFields_->setCurrentRow(-1);
}

// Puts the focus back on OK, the control that holds it when the form comes up.
void DesignerWindow::parkFocus() { cmdOK_->setFocus(Qt::OtherFocusReason); }

}  // namespace qv::designer
