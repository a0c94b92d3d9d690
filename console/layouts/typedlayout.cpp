#include "console/layouts/typedlayout.h"

#include "console/layouts/layoutfile.h"
#include "console/layouts/positionlimit.h"

#include "common/layoutrow/layoutrow.h"
#include "common/parm/parmrecord.h"
#include "common/text/chars.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>

namespace qv::console::typed {

namespace {

struct PartRule {
    const char* field;      // "name": namefrom and namelength
    const char* name;       // as messages name the part
    int fixedLimit;         // fixed columns: greatest length
    int fieldLimit;         // comma-delimited: greatest number of fields
    const char* noLength;
    const char* tooLong;
    const char* tooManyFields;
    const char* captionFrom[2];   // fixed, delimited
    const char* captionLength[2];
};

const PartRule kRules[PartCount] = {
    {"name", "Name", 45, 3, "Must specify name length if entered start position", "Name length cannot be greater than 45",
     "Maximum number of fields for name is 3", {"Name start position", "Name field number"},
     {"Name length", "Number of fields"}},
    {"address1", "Address 1", 45, 2, "Must specify address1 length if entered start position",
     "Address 1 length cannot be greater than 45", "Maximum number of fields for address1 is 2",
     {"Address1 start position", "Address1 field number"}, {"Address1 length", "Number of fields"}},
    {"address2", "Address 2", 45, 1, "Must specify address2 length if entered start position",
     "Address 2 length cannot be greater than 45", "Maximum number of fields for address2 is 1",
     {"Address2 start position", "Address2 field number"}, {"Address2 length", "Number of fields"}},
    {"address3", "Address 3", 45, 1, "Must specify address3 length if entered start position",
     "Address 3 length cannot be greater than 45", "Maximum number of fields for address3 is 1",
     {"Address3 start position", "Address3 field number"}, {"Address3 length", "Number of fields"}},
    {"town", "Town", 30, 1, "Must specify town length if entered start position", "Town length cannot be greater than 30",
     "Maximum number of fields for town is 1", {"Town start position", "Town field number"},
     {"Town length", "Town number of fields"}},
    {"county", "County", 30, 1, "Must specify county length if entered start position",
     "County length cannot be greater then 30", "Maximum number of fields for county is 1",
     {"County start position", "County field number"}, {"County length", "Number of fields"}},
    {"postcode", "Postcode", 8, 2, "Must specify postcode length if entered start position",
     "Postcode length cannot be greater then 8", "Maximum number of fields for postcode is 2",
     {"Postcode start position", "Postcode field number"}, {"Postcode length", "Number of fields"}},
    {"ref", "Ref", 20, 1, "Must specify ref length if entered start position", "Ref length cannot be greater than 20",
     "Maximum number of fields for ref is 1", {"Ref start position", "Ref field number"},
     {"Ref length", "Number of fields"}},
};

constexpr const char* kUnexpectedLead = "An unexpected error occurred.  Error Number: ";
constexpr const char* kUnexpectedDescription = "  Description: ";

std::vector<std::string> fieldNames() {
    const auto& f = boxFields();
    return {f.begin(), f.end()};
}

// The number a field holds, as a box shows it; an empty field shows 0.
std::string boxText(const db::Value& v) {
    if (v.isNull() || (v.isText() && v.text().empty())) return "0";
    return v.toString();
}

long number(const db::Value& v) {
    if (v.isNull() || (v.isText() && v.text().empty())) return 0;
    return long(v.toInt());
}

// ---- the parts the import reads in pieces ---------------------------------

struct Pair {
    long first = 0;
    long second = 0;
    bool operator==(const Pair&) const = default;
};
using Pieces = std::vector<Pair>;

// A typed part and the import's parts (layout::kPartFields) it stands for,
// first piece first. Town, county and ref are one piece each and share their
// fields with the typed layout, so only these five differ.
struct SplitPart {
    Part part;
    std::vector<int> pieces;
};
const SplitPart kSplitParts[] = {
    {Name, {0, 1, 2}}, {Address1, {3, 4, 5}}, {Address2, {6, 7, 8}}, {Address3, {9, 10, 11}}, {Postcode, {15, 16}},
};
constexpr int kAddress4 = 12;  // no typed part reads it

bool delimited(Kind k) { return k != Kind::Fixed; }

// The import's pieces of a part typed as `typed`: in fixed columns the first
// piece alone; delimited, one piece a field from the typed field number (a
// field number without a number of fields is that one field), each length-
// field holding its field number as the designer writes it.
Pieces piecesOf(Kind kind, Pair typed, std::size_t count) {
    Pieces out(count);
    if (!delimited(kind)) {
        out[0] = typed;
        return out;
    }
    if (typed.first == 0) return out;
    const long fields = std::clamp(typed.second, 1L, long(count));
    for (long i = 0; i < fields; ++i) out[std::size_t(i)] = {typed.first + i, typed.first + i};
    return out;
}

// Pieces as the import reads them: in fixed columns nothing of a part whose
// first piece has no start, and no length of a piece without one; delimited,
// the field numbers alone.
Pieces asRead(Kind kind, Pieces p) {
    if (delimited(kind)) {
        for (Pair& x : p) x.second = 0;
        return p;
    }
    if (p[0].first == 0) return Pieces(p.size());
    for (Pair& x : p)
        if (x.first == 0) x.second = 0;
    return p;
}

// The one pair that says what the import reads of a part, or where the part
// begins when no pair can (further fixed-column pieces; fields that do not
// follow each other, or more of them than the form takes).
Pair pairOf(Kind kind, const Pieces& p, long fieldLimit) {
    if (!delimited(kind)) return p[0].first == 0 ? Pair{} : p[0];
    std::size_t run = 0;
    while (run < p.size() && p[run].first != 0 && p[run].first == p[0].first + long(run)) ++run;
    const bool restEmpty = std::all_of(p.begin() + long(run), p.end(), [](const Pair& x) { return x.first == 0; });
    if (run > 0 && restEmpty && long(run) <= fieldLimit) return {p[0].first, long(run)};
    for (const Pair& x : p)
        if (x.first != 0) return {x.first, 1};
    return {};
}

// A row as the form and the import see it.
struct Row {
    Kind kind;
    std::string type;
    std::vector<db::Value> boxes;  // the sixteen fields, as stored
    std::vector<db::Value> parts;  // from- and length-field of each import part
};

std::optional<Row> readRow(db::Database& db, const std::string& file) {
    std::vector<std::string> names = fieldNames();
    names.push_back(layout::TypeField);
    for (int p = 0; p < layout::PartCount; ++p) {
        names.push_back(layout::fromField(p));
        names.push_back(layout::lengthField(p));
    }
    const auto fields = layout::readFields(db, file, names);
    if (!fields) return std::nullopt;
    Row row;
    for (int b = 0; b < BoxCount; ++b) row.boxes.push_back((*fields)[std::size_t(b)].second);
    row.type = (*fields)[std::size_t(BoxCount)].second.toString();
    row.kind = kindOf(row.type);
    for (std::size_t i = BoxCount + 1; i < fields->size(); ++i) row.parts.push_back((*fields)[i].second);
    return row;
}

Pieces storedPieces(const Row& row, const SplitPart& s) {
    Pieces p;
    for (int i : s.pieces)
        p.push_back({number(row.parts[std::size_t(2 * i)]), number(row.parts[std::size_t(2 * i + 1)])});
    return p;
}

Pair storedPair(const Row& row, Part part) {
    return {number(row.boxes[std::size_t(2 * part)]), number(row.boxes[std::size_t(2 * part + 1)])};
}

// How the form shows a split part of the row: its typed numbers when they are
// what the import reads, else the import's own pieces as one pair.
std::optional<Pair> shownPair(const Row& row, const SplitPart& s) {
    const Pieces stored = storedPieces(row, s);
    if (asRead(row.kind, piecesOf(row.kind, storedPair(row, s.part), stored.size())) == asRead(row.kind, stored))
        return std::nullopt;  // the typed numbers, as stored
    return pairOf(row.kind, stored, kRules[s.part].fieldLimit);
}

layout::Fields rowFields(Kind kind, const std::array<std::string, BoxCount>& boxes) {
    layout::Fields out;
    const auto& names = boxFields();
    for (int b = 0; b < BoxCount; ++b) out.emplace_back(names[std::size_t(b)], db::Value(static_cast<std::int64_t>(boxValue(boxes[std::size_t(b)]))));
    out.emplace_back(layout::TypeField, typeCode(kind));
    return out;
}

}  // namespace

std::string typeCode(Kind k) { return k == Kind::Fixed ? "A" : k == Kind::Comma ? "C" : "N"; }

Kind kindOf(const std::string& type) {
    if (type == "A") return Kind::Fixed;
    if (type == "C") return Kind::Comma;
    return Kind::NoQuotes;
}

const std::array<std::string, BoxCount>& boxFields() {
    static const std::array<std::string, BoxCount> names = [] {
        std::array<std::string, BoxCount> n;
        for (int p = 0; p < PartCount; ++p) {
            n[std::size_t(2 * p)] = std::string(kRules[p].field) + "from";
            n[std::size_t(2 * p + 1)] = std::string(kRules[p].field) + "length";
        }
        return n;
    }();
    return names;
}

const char* caption(int box, Kind k) {
    const PartRule& r = kRules[box / 2];
    const int column = k == Kind::Fixed ? 0 : 1;
    return box % 2 == 0 ? r.captionFrom[column] : r.captionLength[column];
}

long boxValue(const std::string& text) {
    long v = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        if (v > (std::numeric_limits<long>::max() - 9) / 10) return std::numeric_limits<long>::max();
        v = v * 10 + (c - '0');
    }
    return v;
}

