// One job, one chain: the sortation sorts only codes made from the Post
// Office data held now, declares every selection it bags, and stores its
// rows and its four files as one sort or leaves the job not sorted.
#include "platform/testing/recordingprinter.h"
#include "sortation/sortrun.h"
#include "sortation/tests/fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace qv::sortation {
namespace {

using platform::RecordingPrinter;
namespace fs = std::filesystem;
using Kind = jobtables::SortState::Kind;

constexpr const char* kFiles[] = {"POADDR.CSV", "POLINE.CSV", "POFILE.DAT", "POPLAN.CSV"};

class Chain : public fixture::SortFolder {
protected:
    RunResult sort() {
        printer_.clear();
        auto db = open();
        return runSortation(*db, printer_);
    }
    Kind sortKind() {
        // As the labels and the copy look: the database held alone.
        auto db = db::Database::open("mailsort.mdb", db::OpenMode::Exclusive);
        return jobtables::sortState(*db).kind;
    }
    std::vector<std::string> codes() { return column("mmwork", "mscode"); }
    std::map<std::string, std::string> files() {
        std::map<std::string, std::string> f;
        for (const char* name : kFiles)
            if (fs::is_regular_file(dir_ / name)) f[name] = fileBytes(name);
        return f;
    }
    std::vector<std::string> hidden() {
        std::vector<std::string> names;
        for (const std::string& name : scratch_->names())
            if (name.rfind('.', 0) == 0) names.push_back(name);
        return names;
    }
    RecordingPrinter printer_;
};

// A job coded from other Post Office data than the tables hold now is not
// sorted: its codes would be grouped, described and bagged by data they were
// not made from. Coded again, it sorts.
TEST_F(Chain, CodesFromAnEarlierLoadOfThePostOfficeDataAreNotSorted) {
    addLabels({{"12345", "NEWTOWN DIRECT"}, {"111", "OLDTOWN RESIDUE"}});
    const std::string loadedSince =
        "The Post Office data has been loaded since the job was coded, so its codes may not be those of the data now "
        "held. Run Apply Mailsort Codes again, then Print PO Reports.";
    const struct {
        const char* name;
        std::function<void(db::Database&)> change;
        std::string refusal;  // none: it sorts
    } cases[] = {
        {"the data loaded since the job was coded", [](db::Database& db) { jobtables::countDataLoad(db); },
         loadedSince},
        // A job coded before the loads were counted is of load 0.
        {"coded before the loads were counted", [](db::Database& db) { jobtables::dropIfThere(db, "codedwith"); },
         ""},
        {"coded before the loads were counted, the data loaded since",
         [](db::Database& db) {
             jobtables::dropIfThere(db, "codedwith");
             jobtables::countDataLoad(db);
         },
         loadedSince},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            auto db = open();
            jobtables::dropIfThere(*db, "poload");
        }
        makeMmwork(join({group("11101", 3), group("12345", 30)}));
        ASSERT_EQ(sort().status, RunStatus::Completed);
        const auto sortedFiles = files();
        const auto bags = column("bags", "Bag Number");
        {
            auto db = open();
            c.change(*db);
        }
        const RunResult r = sort();
        if (c.refusal.empty()) {
            EXPECT_EQ(r.status, RunStatus::Completed);
            continue;
        }
        EXPECT_EQ(r.status, RunStatus::Refused);
        EXPECT_EQ(r.refusal, c.refusal);
        EXPECT_TRUE(printer_.events().empty());
        EXPECT_EQ(files(), sortedFiles);
        EXPECT_EQ(column("bags", "Bag Number"), bags);
        // Coded again from the data held now (the import makes the job
        // afresh), it sorts as before.
        makeMmwork(join({group("11101", 3), group("12345", 30)}));
        EXPECT_EQ(sort().status, RunStatus::Completed);
        EXPECT_EQ(sortKind(), Kind::Sorted);
        EXPECT_EQ(files(), sortedFiles);
    }
}

