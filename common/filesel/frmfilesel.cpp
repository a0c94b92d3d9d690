/*
 * Builds and runs a file-choosing window in three variants, with a drive combo, an indented folder
 * list, a file list filtered by a type pattern, and OK and Exit buttons. The constructor creates
 * and lays out the controls, wires their signals and ends with Form_Load, which fills the filter
 * and drive lists and then calls setPath on the current directory. setPath is the route into a
 * folder: it picks the drive row, rebuilds the folder list and, through Dir1_Change, rebuilds the
 * file list from listedFiles. Each file row keeps its entry's bytes on disk, and AcceptFile joins
 * them to path_, so the file handed over is the real entry even when its shown name was decoded.
 */
#include "common/filesel/frmfilesel.h"

#include "common/text/files.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/forms.h"
#include "platform/messages.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace qv::filesel {

using qv::platform::Answer;
using qv::platform::Buttons;
using qv::platform::control;
using qv::platform::messages;

namespace {

const QString kNoFile = QStringLiteral("A file must be selected before you can continue!");
const QString kHeadings =
    QStringLiteral("Do you want to use the first record of the selected file as field headings?");
// Each Dir1 row stores the cleaned absolute folder it opens, so openFolderItem never parses the
// indented text the row shows.
constexpr int kPathRole = Qt::UserRole;
constexpr int kEntryRole = Qt::UserRole + 1;  // File1: the entry's name on disk

// Only spaces at the end are dropped, so "a.txt" and "a.txt  " count as the same shown name when
// AcceptFile looks for rows that look alike.
QString withoutTrailingBlanks(QString s) {
    while (s.endsWith(u' ')) s.chop(1);
    return s;
}

// Drive folders and path_ both pass through here, so isUnder and driveFor compare absolute paths
// without "." or ".." parts or a trailing slash.
QString cleanFolder(const QString& folder) { return QDir::cleanPath(QDir(folder).absolutePath()); }

// Appending '/' keeps a sibling that shares a prefix apart: with root "/a", the folder "/ab" is
// not under it but "/a/b" is. The root "/" holds every folder.
bool isUnder(const QString& folder, const QString& root) {
    if (root == QLatin1String("/")) return true;
    return folder == root || folder.startsWith(root + u'/');
}

}  // namespace

// Only the first and third captions are matched by text; every other text, including an empty one,
// falls through to the "*.TXT" entry.
QString patternForCaption(const QString& caption) {
    if (caption == QLatin1String(kFileTypes[0].caption)) return QString::fromLatin1(kFileTypes[0].pattern);
    if (caption == QLatin1String(kFileTypes[2].caption)) return QString::fromLatin1(kFileTypes[2].pattern);
    return QString::fromLatin1(kFileTypes[1].pattern);
}

bool matchesPattern(const QString& fileName, const QString& pattern) {
    // Handled apart because the wildcard "*.*" needs a dot, so "README" would fail it. The regular
    // expression from wildcardToRegularExpression must match the whole name, so "a.txt.bak" fails
    // "*.TXT".
    if (pattern == QLatin1String("*.*")) return true;
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern),
                                QRegularExpression::CaseInsensitiveOption);
    return re.match(fileName).hasMatch();
}

QString composePath(const QString& folder, const QString& fileName) {
    const QString f = QDir::fromNativeSeparators(folder);
    // A folder that already ends in '/' gets no second one: "/" plus "cust.csv" gives "/cust.csv",
    // not "//cust.csv".
    const QString joined = f.endsWith(u'/') ? f + fileName : f + u'/' + fileName;
    return QDir::toNativeSeparators(joined);
}

