/*
 * Fills the Mailsort reference tables from the four Post Office files. loadReferenceData opens one
 * transaction, loads each file in kLoadOrder, records the data load and commits; on any failure it
 * rolls everything back and rethrows. Each per-file method empties its tables, reads lines through
 * forEachRecord, parses each line with record() for the chosen FileForm, checks the required
 * fields and adds rows through Filler. Filler turns an over-long text into a LoadError and a
 * duplicate key into a count. forEachRecord sets current_ and lineNo_, and here() reads them, so
 * every error names its file and line.
 */
#include "refimport/refload.h"

#include "common/db/database.h"
#include "common/jobtables.h"
#include "common/text/chars.h"
#include "common/text/files.h"
#include "common/text/lines.h"
#include "platform/files.h"

#include <system_error>

namespace qv::refimport {

namespace fs = std::filesystem;
using db::DbError;
using db::Recordset;
using db::Value;

fs::path poFilePath(const fs::path& folder, PoFile file) {
    const char* name = poFileName(file);
    // The name as findFile reports it replaces the expected one; when nothing is found the
    // expected name is used, so the later check reports the file as not found under that name.
    if (auto found = findFile(name, folder.empty() ? fs::path(".") : folder)) return folder / pathFromUtf8(*found);
    return folder / name;
}

ReferenceLoader::ReferenceLoader(db::Database& db, FileForm form, fs::path folder)
    : db_(db), form_(form), folder_(std::move(folder)) {}

namespace {

void emptyTable(Recordset& rs) {
    if (rs.bof() && rs.eof()) return;  // empty: there is no first row to move to
    // Deletes every row, walking forward from the first.
    rs.moveFirst();
    while (!rs.eof()) {
        rs.deleteCurrent();
        rs.moveNext();
    }
}

std::string faultText(SplitFault f) {
    // This is only called with a fault, so any fault other than UnclosedQuote reads as a single
    // field.
    return f == SplitFault::UnclosedQuote ? "a field has no closing quote" : "it holds a single field";
}

}  // namespace

void ReferenceLoader::forEachRecord(PoFile file,
                                    const std::function<void(const std::string& line)>& take) {
    current_ = poFilePath(folder_, file);
    lineNo_ = 0;
    const std::string shown = utf8FromPath(current_);
    try {
        refuseNonRegular(current_);
    } catch (const NotRegularFile&) {
        // A path that exists but is not a regular file is reported as missing too, with its own
        // wording.
        throw LoadError(LoadError::Kind::FileMissing, "File " + shown + " is not a regular file.", current_);
    }
    std::error_code ec;
    if (!fs::is_regular_file(current_, ec)) throw LoadError(LoadError::Kind::FileMissing, "File " + shown + " not found.", current_);
    try {
        LineReader reader(current_);
        std::string line;
        while (reader.readLine(line)) {
            lineNo_ = reader.lineNumber();
            // Blank lines are skipped, but the reader still counts them, so line numbers match the
            // file as it is laid out.
            if (isBlankLine(line)) continue;
            take(line);
        }
        // A Ctrl-Z ends the file; one with records after it would drop them.
        if (const std::uint64_t z = reader.readRestForStrayCtrlZ()) {
            // z is the line of the first record after the Ctrl-Z; zero means nothing follows it.
            lineNo_ = z;
            throw LoadError(LoadError::Kind::BadLine, strayCtrlZText(shown, z), current_, z);
        }
    } catch (const std::system_error& e) {
        // lineNo_ here is the last line read before the failure, or 0 if none was read.
        throw LoadError(LoadError::Kind::FileUnreadable, "File " + shown + " could not be read (" + e.what() + ").",
                        current_, lineNo_);
    }
}

void ReferenceLoader::count(PoFile file, const std::string& table) {
    // Linear search by (file, table); the first duplicate adds an entry with count 1, so entries
    // keep the order in which duplicates were first met.
    for (auto& p : passedOver_)
        if (p.file == file && p.table == table) {
            ++p.count;
            return;
        }
    passedOver_.push_back({file, table, 1});
}

std::vector<PassedOver> ReferenceLoader::passedOver() const { return passedOver_; }

std::string ReferenceLoader::here() const {
    return "Line " + std::to_string(lineNo_) + " of file " + utf8FromPath(current_);
}

void ReferenceLoader::require(const std::string& value, const char* what) const {
    // A value made only of blanks counts as empty.
    if (trim(value).empty())
        throw LoadError(LoadError::Kind::BadLine, here() + " is not a valid record: its " + what + " is empty.",
                        current_, lineNo_);
}

void ReferenceLoader::requireSome(int taken, const char* what, const char* table) const {
    if (taken > 0) return;
    // A file that yields no taken record at all is refused as a whole, so an empty or wrong file
    // cannot silently empty a table; the message carries no line number.
    throw LoadError(LoadError::Kind::BadLine,
                    "File " + utf8FromPath(current_) + " holds no " + what + " for table " + table + ".", current_);
}

void ReferenceLoader::refuseMisfit(const std::optional<std::string>& why) const {
    // An empty optional passes.
    if (why) throw LoadError(LoadError::Kind::BadLine, here() + " is not a valid record: " + *why + ".", current_, lineNo_);
}

SplitLine ReferenceLoader::split(const std::string& line) const {
    // Blanks after the last closing quote are padding: read as the start of
    // one more field they would leave it without its quotes.
    const std::string_view l(line);
    const std::size_t end = l.find_last_not_of(' ');
    // For example, in `"A","B"   ` the last non-blank is the closing quote, so the three blanks
    // are cut. A line whose last non-blank is not a quote, or that is all blanks, is split as it
    // stands.
    SplitLine s = splitup(end != std::string_view::npos && l[end] == '"' ? l.substr(0, end + 1) : l);
    if (s.fault != SplitFault::None)
        throw LoadError(LoadError::Kind::BadLine, here() + " is not a valid comma-delimited record: " + faultText(s.fault) + ".",
                        current_, lineNo_);
    return s;
}

namespace {

// One table being filled: fields by number, values checked as they are set.
class Filler {
public:
    // Opens its own recordset on the table; it is freed when the Filler goes out of scope at the
    // end of the per-file method.
    Filler(db::Database& db, const std::string& table) : rs_(db.openTable(table)), table_(table) {}
    Recordset& rs() { return *rs_; }
    int field(const std::string& name) { return rs_->fieldIndex(name); }

