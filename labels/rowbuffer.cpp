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

namespace {

// Byte offset after n more characters from byte offset pos, characters
// counted as charsOf counts them; `missing` gets the characters s lacked.
std::size_t skipChars(std::string_view s, std::size_t pos, std::size_t n, std::size_t* missing = nullptr) {
    for (; n > 0 && pos < s.size(); --n) {
        ++pos;
        while (pos < s.size() && isContinuation(s[pos])) ++pos;
    }
    if (missing) *missing = n;
    return pos;
}

}  // namespace

void RowBuffer::place(int line, int column, std::string_view text, int most) {
    if (line < 1 || line > Lines) return;
    placed_ = true;
    const int start = std::max(column, 1) - 1;
    if (start >= width_ || text.empty() || most <= 0) return;
    const auto from = std::size_t(start);
    const std::size_t room = std::size_t(std::min(most, width_ - start));
    std::string& l = lines_[std::size_t(line)];
    const bool asciiText = isAscii(text);
    if (ascii_[std::size_t(line)] && asciiText) {
        std::copy_n(text.data(), std::min(text.size(), room), l.data() + from);
        return;
    }
    // By characters, in place: the text's characters that fit replace as
    // many of the line's from the column on.
    std::size_t n = 0, bytes = 0;  // the characters of the text that fit, and their bytes
    if (asciiText) {
        n = bytes = std::min(text.size(), room);
    } else {
        std::size_t lacking = 0;
        bytes = skipChars(text, 0, room, &lacking);
        n = room - lacking;
    }
    std::size_t lacking = 0;
    std::size_t at = skipChars(l, 0, from, &lacking);
    if (lacking) {  // a line shorter than the column (it never is) takes blanks up to it
        l.append(lacking, ' ');
        at = l.size();
    }
    l.replace(at, skipChars(l, at, n) - at, text.data(), bytes);
    ascii_[std::size_t(line)] = isAscii(l);
}

void RowBuffer::clear() {
    for (std::size_t i = 1; i <= std::size_t(Lines); ++i) {
        std::string& l = lines_[i];
        // Overwritten in place: the line keeps its storage from row to row.
        if (ascii_[i]) std::fill(l.begin(), l.end(), ' ');
        else l.assign(blank_);  // into the storage it has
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