FileChooser::FileChooser(Variant variant, QWidget* parent) : QWidget(parent, Qt::Window), variant_(variant) {
    setObjectName(QStringLiteral("frmFileSel"));
    setWindowTitle(variant == Variant::Designer ? QStringLiteral("Select mailsort file")
                                                : QStringLiteral("Select file to convert"));

    label1_ = control<QLabel>(this, QStringLiteral("Label1"), QStringLiteral("Drive:"));
    drive1_ = control<QComboBox>(this, QStringLiteral("Drive1"));
    dir1_ = control<QListWidget>(this, QStringLiteral("Dir1"));
    file1_ = control<QListWidget>(this, QStringLiteral("File1"));
    label2_ = control<QLabel>(this, QStringLiteral("Label2"), QStringLiteral("File Type:"));
    cmbFileType_ = control<QComboBox>(this, QStringLiteral("cmbFileType"));
    cmdOK_ = control<QPushButton>(this, QStringLiteral("cmdOK"), QStringLiteral("OK"));
    cmdExit_ = control<QPushButton>(this, QStringLiteral("cmdExit"), QStringLiteral("Exit"));
    dir1_->setSelectionMode(QAbstractItemView::SingleSelection);
    file1_->setSelectionMode(QAbstractItemView::SingleSelection);

    // The hidden fields exist only in their own variant; in the other variants the pointers stay
    // null and the accessors return null.
    if (variant_ == Variant::Console) {
        txtFile_ = control<QLineEdit>(this, QStringLiteral("TxtFile"));
        txtFile_->hide();
    } else if (variant_ == Variant::DuplicateChecker) {
        dummyField_ = control<QLabel>(this, QStringLiteral("DummyField"), QStringLiteral("DummyField"));
        lblFile_ = control<QLabel>(this, QStringLiteral("lblFile"), QString(""));
        dummyField_->hide();
        lblFile_->hide();
    }

    auto* grid = new QGridLayout(this);
    grid->addWidget(file1_, 0, 0);
    grid->addWidget(label2_, 1, 0);
    grid->addWidget(cmbFileType_, 2, 0);
    grid->addWidget(dir1_, 0, 1);
    grid->addWidget(label1_, 1, 1);
    grid->addWidget(drive1_, 2, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdOK_);
    buttons->addWidget(cmdExit_);
    buttons->addStretch(1);
    grid->addLayout(buttons, 0, 2, 3, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(0, 1);
    resize(560, 340);

    // The filter changes only by a choice from its list.
    qv::platform::setKeyPressHandler(cmbFileType_, [](QChar) { return QChar(); });
    // activated fires only on a choice by the user, so setting the index from code does not call
    // these handlers; chooseDrive and chooseFileType call them directly.
    connect(cmbFileType_, &QComboBox::activated, this, [this] { cmbFileType_Click(); });
    connect(drive1_, &QComboBox::activated, this, [this] { Drive1_Change(); });
    connect(dir1_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { openFolderItem(item); });
    connect(file1_, &QListWidget::itemDoubleClicked, this, [this] { File1_DblClick(); });
    connect(cmdOK_, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdExit_, &QPushButton::clicked, this, [this] { cmdExit_Click(); });

    // Enter opens the folder in the folder list, presses a focused button,
    // and accepts anywhere else; Escape is Exit.
    for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* sc = new QShortcut(QKeySequence(key), this);
        sc->setContext(Qt::WindowShortcut);
        connect(sc, &QShortcut::activated, this, [this] {
            QWidget* f = focusWidget();
            if (f == dir1_) {
                openFolderItem(dir1_->currentItem());
            } else if (auto* b = qobject_cast<QPushButton*>(f)) {
                b->click();
            } else {
                cmdOK_Click();
            }
        });
    }
    qv::platform::setCancelButton(this, cmdExit_);

    // Runs last because it fills controls that must already exist and have their signals
    // connected.
    Form_Load();
}

void FileChooser::Form_Load() {
    cmbFileType_->clear();
    for (const FileType& t : kFileTypes) cmbFileType_->addItem(QString::fromLatin1(t.caption));
    cmbFileType_->setCurrentIndex(0);
    // Matches the first caption, which setCurrentIndex(0) just selected.
    pattern_ = QStringLiteral("*.*");
    // Must come before setPath, which looks up the current folder's drive among these rows.
    fillDrives();
    setPath(QDir::currentPath());
    qv::platform::centreOnScreen(this);
}

void FileChooser::fillDrives() {
    drive1_->clear();
    // The root row comes first, so driveFor falls back to index 0 when no mapped drive holds the
    // folder.
    drive1_->addItem(QStringLiteral("/"), QStringLiteral("/"));
    for (const auto& d : qv::platform::availableDrives()) drive1_->addItem(d.label(), cleanFolder(d.folder));
}

QString FileChooser::driveFor(const QString& folder) const {
    // The deepest drive folder that holds the folder; the root otherwise.
    int best = 0;
    int bestLength = -1;
    for (int i = 0; i < drive1_->count(); ++i) {
        const QString root = drive1_->itemData(i).toString();
        // Example: for "/t/floppy/x" with rows "/" and "/t/floppy", both hold it, and the longer
        // root wins, giving the "/t/floppy" row. The strict ">" keeps the first of two rows whose
        // roots are equally long.
        if (isUnder(folder, root) && root.size() > bestLength) {
            best = i;
            bestLength = static_cast<int>(root.size());
        }
    }
    return drive1_->itemText(best);
}

