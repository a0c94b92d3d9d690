/*
 * Carries out the duplicate check without widgets. splitRecord cuts each record, and its selected
 * fields become an upper-case key without blanks. The key is cut into four parts and sought in the
 * work table; a match becomes a DuplicatePair for the Decider, and kept records go into both
 * tables under their record number. MakeTables and openTables must run before checkFile, and
 * seekKey leaves the found record current for OldText and deleteFound. writeOutput then walks
 * table CSV in record-number order into OUTPUT.CSV, and deduplicate chains these steps.
 */
#include "duplicates/dupcheck.h"

#include "common/text/chars.h"
#include "common/text/csv.h"
#include "common/text/delimited.h"
#include "common/text/files.h"
#include "common/text/lines.h"
#include "platform/files.h"

#include <QChar>

namespace qv::duplicates {

using db::DbError;
using db::FieldDef;
using db::FieldType;
using db::Value;

namespace {

std::size_t idx(int i) { return static_cast<std::size_t>(i); }

std::string fieldName(int i) { return "Field" + std::to_string(i); }

// Name of table CSV's overflow column, after Field1 to Field31.
const char* kMore = "More";

}  // namespace

void SplitComma(std::string_view record, Fields& fields) {
    qv::splitCommaFields(record, fields, qv::DoubledQuote::IsOneQuote);
}

void SplitFixed(std::string_view record, const FileLayout& layout, Fields& fields) {
    // fields is 0-based while layout.start and layout.end are indexed by column number, so column
    // i goes into fields[i - 1].
    const int columns = layout.fields < MaxColumns ? layout.fields : MaxColumns;
    fields.resize(idx(columns));
    for (int i = 1; i <= columns; ++i) {
        std::string& f = fields[idx(i - 1)];
        f.clear();
        const int start = layout.start[idx(i)];
        // A column with no start stays empty.
        if (start == 0) continue;
        // The MaxColumns-th column, or one followed by no start, runs to the end of the record
        // whatever its end says; with start 30 it is everything from position 30 on.
        const bool last = i == MaxColumns || layout.start[idx(i + 1)] == 0;
        const int end = layout.end[idx(i)];
        if (last)
            f = qv::mid(record, idx(start));
        else if (end >= start)
            f = qv::mid(record, idx(start), idx(end - start + 1));
    }
}

void splitRecord(std::string_view record, const FileLayout& layout, Fields& fields) {
    if (layout.delimited())
        SplitComma(record, fields);
    else
        SplitFixed(record, layout, fields);
}

namespace {

// The capitals of the two-byte characters (Latin, Greek, Cyrillic and the
// rest below U+0800), looked up once: every record's key goes through here.
const std::array<char32_t, 0x800>& twoByteUpper() {
    // A function-local static, filled once on first use and indexed by code point below U+0800.
    static const std::array<char32_t, 0x800> table = [] {
        std::array<char32_t, 0x800> t{};
        for (char32_t c = 0; c < 0x800; ++c) t[c] = QChar::toUpper(c);
        return t;
    }();
    return table;
}

}  // namespace

// ASCII is handled byte by byte; other characters are decoded from UTF-8, mapped through
// QChar::toUpper, and re-encoded only when the mapping changes them.
std::string keyUpper(std::string_view s) {
    std::string r;
    r.reserve(s.size() + 8);
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    const std::array<char32_t, 0x800>* two = nullptr;
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            // (c - 'a') as an unsigned byte is below 26 only for a-z, and flipping bit 0x20 gives
            // the capital: 'q' (0x71) becomes 'Q' (0x51).
            r += static_cast<char>(static_cast<unsigned char>(c - 'a') < 26 ? c ^ 0x20 : c);
            ++i;
            continue;
        }
        // One UTF-8 character; a byte that starts none is kept as it is.
        const std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        char32_t cp = len == 4 ? c & 0x07u : len == 3 ? c & 0x0Fu : c & 0x1Fu;
        // A character is decoded only when its lead is below 0xF8, its bytes fit in the string and
        // each follower has the form 10xxxxxx; C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        bool whole = len > 1 && c < 0xF8 && i + len <= n;
        for (std::size_t k = 1; whole && k < len; ++k) {
            whole = (p[i + k] & 0xC0) == 0x80;
            cp = (cp << 6) | (p[i + k] & 0x3Fu);
        }
        if (!whole) {
            r += static_cast<char>(c);
            ++i;
            continue;
        }
        char32_t up;
        if (cp < 0x800) {
            // The table is fetched only once a two-byte character appears.
            if (!two) two = &twoByteUpper();
            up = (*two)[cp];
        } else {
            up = QChar::toUpper(cp);
        }
        // An unchanged character is copied as its own bytes; a changed one is re-encoded, which
        // can change the byte count.
        if (up == cp)
            r.append(s.substr(i, len));
        else
            appendUtf8(r, up);
        i += len;
    }
    return r;
}

