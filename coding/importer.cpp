/*
 * Reads a customer's file into mmwork and codes each record. The three public readers all go to
 * read, which turns the layout row into fixed columns or field numbers, checks the file, then for
 * each record adds a row, cuts the record into AddressFields, codes it with resreg through a
 * ReferenceLookup and updates the row. ReferenceLookup keeps answers from pcode and cntytown in
 * memory, so a repeated sector or place costs no further seek. Every failure inside read leaves as
 * a ReaderFailure, an Unexpected one naming the record where the import stopped.
 */
#include "coding/importer.h"

#include "common/jobtables.h"

#include "common/text/chars.h"
#include "common/text/files.h"
#include "common/text/lines.h"
#include "common/text/numtext.h"
#include "common/text/textfile.h"
#include "platform/files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace qv::coding {

namespace fs = std::filesystem;
using db::DbError;
using db::FieldType;
using db::Value;

void NewFile(db::Database& db) { jobtables::newJob(db); }

namespace {

// An Unexpected failure carries a number and description but no path.
ReaderFailure unexpected(int number, std::string description) {
    return {ReaderFailure::Kind::Unexpected, {}, number, std::move(description)};
}

std::string fieldName(int part, bool from) { return from ? layout::fromField(part) : layout::lengthField(part); }

// A layout number as the reader takes it: whole, within [lo, hi], never Null.
long layoutNumber(const Value& v, const std::string& name, long lo, long hi) {
    // Null is refused before any conversion; text must parse as a number, and the value is rounded
    // half to even (2.5 gives 2, 3.5 gives 4) before the range check, so 1.4 passes as 1.
    if (v.isNull()) throw unexpected(failure::InvalidUseOfNull, "Invalid use of Null: the layout field " + name + " is empty.");
    double d = v.toDouble();
    if (v.isText() && !parseNumber(v.text(), d))
        throw unexpected(failure::Overflow, "The layout field " + name + " does not hold a number.");
    auto n = roundHalfEven(d);
    if (!n || *n < lo || *n > hi)
        throw unexpected(failure::Overflow, "Overflow: the layout field " + name + " holds " + numberText(d) +
                                                ", outside " + std::to_string(lo) + " to " + std::to_string(hi) + ".");
    return long(*n);
}

}  // namespace

// Each start and length must fit a 16-bit number, so a column of 40000 is an Overflow; negatives
// then fail invalidFixedPart and the message names the part by its layout field.
FixedLayout fixedLayout(const LayoutRow& layout) {
    FixedLayout f;
    for (int p = 0; p < PartCount; ++p) {
        f[std::size_t(p)].from = std::int16_t(layoutNumber(layout.from[std::size_t(p)], fieldName(p, true), -32768, 32767));
        f[std::size_t(p)].length =
            std::int16_t(layoutNumber(layout.length[std::size_t(p)], fieldName(p, false), -32768, 32767));
    }
    if (int bad = invalidFixedPart(f); bad >= 0)
        throw unexpected(failure::InvalidArgument, "Invalid procedure call or argument: the layout gives " +
                                                       std::string(layout::kPartFields[std::size_t(bad)].name) +
                                                       " a negative start column or length.");
    return f;
}

// The delimited readers use only the start fields, each a field number from 0 to 255; the lengths
// are not read.
FieldNumbers fieldNumbers(const LayoutRow& layout) {
    FieldNumbers n;
    for (int p = 0; p < PartCount; ++p)
        n[std::size_t(p)] = std::uint8_t(layoutNumber(layout.from[std::size_t(p)], fieldName(p, true), 0, 255));
    return n;
}

// ---- Reference lookups --------------------------------------------------------

namespace {
// Beyond this many different keys a table is sought afresh each time.
constexpr std::size_t kMemoLimit = 100000;
}

// Both recordsets stay on their PrimaryKey index for the life of the lookup, and the field
// positions are found once here rather than per record.
ReferenceLookup::ReferenceLookup(db::Database& db) {
    pcode_.rs = db.openTable("pcode");
    pcode_.rs->setIndex("PrimaryKey");
    pcode_.code = pcode_.rs->fieldIndex("mdsel");
    pcode_.rreg = pcode_.rs->fieldIndex("rreg");
    cntytown_.rs = db.openTable("cntytown");
    cntytown_.rs->setIndex("PrimaryKey");
    cntytown_.code = cntytown_.rs->fieldIndex("mdres");
    cntytown_.rreg = cntytown_.rs->fieldIndex("rreg");
}

