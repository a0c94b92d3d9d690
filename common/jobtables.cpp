#include "common/jobtables.h"

#include "common/parm/parmrecord.h"
#include "common/text/numtext.h"
#include "platform/files.h"

#include <array>
#include <cstdio>
#include <map>
#include <optional>

namespace qv::jobtables {

using db::FieldType;

db::TableDef mmworkDef() {
    return {Mmwork,
            {{"name", FieldType::Text, 45, false},
             {"address1", FieldType::Text, 45},
             {"address2", FieldType::Text, 45},
             {"address3", FieldType::Text, 45},
             {"address4", FieldType::Text, 45},
             {"town", FieldType::Text, 30},
             {"county", FieldType::Text, 30},
             {"postcode", FieldType::Text, 9},
             {"ref", FieldType::Text, 20},
             {"mscode", FieldType::Text, 5, false},
             {"rscode", FieldType::Text, 3},
             {"rgcode", FieldType::Integer},
             {"sflag", FieldType::Text, 1},
             {"pcflag", FieldType::Text, 1},
             {"seq", FieldType::Double}},
            {{"Key1", {"mscode"}, false, false}, {"Key2", {"seq"}, false, false}}};
}

db::TableDef bagsDef() {
    using namespace bagfield;
    return {Bags,
            {{BagNumber, FieldType::Double},
             {LabelStart, FieldType::Double},
             {LabelNumber, FieldType::Double},
             {BundleNumber, FieldType::Double},
             {Seq, FieldType::Double}},
            {{"PrimaryKey", {BagNumber}, true, true}, {"Key2", {LabelNumber}, false, false}}};
}

db::TableDef sortKeysDef() {
    return {SortKeys,
            {{"key", FieldType::Text, 20, false}, {"value", FieldType::Memo}},
            {{"PrimaryKey", {"key"}, true, true}}};
}

void dropIfThere(db::Database& db, const std::string& table) {
    try {
        db.dropTable(table);
    } catch (const db::DbError& e) {
        if (e.number() != db::err::DropMissingTable) throw;
    }
}

// ---- The Post Office data and the job coded from it ---------------------------

namespace {

constexpr const char* LoadField = "load";

db::TableDef loadDef(const char* table) { return {table, {{LoadField, FieldType::Long}}, {}}; }

// The one row's load; nullopt for a table that is not there or has no row.
std::optional<std::int64_t> storedLoad(db::Database& db, const char* table) {
    if (!db.hasTable(table)) return std::nullopt;
    auto rs = db.openTable(table);
    if (rs->recordCount() == 0) return std::nullopt;
    rs->moveFirst();
    return std::int64_t(rs->get(LoadField).toDouble());
}

void storeLoad(db::Database& db, const char* table, std::int64_t load) {
    dropIfThere(db, table);
    db.createTable(loadDef(table));
    auto rs = db.openTable(table);
    rs->addNew();
    rs->set(LoadField, load);
    rs->update();
}

}  // namespace

std::int64_t dataLoad(db::Database& db) { return storedLoad(db, PoLoad).value_or(0); }

void countDataLoad(db::Database& db) { storeLoad(db, PoLoad, dataLoad(db) + 1); }

void newJob(db::Database& db) {
    dropIfThere(db, Mmwork);
    // The bags and their keys are the last job's sortation: left, the labels
    // and the merge file would take the new addresses for sorted ones.
    dropSort(db);
    db.createTable(mmworkDef());
    storeLoad(db, CodedWith, dataLoad(db));
}

void dropJob(db::Database& db) {
    dropSort(db);
    dropIfThere(db, Mmwork);
    dropIfThere(db, CodedWith);
}

bool codedFromDataHeld(db::Database& db) { return storedLoad(db, CodedWith).value_or(0) == dataLoad(db); }

}  // namespace qv::jobtables