// Each selected field is added after trimming the key so far, and the result is cut to KeyLength.
// Blanks are removed only at the end, so they still count toward the limit. "Smith " then " J"
// gives "SMITH ", then "SMITH J", then "SMITHJ"; selected fields past the record's end add
// nothing.
std::string BuildKey(const Fields& fields, const std::vector<bool>& selected) {
    std::string key;
    for (std::size_t k = 0; k < selected.size(); ++k) {
        if (!selected[k]) continue;
        const std::string_view field = k < fields.size() ? std::string_view(fields[k]) : std::string_view();
        // The cut to 1000 characters comes before the blanks go.
        key = qv::left(qv::trim(key) + keyUpper(field), KeyLength);
    }
    std::string out;
    out.reserve(key.size());
    for (const char c : key)
        if (c != ' ') out += c;
    return out;
}

KeyParts keyParts(std::string_view key) {
    // Keys compare without regard to trailing blanks, so the padding of each
    // part to 250 is left out of the file: a million padded keys would fill
    // gigabytes. An empty part is one blank, as the field refuses "".
    const std::string cut = qv::left(key, KeyLength);
    KeyParts parts;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // Part i covers 1-based positions i × 250 + 1 to (i + 1) × 250, so parts[1] is 251-500. A
        // 300-character key leaves parts[2] and parts[3] as one blank.
        parts[i] = qv::rtrim(qv::mid(cut, i * KeyPartLength + 1, KeyPartLength));
        if (parts[i].empty()) parts[i] = " ";
    }
    return parts;
}

std::string NewText(const Fields& fields) {
    std::string text;
    // An empty field is left out together with its line end, so the dialog lists filled fields
    // only.
    for (const auto& f : fields)
        if (!f.empty()) text += f + "\r\n";
    return text;
}

// ---- DupWork.mdb -----------------------------------------------------------

std::unique_ptr<DupWork> DupWork::open() {
    return std::make_unique<DupWork>(db::Database::open(WorkDatabase, db::OpenMode::Exclusive));
}

db::TableDef DupWork::workDef() {
    db::TableDef t{"work", {}, {}};
    t.fields.push_back(FieldDef{"RecNum", FieldType::Double});
    for (int i = 1; i <= 4; ++i) {
        FieldDef f{fieldName(i), FieldType::Text, static_cast<int>(KeyPartLength)};
        // Zero-length text is refused here, which is why keyParts stores an empty part as one
        // blank.
        f.allowZeroLength = false;
        t.fields.push_back(f);
    }
    // seekKey seeks on this index over the four parts.
    t.indexes.push_back(db::IndexDef{"Key1", {"Field1", "Field2", "Field3", "Field4"}});
    return t;
}

