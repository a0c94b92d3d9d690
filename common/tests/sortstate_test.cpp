// Whether the job is sorted under the keys it has now: each key compared as
// the sortation reads it, so that a text stored in another form by the job
// parameters is no change and a real one is named.
#include "common/jobtables.h"
#include "common/parm/parmrecord.h"
#include "common/testing/parmkeys.h"
#include "common/testing/scratch.h"
#include "common/testing/sortedjob.h"
#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace qv::jobtables {
namespace {

class SortStateTest : public testkit::ScratchTest {
protected:
    // A job of one address with one bags row, sorted by `keys` on top of the delivered ones.
    void sortedBy(const std::map<std::string, db::Value>& keys) {
        testkit::setParmKeys(keys);
        testkit::writeSortedJob();
    }
    SortState state() {
        auto db = scratch().open(db::OpenMode::Exclusive);
        return sortState(*db);
    }
};

TEST_F(SortStateTest, KeysCompareAsTheSortationReadsThem) {
    struct Case {
        const char* key;
        db::Value sorted, now;
        bool changed;
    };
    const Case cases[] = {
        {"Geog", db::Value(), "N", false},        // the job parameters store "N" for a Null
        {"Geog", "N", "Y", true},
        {"ResOnly", "", "N", false},
        {"Mailsort120", "N", "Y", true},
        {"Mailsort120", "N", db::Value(), false},  // anything but "Y" is no Mailsort 120
        {"Mailsort120", "n", "N", false},
        {"BagLab", "Y", "N", true},
        {"BagLab", db::Value(), "N", true},       // neither "Y" nor "N" numbers labels otherwise
        {"BundleLab", "N", "N", false},
        {"BundleLab", "N", db::Value(), true},
        {"BundleLab", "Y", "N", true},
        {"BundleLab", "", "X", false},
        {"Weight", "100", "0100", false},
        {"Weight", "100", "101", true},
        {"BagMax", "abc", "abc", false},
        {"BundleMax", "5", "6", true},
        {"Selection", "", "0", false},
        {"Selection", "25", "26", true},
        {"Service", "M1", "m1", true},            // compared whole, as the sortation does
        {"Format", "LE", "LL", true},
        {"Postcode", "NE1 4", "NE1 5", true},
        // Keys that make no bag.
        {"Printer", "L", "E", false},
        {"LabelHeight", "38.1", "36", false},
        {"Company Name", "Brackwith Mailing", "Another House", false},
        {"JobRef", "JOB 7", "JOB 8", false},
        {"AddressLab", "Y", "N", false},
        {"ItemCnt", "Y", "N", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.sorted.toString() + " -> " + c.now.toString());
        sortedBy({{c.key, c.sorted}});
        ASSERT_EQ(state().kind, SortState::Kind::Sorted);
        testkit::setParmKeys({{c.key, c.now}});
        const SortState s = state();
        EXPECT_EQ(s.kind, c.changed ? SortState::Kind::KeysChanged : SortState::Kind::Sorted);
        if (c.changed) {
            ASSERT_EQ(s.changes.size(), 1u);
            EXPECT_EQ(s.changes[0].key, c.key);
        }
    }
}

// Bags that nothing, or not everything, kept says were made by the keys and
// data of now are no sorted job; nor are those whose files were not all put
// in place, or whose Post Office data has been loaded again since.
TEST_F(SortStateTest, BagsCountAsSortedOnlyWithAllTheyWereMadeByKept) {
    using Kind = SortState::Kind;
    auto change = [&](const std::function<void(db::Database&)>& f) {
        auto db = scratch().open(db::OpenMode::Exclusive);
        f(*db);
    };
    auto without = [](const std::string& key) {
        return [key](db::Database& db) {
            auto rs = db.openTable(SortKeys);
            rs->setIndex("PrimaryKey");
            rs->seek("=", db::Value(key));
            ASSERT_FALSE(rs->noMatch()) << key;
            rs->deleteCurrent();
        };
    };
    struct Case {
        std::string name;
        std::function<void(db::Database&)> change;
        Kind kind;
    };
    std::vector<Case> cases = {
        {"as sorted", [](db::Database&) {}, Kind::Sorted},
        {"no sortkeys", [](db::Database& db) { dropIfThere(db, SortKeys); }, Kind::KeptBefore},
        {"sortkeys empty", [](db::Database& db) { keepSortKeys(db, {}); }, Kind::KeptBefore},
        {"files being placed", [](db::Database& db) { filesPlacing(db, {}); }, Kind::Unplaced},
        {"files placed", [](db::Database& db) { filesPlacing(db, {}); filesPlaced(db, {}); }, Kind::Sorted},
        {"data loaded since", [](db::Database& db) { countDataLoad(db); }, Kind::DataLoaded},
        // Sorted before the loads were counted: from load 0, so only a load since tells.
        {"the load not kept", without("PO Data Load"), Kind::Sorted},
        {"the load not kept, data loaded since",
         [&](db::Database& db) {
             without("PO Data Load")(db);
             countDataLoad(db);
         },
         Kind::DataLoaded},
        {"bags emptied", [](db::Database& db) { makeSort(db, {}); }, Kind::NotSorted},
        {"no bags", [](db::Database& db) { dropSort(db); }, Kind::NotSorted},
        {"no addresses", [](db::Database& db) { dropJob(db); }, Kind::NoAddresses},
    };
    for (const char* key : {"Service", "Mailsort120", "Format", "Selection", "Weight", "BagMax", "BundleMax", "ResOnly",
                            "Geog", "Postcode", "BagLab", "BundleLab"})
        cases.push_back({std::string("without ") + key, without(key), Kind::KeptBefore});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        change([](db::Database& db) { dropIfThere(db, PoLoad); });  // no load counted before each case
        sortedBy({});
        change(c.change);
        EXPECT_EQ(state().kind, c.kind);
    }
}

