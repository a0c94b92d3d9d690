// The job's work tables that several programs read: mmwork (one row per
// address, made by the import), codedwith (the load of the Post Office data
// its codes were made from), bags (one row per line of the line report, made
// by the sortation, read by the labels) and sortkeys (the job keys and the
// load the sortation made those bags by), the count of the Post Office data's
// loads (poload), and the one answer to "is this job sorted".
#pragma once

#include "common/db/database.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qv::parm {
class ParmRecord;
}

namespace qv::jobtables {

inline constexpr const char* Mmwork = "mmwork";
inline constexpr const char* Bags = "bags";
inline constexpr const char* SortKeys = "sortkeys";
inline constexpr const char* CodedWith = "codedwith";
inline constexpr const char* PoLoad = "poload";

// The sortation's Post Office files, put in place as one sort.
namespace sortfile {
inline constexpr const char* PoAddr = "POADDR.CSV";
inline constexpr const char* PoLine = "POLINE.CSV";
inline constexpr const char* PoFile = "POFILE.DAT";
inline constexpr const char* PoPlan = "POPLAN.CSV";
inline constexpr const char* All[] = {PoAddr, PoLine, PoFile, PoPlan};
}  // namespace sortfile

// Field names of bags (they hold blanks).
namespace bagfield {
inline constexpr const char* BagNumber = "Bag Number";
inline constexpr const char* LabelStart = "Label Start";
inline constexpr const char* LabelNumber = "Label Number";
inline constexpr const char* BundleNumber = "Bundle Number";
inline constexpr const char* Seq = "Seq";
}  // namespace bagfield

// mmwork: name, address1-4, town, county, postcode, ref, mscode, rscode,
// rgcode, sflag, pcflag, seq; Key1 on mscode, Key2 on seq.
db::TableDef mmworkDef();
// bags: the five Double fields; PrimaryKey on "Bag Number", Key2 on "Label Number".
db::TableDef bagsDef();

// sortkeys: "key" (a parmcode key's name, PrimaryKey) and "value" (its text).
db::TableDef sortKeysDef();

// Drops the table; a table that is not there is no error (3376 passed over).
void dropIfThere(db::Database& db, const std::string& table);

// ---- The Post Office data and the job coded from it ---------------------------

// The load of the Post Office data that the reference tables hold: every
// load counts it up, so that a job coded or sorted from an earlier load can
// tell. 0 before the first load counted; a job coded or sorted before the
// loads were counted counts as made from load 0, so that only a load since
// then tells against it.
std::int64_t dataLoad(db::Database& db);
// Counts a new load: inside the load's own transaction.
void countDataLoad(db::Database& db);

// A new job: mmwork made afresh and empty, the last job's sort dropped, and
// the load of the Post Office data now held kept as the one its codes are
// made from. Inside the caller's transaction.
void newJob(db::Database& db);
// Drops mmwork with the load it was coded from and its sort: no job.
void dropJob(db::Database& db);

// Whether the codes in mmwork were made from the Post Office data held now
// (false: the data has been loaded again since).
bool codedFromDataHeld(db::Database& db);

// ---- The sort and its keys ---------------------------------------------------

// A parmcode key and its text as the sortation reads it (Null as "").
using KeyValues = std::vector<std::pair<std::string, std::string>>;

// The keys that decide the bags and what the labels print from them:
// Service, Mailsort120, Format, Selection, Weight, BagMax, BundleMax,
// ResOnly, Geog, Postcode, and BagLab and BundleLab, which number the labels
// that bags places ranges by.
KeyValues sortKeyValues(const parm::ParmRecord& parm);

// Drops bags and the keys it was made by: the job is then not sorted.
void dropSort(db::Database& db);
// Makes bags and sortkeys afresh and empty, and stores `keys` in sortkeys
// with the load of the Post Office data held now (none: an unsorted job).
// Inside the caller's transaction, so that the bags and what they were made
// by are stored together.
void makeSort(db::Database& db, const KeyValues& keys);
// Makes sortkeys afresh holding `keys` and the load held now, bags left as
// they are.
void keepSortKeys(db::Database& db, const KeyValues& keys);
// One of the sort's files, written out but not yet in place: its name, the
// temporary file that holds it and that file's identity (fileIdentity),
// which the rename keeps.
struct PlacingFile {
    std::string final, temporary, identity;
};
// The sort's files are being put in place: until filesPlaced() the job does
// not count as sorted, so that a failure or a kill between its rows and its
// files never passes for a sort. Inside the transaction that stores the bags.
void filesPlacing(db::Database& db, const std::vector<PlacingFile>& files);
// Takes the mark away if it is the one `files` made, inside the caller's
// transaction; false when the mark standing is another's, which stays.
bool filesPlaced(db::Database& db, const std::vector<PlacingFile>& files);

// The hidden files a killed sortation left beside the Post Office files and
// its report (temporary files, earlier files kept while they were put in
// place), removed. Only where no sortation can be running: by a program
// holding the database for its sole use.
void removeSortLeftovers();

struct KeyChange {
    std::string key, then, now;
};

struct SortState {
    enum class Kind {
        Sorted,       // bags made by the keys parmcode holds now, from the data held now
        NoAddresses,  // no mmwork, or no row in it
        NotSorted,    // no bags rows
        KeptBefore,   // bags made before their keys were kept (sortkeys missing, empty or short of a key)
        Unplaced,     // the sortation that made the bags did not put all its files in place
        Placing,      // its files wait to be put in place, and another program holds the database:
                      // a sortation still putting them there, perhaps
        DataLoaded,   // the Post Office data has been loaded since the sort
        KeysChanged,  // sorted, but a key that decides the bags has changed since
    };
    Kind kind = Kind::NotSorted;
    std::vector<KeyChange> changes;  // KeysChanged: each key as sorted and as it is now
    bool codesStale = false;         // not sorted, and its codes too are of an earlier load

    bool sorted() const { return kind == Kind::Sorted; }
};

// Whether the job in mmwork is sorted under the keys parmcode holds now,
// each compared as the sortation reads it (a Null Geog is the "N" stored
// later, "0100" weighs what "100" does), and from the Post Office data held
// now, with all its files in place. A sortation killed while it put its
// files in place left the files it had not renamed yet in their temporary
// files. Only a program that holds the database for its sole use can know
// that no sortation is still putting them there: it puts them in place
// (each only if still the file the sortation wrote), takes the mark away if
// it is still the one it read, removes what the sortation left hidden, and
// the sort counts as whole. Any other program touches nothing and is told
// Placing. A database that cannot be read or written throws its DbError:
// never a yes.
SortState sortState(db::Database& db);

// Whether the job's sort is marked as having files still to put in place,
// which only a program holding the database for its sole use may finish.
bool placingMarked(db::Database& db);

// "the bag limit was "1000" when the job was sorted and is now "2000"", the
// changes joined by "; ".
std::string changesText(const std::vector<KeyChange>& changes);

// For a job that has bags but does not count as sorted (KeptBefore,
// Unplaced, Placing, DataLoaded, KeysChanged): why, as a sentence ("The Post
// Office data has been loaded since the job was sorted."), and what to run
// or do before it does ("Run Print PO Reports again", with Apply Mailsort
// Codes where the codes are of an earlier load; for Placing, to wait), to
// which each program adds what then.
std::string notSortedText(const SortState& state);
std::string runAgainText(const SortState& state);

}  // namespace qv::jobtables
