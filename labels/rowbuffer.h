// The row being assembled: lines 1 to 8 of the row width, into which label
// text is written in place at a character column. Lines are UTF-8 and their
// columns characters (code points, as common/text/chars.h counts them), so
// a character is never cut and a wide one never moves a label along. A line
// never grows: text that would pass the end of the row is dropped.
#pragma once

#include "common/parm/labelsheet.h"

#include <QString>

#include <array>
#include <climits>
#include <string>
#include <string_view>

namespace qv::labels {

class RowBuffer {
public:
    static constexpr int Lines = parm::LabelLines;

    // Every line becomes `width` blanks and the row holds nothing.
    void reset(int width);
    int width() const { return width_; }

    // Writes at most `most` characters of text over line `line` (1 to 8)
    // from the 1-based column `column` on. A column below 1 counts as 1.
    void place(int line, int column, std::string_view text, int most = INT_MAX);

    // Whether a label was placed since the row was last written out, however
    // far right it stands.
    bool holdsRow() const { return placed_; }
    // After the row was written out: every line blank again.
    void clear();

    QString line(int i) const { return QString::fromUtf8(lines_[std::size_t(i)]); }  // 1 to 8
    std::string_view utf8Line(int i) const { return lines_[std::size_t(i)]; }           // the same in UTF-8

private:
    std::array<std::string, Lines + 1> lines_;
    std::array<bool, Lines + 1> ascii_{};  // the line holds ASCII only: a byte is a column
    std::string blank_;
    int width_ = 0;
    bool placed_ = false;
};

// A label's column or width as a whole count: the nearest whole number, a
// half going to the even neighbour.
int wholeColumns(double d);

}  // namespace qv::labels