    void begin() { rs_->addNew(); }
    // A text too long for its field stops the load at this line.
    void set(int f, const Value& v, const std::string& where) {
        try {
            rs_->set(f, v);
        } catch (const DbError& e) {
            if (e.number() != db::err::TooLong) throw;
            // The pending new row is cancelled before throwing, so it is never saved.
            rs_->cancelUpdate();
            const auto& def = rs_->fieldDef(f);
            throw LoadError(LoadError::Kind::BadLine,
                            where + " holds \"" + quotedStart(v.toString()) + "\", longer than the " + std::to_string(def.size) +
                                " characters of field " + def.name + " in table " + table_ + ".");
        }
    }
    // False when the key is already there: the row is dropped.
    bool save() {
        try {
            rs_->update();
            return true;
        } catch (const DbError& e) {
            // Other database errors propagate and end the load through loadReferenceData's
            // rollback.
            if (e.number() != db::err::DuplicateKey) throw;
            // The later row is discarded, so the first row loaded for a key is the one kept.
            rs_->cancelUpdate();
            return false;
        }
    }

private:
    std::unique_ptr<Recordset> rs_;
    std::string table_;
};

// A region number looked up by residue code: 0 when there is none.
Value lookUpRegion(Recordset& region, int fReg, const std::string& residue) {
    // Searches whatever index the caller set on region; msorta and msortc set "PrimaryKey".
    region.seek("=", Value(residue));
    if (region.noMatch()) return Value(0);
    return region.get(fReg);
}

Value regionValue(const std::string& letter) {
    auto n = regionNumber(letter);
    // An unrecognised letter stores a default Value rather than failing the line.
    return n ? Value(*n) : Value();
}

}  // namespace

void ReferenceLoader::msortd() {
    Filler region(db_, "region");
    const int fRes = region.field("mdres"), fReg = region.field("mdreg");
    // The region table is emptied before reading, so it holds only this file's rows.
    emptyTable(region.rs());
    int taken = 0;
    forEachRecord(PoFile::D, [&](const std::string& line) {
        const RegionRecord r = record(PoFile::D, line, fixedRegion, commaRegion);
        // Lines that takesRegion rejects are skipped before any check and do not count towards
        // taken.
        if (!takesRegion(r)) return;
        require(r.residue, "residue code");
        require(r.letter, "region letter");
        // taken counts checked records, including ones later passed over as duplicates.
        ++taken;
        region.begin();
        const std::string where = here();
        region.set(fRes, Value(r.residue), where);
        region.set(fReg, regionValue(r.letter), where);
        if (!region.save()) count(PoFile::D, "region");
    });
    requireSome(taken, "region records (type 6)", "region");
}

void ReferenceLoader::msorta() {
    Filler pcode(db_, "pcode");
    auto region = db_.openTable("region");
    region->setIndex("PrimaryKey");
    // The region table is only read here, so it has to be filled earlier in the same transaction;
    // otherwise every lookup finds nothing and stores 0.
    const int fKey = pcode.field("mpcode"), fSel = pcode.field("mdsel"), fReg = pcode.field("rreg");
    const int fRegion = region->fieldIndex("mdreg");
    emptyTable(pcode.rs());
    int taken = 0;
    forEachRecord(PoFile::A, [&](const std::string& line) {
        const SectorRecord r = record(PoFile::A, line, fixedSector, commaSector);
        require(r.key(), "postcode sector");
        require(r.selection, "selection code");
        ++taken;
        // The region is looked up by the first three characters of the selection code; a selection
        // "ABC123" is looked up as "ABC".
        Value reg = lookUpRegion(*region, fRegion, left(r.selection, 3));
        pcode.begin();
        const std::string where = here();
        pcode.set(fKey, Value(r.key()), where);
        pcode.set(fSel, Value(r.selection), where);
        pcode.set(fReg, reg, where);
        if (!pcode.save()) count(PoFile::A, "pcode");
    });
    requireSome(taken, "sector records", "pcode");
}

void ReferenceLoader::msortb() {
    Filler label(db_, "label");
    Filler sequence(db_, "sequence");
    const int fCode = label.field("mdselc"), fText = label.field("mdlab");
    const int fRes = sequence.field("mdresc"), fSorts = sequence.field("mdsorts");
    emptyTable(label.rs());
    emptyTable(sequence.rs());
    int taken = 0;
    forEachRecord(PoFile::B, [&](const std::string& line) {
        const LabelRecord r = record(PoFile::B, line, fixedLabel, commaLabel);
        require(r.code, "selection code");
        ++taken;
        // where is taken once, so messages from both tables name the same line.
        const std::string where = here();
        label.begin();
        label.set(fCode, Value(r.code), where);
        label.set(fText, Value(r.description), where);
        if (!label.save()) count(PoFile::B, "label");
        // Only some label records add a sequence row; a duplicate is counted separately for each
        // table.
        if (r.addsSequence()) {
            sequence.begin();
            sequence.set(fRes, Value(left(r.code, 3)), where);
            sequence.set(fSorts, Value(r.sortString), where);
            if (!sequence.save()) count(PoFile::B, "sequence");
        }
    });
    requireSome(taken, "label records", "label");
}

void ReferenceLoader::msortc() {
    Filler place(db_, "cntytown");
    auto region = db_.openTable("region");
    region->setIndex("PrimaryKey");
    const int fName = place.field("mname"), fRes = place.field("mdres"), fReg = place.field("rreg");
    const int fRegion = region->fieldIndex("mdreg");
    emptyTable(place.rs());
    int taken = 0;
    forEachRecord(PoFile::C, [&](const std::string& line) {
        const PlaceRecord r = record(PoFile::C, line, fixedPlace, commaPlace);
        require(r.name, "place name");
        require(r.residue, "residue code");
        ++taken;
        // Unlike msorta, the whole residue code is the lookup key.
        Value reg = lookUpRegion(*region, fRegion, r.residue);
        const std::string where = here();
        place.begin();
        place.set(fName, Value(r.name), where);
        place.set(fRes, Value(r.residue), where);
        place.set(fReg, reg, where);
        if (!place.save()) count(PoFile::C, "cntytown");
    });
    requireSome(taken, "place records", "cntytown");
}

void ReferenceLoader::load(PoFile file) {
    switch (file) {
        case PoFile::D: msortd(); break;
        case PoFile::A: msorta(); break;
        case PoFile::B: msortb(); break;
        case PoFile::C: msortc(); break;
    }
}

std::vector<PassedOver> loadReferenceData(db::Database& db, FileForm form, const fs::path& folder,
                                          const std::function<void(PoFile)>& beforeFile) {
    ReferenceLoader loader(db, form, folder);
    // One transaction spans all four files, so a failure in any file leaves every table as it was
    // before the load.
    db.beginTransaction();
    try {
        for (PoFile f : kLoadOrder) {
            // beforeFile is optional and runs before each file, for progress captions.
            if (beforeFile) beforeFile(f);
            loader.load(f);
        }
        // A job coded or sorted from the data before this load can tell.
        jobtables::countDataLoad(db);
        db.commitTransaction();
    } catch (const DbError& e) {
        // The rollback is skipped if the database has already closed; the error is then rethrown
        // as a Database LoadError that carries the database's error number.
        if (db.isOpen()) db.rollback();
        throw LoadError(LoadError::Kind::Database,
                        "The reference data could not be stored (error " + std::to_string(e.number()) + ": " +
                            e.description() + ").");
    } catch (...) {
        if (db.isOpen()) db.rollback();
        throw;
    }
    return loader.passedOver();
}

std::string passedOverMessage(const std::vector<PassedOver>& passed) {
    std::string text;
    for (const auto& p : passed) {
        if (!text.empty()) text += "\n";
        text += std::to_string(p.count) + (p.count == 1 ? " record" : " records") + " of " + poFileName(p.file) +
                " for table " + p.table;
    }
    // An empty list gives an empty string, which the window checks before showing any report.
    if (text.empty()) return text;
    return "These records repeat a key already loaded and were passed over; the first record of each key was "
           "kept:\n" +
           text;
}

}  // namespace qv::refimport