std::optional<CheckFailure> valid(const std::string& file, Kind kind, const std::array<std::string, BoxCount>& boxes) {
    const FileTest t = testFile(file);
    if (t.missing()) return CheckFailure{"A valid file must be entered", CheckFailure::Focus::FileBox};
    if (t.ambiguous()) return CheckFailure{t.description, CheckFailure::Focus::FileBox};
    if (!t.ok())
        return CheckFailure{kUnexpectedLead + std::to_string(t.number) + kUnexpectedDescription + t.description,
                            CheckFailure::Focus::Stay};
    for (int p = 0; p < PartCount; ++p) {
        const long first = boxValue(boxes[std::size_t(2 * p)]);
        const long second = boxValue(boxes[std::size_t(2 * p + 1)]);
        const PartRule& r = kRules[p];
        // The second box is held far below this by the checks that follow.
        if (first > LastColumn)
            return CheckFailure{beyondLastColumn(kind == Kind::Fixed ? Position::Start : Position::FieldNumber,
                                                 r.name, first),
                                CheckFailure::Focus::Box, 2 * p};
        const char* message = nullptr;
        if (kind == Kind::Fixed) {
            if (first != 0 && second == 0) message = r.noLength;
            else if (second > r.fixedLimit) message = r.tooLong;
        } else if (second > r.fieldLimit) {
            message = r.tooManyFields;
        }
        if (message) return CheckFailure{message, CheckFailure::Focus::Box, 2 * p + 1};
        // The import reads a part's further fields as fields of their own.
        if (kind != Kind::Fixed && first != 0 && first + std::max(second, 1L) - 1 > LastColumn)
            return CheckFailure{beyondLastColumn(Position::FieldNumber, r.name, first + second - 1),
                                CheckFailure::Focus::Box, 2 * p + 1};
    }
    return std::nullopt;
}

