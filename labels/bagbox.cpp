/*
 * Builds the eight text lines of a bag or bundle box from the selection's facts and the run's
 * label keys. `build` picks the title line by Letter Post, residue or direct selection, puts the
 * service, description and mail format lines below a rule, and inserts a defer line on deferred
 * bags. The title and extra texts live in members that only some calls rebuild, so their values
 * carry over from one box to the next.
 */
#include "labels/bagbox.h"

#include "common/text/chars.h"
#include "common/text/numtext.h"

namespace qv::labels {

namespace {

std::string digits(double n) { return numberText(n); }

// At least n characters: blanks added on the right, a longer text kept whole.
std::string atLeast(std::string s, std::size_t n) {
    // Counts characters, not bytes, so a UTF-8 text is padded by its printed width: "Café" (5
    // bytes, 4 characters) with n = 6 gets two blanks.
    const std::size_t len = charLength(s);
    if (len < n) s.append(n - len, ' ');
    return s;
}

}  // namespace

bool isLetterPost(std::string_view mscode) { return leadingNumber(mscode) == 1; }

std::string formatName(std::string_view code) {
    if (code == "LE") return "Letter";
    if (code == "LL") return "Large Letter";
    if (code == "A3") return "A3 Packet";
    if (code == "PK") return "Packet";
    return {};
}

std::array<std::string, 2> BagBox::splitDescription(std::string_view mscode, std::string_view description) {
    if (isLetterPost(mscode)) return {padRight("Letter Post", 25), std::string(25, ' ')};
    // A 60-character description shows characters 1-25 and 26-50, and 51-60 are dropped; a shorter
    // one is padded with blanks to fill both lines.
    return {padRight(left(description, 25), 25), padRight(mid(description, 26, 25), 25)};
}

std::array<std::string, 8> BagBox::build(const BoxFacts& f, const LabelKeys& keys) {
    const bool bundle = f.kind == BoxKind::Bundle;
    const std::string code = padLeft(f.mscode, 5);
    const std::string bagText = padLeft(digits(f.bagNumber), 6);
    const std::string bundleText = padLeft(digits(f.bundleNumber), 6);
    const std::string items = padLeft(digits(bundle ? f.bundleItems : f.bagItems), 6);

    const std::string top(36, '*');
    const std::string rule = '*' + std::string(34, '-') + '*';
    const std::string open = "*   (" + keys.service;

    std::string service;
    const bool letterPost = isLetterPost(f.mscode);
    if (letterPost) {
        // Letter Post shows "None" in place of the code; `atLeast` pads the line to 35 so the
        // closing asterisk lands in column 36, while a longer service text stays whole.
        if (keys.itemCnt) service = open + ") None        Items: " + items + " *";
        else service = atLeast(open + ") None", 35) + '*';
    } else {
        // Bags show their count by ItemCnt and bundles by ItemCnt2.
        const bool shown = (keys.itemCnt && !bundle) || (keys.itemCnt2 && bundle);
        if (shown) service = open + ") " + code + "       Items: " + items + " *";
        else service = open + ") " + code + "                     *";
    }

    // Only bag boxes are deferred, never bundle boxes.
    const bool deferred = keys.deferDel && !bundle;
    std::string defer;
    if (deferred) defer = "* Defer Until: " + keys.deferDate + "            *";

    const auto desc = splitDescription(f.mscode, f.description);
    const std::string framed1 = "* " + desc[0] + "        *";
    const std::string framed2 = "* " + desc[1] + "        *";
    const std::string mailFormat = "* Mail Format: " + padRight(formatName(keys.format), 12) + "        *";
    // When ExtraText is Null, `extra_` keeps its last text, but `hasExtra` below is then false, so
    // it is not printed.
    if (!keys.extraTextNull) extra_ = "* " + padRight(keys.extraText, 25) + "        *";

    // A bundle box rebuilds only `residue_`; the caller closes bundles only for residue
    // selections.
    if (bundle) {
        residue_ = keys.bundleNum ? "* Residue Bundle        No: " + bundleText + " *"
                                  : std::string("* Residue Bundle                   *");
    } else if (keys.bagNum) {
        direct_ = "* Direct Selection Bag  No: " + bagText + " *";
        residue_ = "* Residue Selection Bag No: " + bagText + " *";
        letterPost_ = "* Letter Post           No: " + bagText + " *";
    } else {
        direct_ = "* Direct Selection Bag             *";
        residue_ = "* Residue Selection Bag            *";
        letterPost_ = "* Letter Post                      *";
    }

    std::array<std::string, 8> lines;
    lines[0] = top;
    lines[1] = letterPost ? letterPost_ : isResidue(f.rscode, f.sflag) ? residue_ : direct_;
    if (deferred) {
        lines[2] = defer;
        lines[3] = rule;
        lines[4] = service;
        lines[5] = framed1;
        lines[6] = framed2;
    } else {
        lines[2] = rule;
        lines[3] = service;
        lines[4] = framed1;
        lines[5] = framed2;
        lines[6] = mailFormat;
    }
    // The job parameters store an empty text for an empty box: like a Null
    // one, or one whose first five characters are blanks, it is no extra
    // text, and a deferred bag keeps its mail format line.
    const bool hasExtra = !keys.extraTextNull && left(keys.extraText, 5).find_first_not_of(' ') != std::string::npos;
    if (hasExtra) lines[7] = extra_;
    else if (deferred) lines[7] = mailFormat;
    return lines;
}

}  // namespace qv::labels
