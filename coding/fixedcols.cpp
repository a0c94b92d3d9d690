/*
 * Cuts a fixed-column record into the nine address fields. A private table gives each field, in
 * order, the layout parts joined into it and its greatest width, and fieldOf maps the same field
 * index to its member of AddressFields, so the two lists must keep one order. invalidFixedPart
 * checks a layout once, and cutFixed relies on that check for every record it cuts.
 */
#include "coding/fixedcols.h"

#include "common/text/chars.h"

#include <vector>

namespace qv::coding {

namespace {

struct FieldParts {
    std::vector<int> parts;  // in joining order
    std::size_t width;
};

// Index 0 is the name and 8 the ref, as in fieldOf's list; the widths are the cut lengths cutFixed
// applies.
const std::array<FieldParts, 9>& fieldParts() {
    static const std::array<FieldParts, 9> f = {{
        {{Name1, Name2, Name3}, 45},
        {{Address11, Address12, Address13}, 45},
        {{Address21, Address22, Address23}, 45},
        {{Address31, Address32, Address33}, 45},
        {{Address4}, 30},
        {{Town}, 30},
        {{County}, 30},
        {{Postcode1, Postcode2}, 8},
        {{Ref}, 20},
    }};
    return f;
}

std::string* fieldOf(AddressFields& a, int f) {
    std::string* all[] = {&a.name, &a.address1, &a.address2, &a.address3, &a.address4,
                          &a.town, &a.county,   &a.postcode, &a.ref};
    return all[f];
}

}  // namespace

int invalidFixedPart(const FixedLayout& layout) {
    for (const auto& f : fieldParts()) {
        // A field whose first part has no start column is never cut, so its later parts need no
        // check.
        if (layout[std::size_t(f.parts[0])].from == 0) continue;  // the field's other parts are never looked at
        for (int p : f.parts) {
            const ColumnPart& c = layout[std::size_t(p)];
            if (c.from == 0) continue;
            if (c.from < 0 || c.length < 0) return p;
        }
    }
    return -1;
}

void cutFixed(std::string_view record, const FixedLayout& layout, AddressFields& out) {
    // Positions count characters; in an ASCII record they are bytes.
    const bool ascii = isAscii(record);
    auto asciiPiece = [&](const ColumnPart& c) -> std::string_view {
        // A start past the record's end gives an empty piece, and substr stops at the end: from 5,
        // length 10 on an 8-byte record gives bytes 5 to 8.
        const std::size_t start = std::size_t(c.from - 1);
        if (start >= record.size()) return {};
        return record.substr(start, std::size_t(c.length));
    };
    const auto& fields = fieldParts();
    for (int f = 0; f < 9; ++f) {
        std::string& text = *fieldOf(out, f);
        text.clear();
        const FieldParts& fp = fields[std::size_t(f)];
        // A field without its first part stays empty even when its other parts have start columns.
        if (layout[std::size_t(fp.parts[0])].from == 0) continue;
        bool first = true;
        for (int p : fp.parts) {
            const ColumnPart& c = layout[std::size_t(p)];
            if (c.from == 0) continue;
            // Parts are joined by one blank only between the pieces actually taken.
            if (!first) text += ' ';
            first = false;
            if (ascii) text += asciiPiece(c);
            else text += mid(record, std::size_t(c.from), std::size_t(c.length));
        }
        // An ASCII text is cut by bytes, any other by characters, so a multibyte character is
        // never split.
        if (ascii) {
            if (text.size() > fp.width) text.resize(fp.width);
        } else if (charLength(text) > fp.width) {
            text = left(text, fp.width);
        }
    }
    if (!ascii) blankNonBreakingSpaces(out.postcode);
}

}  // namespace qv::coding