std::vector<std::string> listFiles(db::Database& db) { return layout::storedFiles(db); }

std::optional<Stored> load(db::Database& db, const std::string& file) {
    const auto row = readRow(db, file);
    if (!row) return std::nullopt;
    Stored s;
    s.type = row->type;
    for (int b = 0; b < BoxCount; ++b) s.boxes[std::size_t(b)] = boxText(row->boxes[std::size_t(b)]);
    for (const SplitPart& split : kSplitParts) {
        if (const auto shown = shownPair(*row, split)) {
            s.boxes[std::size_t(2 * split.part)] = std::to_string(shown->first);
            s.boxes[std::size_t(2 * split.part + 1)] = std::to_string(shown->second);
        }
    }
    return s;
}

Destination destination(db::Database& db, const std::string& file) {
    Destination d{file, false, parm::ParmRecord(db).text(parm::key::MailFile)};
    if (trim(d.mailFile).empty()) return d;
    if (file == d.mailFile) {
        d.jobsFile = true;
    } else if (sameFile(file, d.mailFile)) {
        d.file = d.mailFile;
        d.jobsFile = true;
    }
    return d;
}

Destination store(db::Database& db, const std::string& file, Kind kind,
                  const std::array<std::string, BoxCount>& boxes) {
    const Destination d = destination(db, file);
    const auto row = readRow(db, d.file);
    // Field numbers read as columns, or columns as field numbers, would cut
    // the file wrongly: a change of that kind writes every part anew.
    const bool sameKind = row && delimited(row->kind) == delimited(kind);
    layout::Fields fields = rowFields(kind, boxes);
    for (const SplitPart& split : kSplitParts) {
        const Pair typed{boxValue(boxes[std::size_t(2 * split.part)]),
                         boxValue(boxes[std::size_t(2 * split.part + 1)])};
        if (sameKind) {
            const auto shown = shownPair(*row, split);
            if (typed == shown.value_or(storedPair(*row, split.part))) continue;  // as made
        }
        const Pieces pieces = piecesOf(kind, typed, split.pieces.size());
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            fields.emplace_back(layout::fromField(split.pieces[i]), db::Value(std::int64_t(pieces[i].first)));
            fields.emplace_back(layout::lengthField(split.pieces[i]), db::Value(std::int64_t(pieces[i].second)));
        }
    }
    if (!sameKind) {
        fields.emplace_back(layout::fromField(kAddress4), db::Value(std::int64_t(0)));
        fields.emplace_back(layout::lengthField(kAddress4), db::Value(std::int64_t(0)));
    }
    layout::writeLayout(db, {layout::Target::RowOfFile, d.file, std::move(fields), false});
    return d;
}

std::string notJobsFileText(const std::string& file, const std::string& mailFile) {
    const std::string saved = "The layout of the file " + file + " has been saved, but ";
    const std::string how = "To import " + file +
                            ", lay it out in the layout designer (Utilities > \"Extract File Layout\" in the main "
                            "window): saving it there makes it the job's file.";
    if (trim(mailFile).empty()) return saved + "no customer's file has been chosen for this job yet. " + how;
    return saved + "it is not this job's file: the next Apply Mailsort Codes imports " + mailFile + ". " + how;
}

bool remove(db::Database& db, const std::string& file) { return layout::deleteLayout(db, file); }

}  // namespace qv::console::typed