// A miss is no failure: it gives nullopt, which callers remember like a found row.
std::optional<ReferenceLookup::Row> ReferenceLookup::seek(Table& t, const std::string& key) {
    t.rs->seek("=", Value(key));
    if (t.rs->noMatch()) return std::nullopt;
    return Row{t.rs->get(t.code), t.rs->get(t.rreg)};
}

// With outward key "AB1" and digit '2', "AB1" is sought first, then "AB1 2".
std::optional<ReferenceLookup::Row> ReferenceLookup::seekSector(const std::string& outwardKey, char sectorDigit) {
    std::optional<Row> row = seek(pcode_, outwardKey);
    if (!row) row = seek(pcode_, sectorKey(outwardKey, sectorDigit));
    return row;
}

// Under the limit the answer, a miss included, is kept by key and never sought again; emplace
// leaves an existing entry as it was. Past the limit only the latest answer is held in `last`, so
// its pointer lasts only until the next such answer on this table.
const ReferenceLookup::Row* ReferenceLookup::remember(Table& t, std::string memoKey, std::optional<Row> row) {
    if (t.memo.size() >= kMemoLimit) {
        t.last = std::move(row);
        return t.last ? &*t.last : nullptr;
    }
    auto& slot = t.memo.emplace(std::move(memoKey), std::move(row)).first->second;
    return slot ? &*slot : nullptr;
}

namespace {

// An outward key of up to 5 ASCII characters and its digit as one nonzero
// number; 0 when the key does not fit.
std::uint64_t packSector(const std::string& outwardKey, char digit) {
    // The leading length+1 byte keeps every packed key nonzero and keys of different lengths
    // apart: "AB1" with '2' packs to 0x0441423132. Five characters plus the length and digit use
    // seven bytes, so it fits.
    if (outwardKey.size() > 5) return 0;
    std::uint64_t k = outwardKey.size() + 1;
    for (unsigned char c : outwardKey) {
        // A non-ASCII key cannot be packed and goes to the string memo instead.
        if (c >= 0x80) return 0;
        k = k << 8 | c;
    }
    return k << 8 | static_cast<unsigned char>(digit);
}

// Multiplies by a 64-bit golden-ratio constant and keeps bits above the lowest 20; the mask works
// because the table size is always a power of two (1024, then doubled).
std::size_t slotOf(std::uint64_t key, std::size_t mask) {
    return std::size_t((key * 0x9E3779B97F4A7C15ull) >> 20) & mask;
}

}  // namespace