db::TableDef DupWork::csvDef() {
    // Memo fields: a field of any length is kept whole, and the fields of a
    // record beyond the 31st go into More as one comma-separated text.
    db::TableDef t{"CSV", {}, {}};
    t.fields.push_back(FieldDef{"RecNum", FieldType::Double});
    for (int i = 1; i <= FieldSlots; ++i) t.fields.push_back(FieldDef{fieldName(i), FieldType::Memo, 0});
    t.fields.push_back(FieldDef{kMore, FieldType::Memo, 0});
    // The index on RecNum lets seekKey find a record by number and gives forEachKept its
    // record-number order.
    t.indexes.push_back(db::IndexDef{"Key1", {"RecNum"}});
    return t;
}

void DupWork::MakeTables() {
    // The recordsets are released before their tables are dropped and re-created; openTables must
    // follow.
    work_.reset();
    csv_.reset();
    db_->dropTable("work");
    db_->createTable(workDef());
    db_->dropTable("CSV");
    db_->createTable(csvDef());
}

void DupWork::openTables() {
    work_ = db_->openTable("work");
    work_->setIndex("Key1");
    csv_ = db_->openTable("CSV");
    csv_->setIndex("Key1");
}

int64_t DupWork::seekKey(const KeyParts& parts) {
    // All four parts must match. The RecNum found is then sought in CSV, so both tables stand on
    // the same record for OldText and deleteFound.
    work_->seek(db::SeekOp::Eq, {Value(parts[0]), Value(parts[1]), Value(parts[2]), Value(parts[3])});
    if (work_->noMatch()) return 0;
    const Value recNum = work_->get(0);
    csv_->seek(db::SeekOp::Eq, {recNum});
    // A key without its field row is a database error, not "no match".
    if (csv_->noMatch()) throw DbError(db::err::NoCurrentRecord, "The kept record has no fields in table CSV.");
    return recNum.toInt();
}

void DupWork::readFields(Fields& fields) {
    // Each slot read once; the Nulls after the record's last field are cut off.
    fields.clear();
    std::size_t count = 0;
    for (int i = 1; i <= FieldSlots; ++i) {
        const Value v = csv_->get(i);
        fields.push_back(v.toString());
        // count tracks the last non-Null slot: a record with slots 1-3 set and 4-31 Null comes
        // back with 3 fields.
        if (!v.isNull()) count = idx(i);
    }
    fields.resize(count);
    const Value more = csv_->get(FieldSlots + 1);
    // An overflow text restores the fields from the 32nd on: the list is first padded to 31, then
    // More is parsed as one CSV record.
    if (!more.isNull()) {
        fields.resize(idx(FieldSlots));
        for (auto& f : qv::parseCsvRecord(more.text())) fields.push_back(std::move(f));
    }
}

std::string DupWork::OldText() {
    Fields fields;
    readFields(fields);
    return NewText(fields);
}

void DupWork::deleteFound() {
    // Both deletes rely on seekKey having left the record current in each table.
    csv_->deleteCurrent();
    work_->deleteCurrent();
}

void DupWork::AddRecord(int64_t recNum, const KeyParts& parts, const Fields& fields) {
    // RecNum is stored as a Double in both tables.
    const Value number(static_cast<double>(recNum));
    work_->addNew();
    work_->set(0, number);
    for (int i = 0; i < 4; ++i) work_->set(i + 1, Value(parts[idx(i)]));
    work_->update();

    csv_->addNew();
    csv_->set(0, number);
    // A field the record does not have stays Null, so that the record keeps
    // its own number of fields.
    for (int i = 1; i <= FieldSlots && idx(i) <= fields.size(); ++i) csv_->set(i, Value(fields[idx(i - 1)]));
    // Fields past the 31st go into More, each quoted and comma-separated. A 33-field record stores
    // its 32nd and 33rd fields there, and readFields parses them back.
    if (fields.size() > idx(FieldSlots)) {
        std::string more;
        for (std::size_t k = idx(FieldSlots); k < fields.size(); ++k) {
            if (k > idx(FieldSlots)) more += ',';
            more += qv::csvQuoted(fields[k]);
        }
        csv_->set(FieldSlots + 1, Value(std::move(more)));
    }
    csv_->update();
}

