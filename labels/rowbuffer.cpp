#include "labels/rowbuffer.h"

#include "common/text/chars.h"
#include "common/text/numtext.h"

#include <algorithm>
#include <cmath>

namespace qv::labels {

void RowBuffer::reset(int width) {
    width_ = std::max(width, 0);
    blank_.assign(std::size_t(width_), ' ');
    for (auto& l : lines_) l = blank_;
    ascii_.fill(true);
    placed_ = false;
}

void RowBuffer::place(int line, int column, std::string_view text, int most) {
    if (line < 1 || line > Lines) return;
    placed_ = true;
    const int start = std::max(column, 1) - 1;
    if (start >= width_ || text.empty() || most <= 0) return;
    const auto from = std::size_t(start);
    const std::size_t room = std::size_t(std::min(most, width_ - start));
    std::string& l = lines_[std::size_t(line)];
    if (ascii_[std::size_t(line)] && isAscii(text)) {
        std::copy_n(text.data(), std::min(text.size(), room), l.data() + from);
        return;
    }
    // By characters: the line's before and after the text, the text's that fit.
    const std::vector<std::string_view> cells = charsOf(l);
    const std::vector<std::string_view> chars = charsOf(text);
    const std::size_t n = std::min(chars.size(), room);
    std::string out;
    out.reserve(l.size() + text.size());
    for (std::size_t i = 0; i < from; ++i) out += i < cells.size() ? cells[i] : std::string_view(" ");
    for (std::size_t i = 0; i < n; ++i) out += chars[i];
    for (std::size_t i = from + n; i < cells.size(); ++i) out += cells[i];
    l = std::move(out);
    ascii_[std::size_t(line)] = isAscii(l);
}

void RowBuffer::clear() {
    for (std::size_t i = 1; i <= std::size_t(Lines); ++i) {
        std::string& l = lines_[i];
        // Overwritten in place: the line keeps its storage from row to row.
        if (ascii_[i]) std::fill(l.begin(), l.end(), ' ');
        else l = blank_;
        ascii_[i] = true;
    }
    placed_ = false;
}

int wholeColumns(double d) {
    if (!std::isfinite(d)) return 0;
    const auto r = roundHalfEven(std::clamp(d, -1e9, 1e9));
    return r ? int(*r) : 0;
}

}  // namespace qv::labels