const ReferenceLookup::Row* ReferenceLookup::sector(const std::string& outwardKey, char sectorDigit) {
    const std::uint64_t key = packSector(outwardKey, sectorDigit);
    // Keys that do not pack fall back to the string-keyed memo in sectorSought.
    if (key == 0) return sectorSought(outwardKey, sectorDigit);
    if (!packedKeys_.empty()) {
        const std::size_t mask = packedKeys_.size() - 1;
        // Linear probing stops at the key or at a free slot; a free slot is always reached because
        // the table is never more than half full.
        for (std::size_t i = slotOf(key, mask);; i = (i + 1) & mask) {
            if (packedKeys_[i] == key) return packedRows_[i];
            if (packedKeys_[i] == 0) break;
        }
    }
    std::optional<Row> row = seekSector(outwardKey, sectorDigit);
    // Past the limit the answer is not stored; pcode_.last is shared with sectorSought, so the
    // returned pointer lasts only until the next answer held there.
    if (packedUsed_ >= kMemoLimit) {
        pcode_.last = std::move(row);
        return pcode_.last ? &*pcode_.last : nullptr;
    }
    const Row* found = nullptr;
    // The deque keeps earlier rows in place as it grows, so stored pointers stay valid; a miss is
    // stored as a null pointer.
    if (row) found = &sectorRows_.emplace_back(std::move(*row));
    // The first insertion into an empty table allocates 1024 slots; with 1024 slots the table
    // doubles when the 513th key arrives (2 × 513 > 1024).
    if (2 * (packedUsed_ + 1) > packedKeys_.size()) {
        // Grow to keep the table at most half full.
        std::vector<std::uint64_t> keys(std::max<std::size_t>(1024, packedKeys_.size() * 2), 0);
        std::vector<const Row*> rows(keys.size(), nullptr);
        const std::size_t mask = keys.size() - 1;
        for (std::size_t j = 0; j < packedKeys_.size(); ++j) {
            if (packedKeys_[j] == 0) continue;
            // Every old key is placed again by its slot in the new size, since the mask changed.
            std::size_t i = slotOf(packedKeys_[j], mask);
            while (keys[i] != 0) i = (i + 1) & mask;
            keys[i] = packedKeys_[j];
            rows[i] = packedRows_[j];
        }
        packedKeys_.swap(keys);
        packedRows_.swap(rows);
    }
    const std::size_t mask = packedKeys_.size() - 1;
    std::size_t i = slotOf(key, mask);
    while (packedKeys_[i] != 0) i = (i + 1) & mask;
    packedKeys_[i] = key;
    packedRows_[i] = found;
    ++packedUsed_;
    return found;
}

const ReferenceLookup::Row* ReferenceLookup::sectorSought(const std::string& outwardKey, char sectorDigit) {
    std::string memoKey = outwardKey;
    // The NUL separator keeps the outward key and the digit apart in the string key.
    memoKey += '\0';
    memoKey += sectorDigit;
    if (auto it = pcode_.memo.find(memoKey); it != pcode_.memo.end()) return it->second ? &*it->second : nullptr;
    std::optional<Row> row = seekSector(outwardKey, sectorDigit);
    return remember(pcode_, std::move(memoKey), std::move(row));
}

const ReferenceLookup::Row* ReferenceLookup::place(const std::string& key) {
    if (auto it = cntytown_.memo.find(key); it != cntytown_.memo.end()) return it->second ? &*it->second : nullptr;
    return remember(cntytown_, key, seek(cntytown_, key));
}

// ---- Coding -------------------------------------------------------------------------

namespace {

// The number a code reads as, or nothing when it is no number.
std::optional<double> codeNumber(const Value& v) {
    if (v.isNumber()) return v.toDouble();
    double d;
    if (v.isText() && parseNumber(v.text(), d)) return d;
    return std::nullopt;
}

}  // namespace

// The outward key is padded to four characters before the digit: "A1" with '2' gives "A1  2",
// "AB1" gives "AB1 2"; five or more characters keep the first four, the digit, then the text from
// character 6 on. Keys of fewer than two characters come back unchanged.
std::string sectorKey(const std::string& key, char sector) {
    switch (charLength(key)) {
    case 2: return key + "  " + sector;
    case 3: return key + " " + sector;
    case 4: return key + sector;
    default:
        if (charLength(key) >= 5) return left(key, 4) + sector + mid(key, 6);
        return key;
    }
}

