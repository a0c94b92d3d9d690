// The typed layout of a customer's file: for eight address parts a start
// position and a length (fixed columns) or a field number and a number of
// fields (comma-delimited), one row of `data` per file. The checks made
// before a row is stored, and the row's fields.
//
// The import reads a row by its own part fields (name1 .. ref), in which the
// name, the address lines and the postcode lie in pieces; the typed numbers
// of those five parts are kept beside them. A store writes both, so that what
// the form stored is what the import reads, and a load shows what the import
// reads.
#pragma once

#include "common/db/database.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace qv::console::typed {

// The eight parts in the order every check visits them.
enum Part : int { Name, Address1, Address2, Address3, Town, County, Postcode, Ref, PartCount };
inline constexpr int BoxCount = 2 * PartCount;  // first box, second box, part by part

// The layout type, stored in `type` as "A", "C" or "N".
enum class Kind { Fixed, Comma, NoQuotes };
std::string typeCode(Kind k);
// "A" is Fixed, "C" Comma, any other value NoQuotes.
Kind kindOf(const std::string& type);

// The row's field of each box ("namefrom", "namelength", ... "reflength").
const std::array<std::string, BoxCount>& boxFields();

// The caption of each box's label for a layout type.
const char* caption(int box, Kind k);

// A box's number: its text read as digits, an empty text 0.
long boxValue(const std::string& text);

// What a failed check asks of the form.
struct CheckFailure {
    enum class Focus { FileBox, Box, Stay };
    std::string message;
    Focus focus = Focus::Stay;
    int box = -1;  // Focus::Box: the box to correct
};

// The checks before storing, in their order: the file test, then the limits
// of the layout type, part by part; at most one failure.
std::optional<CheckFailure> valid(const std::string& file, Kind kind, const std::array<std::string, BoxCount>& boxes);

// The stored files, in the order of index File.
std::vector<std::string> listFiles(db::Database& db);

// A stored row: its type and the sixteen numbers as box texts. A part the
// import reads in pieces shows the typed numbers stored for it when they are
// what the import reads; otherwise (a row another writer made) the part as
// the import reads it, or where it begins when no one pair can say it (a
// postcode in two fixed-column pieces, fields that do not follow each other).
struct Stored {
    std::string type;
    std::array<std::string, BoxCount> boxes;
};
std::optional<Stored> load(db::Database& db, const std::string& file);

// Where a store puts a file's layout, and what the next import then reads.
struct Destination {
    std::string file;       // the row's file: as given, or as MailFile names the same file
    bool jobsFile = false;  // MailFile names this file: the next import reads this row
    std::string mailFile;   // parmcode MailFile as it stands
};
// A name that is the job's file in other letters, by its full path or with
// blanks after it is the job's file: its layout goes to the row the import
// finds by MailFile.
Destination destination(db::Database& db, const std::string& file);

// Stores type and the sixteen numbers in the row of the destination, or a new
// row with its file, and the import's part fields of the five parts the
// import reads in pieces: a part shown as load shows it is kept as it was
// made (unless the type changes between fixed columns and fields), any other
// is written from its numbers. SkipFirst and MailFile are never touched.
// DbError on failure.
Destination store(db::Database& db, const std::string& file, Kind kind,
                  const std::array<std::string, BoxCount>& boxes);

// What the user is told after a store for a file that is not the job's:
// which file the next Apply Mailsort Codes imports, and how to make this
// file the job's.
std::string notJobsFileText(const std::string& file, const std::string& mailFile);

// Deletes the file's row; false when it has none.
bool remove(db::Database& db, const std::string& file);

}  // namespace qv::console::typed
