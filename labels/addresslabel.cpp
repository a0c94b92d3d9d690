#include "labels/addresslabel.h"

#include "common/text/chars.h"
#include "common/text/numtext.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string_view>

namespace qv::labels {

namespace {

// Blanks removed at both ends (blanks only, as the old Trim$).
std::string_view trimmed(std::string_view s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The bag number as the first line shows it, made once a bag rather than
// once a label: every label of the bag shows the same.
const std::string& bagText(double bagNumber) {
    thread_local std::uint64_t last = 0;
    thread_local std::string text;  // empty until the first
    const auto bits = std::bit_cast<std::uint64_t>(bagNumber);
    if (text.empty() || bits != last) {
        text = padLeft(numberStr(bagNumber), 6);
        last = bits;
    }
    return text;
}

}  // namespace

std::string firstLine(const AddressRecord& r, const LabelKeys& keys, double bagNumber, double& refCounter) {
    std::string first;
    if (keys.mailsort) first = r.rgcode != 99 ? padLeft(r.mscode, 5) : std::string("None");
    if (keys.bagNum2) {
        first += ' ';
        first += bagText(bagNumber);
    }
    if (keys.ref) {
        first += ' ';
        if (!r.ref.empty()) {
            first += r.ref;
        } else {
            refCounter += 1;
            first += numberStr(refCounter);
        }
    }
    return first;
}

void printLabel(RowBuffer& row, const AddressRecord& r, const LabelKeys& keys, int width, int column,
                double bagNumber, double& refCounter) {
    std::string first = firstLine(r, keys, bagNumber, refCounter);
    if (width <= 0) {
        row.place(1, column, {});
        return;
    }
    // The first line ends one character before the label's right edge; one
    // as long as the label or longer keeps its start. Its field is at most
    // 200 characters.
    const auto w = std::size_t(width);
    std::size_t n = isAscii(first) ? first.size() : charLength(first);
    if (n >= w) {
        first = left(first, w - 1);
        n = w - 1;
    }
    row.place(1, column, padRight(std::string(w - n - 1, ' ') + first, std::min(w, std::size_t(200))));

    int line = 2;
    for (const std::string* f : {&r.name, &r.address1, &r.address2, &r.address3, &r.town, &r.county}) {
        const std::string_view t = trimmed(*f);
        if (t.empty()) continue;
        row.place(line, column, t, width);
        ++line;
    }
    const std::string_view pc = trimmed(r.postcode);
    if (!pc.empty()) row.place(line, column, pc, width);
}

}  // namespace qv::labels