namespace qv::jobtables {

namespace {

namespace key = parm::key;

// How the sortation reads a key: two texts it reads alike are no change
// (a Null Geog and the "N" the job parameters store for it).
enum class Reading {
    Text,           // the whole text
    Yes,            // "Y" or not
    YesNo,          // "Y", "N" or neither (the label numbering tells all three apart)
    Number,         // the whole text as a number, else the text
    LeadingNumber,  // the number the text starts with, 0 when none
};

// Each key with the name a message gives it.
struct SortKey {
    const char* key;
    const char* shown;
    Reading reading;
};
constexpr std::array<SortKey, 12> kSortKeys = {{{key::Service, "the service", Reading::Text},
                                                {key::Mailsort120, "Mailsort 120", Reading::Yes},
                                                {key::Format, "the mail format", Reading::Text},
                                                {key::Selection, "the minimum selection", Reading::LeadingNumber},
                                                {key::Weight, "the item weight", Reading::Number},
                                                {key::BagMax, "the bag limit", Reading::Number},
                                                {key::BundleMax, "the bundle size", Reading::Number},
                                                {key::ResOnly, "residue only", Reading::Yes},
                                                {key::Geog, "geographic sequencing", Reading::Yes},
                                                {key::Postcode, "the centre postcode", Reading::Text},
                                                {key::BagLab, "bag labels", Reading::YesNo},
                                                {key::BundleLab, "bundle labels", Reading::YesNo}}};

const SortKey* sortKey(const std::string& name) {
    for (const SortKey& k : kSortKeys)
        if (name == k.key) return &k;
    return nullptr;
}

std::string shownName(const std::string& name) {
    const SortKey* k = sortKey(name);
    return k ? k->shown : name;
}

std::string readAs(Reading reading, const std::string& text) {
    switch (reading) {
        case Reading::Text: return text;
        case Reading::Yes: return text == "Y" ? "Y" : "";
        case Reading::YesNo: return text == "Y" || text == "N" ? text : "";
        case Reading::Number: {
            double d = 0;
            return parseNumber(text, d) ? numberText(d) : text;
        }
        case Reading::LeadingNumber: return numberText(leadingNumber(text));
    }
    return text;
}

bool hasRows(db::Database& db, const char* table) {
    return db.hasTable(table) && db.openTable(table)->recordCount() > 0;
}

// Rows of sortkeys beside the job keys: the load of the Post Office data the
// bags were made from, and a sort whose files are not all in place yet.
constexpr const char* DataLoadRow = "PO Data Load";
constexpr const char* PlacingRow = "Files Placing";

}  // namespace

KeyValues sortKeyValues(const parm::ParmRecord& parm) {
    KeyValues values;
    for (const SortKey& k : kSortKeys) values.emplace_back(k.key, parm.text(k.key));
    return values;
}

void dropSort(db::Database& db) {
    dropIfThere(db, Bags);
    dropIfThere(db, SortKeys);
}

void makeSort(db::Database& db, const KeyValues& keys) {
    dropIfThere(db, Bags);
    db.createTable(bagsDef());
    keepSortKeys(db, keys);
}

namespace {
void addKeyRow(db::Recordset& rs, const std::string& name, const std::string& value) {
    rs.addNew();
    rs.set("key", name);
    rs.set("value", value);
    rs.update();
}
}  // namespace

void keepSortKeys(db::Database& db, const KeyValues& keys) {
    dropIfThere(db, SortKeys);
    db.createTable(sortKeysDef());
    if (keys.empty()) return;
    auto rs = db.openTable(SortKeys);
    for (const auto& [name, value] : keys) addKeyRow(*rs, name, value);
    addKeyRow(*rs, DataLoadRow, std::to_string(dataLoad(db)));
}

namespace {

// The mark's text: a line for each file, its name, temporary file and identity.
std::string placingText(const std::vector<PlacingFile>& files) {
    std::string list;
    for (const PlacingFile& f : files) list += f.final + '\t' + f.temporary + '\t' + f.identity + '\n';
    return list;
}

std::optional<std::vector<PlacingFile>> placingFiles(const std::string& list) {
    std::vector<PlacingFile> files;
    std::size_t at = 0;
    while (at < list.size()) {
        const std::size_t end = list.find('\n', at);
        const std::string line = list.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? list.size() : end + 1;
        const std::size_t a = line.find('\t'), b = a == std::string::npos ? a : line.find('\t', a + 1);
        if (b == std::string::npos) return std::nullopt;
        files.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)});
    }
    return files;
}

// The mark standing, if any.
std::optional<std::string> placingMark(db::Database& db) {
    if (!db.hasTable(SortKeys)) return std::nullopt;
    auto rs = db.openTable(SortKeys);
    rs->setIndex("PrimaryKey");
    rs->seek("=", db::Value(PlacingRow));
    if (rs->noMatch()) return std::nullopt;
    return rs->get("value").toString();
}

}  // namespace

void filesPlacing(db::Database& db, const std::vector<PlacingFile>& files) {
    auto rs = db.openTable(SortKeys);
    addKeyRow(*rs, PlacingRow, placingText(files));
}

bool filesPlaced(db::Database& db, const std::vector<PlacingFile>& files) {
    auto rs = db.openTable(SortKeys);
    rs->setIndex("PrimaryKey");
    rs->seek("=", db::Value(PlacingRow));
    if (rs->noMatch()) return true;
    if (rs->get("value").toString() != placingText(files)) return false;
    rs->deleteCurrent();
    return true;
}

bool placingMarked(db::Database& db) { return placingMark(db).has_value(); }

void removeSortLeftovers() {
    for (const char* name : sortfile::All) removeLeftovers(name);
    // The report a killed sortation was printing into a PDF.
    removeLeftovers(PrintingFileName);
}