Coding resreg(const AddressFields& a, ReferenceLookup& ref, CodingReport& report, Counters& counters) {
    Coding c;
    const PostcodeCheck pc = checkpc(a.postcode);

    // A postcode checked as 'N' is never looked up.
    const ReferenceLookup::Row* sector = pc.status != 'N' ? ref.sector(pc.outwardKey, pc.sector) : nullptr;

    if (pc.status != 'N') counters.postcoded += 1;
    if (pc.status == 'O') {
        c.pcflag = 'O';
    } else if (pc.status == 'F') {
        counters.fullyPostcoded += 1;
        c.pcflag = 'F';
    }

    // A found sector sets mscode and rgcode from pcode, and seq when mscode reads as a number;
    // rscode stays "" and no report line is printed.
    if (pc.status != 'N' && sector) {
        c.mscode = sector->code;
        c.rgcode = sector->rreg;
        c.seq = codeNumber(c.mscode);
        return c;
    }

    // Reached both for a postcode checked as 'N' and for a valid one that pcode does not hold.
    report.invalidPostcode(counters.processed, a.ref, a.postcode);

    // County, town and the last three address lines, at most two lookups;
    // a place found by the first ten characters of a "...SHIRE" is refused.
    const ReferenceLookup::Row* place = nullptr;
    int lookups = 0;
    // Fields are tried in this order; blank fields cost no lookup, and the first place found ends
    // the search.
    for (const std::string* field : {&a.county, &a.town, &a.address4, &a.address3, &a.address2}) {
        if (place || lookups >= 2 || trim(*field).empty()) continue;
        const ReferenceLookup::Row* row = ref.place(padRight(*field, 10));
        ++lookups;
        // "GLOUCESTERSHIRE" is sought as "GLOUCESTER", and a match is refused because characters
        // 11 to 15 read "SHIRE" in any case; the lookup still counts toward the two.
        if (row && ucase(mid(*field, 11, 5)) != "SHIRE") place = row;
    }

    if (!place) {
        report.unmatchable(counters.processed, a);
        counters.inError += 1;
        // An uncoded record gets mscode "1", no rgcode and no seq, so seq stays at the imported 0.
        c.mscode = "1";
        return c;
    }
    c.rscode = place->code;
    c.mscode = place->code;
    c.rgcode = place->rreg;
    // A place code "12" gives seq 12000; a code that is no number leaves seq unset.
    if (auto n = codeNumber(place->code)) c.seq = *n * 1000;
    counters.matched += 1;
    return c;
}

// ---- Readers ----------------------------------------------------------------------

Importer::Importer(db::Database& db, CodingReport& report, Counters& counters)
    : db_(db), report_(report), counters_(counters) {}

void Importer::doascii(const std::string& mailFile, const LayoutRow& layout) { read(Form::Fixed, mailFile, layout); }
void Importer::docomma(const std::string& mailFile, const LayoutRow& layout) { read(Form::Quoted, mailFile, layout); }
void Importer::donoquote(const std::string& mailFile, const LayoutRow& layout) { read(Form::Plain, mailFile, layout); }

