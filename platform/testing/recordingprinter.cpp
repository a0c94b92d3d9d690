/*
 * Implements a back end with fixed metrics that logs each event and keeps the pages of each ended
 * document. Metrics are proportional to the point size: at 10 pt a 5-character line is 30 pt wide
 * and 11.33 pt high. Sent pages gather in pages_ and move to docs_ at endOutput(). Lines, page
 * breaks, ends and kills go to events_ in call order.
 */
#include "platform/testing/recordingprinter.h"

#include <algorithm>

namespace qv::platform {

namespace {
constexpr double kMmPerPt = 25.4 / 72.0;
}  // namespace

// ---- RecordingPrinter ------------------------------------------------------------

RecordingPrinter::RecordingPrinter() = default;

// 206 x 293 mm gives about 583.94 x 830.55 pt.
QSizeF RecordingPrinter::pageSizePt() const { return pageMm_ / kMmPerPt; }

double RecordingPrinter::textWidthPt(const QString& line, const PrintFont& font) const {
    // Every character is the same width, spaces included; size() counts UTF-16 units.
    return double(line.size()) * charEm_ * font.size;
}

double RecordingPrinter::lineHeightPt(const PrintFont& font) const { return lineEm_ * font.size; }

double RecordingPrinter::inkHeightPt(const QString&, const PrintFont& font) const { return inkEm_ * font.size; }

// Printer checks this before each line, new page and end, so a failing printer opens no document.
bool RecordingPrinter::available(QString* error) const {
    if (failing_ && error) *error = QStringLiteral("No printer is available");
    return !failing_;
}

bool RecordingPrinter::beginOutput(QString*) {
    pages_.clear();
    return true;
}

bool RecordingPrinter::outputPage(const std::vector<PrintedLine>& lines, QString*) {
    pages_.push_back(lines);
    return true;
}

// The EndDoc event is logged only for a document that reached its end.
bool RecordingPrinter::endOutput(QString*) {
    docs_.push_back(std::move(pages_));
    pages_.clear();
    events_.push_back({EventKind::EndDoc, {}});
    return true;
}

// Dropped pages become no document; a killed one shows only in events_.
void RecordingPrinter::discardOutput() { pages_.clear(); }

void RecordingPrinter::lineAdded(const PrintedLine& line) { events_.push_back({EventKind::Line, line}); }
void RecordingPrinter::pageAdded() { events_.push_back({EventKind::NewPage, {}}); }
void RecordingPrinter::documentKilled() { events_.push_back({EventKind::KillDoc, {}}); }

std::vector<PrintedLine> RecordingPrinter::lines() const {
    std::vector<PrintedLine> out;
    for (const Event& e : events_)
        if (e.kind == EventKind::Line) out.push_back(e.line);
    return out;
}

QStringList RecordingPrinter::texts() const {
    QStringList out;
    for (const Event& e : events_)
        if (e.kind == EventKind::Line) out << e.line.text;
    return out;
}

int RecordingPrinter::count(EventKind kind) const {
    return int(std::count_if(events_.begin(), events_.end(), [kind](const Event& e) { return e.kind == kind; }));
}

void RecordingPrinter::clear() {
    events_.clear();
    docs_.clear();
}

}  // namespace qv::platform
