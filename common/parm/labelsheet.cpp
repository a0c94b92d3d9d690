#include "common/parm/labelsheet.h"

#include "common/text/numtext.h"

#include <algorithm>
#include <cmath>

namespace qv::parm {

double laserPageTop(double topMarg) { return topMarg >= PrintableTopMm ? topMarg - PrintableTopMm : 0.1; }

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

// The label must be as high as the lines closed up as far as they may
// (eight lines a line apart are never lower than that).
bool holds(double labelHeight, const LabelFont& f) { return wholeTenThousandths(labelHeight) >= neededMm(f); }

std::string fontText(const LaserSheet& s) {
    const LabelFont own = s.font(s.fontSize);
    if (holds(s.labelHeight, own)) return {};
    std::string why = "Eight lines of " + std::to_string(s.fontSize) + "-point type need labels at least " +
                      mm(labelHeightNeededMm(own)) + " mm high, and these are " + mm(s.labelHeight) +
                      " mm high: their lines would print over one another.";
    int fits = 0;
    for (const int size : LabelFontSizes) {
        if (size < s.fontSize && holds(s.labelHeight, s.font(size))) fits = size;
    }
    if (fits)
        why += " Font size " + std::to_string(fits) + " fits them.";
    else if (s.fontSize > LabelFontSizes[0])
        why += " No smaller font size fits them: " + std::to_string(LabelFontSizes[0]) + "-point type needs " +
               mm(labelHeightNeededMm(s.font(LabelFontSizes[0]))) + " mm.";
    return why;
}

}  // namespace

double linePitchMm(double labelHeight, const LabelFont& f) {
    if (LabelLines * f.lineMm <= labelHeight) return f.lineMm;
    return std::max(0.0, (labelHeight - f.lineMm) / (LabelLines - 1));
}

double labelHeightNeededMm(const LabelFont& f) { return std::ceil(neededMm(f) * 10 - 1e-6) / 10; }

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
    if (right > rightEdge) {
        o.across = true;
        const std::string labels =
            s.across == 1 ? "a row's one label ends" : "a row's " + std::to_string(s.across) + " labels end";
        add("The labels across run " + mm(right - rightEdge) +
            " mm past the right edge of what the printer can print: " + labels + " " + mm(right) +
            " mm from the sheet's left edge, and the printer prints no further than " + mm(rightEdge) + " mm from it.");
    }
    if (bottom > bottomEdge) {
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