namespace {

// The customer's file: the path as given, its file name matched without
// regard to case. A name two files fit is refused: either might be another
// customer's.
fs::path inputFile(const std::string& mailFile) {
    // A name of blanks alone is refused before the path is built.
    if (trim(mailFile).empty()) throw unexpected(failure::BadFileName, "Bad file name: no file is named.");
    const fs::path given = pathFromUtf8(mailFile);
    fs::path folder = given.parent_path();
    std::error_code ec;
    if (!folder.empty() && !fs::is_directory(folder, ec))
        throw unexpected(failure::PathNotFound, "Path not found: " + utf8FromPath(folder));
    std::optional<fs::path> file;
    try {
        // namedFile's refusals become ReaderFailure kinds; no match at all is FileNotFound.
        file = namedFile(mailFile);
    } catch (const NotRegularFile&) {
        throw ReaderFailure{ReaderFailure::Kind::NotRegularFile, mailFile, 0, {}};
    } catch (const AmbiguousFileName&) {
        throw ReaderFailure{ReaderFailure::Kind::AmbiguousName, mailFile, 0, {}};
    }
    if (!file) throw ReaderFailure{ReaderFailure::Kind::FileNotFound, mailFile, 0, {}};
    return *file;
}

// The first look every program takes at a customer's file: one that is no
// text, holds no record, or has its records behind a Ctrl-Z on line 1, is
// refused before a row is stored. A file that cannot be opened is left to
// the reader, which says why.
void refuseUnreadable(const fs::path& file, const std::string& mailFile) {
    auto refuse = [&](ReaderFailure::Kind kind) { return ReaderFailure{kind, mailFile, 0, {}}; };
    switch (checkTextFile(file)) {
    case FileProblem::None:
    // A file that cannot be opened passes here, so the reader's own open reports the system error
    // as a FileAccess failure.
    case FileProblem::CannotOpen: return;
    case FileProblem::NotFound: throw refuse(ReaderFailure::Kind::FileNotFound);
    case FileProblem::NotRegular: throw refuse(ReaderFailure::Kind::NotRegularFile);
    case FileProblem::Utf16: throw refuse(ReaderFailure::Kind::Utf16);
    case FileProblem::NotText: throw refuse(ReaderFailure::Kind::NotText);
    case FileProblem::Empty: throw refuse(ReaderFailure::Kind::Empty);
    case FileProblem::TextAfterEnd: throw ReaderFailure{ReaderFailure::Kind::TextAfterEnd, mailFile, 0, {}, 1};
    }
}

// Field positions in mmwork are found once per run, so each record sets fields by index.
struct RowFields {
    int name, address1, address2, address3, address4, town, county, postcode, ref;
    int mscode, rscode, rgcode, sflag, pcflag, seq;
    explicit RowFields(const db::Recordset& rs)
        : name(rs.fieldIndex("name")), address1(rs.fieldIndex("address1")), address2(rs.fieldIndex("address2")),
          address3(rs.fieldIndex("address3")), address4(rs.fieldIndex("address4")), town(rs.fieldIndex("town")),
          county(rs.fieldIndex("county")), postcode(rs.fieldIndex("postcode")), ref(rs.fieldIndex("ref")),
          mscode(rs.fieldIndex("mscode")), rscode(rs.fieldIndex("rscode")), rgcode(rs.fieldIndex("rgcode")),
          sflag(rs.fieldIndex("sflag")), pcflag(rs.fieldIndex("pcflag")), seq(rs.fieldIndex("seq")) {}
};

// Anything but blanks and tabs.
bool hasText(std::string_view s) {
    return s.find_first_not_of(" \t") != std::string_view::npos;
}

// True when any of the nine fields holds something other than blanks and tabs.
bool hasAddress(const AddressFields& a) {
    for (const std::string* f : {&a.name, &a.address1, &a.address2, &a.address3, &a.address4, &a.town, &a.county,
                                 &a.postcode, &a.ref})
        if (hasText(*f)) return true;
    return false;
}

std::string stoppedAt(double processed, std::uint64_t line) {
    // A processed count of 0 means the failure came before any record was read, such as a layout
    // fault.
    if (processed == 0) return " The import stopped before the first record.";
    return " The import stopped at record " + numberText(processed) + " (line " + std::to_string(line) +
           " of the file).";
}

}  // namespace

