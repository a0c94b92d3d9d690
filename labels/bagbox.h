// The bag and bundle labels: a box of text framed by asterisks, 36
// characters wide and 8 lines high, that takes the place of one label.
#pragma once

#include "labels/labelkeys.h"

#include <array>
#include <string>
#include <string_view>

namespace qv::labels {

enum class BoxKind { Bag, Bundle };

// What a box shows of the run in hand (texts UTF-8).
struct BoxFacts {
    BoxKind kind = BoxKind::Bag;
    std::string mscode, rscode, sflag;  // the selection the box closes
    double bagNumber = 0, bundleNumber = 0;
    double bagItems = 0, bundleItems = 0;
    std::string description;            // the selection's text from table label
};

// True for a residue selection: a residue code, or moved to its residue.
inline bool isResidue(std::string_view rscode, std::string_view sflag) { return !rscode.empty() || sflag == "Y"; }

// The box's texts. A text that a box does not rebuild keeps its last value
// (the titles a bundle box leaves, the extra-text line when ExtraText is
// Null); none of those stale texts is printed on such a box.
class BagBox {
public:
    // Lines 1 to 8 of the box; an empty text is a line not written.
    std::array<std::string, 8> build(const BoxFacts& f, const LabelKeys& keys);

    // The two description lines of 25 characters: "Letter Post" for the
    // addresses without a code, else characters 1-25 and 26-50 of the text.
    static std::array<std::string, 2> splitDescription(std::string_view mscode, std::string_view description);

private:
    std::string direct_, residue_, letterPost_;
    std::string extra_;
};

// The mail format in words, as the box shows it.
std::string formatName(std::string_view code);

// A code read as a number equal to 1: the addresses going at the standard rate.
bool isLetterPost(std::string_view mscode);

}  // namespace qv::labels
