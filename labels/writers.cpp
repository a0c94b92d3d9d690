#include "labels/writers.h"

#include "common/parm/labelprinting.h"
#include "common/text/numtext.h"

#include <algorithm>
#include <cmath>

namespace qv::labels {

namespace {

// A count of lines held as the old byte: a whole number, nothing outside 1-255.
int lineCount(double d) {
    const int n = wholeColumns(d);
    return n >= 1 && n <= 255 ? n : 0;
}

QString rtrimmed(const QString& s) {
    qsizetype e = s.size();
    while (e > 0 && s[e - 1] == u' ') --e;
    return e == s.size() ? s : s.left(e);
}

// A control character in an address (a CR or LF from a damaged file) prints
// as a blank, as on LPT1: the printer would break the line there and print
// the rest over the next line, or start a page of its own.
QString printable(const QString& s) {
    const auto control = [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; };
    if (std::none_of(s.begin(), s.end(), control)) return s;
    QString out = s;
    for (QChar& c : out)
        if (control(c)) c = u' ';
    return out;
}

}  // namespace

// ---- Dot matrix -------------------------------------------------------------

bool DotWriter::begin(const LabelKeys& keys) {
    keys_ = keys;
    topDone_ = false;
    error_.clear();
    open_ = port_.open();
    if (!open_) error_ = port_.lastError();
    return open_;
}

bool DotWriter::put(std::string_view line) {
    if (port_.writeUtf8Line(line)) return true;
    error_ = port_.lastError();
    return false;
}

bool DotWriter::writeRow(const RowBuffer& row, bool) {
    static constexpr std::string_view oneBlank = " ";
    if (!topDone_) {
        topDone_ = true;
        if (keys_.topMarg > 0)
            for (int i = 0, n = std::min(wholeColumns(keys_.topMarg), 255); i < n; ++i)
                if (!put(oneBlank)) return false;
    }
    int i = 1;
    for (; i <= RowBuffer::Lines && i <= keys_.vertGap; ++i)
        if (!put(row.utf8Line(i))) return false;
    const int filler = lineCount(keys_.labelHeight - (i - 1));
    for (int f = 0; f < filler; ++f)
        if (!put(oneBlank)) return false;
    return true;
}

bool DotWriter::finish() {
    if (!open_) return error_.isEmpty();
    open_ = false;
    if (port_.close()) return error_.isEmpty();
    if (error_.isEmpty()) error_ = port_.lastError();
    return false;
}

void DotWriter::abandon() {
    if (open_) port_.abandon();
    open_ = false;
}

// ---- Laser ------------------------------------------------------------------

bool LaserWriter::begin(const LabelKeys& keys) {
    keys_ = keys;
    error_.clear();
    pageDue_ = false;
    pageFresh_ = true;
    printer_.setDocumentTitle(QStringLiteral("Mailsort Labels"));
    printer_.setScaleMode(platform::ScaleMode::Millimeters);
    const platform::PrintFont font = parm::labelFont(keys.fontSize);
    printer_.setFontName(font.name);
    printer_.setFontBold(font.bold);
    printer_.setFontSize(font.size);
    charWidth_ = printer_.textWidth(QStringLiteral("1"));
    return true;
}

void LaserWriter::measureSheet(parm::LaserSheet& sheet) const { parm::measureOn(printer_, sheet); }

bool LaserWriter::fail() {
    error_ = printer_.lastError();
    if (error_.isEmpty()) error_ = QStringLiteral("the printer refused the page.");
    return false;
}

bool LaserWriter::pastBottom(int line, int page, double byMm) {
    error_ = QStringLiteral("line %1 of a row on page %2 would pass the bottom of what the printer can print")
                 .arg(line)
                 .arg(page);
    if (byMm > 0) error_ += QStringLiteral(" by ") + QString::fromStdString(numberText(std::ceil(byMm * 100) / 100)) +
                            QStringLiteral(" mm");
    error_ += QStringLiteral(", and the printer would begin a page of its own. Change the label configuration, then "
                             "print the labels again.");
    return false;
}

bool LaserWriter::writeRow(const RowBuffer& row, bool last) {
    if (pageDue_) {
        pageDue_ = false;
        pageFresh_ = true;
        if (!printer_.newPage()) return fail();
    }
    // Whatever led to the page, its first row stands at the page's top position.
    if (pageFresh_) {
        printer_.setCurrentY(parm::laserPageTop(keys_.topMarg));
        pageFresh_ = false;
    }
    // Eight lines a line height apart, or closer where eight would pass the
    // label's bottom edge (12 points on a label 38.1 mm high), the row
    // starting lower than the label under a top margin above the printable area.
    const double top = printer_.currentY();
    const double lineHeight = printer_.textHeight();
    const double room = keys_.labelHeight - parm::laserRowDropMm(keys_.topMarg);
    const double pitch = parm::linePitchMm(room, {lineHeight, lineHeight});
    const double bottom = printer_.printableSizeMm().height();
    const int page = printer_.page();
    for (int i = 1; i <= RowBuffer::Lines; ++i) {
        const double y = top + (i - 1) * pitch;
        // The sheet check keeps rows inside the printable area, by its own
        // measure from the sheet's top edge; a line past it would have the
        // printer start a page of its own.
        const double end = y + lineHeight;
        if (parm::passesEdge(parm::PrintableTopMm + end, parm::PrintableTopMm + bottom))
            return pastBottom(i, page, end - bottom);
        // One that reaches within that measure past the bottom (a printable
        // area off the tenth) stands on it.
        printer_.setCurrentY(std::min(y, bottom - lineHeight));
        if (!printer_.print(rtrimmed(printable(row.line(i))))) return fail();
        if (printer_.page() != page) return pastBottom(i, page, 0);
    }
    // The next row starts LabelHeight + VertGap below this one, however tall its lines.
    if (!last) printer_.setCurrentY(top + keys_.labelHeight + keys_.vertGap);
    return true;
}

bool LaserWriter::finish() {
    if (!error_.isEmpty()) {
        // A page was refused: what was printed is not the whole run.
        printer_.killDoc();
        return false;
    }
    if (!printer_.endDoc()) return fail();
    return true;
}

// ---- The program's run ------------------------------------------------------

RunResult printLabels(db::Database& db, const RunRequest& request, const RunCallbacks& callbacks, Session& session) {
    DotWriter dot(platform::lptPort());
    LaserWriter laser(platform::printer());
    return runLabels(
        db, request, [&](bool isLaser) -> LabelOutput& { return isLaser ? static_cast<LabelOutput&>(laser) : dot; },
        callbacks, session);
}

}  // namespace qv::labels