void Importer::read(Form form, const std::string& mailFile, const LayoutRow& layout) {
    // Kept outside the try so each handler can report the last line reached.
    std::uint64_t line = 0;
    try {
        FixedLayout columns{};
        FieldNumbers numbers{};
        // A fixed layout is checked before mmwork is opened and field numbers after it; either way
        // a layout fault is raised before the file is looked at.
        if (form == Form::Fixed) columns = fixedLayout(layout);
        auto mm = db_.openTable("mmwork");
        if (form != Form::Fixed) numbers = fieldNumbers(layout);
        ReferenceLookup ref(db_);
        const RowFields f(*mm);

        const fs::path file = inputFile(mailFile);
        refuseUnreadable(file, mailFile);
        std::unique_ptr<LineReader> in;
        try {
            // Both comma splitters honour quotes, so in both a quoted cell
            // typed over several lines (a spreadsheet's) belongs to its record.
            in = std::make_unique<LineReader>(file, form == Form::Fixed ? RecordForm::Lines : RecordForm::QuotedFields);
        } catch (const NotRegularFile&) {
            throw ReaderFailure{ReaderFailure::Kind::NotRegularFile, mailFile, 0, {}};
        } catch (const std::system_error& e) {
            throw unexpected(failure::FileAccess, "Path/File access error: " + std::string(e.what()));
        }
        std::string record;
        // Only a "Y" skips a heading; a file with no line at all then fails as Input past end of
        // file.
        if (layout.skipFirst.toString() == "Y") {
            if (!in->readLine(record)) throw unexpected(failure::PastEndOfFile, "Input past end of file.");
            line = in->recordLine();
        }

        AddressFields a;
        int progress = 0;
        // A file of blank lines, or of a heading alone, is no job: blank
        // lines count as records only among records that hold something.
        bool anyLine = false, anyAddress = false;
        // The stop test runs before each record is read, so a stop never leaves a half-filled row.
        while (!(stopped_ && stopped_()) && in->readLine(record)) {
            line = in->recordLine();
            // Every record, a blank one included, is counted before coding, so report lines carry
            // this record number.
            counters_.processed += 1;
            // The status text goes out at records 10, 20, 30 and so on.
            if (++progress == 10) {
                progress = 0;
                if (status_) status_("Importing record " + numberStr(counters_.processed));
            }
            mm->addNew();
            // Each row starts with sflag "N" and seq 0; a coding that gives no seq leaves the 0.
            mm->setText(f.sflag, "N");
            mm->set(f.seq, 0);
            switch (form) {
            case Form::Fixed: cutFixed(record, columns, a); break;
            case Form::Quoted: rmvquotes(record, numbers, a); break;
            case Form::Plain: rmvcomma(record, numbers, a); break;
            }
            // Once a record with an address is seen the check stops; a line of blanks and tabs
            // alone sets neither flag.
            if (!anyAddress && hasText(record)) {
                anyLine = true;
                anyAddress = hasAddress(a);
            }
            mm->setText(f.name, a.name);
            mm->setText(f.address1, a.address1);
            mm->setText(f.address2, a.address2);
            mm->setText(f.address3, a.address3);
            mm->setText(f.address4, a.address4);
            mm->setText(f.town, a.town);
            mm->setText(f.county, a.county);
            mm->setText(f.postcode, a.postcode);
            mm->setText(f.ref, a.ref);

            // resreg prints its report lines and counts the record, so it is called once per
            // record.
            const Coding c = resreg(a, ref, report_, counters_);
            // A code the table cannot hold is passed over, as each coding step is.
            auto put = [&](int field, const Value& v) {
                try {
                    if (v.isText()) mm->setText(field, v.text());
                    else mm->set(field, v);
                } catch (const DbError&) {
                }
            };
            put(f.rscode, c.rscode);
            put(f.mscode, c.mscode);
            // rgcode and seq are written only when the coding gave them.
            if (c.rgcode) put(f.rgcode, *c.rgcode);
            if (c.seq) put(f.seq, *c.seq);
            if (c.pcflag) {
                try {
                    mm->setText(f.pcflag, std::string_view(&c.pcflag, 1));
                } catch (const DbError&) {
                }
            }
            // The row is stored even when a code was passed over.
            mm->update();
        }
        // After a stop the trailing checks are skipped, because the file was not read to its end.
        if (!(stopped_ && stopped_())) {
            // A Ctrl-Z ends the file; records after it would be left out of
            // a job that passes for the whole file.
            if (const std::uint64_t z = in->readRestForStrayCtrlZ())
                throw ReaderFailure{ReaderFailure::Kind::TextAfterEnd, mailFile, 0, {}, z};
            // Empty when no line held any text; NoAddresses when lines had text but every field
            // the layout reads was blank.
            if (!anyAddress)
                throw ReaderFailure{anyLine ? ReaderFailure::Kind::NoAddresses : ReaderFailure::Kind::Empty, mailFile,
                                    0, {}};
        }
    } catch (ReaderFailure& e) {
        // Only Unexpected failures get where the import stopped; the other kinds already name the
        // file and are rethrown as they are.
        if (e.kind == ReaderFailure::Kind::Unexpected) e.description += stoppedAt(counters_.processed, line);
        throw;
    } catch (const UnclosedQuote& e) {
        throw ReaderFailure{ReaderFailure::Kind::UnclosedQuote, mailFile, 0, {}, e.line(), e.lastLine()};
    } catch (const DbError& e) {
        // A database failure keeps the database's own number and description.
        throw unexpected(e.number(), e.description() + stoppedAt(counters_.processed, line));
    } catch (const std::system_error& e) {
        // Other system and standard failures are reported as Device I/O errors.
        throw unexpected(failure::DeviceIO, "Device I/O error: " + std::string(e.what()) +
                                                stoppedAt(counters_.processed, line));
    } catch (const std::exception& e) {
        throw unexpected(failure::DeviceIO, e.what() + stoppedAt(counters_.processed, line));
    }
}

}  // namespace qv::coding
