// Where laser labels fall on their A4 sheet: the one check, with its words,
// that the label program makes before it prints and the label
// configuration makes before it stores.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace qv::parm {

// The sheet is A4; the printer's printable area begins 2 mm in from its left
// and top edges.
inline constexpr double SheetWidthMm = 210, SheetHeightMm = 297;
inline constexpr double PrintableLeftMm = 2, PrintableTopMm = 2;

// The lines a laser label prints in a row, the label font's sizes, and the
// most rows a page the labels take.
inline constexpr int LabelLines = 8;
inline constexpr int LabelFontSizes[] = {8, 10, 12};
inline constexpr int MaxLabelRows = 999;

// Where the first row of a page starts, in millimetres down the printable
// area: TopMarg from the sheet's top edge, or just inside the printable area
// when TopMarg lies above it.
double laserPageTop(double topMarg);
// How far below its labels' top edge the printer starts a row: nothing for a
// top margin inside the printable area; from one above it, down to where the
// first row starts. A row's eight lines have the rest of the label's height.
double laserRowDropMm(double topMarg);

// Whether something that ends `endMm` from a sheet's edge passes an edge
// `edgeMm` from it: by more than the sheet's measures are kept to (a
// ten-thousandth), so that a printable area off the tenth does not refuse
// what reaches its edge. The one test of the sheet check and the writer.
bool passesEdge(double endMm, double edgeMm);

// Labels side by side for a "Lab Across" of n: more than 4 print 4 across;
// 0 when it cannot be printed (below 1, a fraction below 4, no number).
int labelsAcross(double n);

// The label font at one size on the printer, in millimetres: the height of
// its line, and the height the ink of the characters a label holds spans,
// from the tallest top to the lowest bottom.
struct LabelFont {
    double lineMm = 0;
    double inkMm = 0;
};

// A sheet of laser labels in millimetres, as the label keys give it, and
// what the printer makes of it.
struct LaserSheet {
    double leftMarg = 0, labelWidth = 0, horGap = 0;
    double topMarg = 0, labelHeight = 0, vertGap = 0;
    int across = 0;    // labels side by side, 1 to 4
    int rows = 0;      // rows a page (LabelsPage)
    int fontSize = 0;  // points; 0 leaves the font unchecked
    // The printable area's right and bottom edges, from the sheet's left and
    // top edges: a line that would pass the bottom would start a page the
    // labels did not ask for.
    double printableRightMm = SheetWidthMm - PrintableLeftMm;
    double printableBottomMm = SheetHeightMm - PrintableTopMm;
    // The label font at a size (8, 10 or 12 points).
    std::function<LabelFont(int points)> font;
};

// Eight lines stand a line apart, or close up to fit the room they have in
// the label (its height below where the row starts): the distance from one
// line's top to the next's. It goes by the line alone; the ink says only how
// far the lines may close up (sheetOverrun).
double linePitchMm(double roomMm, const LabelFont& font);
// The lowest label that keeps eight lines of the font apart, to a tenth of a
// millimetre above: lines may close up until one line's ink would touch the
// next's.
double labelHeightNeededMm(const LabelFont& font);

struct SheetOverrun {
    bool across = false, down = false;  // which edge of the printable area the labels run past
    bool font = false;                  // the label is too low for eight lines of its font
    std::string text;                   // one sentence or two for each, saying by how much
};

// Why the labels cannot be printed as laid out, or nothing when they can: a
// row's labels across past the printable area's right edge, a page's rows
// (from where the first starts) past its bottom edge, or labels too low for
// eight lines of their font that do not print over one another below where
// the printer starts their row (naming the height they need at this top
// margin, and the top margin that lets them print). Labels that end exactly
// on an edge fit.
std::optional<SheetOverrun> sheetOverrun(const LaserSheet& sheet);

}  // namespace qv::parm