void DupWork::forEachKept(const std::function<void(int64_t, const Fields&)>& visit) {
    Fields fields;
    // The index on RecNum gives record-number order; one Fields buffer is reused for every row.
    for (csv_->moveFirst(); !csv_->eof(); csv_->moveNext()) {
        readFields(fields);
        visit(csv_->get(0).toInt(), fields);
    }
}

// ---- the run ---------------------------------------------------------------

RunEnd checkFile(DupWork& work, const CheckSetup& setup, Decider& decider, const RunHooks& hooks) {
    // setup.file is read when set, otherwise the shown path converted from UTF-8; the layout's
    // file type picks how lines are read.
    qv::LineReader in(setup.file.empty() ? qv::pathFromUtf8(setup.path) : setup.file,
                      recordForm(setup.layout.fileType));
    int64_t recNum = 1;
    // counter starts at 1, so the first refresh comes after nine records, at number 10, and then
    // every ten records: 1, 10, 20, 30 are shown.
    int counter = 1;
    if (hooks.showRecord) hooks.showRecord(recNum);
    std::string record;
    Fields fields;
    bool cancelled = false;
    while (!cancelled && in.readLine(record)) {
        splitRecord(record, setup.layout, fields);
        const KeyParts parts = keyParts(BuildKey(fields, setup.selected));
        const int64_t earlier = work.seekKey(parts);
        // Record numbers start at 1, so 0 from seekKey means no kept record has this key yet.
        if (earlier == 0) {
            work.AddRecord(recNum, parts, fields);
        } else {
            DuplicatePair pair{recNum, earlier, NewText(fields), work.OldText()};
            switch (decider.decide(pair)) {
            // Leaving both stores the new record as well; a later record with the same key is then
            // compared with the lowest-numbered copy, as seekKey finds it.
            case Decision::LeaveBoth: work.AddRecord(recNum, parts, fields); break;
            case Decision::DeleteEarlier:
                work.deleteFound();
                work.AddRecord(recNum, parts, fields);
                break;
            // The new record is not stored, so it never reaches the output.
            case Decision::DeleteNew: break;
            }
        }
        ++recNum;
        if (++counter == 10) {
            if (hooks.showRecord) hooks.showRecord(recNum);
            counter = 0;
        }
        // goOn is asked after each record, so a cancel takes effect only between records.
        if (hooks.goOn && !hooks.goOn()) cancelled = true;
    }
    // The work is committed whether or not the run was cancelled.
    work.commit();
    return cancelled ? RunEnd::Cancelled : RunEnd::Completed;
}

void writeOutput(DupWork& work, int listEntries, const std::filesystem::path& file) {
    // The writer replaces the file only when it is whole: a failed write
    // leaves no cut-off file that looks like a finished one.
    qv::CsvWriter out(file, qv::LineEnd::CRLF);
    // A zero or negative listEntries sets no minimum.
    const std::size_t n = listEntries > 0 ? idx(listEntries) : 0;
    work.forEachKept([&](int64_t, const Fields& fields) {
        // Each line has at least n values: with listEntries 5, a three-field record gets two
        // trailing "".
        const std::size_t values = fields.size() > n ? fields.size() : n;
        for (std::size_t k = 0; k < values; ++k)
            out.quoted(k < fields.size() ? qv::trim(fields[k]) : std::string());
        out.endRecord();
    });
    out.close();
}

RunEnd deduplicate(const CheckSetup& setup, Decider& decider, const RunHooks& hooks) {
    // Same order as the window: open, re-make and open the tables, then run; OUTPUT.CSV is written
    // only when the run completes.
    auto work = DupWork::open();
    work->MakeTables();
    work->openTables();
    const RunEnd end = checkFile(*work, setup, decider, hooks);
    if (end == RunEnd::Completed) writeOutput(*work, setup.layout.fields, qv::filePath(OutputFile));
    return end;
}

}  // namespace qv::duplicates