// A sortation killed while it put its files in place left the ones it had
// not renamed in their temporary files: the next look that holds the
// database alone puts them in place, removes what the sortation left
// hidden, and the sort counts as whole; a file that is no longer the one it
// wrote (put back after a failure, gone, or another file under its
// temporary name) leaves the job not sorted and the files as they are.
TEST_F(SortStateTest, FilesAKilledSortLeftArePutInPlaceAtTheNextLook) {
    const auto write = [&](const std::string& name, const std::string& text) { scratch().writeBytes(name, text); };
    struct Case {
        const char* name;
        bool renamedAlready, tempThere, earlierBack, otherTemp;
        SortState::Kind kind;
    };
    const Case cases[] = {
        {"none renamed yet", false, true, false, false, SortState::Kind::Sorted},
        {"renamed already", true, false, false, false, SortState::Kind::Sorted},
        {"the earlier file put back", false, false, true, false, SortState::Kind::Unplaced},
        {"the temporary file gone", false, false, false, false, SortState::Kind::Unplaced},
        {"another file under the temporary name", false, true, false, true, SortState::Kind::Unplaced},
    };
    // What a killed sortation leaves hidden: an earlier file kept while the
    // files were put in place, and the report it was printing.
    const std::vector<std::string> leftovers = {".POADDR.CSV.k3pt01", ".printing.pdf.a1b2c3"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sortedBy({});
        std::filesystem::remove(dir() / "POFILE.DAT");
        write("POFILE.DAT", "earlier\r\n");
        write(".POFILE.DAT.abcdef", "new\r\n");
        for (const std::string& name : leftovers) write(name, "Mrs A Customer, 1 High Street\r\n");
        const std::string identity = fileIdentity(dir() / ".POFILE.DAT.abcdef");
        if (c.renamedAlready) std::filesystem::rename(dir() / ".POFILE.DAT.abcdef", dir() / "POFILE.DAT");
        if (!c.tempThere && !c.renamedAlready) std::filesystem::remove(dir() / ".POFILE.DAT.abcdef");
        if (c.earlierBack) write("POFILE.DAT", "earlier again\r\n");
        if (c.otherTemp) {
            // The same bytes in another file under the name.
            write(".other", "new\r\n");
            std::filesystem::rename(dir() / ".other", dir() / ".POFILE.DAT.abcdef");
        }
        {
            auto db = scratch().open(db::OpenMode::Exclusive);
            filesPlacing(*db, {{"POFILE.DAT", "./.POFILE.DAT.abcdef", identity}});
        }
        EXPECT_EQ(state().kind, c.kind);
        const bool placed = c.kind == SortState::Kind::Sorted;
        if (placed) EXPECT_EQ(scratch().readBytes("POFILE.DAT"), "new\r\n");
        else EXPECT_NE(scratch().readBytes("POFILE.DAT"), "new\r\n");
        EXPECT_EQ(std::filesystem::exists(dir() / ".POFILE.DAT.abcdef"), c.otherTemp);
        for (const std::string& name : leftovers) EXPECT_EQ(std::filesystem::exists(dir() / name), !placed) << name;
        // Once placed it stays so.
        EXPECT_EQ(state().kind, c.kind);
        for (const std::string& name : scratch().names())
            if (name.rfind('.', 0) == 0) std::filesystem::remove(dir() / name);
    }
}

// A look that does not hold the database alone cannot know that no
// sortation is still putting the files in place: it says so and touches
// nothing. The mark goes only as it was read: another one stays.
TEST_F(SortStateTest, OnlyALookThatHoldsTheDatabaseAloneFinishesAPlacement) {
    sortedBy({});
    scratch().writeBytes("POFILE.DAT", "earlier\r\n");
    scratch().writeBytes(".POFILE.DAT.abcdef", "new\r\n");
    const PlacingFile file{"POFILE.DAT", "./.POFILE.DAT.abcdef", fileIdentity(dir() / ".POFILE.DAT.abcdef")};
    {
        auto db = scratch().open(db::OpenMode::Exclusive);
        filesPlacing(*db, {file});
    }
    {
        auto db = scratch().open(db::OpenMode::Shared);
        EXPECT_TRUE(placingMarked(*db));
        const SortState s = sortState(*db);
        EXPECT_EQ(s.kind, SortState::Kind::Placing);
        EXPECT_EQ(notSortedText(s) + " " + runAgainText(s) + ".",
                  "A sortation is still putting the job's Post Office files in place, or another program has the "
                  "database open while they wait to be put in place. Wait until no other option is running.");
    }
    EXPECT_EQ(scratch().readBytes("POFILE.DAT"), "earlier\r\n");
    EXPECT_EQ(scratch().readBytes(".POFILE.DAT.abcdef"), "new\r\n");
    {
        auto db = scratch().open(db::OpenMode::Exclusive);
        EXPECT_TRUE(placingMarked(*db));
        // Another sortation's mark is not this one's to take away.
        PlacingFile other = file;
        other.identity += "0";
        db->beginTransaction();
        EXPECT_FALSE(filesPlaced(*db, {other}));
        db->commitTransaction();
        EXPECT_TRUE(placingMarked(*db));
        // Held alone, the look finishes it.
        EXPECT_EQ(sortState(*db).kind, SortState::Kind::Sorted);
        EXPECT_FALSE(placingMarked(*db));
    }
    EXPECT_EQ(scratch().readBytes("POFILE.DAT"), "new\r\n");
}

}  // namespace
}  // namespace qv::jobtables
