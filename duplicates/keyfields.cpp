/*
 * Reads the first records of a chosen file to learn its format and build the key list that the
 * form shows. scanKeyFields first checks the file as text. It then reads the first record in the
 * record form that the file's type needs and refuses stray end marks, empty first records and, for
 * fixed columns, files with too few records. Fields come either from a comma split of the first
 * record (SplitFirst) or from column positions shared by the first three records (FindColumns,
 * built on the blank tests in the unnamed namespace). keyCaption names each entry, and every
 * problem comes back inside KeyScan rather than as an exception.
 */
#include "duplicates/keyfields.h"

#include "common/text/chars.h"
#include "common/text/delimited.h"
#include "common/text/files.h"
#include "common/text/lines.h"
#include "common/text/textfile.h"
#include "platform/files.h"

#include <system_error>

namespace qv::duplicates {

namespace {

using Chars = std::vector<std::string_view>;

// A position past the end of a record holds no character, which is not a blank.
bool blankAt(const Chars& rec, int p) {
    // Positions are 1-based indexes into the record's characters, so p of 0 or below is no blank
    // either. Only a single space counts, which makes a tab text.
    return p >= 1 && p <= static_cast<int>(rec.size()) && rec[static_cast<std::size_t>(p - 1)] == " ";
}

// True only when positions from to from+3 all hold a blank. Because a position past the end is no
// blank, fewer than four characters left always gives false.
bool fourBlanksFrom(const Chars& rec, int from) {
    for (int q = from; q < from + 4; ++q)
        if (!blankAt(rec, q)) return false;
    return true;
}

// Text starts at p in this record: four blanks before it (positions 1 to 4
// while p is below 5) and no blank at p.
bool startsAt(const Chars& rec, int p) { return fourBlanksFrom(rec, p < 5 ? 1 : p - 4) && !blankAt(rec, p); }

}  // namespace

bool FileLayout::delimited() const { return qv::isDelimited(fileType); }

qv::RecordForm recordForm(std::string_view fileType) {
    return qv::isDelimited(fileType) ? qv::RecordForm::QuotedFields : qv::RecordForm::Lines;
}

std::string GetFileType(std::string_view firstRecord) { return qv::DetectType(firstRecord); }

FirstFields SplitFirst(std::string_view firstRecord) {
    FirstFields f;
    qv::splitCommaFields(firstRecord, f.texts, qv::DoubledQuote::IsOneQuote);
    // A first record of 40 fields gives 30 entries. The fields past the 30th get no entry in the
    // list.
    if (f.texts.size() > static_cast<std::size_t>(MaxColumns)) f.texts.resize(MaxColumns);
    return f;
}

FirstFields FindColumns(std::string_view record1, std::string_view record2, std::string_view record3,
                        FileLayout& layout) {
    const Chars r1 = qv::charsOf(record1), r2 = qv::charsOf(record2), r3 = qv::charsOf(record3);
    std::array<std::string, MaxColumns + 2> text;
    layout.start.fill(0);
    layout.end.fill(0);
    // Column 1 always starts at position 1, and the scan begins inside it. Its text is therefore
    // collected even when the record opens with blanks.
    layout.start[1] = 1;
    int n = 1;
    bool inside = true;
    const int len = static_cast<int>(r1.size());
    auto idx = [](int i) { return static_cast<std::size_t>(i); };

    // Example with "Smith     Leeds     LS1", "Jones     York      YO1" and "Brown     Bath
    // BA1". Position 6 is blank in all three and 7..10 are blank in the first, so column 1 ends.
    // Position 11 follows four blanks, so column 2 starts there and column 1 ends at 10. Column 2
    // closes at 16 and column 3 starts at 21. The loop stops before the last position, which is
    // handled after it.
    for (int p = 1; p < len; ++p) {
        // Outside a column, only a position where text starts in at least one of the three records
        // can open the next column. Every other position is skipped.
        if (!inside && !(startsAt(r1, p) || startsAt(r2, p) || startsAt(r3, p))) continue;
        if (!inside) {
            if (n > MaxColumns) continue;  // no 31st column: the 30th runs on
            layout.start[idx(n)] = p;
            // The previous column ends just before the new start. Its end therefore takes in the
            // blanks that follow its text, as end[1] = 10 in the example.
            if (n >= 2 && p > 1) layout.end[idx(n - 1)] = p - 1;
        }
        inside = true;
        text[idx(n)] += r1[idx(p - 1)];
        // The character at p has already been added, so a closing blank stays at the end of that
        // column's text, as in "Smith ".
        const bool ends = blankAt(r1, p) && blankAt(r2, p) && blankAt(r3, p) && fourBlanksFrom(r1, p + 1);
        if (ends) {
            // A column whose text in the first record is all blank gets "Field" plus its number as
            // its text, so its caption is not empty.
            if (qv::trim(text[idx(n)]).empty()) text[idx(n)] = "Field" + std::to_string(n);
            ++n;
            inside = false;
        }
    }
    // The last position is added without an end test, and the open column ends at the record's
    // length. When the first record ended in blanks that closed a column, n already counts a
    // column that never started. That column gets end = len, start 0 and an empty text, and it is
    // still returned.
    if (len >= 1) {
        if (inside) text[idx(n)] += r1[idx(len - 1)];
        if (n <= MaxColumns) layout.end[idx(n)] = len;
    }

    FirstFields f;
    // n never passes 31, because it grows only inside a column and a column opens only while n is
    // at most 30. Capping at 30 drops the count that would stand for the unstarted 31st.
    const int count = n <= MaxColumns ? n : MaxColumns;
    for (int i = 1; i <= count; ++i) f.texts.push_back(std::move(text[idx(i)]));
    return f;
}

std::string keyCaption(int i, bool headings, const std::string& fieldText) {
    if (headings) return fieldText;
    // By character codes, 64 + 1 is 'A' and 64 + 26 is 'Z'.
    if (i >= 1 && i <= 26) return std::string("Column ") + static_cast<char>(64 + i);
    // For entries 27 to 30, 38 + i gives 'A' to 'D' and the letter is doubled: 27 gives "Column
    // AA" and 30 gives "Column DD".
    const char c = static_cast<char>(38 + i);
    return std::string("Column ") + c + c;
}

KeyScan scanKeyFields(const std::filesystem::path& file, bool headings) {
    KeyScan scan;
    switch (qv::checkTextFile(file)) {
    case qv::FileProblem::None: break;
    case qv::FileProblem::NotFound: scan.problem = ScanProblem::NotFound; return scan;
    case qv::FileProblem::NotRegular: scan.problem = ScanProblem::NotRegular; return scan;
    case qv::FileProblem::CannotOpen: scan.problem = ScanProblem::CannotOpen; return scan;
    case qv::FileProblem::Utf16: scan.problem = ScanProblem::Utf16; return scan;
    case qv::FileProblem::NotText: scan.problem = ScanProblem::NotText; return scan;
    case qv::FileProblem::Empty: scan.problem = ScanProblem::Empty; return scan;
    case qv::FileProblem::TextAfterEnd:
        scan.problem = ScanProblem::TextAfterEnd;
        scan.line = 1;
        return scan;
    }
    try {
        std::string r1, r2, r3;
        // The first line tells a comma-delimited file, whose records the run
        // reads with the line breaks inside their quoted fields: so are they
        // read here, from the first on.
        std::string fileType;
        {
            // The probe reads one plain line only to learn the type. The reader that joins quoted
            // line breaks is then opened on that type and reads the file again from its start.
            qv::LineReader probe(file);
            if (probe.readLine(r1)) fileType = GetFileType(r1);
        }
        qv::LineReader in(file, recordForm(fileType));
        const bool first = in.readLine(r1);
        // Short-circuit evaluation reads r2 and r3 only while each earlier read succeeds, so three
        // is true only with at least three records.
        const bool three = first && in.readLine(r2) && in.readLine(r3);
        // The run reads to the first Ctrl-Z: records after one would be
        // missing from OUTPUT.CSV, and may be the records the scan lacks.
        if (const std::uint64_t at = in.readRestForStrayCtrlZ()) {
            scan.problem = ScanProblem::TextAfterEnd;
            scan.line = at;
            return scan;
        }
        if (!first) {
            scan.problem = ScanProblem::Empty;
            return scan;
        }
        if (r1.empty()) {
            scan.problem = ScanProblem::EmptyFirstRecord;
            return scan;
        }
        // The type is taken again from r1 as read in its record form, which may span several lines
        // of the file.
        scan.layout.fileType = GetFileType(r1);
        FirstFields fields;
        if (scan.layout.delimited()) {
            fields = SplitFirst(r1);
        } else {
            // Only a fixed-column file needs three records. A delimited file with a single record
            // is accepted.
            if (!three) {
                scan.problem = ScanProblem::TooFewLines;
                return scan;
            }
            fields = FindColumns(r1, r2, r3, scan.layout);
        }
        scan.layout.fields = static_cast<int>(fields.texts.size());
        for (int i = 1; i <= scan.layout.fields; ++i)
            scan.captions.push_back(keyCaption(i, headings, fields.texts[static_cast<std::size_t>(i - 1)]));
    } catch (const qv::UnclosedQuote& e) {
        // The reader's exception carries the line where the quote opens and the last line read.
        // Both go into the scan for the message.
        scan.problem = ScanProblem::UnclosedQuote;
        scan.line = e.line();
        scan.lastLine = e.lastLine();
    } catch (const std::system_error&) {
        // A failure to open or read the file while the records are read is reported as CannotOpen.
        scan.problem = ScanProblem::CannotOpen;
    }
    return scan;
}

}  // namespace qv::duplicates