// A selection the label table does not describe would be left out of the
// line report and the Post Office files while its addresses were labelled:
// the job is refused before the pass stores anything, each such selection
// named with its addresses, whether the coding gave the code or the pass.
TEST_F(Chain, SelectionsWithoutADescriptionAreRefusedBeforeAnythingIsStored) {
    const struct {
        const char* name;
        std::vector<fixture::Address> job;
        const char* refusal;
    } cases[] = {
        {"a direct selection and a residue", join({group("12345", 30), group("12377", 25), group("99901", 3)}),
         "The Post Office data has no description for 2 of the job's selections, which the Mailsort Line Report, "
         "POFILE.DAT and POLINE.CSV would leave out while their addresses were labelled: \"12377\" (25 addresses), "
         "\"999\" (3 addresses). Load the Post Office data again, then run Apply Mailsort Codes again."},
        {"one address", join({group("12345", 30), group("88801", 1), group("1", 4)}),
         "The Post Office data has no description for one of the job's selections, which the Mailsort Line Report, "
         "POFILE.DAT and POLINE.CSV would leave out while their addresses were labelled: \"888\" (1 address). Load "
         "the Post Office data again, then run Apply Mailsort Codes again."},
    };
    addLabels({{"12345", "NEWTOWN DIRECT"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeMmwork(c.job);
        writeFile("POFILE.DAT", "777,7\r\n");
        const auto before = codes();
        bool reportStarted = false;
        RunHooks hooks;
        hooks.reportStarting = [&] { reportStarted = true; };
        printer_.clear();
        RunResult r;
        {
            auto db = open();
            r = runSortation(*db, printer_, hooks);
        }
        EXPECT_EQ(r.status, RunStatus::Refused);
        EXPECT_EQ(r.refusal, c.refusal);
        EXPECT_FALSE(reportStarted);
        EXPECT_TRUE(printer_.events().empty());
        EXPECT_EQ(codes(), before);  // the pass stored nothing
        EXPECT_EQ(fileBytes("POFILE.DAT"), "777,7\r\n");
        EXPECT_EQ(sortKind(), Kind::NotSorted);
    }
}

// A file that cannot be put in place (here a folder under its name) fails
// the run: the files put in place before it are put back, so that all four
// names hold the earlier sort's files, and the job does not count as sorted
// until a run completes.
TEST_F(Chain, AFileThatCannotBePutInPlaceLeavesTheEarlierFilesAndNoSortedJob) {
    addLabels({{"12345", "NEWTOWN DIRECT"}, {"12401", "OLDTOWN DIRECT"}});
    for (const char* blocked : kFiles) {
        SCOPED_TRACE(blocked);
        fs::remove_all(dir_ / blocked);
        setParm({{"BagMax", "100"}});
        makeMmwork(join({group("12345", 30), group("12401", 40)}));
        ASSERT_EQ(sort().status, RunStatus::Completed);
        fs::remove(dir_ / blocked);
        fs::create_directories(dir_ / blocked / "inside");
        const auto earlier = files();
        ASSERT_EQ(earlier.size(), 3u);
        // Another job, sorted by another bag limit.
        setParm({{"BagMax", "50"}});
        makeMmwork(join({group("12345", 26), group("12401", 60)}));
        const RunResult r = sort();
        EXPECT_EQ(r.status, RunStatus::Failed);
        EXPECT_EQ(r.failure, std::string("The sortation could not be completed: ") + blocked +
                                 " could not be written: Is a directory");
        EXPECT_TRUE(printer_.documents().empty());
        EXPECT_EQ(files(), earlier);
        EXPECT_TRUE(fs::is_directory(dir_ / blocked));
        EXPECT_EQ(hidden(), std::vector<std::string>{});
        EXPECT_EQ(sortKind(), Kind::Unplaced);
        // With the folder gone the job sorts whole.
        fs::remove_all(dir_ / blocked);
        EXPECT_EQ(sort().status, RunStatus::Completed);
        EXPECT_EQ(sortKind(), Kind::Sorted);
        EXPECT_EQ(files().size(), 4u);
        EXPECT_EQ(fileBytes("POFILE.DAT"), "12345,6\r\n12401,12\r\n");
    }
}

}  // namespace
}  // namespace qv::sortation