namespace {

// The files a killed sortation had not put in place yet, put in place from
// the temporary files it left; true when every one of them is the file it
// wrote. A file renamed already counts; one that is neither under its name
// nor in its temporary file (put back after a failure, gone, or another file
// under the temporary name) does not.
bool placeWhatWasLeft(const std::vector<PlacingFile>& files) {
    if (files.empty()) return false;
    for (const PlacingFile& f : files) {
        if (f.identity.empty()) return false;
        if (fileIdentity(pathFromUtf8(f.final)) == f.identity) continue;
        if (fileIdentity(pathFromUtf8(f.temporary)) != f.identity) return false;
        if (std::rename(f.temporary.c_str(), f.final.c_str()) != 0) return false;
    }
    return true;
}

// Finishes what a killed sortation left marked as `mark`, under the
// database held for sole use (no sortation can be running): its files put
// in place, the mark taken away if it is still the one read, and its hidden
// leftovers removed. True when the sort now stands whole.
bool finishPlacing(db::Database& db, const std::string& mark) {
    const auto files = placingFiles(mark);
    if (!files || !placeWhatWasLeft(*files)) return false;
    db.beginTransaction();
    try {
        if (!filesPlaced(db, *files)) {
            db.rollback();
            return false;
        }
        db.commitTransaction();
    } catch (...) {
        if (db.inTransaction()) db.rollback();
        throw;
    }
    removeSortLeftovers();
    return true;
}

}  // namespace

SortState sortState(db::Database& db) {
    using Kind = SortState::Kind;
    SortState s;
    if (!hasRows(db, Mmwork)) {
        s.kind = Kind::NoAddresses;
        return s;
    }
    s.kind = Kind::NotSorted;
    if (!hasRows(db, Bags)) return s;
    // Whether to say to code the job again as well, should it not be sorted.
    s.codesStale = !codedFromDataHeld(db);
    // Bags with nothing, or not everything, kept of what made them.
    s.kind = Kind::KeptBefore;
    if (!db.hasTable(SortKeys)) return s;
    std::map<std::string, std::string> kept;
    {
        auto rs = db.openTable(SortKeys);
        if (rs->recordCount() > 0)
            for (rs->moveFirst(); !rs->eof(); rs->moveNext())
                kept[rs->get("key").toString()] = rs->get("value").toString();
    }
    const parm::ParmRecord parm(db);
    const KeyValues now = sortKeyValues(parm);
    for (const auto& [name, value] : now)
        if (!kept.count(name)) return s;

    if (const auto placing = kept.find(PlacingRow); placing != kept.end()) {
        // A sortation may still be putting them in place: only a program it
        // cannot be running beside may finish that.
        s.kind = Kind::Placing;
        if (!db.soleUse()) return s;
        s.kind = Kind::Unplaced;
        if (!finishPlacing(db, placing->second)) return s;
    }
    // Sorted before the loads were counted: from load 0.
    const auto load = kept.find(DataLoadRow);
    if ((load == kept.end() ? std::string("0") : load->second) != std::to_string(dataLoad(db))) {
        s.kind = Kind::DataLoaded;
        return s;
    }
    for (const auto& [name, value] : now) {
        const std::string& then = kept.at(name);
        const Reading reading = sortKey(name)->reading;
        if (readAs(reading, then) != readAs(reading, value)) s.changes.push_back({name, then, value});
    }
    s.kind = s.changes.empty() ? Kind::Sorted : Kind::KeysChanged;
    s.codesStale = false;
    return s;
}

std::string changesText(const std::vector<KeyChange>& changes) {
    std::string text;
    for (const KeyChange& c : changes) {
        if (!text.empty()) text += "; ";
        text += shownName(c.key) + " was \"" + c.then + "\" when the job was sorted and is now \"" + c.now + "\"";
    }
    return text;
}

std::string notSortedText(const SortState& state) {
    using Kind = SortState::Kind;
    switch (state.kind) {
        case Kind::KeptBefore:
            return "The job was sorted before the suite kept the keys it was sorted by, so nothing tells whether its "
                   "bags are those of the job as it stands.";
        case Kind::Unplaced:
            return "The job's last sortation did not finish putting its Post Office files in place, so they may not "
                   "be the files of its bags.";
        case Kind::Placing:
            return "A sortation is still putting the job's Post Office files in place, or another program has the "
                   "database open while they wait to be put in place.";
        case Kind::DataLoaded: return "The Post Office data has been loaded since the job was sorted.";
        case Kind::KeysChanged: return "The job's keys have changed since it was sorted: " + changesText(state.changes) + ".";
        case Kind::Sorted:
        case Kind::NoAddresses:
        case Kind::NotSorted: break;
    }
    return {};
}

std::string runAgainText(const SortState& state) {
    if (state.kind == SortState::Kind::Placing) return "Wait until no other option is running";
    // Codes made from earlier data are refused by the sortation too.
    return state.kind == SortState::Kind::DataLoaded || state.codesStale
               ? "Run Apply Mailsort Codes and Print PO Reports again"
               : "Run Print PO Reports again";
}

}  // namespace qv::jobtables