void FileChooser::setPath(const QString& folder) {
    path_ = cleanFolder(folder);
    const int d = drive1_->findText(driveFor(path_));
    drive1_->setCurrentIndex(d);
    // Remembered as the last readable drive, so Drive1_Change can put the combo back when a chosen
    // drive fails.
    driveIndex_ = d;
    fillFolders();
    Dir1_Change();
}

void FileChooser::fillFolders() {
    dir1_->clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);

    // The folder's ancestors from the root down, then its subfolders.
    QStringList chain;
    // Example: "/home/mail" gives the chain "/", "/home", "/home/mail". The second test stops at a
    // root whose parent is itself and which is not "/".
    for (QString p = path_;; p = QFileInfo(p).path()) {
        chain.prepend(p);
        if (p == QLatin1String("/") || QFileInfo(p).path() == p) break;
    }
    int depth = 0;
    QListWidgetItem* current = nullptr;
    for (const QString& p : chain) {
        const QString name = p == QLatin1String("/") ? p : QFileInfo(p).fileName();
        // Each level is indented two more spaces, and subfolders sit one level below the current
        // folder, so the rows read as a tree; the shown text therefore starts with blanks.
        auto* item = new QListWidgetItem(open, QString(depth * 2, u' ') + name, dir1_);
        item->setData(kPathRole, p);
        current = item;
        ++depth;
    }
    const QStringList subs =
        QDir(path_).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& s : subs) {
        auto* item = new QListWidgetItem(closed, QString(depth * 2, u' ') + s, dir1_);
        item->setData(kPathRole, composePath(path_, s));
    }
    // The current folder is the last ancestor row, which Enter or a double click on it reopens
    // unchanged.
    dir1_->setCurrentItem(current);
}

