/*
 * Checks how a laser label sheet is judged against the printer's printable area and against the
 * type it must hold. Each case starts from one preset sheet, changes a field or two, and compares
 * what sheetOverrun reports: a message giving the overrun and its size, plus flags for the across,
 * down and font checks. A font is a function from point size to line and ink heights in
 * millimetres. linePitchMm and labelHeightNeededMm turn a font into the spacing of eight lines and
 * the label height they need, and the second test pins that arithmetic with round numbers.
 */
#include "common/parm/labelsheet.h"

#include <gtest/gtest.h>

#include <string>

namespace qv::parm {
namespace {

// A font of round measures: a line 1.2 of its size in points high, its ink
// 1.0 (at 10 points, lines of 4.2333 mm that may close up to 3.5278 mm).
LabelFont roundFont(int points) {
    // Millimetres per point: 25.4 mm to the inch over 72 points, about 0.35278.
    const double pt = 25.4 / 72;
    // Line height comes first and ink second. At 12 points this gives 5.08 and 4.2333, the figures
    // the needed-height comment in the cases adds up.
    return {1.2 * points * pt, 1.0 * points * pt};
}

// The first laser preset: 3 across of 63.5 mm from 8 mm, 7 rows of 38.1 mm
// from 19 mm, 10 points, on a printer whose printable area begins and ends
// 2 mm in from the A4 sheet's edges.
LaserSheet preset() {
    // Across, the preset ends 8 + 3 x 63.5 + 2 x 2.5 = 203.5 mm from the left, with a gap counted
    // only between labels. Down, it ends 19 + 7 x 38.1 = 285.7 mm. Both are inside the 208 and 295
    // mm printable edges the messages quote when no printable edge is set.
    LaserSheet s;
    s.leftMarg = 8;
    s.labelWidth = 63.5;
    s.horGap = 2.5;
    s.topMarg = 19;
    s.labelHeight = 38.1;
    // With no gap between rows, only the label heights and the top margin place the last row.
    s.vertGap = 0;
    s.across = 3;
    s.rows = 7;
    s.fontSize = 10;
    // Any callable from points to LabelFont will do; the second test swaps in one that ignores the
    // size.
    s.font = roundFont;
    return s;
}

// Messages round needed heights up to a tenth and print given sizes as they are, so 12 points need
// 34.7133 mm, shown as 34.8, against a 34.7 mm label. With a top margin under 2.1 mm the lines
// begin that far down instead. At a margin of 1 mm they start 1.1 mm in, so 10 points need 1.1 +
// 28.9278 = 30.0278 mm, shown as 30.1; a 30 mm label fails and a 30.1 mm label passes.
TEST(LabelSheet, RefusesWhatThePrinterCannotPrintSayingWhyAndByHowMuch) {
    // Each case names itself, edits the preset, and gives the expected flags and message. The
    // across, down and font flags must match the result even when several checks fail at once.
    struct Case {
        const char* what;
        void (*change)(LaserSheet&);
        bool across, down, font;
        std::string text;  // empty: it fits
    };
    // Edge cases sit on both sides of each limit. A left margin of 12.5 ends at 12.5 + 190.5 + 5 =
    // 208 mm exactly and passes, while 12.5001 fails by 0.0001. With gaps, 8.1 + 7 x 40.9 + 6 x
    // 0.1 = 295 mm lands on the printable bottom and passes. A font size of 0 skips the font
    // check, so even a 5 mm label fits.
    const Case cases[] = {
        {"the preset", [](LaserSheet&) {}, false, false, false, ""},
        {"across to the printable right edge exactly", [](LaserSheet& s) { s.leftMarg = 12.5; }, false, false, false,
         ""},
        {"across a ten-thousandth past it", [](LaserSheet& s) { s.leftMarg = 12.5001; }, true, false, false,
         "The labels across run 0.0001 mm past the right edge of what the printer can print: a row's 3 labels end "
         "208.0001 mm from the sheet's left edge, and the printer prints no further than 208 mm from it."},
        {"one label across", [](LaserSheet& s) { s.across = 1, s.leftMarg = 150; }, true, false, false,
         "The labels across run 5.5 mm past the right edge of what the printer can print: a row's one label ends "
         "213.5 mm from the sheet's left edge, and the printer prints no further than 208 mm from it."},
        // 2 + 0.1 + 8 x 36.7: inside the sheet, in the bottom 2 mm the printer cannot print.
        {"eight rows of 36.7 mm from 0.5 mm",
         [](LaserSheet& s) { s.topMarg = 0.5, s.labelHeight = 36.7, s.rows = 8; }, false, true, false,
         "The labels down run 0.7 mm past the bottom edge of what the printer can print: a page's 8 rows end "
         "295.7 mm from the sheet's top edge, and the printer prints no further than 295 mm from it."},
        {"eight rows of 36.5 mm from 0.5 mm",
         [](LaserSheet& s) { s.topMarg = 0.5, s.labelHeight = 36.5, s.rows = 8; }, false, false, false, ""},
        {"down to the printable bottom exactly, gaps between",
         [](LaserSheet& s) { s.topMarg = 8.1, s.labelHeight = 40.9, s.vertGap = 0.1; }, false, false, false, ""},
        {"one row", [](LaserSheet& s) { s.rows = 1, s.topMarg = 260; }, false, true, false,
         "The labels down run 3.1 mm past the bottom edge of what the printer can print: a page's one row ends "
         "298.1 mm from the sheet's top edge, and the printer prints no further than 295 mm from it."},
        {"a smaller printable area",
         [](LaserSheet& s) { s.printableRightMm = 200, s.printableBottomMm = 280; }, true, true, false,
         "The labels across run 3.5 mm past the right edge of what the printer can print: a row's 3 labels end "
         "203.5 mm from the sheet's left edge, and the printer prints no further than 200 mm from it. The labels "
         "down run 5.7 mm past the bottom edge of what the printer can print: a page's 7 rows end 285.7 mm from "
         "the sheet's top edge, and the printer prints no further than 280 mm from it."},
        // 12 points need 5.08 + 7 x 4.2333 = 34.7133 mm; 10 points 28.9278; 8 points 23.1422.
        {"12 points on 34.8 mm", [](LaserSheet& s) { s.fontSize = 12, s.labelHeight = 34.8; }, false, false, false,
         ""},
        {"12 points on 34.7 mm", [](LaserSheet& s) { s.fontSize = 12, s.labelHeight = 34.7; }, false, false, true,
         "Eight lines of 12-point type need labels at least 34.8 mm high, and these are 34.7 mm high: their lines "
         "would print over one another. Font size 10 fits them."},
        {"12 points on 25 mm", [](LaserSheet& s) { s.fontSize = 12, s.labelHeight = 25; }, false, false, true,
         "Eight lines of 12-point type need labels at least 34.8 mm high, and these are 25 mm high: their lines "
         "would print over one another. Font size 8 fits them."},
        {"12 points on 19.7 mm", [](LaserSheet& s) { s.fontSize = 12, s.labelHeight = 19.7; }, false, false, true,
         "Eight lines of 12-point type need labels at least 34.8 mm high, and these are 19.7 mm high: their lines "
         "would print over one another. No smaller font size fits them: 8-point type needs 23.2 mm."},
        {"8 points on 23.1 mm", [](LaserSheet& s) { s.fontSize = 8, s.labelHeight = 23.1; }, false, false, true,
         "Eight lines of 8-point type need labels at least 23.2 mm high, and these are 23.1 mm high: their lines "
         "would print over one another."},
        {"a font unchecked", [](LaserSheet& s) { s.fontSize = 0, s.labelHeight = 5; }, false, false, false, ""},
        // Above the printable area a row starts 2.1 mm from the sheet's top,
        // below its labels' top edge: eight lines need their height below that.
        {"10 points on 30 mm from a top margin of 1", [](LaserSheet& s) { s.topMarg = 1, s.labelHeight = 30; },
         false, false, true,
         "With a top margin of 1 mm, above what the printer can print, each row starts 1.1 mm below the top edge "
         "of its labels, and eight lines of 10-point type below that need labels at least 30.1 mm high; these are "
         "30 mm high: their last lines would print below the labels. A top margin of 1.1 mm lets them print. Font "
         "size 8 fits them."},
        {"10 points on 30.1 mm from a top margin of 1", [](LaserSheet& s) { s.topMarg = 1, s.labelHeight = 30.1; },
         false, false, false, ""},
        {"10 points on 30 mm from a top margin of 2", [](LaserSheet& s) { s.topMarg = 2, s.labelHeight = 30; },
         false, false, false, ""},
        {"12 points on 35 mm from a top margin of 0.5",
         [](LaserSheet& s) { s.topMarg = 0.5, s.labelHeight = 35, s.fontSize = 12; }, false, false, true,
         "With a top margin of 0.5 mm, above what the printer can print, each row starts 1.6 mm below the top edge "
         "of its labels, and eight lines of 12-point type below that need labels at least 36.4 mm high; these are "
         "35 mm high: their last lines would print below the labels. A top margin of 1.9 mm lets them print. Font "
         "size 10 fits them."},
        {"8 points on 23.5 mm from no top margin",
         [](LaserSheet& s) { s.topMarg = 0, s.labelHeight = 23.5, s.fontSize = 8; }, false, false, true,
         "With a top margin of 0 mm, above what the printer can print, each row starts 2.1 mm below the top edge "
         "of its labels, and eight lines of 8-point type below that need labels at least 25.3 mm high; these are "
         "23.5 mm high: their last lines would print below the labels. A top margin of 1.8 mm lets them print."},
        {"12 points on 30 mm from a top margin of 1",
         [](LaserSheet& s) { s.topMarg = 1, s.labelHeight = 30, s.fontSize = 12; }, false, false, true,
         "With a top margin of 1 mm, above what the printer can print, each row starts 1.1 mm below the top edge "
         "of its labels, and eight lines of 12-point type below that need labels at least 35.9 mm high; these are "
         "30 mm high: their last lines would print below the labels. Font size 8 fits them."},
        {"12 points on 20 mm from a top margin of 1",
         [](LaserSheet& s) { s.topMarg = 1, s.labelHeight = 20, s.fontSize = 12; }, false, false, true,
         "With a top margin of 1 mm, above what the printer can print, each row starts 1.1 mm below the top edge "
         "of its labels, and eight lines of 12-point type below that need labels at least 35.9 mm high; these are "
         "20 mm high: their last lines would print below the labels. No smaller font size fits them: 8-point type "
         "needs 24.3 mm."},
        {"off the printable area and too low",
         [](LaserSheet& s) { s.leftMarg = 200, s.fontSize = 12, s.labelHeight = 30; }, true, false, true,
         "The labels across run 187.5 mm past the right edge of what the printer can print: a row's 3 labels end "
         "395.5 mm from the sheet's left edge, and the printer prints no further than 208 mm from it. Eight lines "
         "of 12-point type need labels at least 34.8 mm high, and these are 30 mm high: their lines would print "
         "over one another. Font size 10 fits them."},
    };
    // A fresh preset for every case keeps one case's edits out of the next.
    for (const Case& c : cases) {
        LaserSheet s = preset();
        c.change(s);
        const auto why = sheetOverrun(s);
        if (c.text.empty()) {
            // Google Test builds the streamed message only when the expectation fails, which is
            // exactly when why holds a value, so the text is read only then.
            EXPECT_FALSE(why) << c.what << ": " << why->text;
            continue;
        }
        // This is an ASSERT because the lines below read through why. A missing result ends the
        // whole test, skipping any later cases.
        ASSERT_TRUE(why) << c.what;
        EXPECT_EQ(why->text, c.text) << c.what;
        EXPECT_EQ(why->across, c.across) << c.what;
        EXPECT_EQ(why->down, c.down) << c.what;
        EXPECT_EQ(why->font, c.font) << c.what;
    }
}

// Eight lines a line apart while they fit, else closing up so that the last
// ends on the label's bottom edge; a font whose ink is taller than its line
// closes up no further than its line.
TEST(LabelSheet, LinesCloseUpOnlyAsFarAsTheirInk) {
    // With a 5 mm line and 4 mm ink, eight lines need 5 + 7 x 4 = 33 mm: the first line's full
    // height plus seven pitches closed up to the ink.
    const LabelFont f{5, 4};
    // At 40 mm the pitch (40 - 5) / 7 = 5 equals the line, so lines sit a line apart. At 50 mm the
    // pitch would be about 6.43 but stays at 5.
    EXPECT_DOUBLE_EQ(linePitchMm(40, f), 5);
    EXPECT_DOUBLE_EQ(linePitchMm(50, f), 5);
    // At 33 mm the pitch (33 - 5) / 7 = 4 reaches the ink, the tightest it goes.
    EXPECT_DOUBLE_EQ(linePitchMm(33, f), 4);
    EXPECT_DOUBLE_EQ(labelHeightNeededMm(f), 33);
    // Here the ink of 6 is taller than the line of 5, so the pitch stops at the line: 5 + 7 x 5 =
    // 40.
    EXPECT_DOUBLE_EQ(labelHeightNeededMm({5, 6}), 40);
    // 5 + 7 x 4.01 = 33.07.
    EXPECT_DOUBLE_EQ(labelHeightNeededMm({5, 4.01}), 33.1);  // to a tenth above
    // A label exactly as high as eight lines need holds them; a hair lower does not.
    LaserSheet s = preset();
    // Every size gives the same font, so 8-point type also needs 33 mm and the message can offer
    // no smaller size.
    s.font = [](int) { return LabelFont{5, 4}; };
    s.labelHeight = 33;
    EXPECT_FALSE(sheetOverrun(s));
    // 32.9999 falls short of 33 and fails. The message prints the label height unrounded, while
    // the need, already a whole tenth, stays 33.
    s.labelHeight = 32.9999;
    ASSERT_TRUE(sheetOverrun(s));
    EXPECT_EQ(sheetOverrun(s)->text, "Eight lines of 10-point type need labels at least 33 mm high, and these are "
                                     "32.9999 mm high: their lines would print over one another. No smaller font "
                                     "size fits them: 8-point type needs 33 mm.");
}

}  // namespace
}  // namespace qv::parm
