#include "common/parm/labelsheet.h"

#include "common/text/numtext.h"

#include <algorithm>
#include <cmath>

namespace qv::parm {

double laserPageTop(double topMarg) { return topMarg >= PrintableTopMm ? topMarg - PrintableTopMm : 0.1; }

double laserRowDropMm(double topMarg) {
    return topMarg >= PrintableTopMm ? 0 : PrintableTopMm + laserPageTop(topMarg) - topMarg;
}

int labelsAcross(double n) {
    if (n >= 4) return 4;
    if (n == 1 || n == 2 || n == 3) return int(n);
    return 0;
}

namespace {

// Millimetres to a ten-thousandth: sums of typed tenths come out as typed,
// so labels that fit exactly are not refused for a rounding error.
double wholeTenThousandths(double mm) { return std::round(mm * 10000) / 10000; }

// A font whose ink spans more than its line has lines that touch at their
// own height already: they close up no further than that.
double closestPitchMm(const LabelFont& f) { return std::min(f.inkMm, f.lineMm); }

std::string mm(double v) { return numberText(wholeTenThousandths(v)); }

// The label height eight lines need, to a ten-thousandth as the keys are.
double neededMm(const LabelFont& f) { return wholeTenThousandths(f.lineMm + (LabelLines - 1) * closestPitchMm(f)); }

// The room below where the row starts must be as high as the lines closed
// up as far as they may (eight lines a line apart are never lower than that).
bool holds(double roomMm, const LabelFont& f) { return wholeTenThousandths(roomMm) >= neededMm(f); }

// To a tenth of a millimetre above.
double tenthAbove(double v) { return std::ceil(wholeTenThousandths(v) * 10 - 1e-6) / 10; }

// The label height eight lines need below a row that starts `drop` down the label.
double neededAt(const LabelFont& f, double drop) { return tenthAbove(neededMm(f) + drop); }

std::string fontText(const LaserSheet& s) {
    const double drop = laserRowDropMm(s.topMarg);
    const double room = s.labelHeight - drop;
    const LabelFont own = s.font(s.fontSize);
    if (holds(room, own)) return {};
    const std::string type = "eight lines of " + std::to_string(s.fontSize) + "-point type";
    std::string why;
    if (drop == 0) {
        why = "E" + type.substr(1) + " need labels at least " + mm(labelHeightNeededMm(own)) +
              " mm high, and these are " + mm(s.labelHeight) + " mm high: their lines would print over one another.";
    } else {
        // Above the printable area the row starts lower than the label: its
        // lines would end below the label's bottom edge.
        why = "With a top margin of " + mm(s.topMarg) + " mm, above what the printer can print, each row starts " +
              mm(drop) + " mm below the top edge of its labels, and " + type +
              " below that need labels at least " + mm(neededAt(own, drop)) + " mm high; these are " +
              mm(s.labelHeight) + " mm high: their last lines would print below the labels.";
        if (holds(s.labelHeight, own)) {
            // The lowest top margin that leaves the lines their room, at most
            // the printable area's own top, where the row starts on the label.
            const double margin = std::min(PrintableTopMm, tenthAbove(s.topMarg + neededMm(own) - room));
            why += " A top margin of " + mm(margin) + " mm lets them print.";
        }
    }
    int fits = 0;
    for (const int size : LabelFontSizes) {
        if (size < s.fontSize && holds(room, s.font(size))) fits = size;
    }
    if (fits)
        why += " Font size " + std::to_string(fits) + " fits them.";
    else if (s.fontSize > LabelFontSizes[0])
        why += " No smaller font size fits them: " + std::to_string(LabelFontSizes[0]) + "-point type needs " +
               mm(neededAt(s.font(LabelFontSizes[0]), drop)) + " mm.";
    return why;
}

}  // namespace

double linePitchMm(double roomMm, const LabelFont& f) {
    if (LabelLines * f.lineMm <= roomMm) return f.lineMm;
    return std::max(0.0, (roomMm - f.lineMm) / (LabelLines - 1));
}

double labelHeightNeededMm(const LabelFont& f) { return neededAt(f, 0); }

bool passesEdge(double endMm, double edgeMm) { return wholeTenThousandths(endMm) > wholeTenThousandths(edgeMm); }

std::optional<SheetOverrun> sheetOverrun(const LaserSheet& s) {
    if (s.across < 1) return std::nullopt;
    const double right = wholeTenThousandths(s.leftMarg + s.across * s.labelWidth + (s.across - 1) * s.horGap);
    const double bottom = wholeTenThousandths(PrintableTopMm + laserPageTop(s.topMarg) + s.rows * s.labelHeight +
                                              (s.rows - 1) * s.vertGap);
    const double rightEdge = wholeTenThousandths(s.printableRightMm);
    const double bottomEdge = wholeTenThousandths(s.printableBottomMm);
    SheetOverrun o;
    const auto add = [&](const std::string& sentence) {
        if (sentence.empty()) return;
        if (!o.text.empty()) o.text += " ";
        o.text += sentence;
    };
    if (passesEdge(right, rightEdge)) {
        o.across = true;
        const std::string labels =
            s.across == 1 ? "a row's one label ends" : "a row's " + std::to_string(s.across) + " labels end";
        add("The labels across run " + mm(right - rightEdge) +
            " mm past the right edge of what the printer can print: " + labels + " " + mm(right) +
            " mm from the sheet's left edge, and the printer prints no further than " + mm(rightEdge) + " mm from it.");
    }
    if (passesEdge(bottom, bottomEdge)) {
        o.down = true;
        const std::string rows = s.rows == 1 ? "a page's one row ends" : "a page's " + std::to_string(s.rows) + " rows end";
        add("The labels down run " + mm(bottom - bottomEdge) +
            " mm past the bottom edge of what the printer can print: " + rows + " " + mm(bottom) +
            " mm from the sheet's top edge, and the printer prints no further than " + mm(bottomEdge) + " mm from it.");
    }
    if (s.fontSize > 0 && s.font) {
        const std::string why = fontText(s);
        o.font = !why.empty();
        add(why);
    }
    if (o.text.empty()) return std::nullopt;
    return o;
}

}  // namespace qv::parm