std::vector<ListedFile> listedFiles(const QString& folder) {
    // Qt leaves out a name that is not UTF-8 ("Zo\xEB.csv" from an archive of
    // Windows names): the folder is read here, each name shown as the
    // programs show it (common/text/files.h), each row keeping its entry.
    // As QDir::Files: regular files and links to them, hidden ones left out.
    namespace fs = std::filesystem;
    std::vector<ListedFile> files;
    std::error_code ec;
    for (fs::directory_iterator it(qv::pathFromUtf8(folder.toStdString()), ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code e;
        // is_regular_file follows links, so a link to a regular file is kept; when the check
        // fails, the entry is skipped.
        if (!it->is_regular_file(e)) continue;
        const QString name = QString::fromStdString(qv::shownFileName(it->path().filename()));
        // The hidden test runs on the shown name, and the entry is kept as its own path component,
        // with bytes exactly as on disk.
        if (!name.startsWith(u'.')) files.push_back({name, it->path().filename()});
    }
    std::sort(files.begin(), files.end(), [](const ListedFile& a, const ListedFile& b) {
        const int c = a.name.compare(b.name, Qt::CaseInsensitive);
        if (c != 0) return c < 0;
        // Names that differ only in case are ordered by exact text, and names that show alike by
        // their entry bytes, so the list order is always the same for the same folder.
        return a.name != b.name ? a.name < b.name : a.entry < b.entry;
    });
    return files;
}

void FileChooser::fillFiles() {
    file1_->clear();
    for (const ListedFile& f : listedFiles(path_)) {
        if (!matchesPattern(f.name, pattern_)) continue;
        auto* item = new QListWidgetItem(f.name, file1_);
        // The native bytes travel with the row; AcceptFile turns them back into a path component
        // instead of re-encoding the shown text.
        item->setData(kEntryRole, QByteArray::fromStdString(f.entry.native()));
    }
    // The list starts with nothing selected, so fileName() is empty and OK refuses until a row is
    // picked.
    file1_->setCurrentRow(-1);
    file1_->clearSelection();
}

void FileChooser::openFolderItem(QListWidgetItem* item) {
    if (!item) return;
    setPath(item->data(kPathRole).toString());
}

void FileChooser::cmbFileType_Click() {
    pattern_ = patternForCaption(cmbFileType_->currentText());
    fillFiles();
}

void FileChooser::Drive1_Change() {
    const int i = drive1_->currentIndex();
    if (i < 0) return;
    const QString folder = drive1_->itemData(i).toString();
    const QFileInfo info(folder);
    // An unreadable drive leaves path_ and both lists as they were; only the combo is put back to
    // the last good row.
    if (!info.isDir() || !info.isReadable()) {
        messages().msgBox(QStringLiteral("Drive %1 cannot be read.").arg(drive1_->itemText(i)));
        drive1_->setCurrentIndex(driveIndex_);
        return;
    }
    driveIndex_ = i;
    // setPath picks the drive row again through driveFor and stores that index in driveIndex_.
    setPath(folder);
}

void FileChooser::Dir1_Change() { fillFiles(); }

void FileChooser::cmdExit_Click() {
    // Designer and Console only hide the window; only the duplicate checker ends the program,
    // through its hook or by quitting the application.
    close();
    if (variant_ == Variant::DuplicateChecker) {
        if (endProgram_)
            endProgram_();
        else
            QCoreApplication::quit();
    }
}

void FileChooser::AcceptFile() {
    const QString name = fileName();
    if (name.isEmpty()) {
        messages().msgBox(kNoFile, Buttons::OkOnly);
        return;
    }
    // Rows that show one name cannot be told apart: the user would not know
    // which file is taken.
    const QListWidgetItem* row = file1_->selectedItems().first();
    for (int i = 0; i < file1_->count(); ++i) {
        const QListWidgetItem* other = file1_->item(i);
        if (other != row && withoutTrailingBlanks(other->text()) == withoutTrailingBlanks(name)) {
            messages().msgBox(QStringLiteral("More than one file in this folder is shown as %1. Rename one of them, "
                                             "then choose the file again.")
                                  .arg(withoutTrailingBlanks(name)),
                              Buttons::OkOnly);
            return;
        }
    }
    const QString path = composePath(path_, name);
    // Joins the folder, converted from UTF-8, to the row's entry bytes, so chosen_ opens the real
    // file while path shows the decoded name.
    chosen_ = qv::pathFromUtf8(path_.toStdString()) /
              std::filesystem::path(row->data(kEntryRole).toByteArray().toStdString());
    Accepted accepted{path, QString(), chosen_};
    if (variant_ != Variant::Console) {
        const Answer a = messages().msgBox(kHeadings, Buttons::YesNo);
        // The answer is stored as the numeric message-box result code, for example "6" or "7",
        // which the programs read as text.
        accepted.headings = QString::number(qv::platform::resultCode(a));
    }
    switch (variant_) {
    case Variant::Designer:
        if (next_) next_(*this, accepted);
        close();
        break;
    case Variant::Console:
        txtFile_->setText(path);
        if (next_) next_(*this, accepted);
        close();
        break;
    case Variant::DuplicateChecker:
        // The hidden fields are filled before next_ runs, so the next form can read them while it
        // loads; this variant then stays open.
        dummyField_->setText(accepted.headings);
        lblFile_->setText(path);
        if (next_) next_(*this, accepted);
        break;
    }
}

QStringList FileChooser::fileNames() const {
    QStringList out;
    for (int i = 0; i < file1_->count(); ++i) out << file1_->item(i)->text();
    return out;
}

QString FileChooser::fileName() const {
    const auto sel = file1_->selectedItems();
    return sel.isEmpty() ? QString() : sel.first()->text();
}

bool FileChooser::selectFile(const QString& name) {
    for (int i = 0; i < file1_->count(); ++i) {
        // The match is exact and case-sensitive, and the first matching row is taken; when two
        // rows show the same name, AcceptFile refuses the choice.
        if (file1_->item(i)->text() == name) {
            file1_->setCurrentRow(i);
            file1_->item(i)->setSelected(true);
            return true;
        }
    }
    return false;
}

QStringList FileChooser::folderEntries() const {
    QStringList out;
    // Rows come back with their indentation, as the folder list shows them.
    for (int i = 0; i < dir1_->count(); ++i) out << dir1_->item(i)->text();
    return out;
}

QString FileChooser::driveText() const { return drive1_->currentText(); }

bool FileChooser::chooseDrive(const QString& entry) {
    const int i = drive1_->findText(entry);
    if (i < 0) return false;
    drive1_->setCurrentIndex(i);
    Drive1_Change();
    return true;
}

bool FileChooser::chooseFileType(const QString& caption) {
    const int i = cmbFileType_->findText(caption);
    if (i < 0) return false;
    cmbFileType_->setCurrentIndex(i);
    cmbFileType_Click();
    return true;
}

}  // namespace qv::filesel
