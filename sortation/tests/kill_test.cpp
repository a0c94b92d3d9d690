// A sortation killed at each point of storing its sort: a child process
// runs it and is killed there (SIGKILL, no clean-up), and what it leaves is
// either the earlier sort with its files, a job that does not count as
// sorted, or the whole new sort. And a sortation stopped (SIGSTOP) at each
// rename while the programs that look at the job run beside it: none of them
// touches its files, and it completes.
#include "common/testing/scratch.h"
#include "console/linelisting.h"
#include "mergeexport/mergefile.h"
#include "platform/drives.h"
#include "platform/testing/recordingprinter.h"
#include "sortation/planreport.h"
#include "sortation/sortrun.h"
#include "sortation/tests/fixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Where the child stops among the renames that put the Post Office files in
// place: before the rename numbered `before`, or after the one numbered
// `after` (0: not at a rename), killed (SIGKILL) or stopped (SIGSTOP).
struct RenamePoint {
    int before = 0, after = 0;
    int signal = SIGKILL;
};
RenamePoint point;
// The rename numbered so is done but reported as failed (ENOENT), as a
// share that retries a rename it has already done reports it.
int reportedFailed = 0;
int renames = 0;

bool postOfficeFile(const char* path) {
    const char* name = std::strrchr(path, '/');
    name = name ? name + 1 : path;
    for (const char* f : {"POADDR.CSV", "POLINE.CSV", "POFILE.DAT", "POPLAN.CSV"})
        if (std::strcmp(name, f) == 0) return true;
    return false;
}

}  // namespace

// Every rename of this test program comes here: the files are put in place by
// rename, so the child can be killed or stopped between two of them.
extern "C" int rename(const char* from, const char* to) {
    const bool counted = postOfficeFile(to);
    if (counted) ++renames;
    if (counted && renames == point.before) ::kill(::getpid(), point.signal);
    const int r = int(::syscall(SYS_renameat, AT_FDCWD, from, AT_FDCWD, to));
    if (counted && renames == point.after) ::kill(::getpid(), point.signal);
    if (counted && renames == reportedFailed && r == 0) {
        errno = ENOENT;
        return -1;
    }
    return r;
}

namespace qv::sortation {
namespace {

using Kind = jobtables::SortState::Kind;
namespace fs = std::filesystem;

constexpr const char* kFiles[] = {"POADDR.CSV", "POLINE.CSV", "POFILE.DAT", "POPLAN.CSV"};

class Killed : public fixture::SortFolder {
protected:
    // The hidden files in the folder (the sort's leftovers among them).
    std::vector<std::string> hidden() {
        std::vector<std::string> names;
        for (const std::string& name : scratch_->names())
            if (name.rfind('.', 0) == 0) names.push_back(name);
        return names;
    }
    // The job sorted by a bag limit of 100 and the keys now asking for 50,
    // kept as "sorted.mdb"; `sorted_` the four files of the new sort by 50,
    // `earlier_` the earlier sort's, told apart from them whatever they hold.
    void sortTwice() {
        addLabels({{"12345", "NEWTOWN DIRECT"}, {"12401", "OLDTOWN DIRECT"}});
        makeMmwork(join({group("12345", 30), group("12401", 40)}));
        setParm({{"BagMax", "100"}});
        {
            platform::RecordingPrinter printer;
            auto db = open();
            ASSERT_EQ(runSortation(*db, printer).status, RunStatus::Completed);
        }
        setParm({{"BagMax", "50"}});
        fs::copy_file(dir_ / "mailsort.mdb", dir_ / "sorted.mdb");
        {
            platform::RecordingPrinter printer;
            auto db = open();
            ASSERT_EQ(runSortation(*db, printer).status, RunStatus::Completed);
        }
        sorted_ = files();
        for (const char* name : kFiles) earlier_[name] = std::string("earlier ") + name + "\r\n";
    }
    // Back to the job sorted by 100, its files told apart from the new ones.
    void backToTheEarlierSort() {
        for (const char* log : {"mailsort.mdb-wal", "mailsort.mdb-shm"}) fs::remove(dir_ / log);
        fs::copy_file(dir_ / "sorted.mdb", dir_ / "mailsort.mdb", fs::copy_options::overwrite_existing);
        for (const auto& [name, bytes] : earlier_) writeFile(name, bytes);
    }
    std::size_t sortKeyRows() { return column("sortkeys", "key").size(); }
    // A folder of the test's that the copy of the listing takes for drive A.
    fs::path floppyAsDriveA() {
        const fs::path floppy = dir_ / "floppy";
        fs::create_directories(floppy);
        platform::setDriveFolder('A', QString::fromStdString(floppy.string()));
        return floppy;
    }

    using Files = std::map<std::string, std::string>;
    Files files() {
        Files f;
        for (const char* name : kFiles) f[name] = fileBytes(name);
        return f;
    }
    Kind sortKind() {
        // As the labels and the copy look: the database held alone.
        auto db = db::Database::open("mailsort.mdb", db::OpenMode::Exclusive);
        return jobtables::sortState(*db).kind;
    }
    // A sortation in a child process, run with the rename point set; the
    // child's exit status says how the run ended (0 completed, 1 failed,
    // 2 otherwise).
    pid_t sortInChild(const RunHooks& hooks = {}) {
        renames = 0;
        const pid_t child = ::fork();
        if (child == 0) {
            platform::RecordingPrinter printer;
            auto db = open();
            const RunResult r = runSortation(*db, printer, hooks);
            db->close();
            ::_exit(r.status == RunStatus::Completed ? 0 : r.status == RunStatus::Failed ? 1 : 2);
        }
        point = {};
        return child;
    }
    // Sorts in a child process that is killed where the hooks or the rename
    // counter say; fails the test unless the child died by SIGKILL.
    void sortKilled(const RunHooks& hooks) {
        const pid_t child = sortInChild(hooks);
        ASSERT_GE(child, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child was not killed: " << status;
    }

    Files sorted_, earlier_;
};

// A kill before the rows are stored leaves the earlier sort and its files. One
// after it leaves a job that does not count as sorted (the mark stands) with
// the files renamed so far; the next look at the job that holds the database
// alone (sortState, as the labels, the merge export and the copy of
// POFILE.DAT ask it) puts the rest in place from the temporary files the run
// left, removes what it left hidden, and the new sort stands whole.
TEST_F(Killed, AKillAnywhereLeavesTheEarlierSortOrTheWholeNewSort) {
    auto die = [] { ::kill(::getpid(), SIGKILL); };
    struct Case {
        const char* name;
        int before = 0, after = 0;  // the rename to die at
        bool inFile = false;        // dies writing the planning file, before the rows are stored
        bool inPrint = false;       // dies printing the planning report, after the mark is taken away
        bool rowsStored;
        int newFiles;  // how many of the four are the new sort's right after the kill
    };
    const Case cases[] = {
        {"writing the planning file", 0, 0, true, false, false, 0},
        {"before the first file goes in place", 1, 0, false, false, true, 0},
        {"between the second and third file", 0, 2, false, false, true, 2},
        {"after the last file, before the mark goes", 0, 4, false, false, true, 4},
        {"printing the planning report", 0, 0, false, true, true, 4},
    };
    sortTwice();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backToTheEarlierSort();
        RunHooks hooks;
        hooks.following.file = [&](const LineReportEnd& end, CsvWriter& file) {
            if (c.inFile) die();
            planfile(end.db, end.stats, file);
        };
        hooks.following.print = [&](const LineReportEnd& end) {
            if (c.inPrint) die();
            planrep(end.db, end.stats, end.printer);
        };
        point = {c.before, c.after, SIGKILL};
        sortKilled(hooks);

        const auto fresh = [&] {
            const Files now = files();
            int n = 0;
            for (const char* name : kFiles) {
                if (now.at(name) == sorted_.at(name)) ++n;
                else EXPECT_EQ(now.at(name), earlier_.at(name)) << name;
            }
            return n;
        };
        EXPECT_EQ(fresh(), c.newFiles);
        if (!c.rowsStored) {
            EXPECT_EQ(sortKind(), Kind::KeysChanged);  // still the sort by BagMax 100
            EXPECT_EQ(fresh(), 0);
            continue;
        }
        // Until then the job does not count as sorted.
        const bool marked = c.newFiles < 4 || c.after == 4;
        EXPECT_EQ(column("sortkeys", "key").size(), marked ? 14u : 13u);
        EXPECT_EQ(sortKind(), Kind::Sorted);
        EXPECT_EQ(fresh(), 4);
        EXPECT_EQ(column("sortkeys", "key").size(), 13u);
        // Nothing of the earlier sort is left hidden beside the new one.
        EXPECT_EQ(hidden(), std::vector<std::string>{});
    }
}

// A sortation stopped just before or just after each of its four renames,
// with its rows stored and marked: the programs that look at the job run
// beside it. The merge export and the copy of the listing tell that a
// sortation is putting the files in place and touch nothing of them; let go,
// the sortation completes and its sort stands whole.
TEST_F(Killed, ALookBesideARunningSortationTouchesNothingOfIt) {
    sortTwice();
    const fs::path floppy = floppyAsDriveA();
    const std::string placing =
        "A sortation is still putting the job's Post Office files in place, or another program has the database "
        "open while they wait to be put in place. Wait until no other option is running, then create the merge "
        "file.";
    const QString copyRefused =
        "POFILE.DAT has not been copied: the database cannot be read to tell whether it is the line listing of the "
        "job in hand. Another option is currently running, wait until it has finished then try again.";
    for (const bool after : {false, true}) {
        for (int rename = 1; rename <= 4; ++rename) {
            SCOPED_TRACE((after ? "after rename " : "before rename ") + std::to_string(rename));
            backToTheEarlierSort();
            point = {after ? 0 : rename, after ? rename : 0, SIGSTOP};
            const pid_t child = sortInChild();
            ASSERT_GE(child, 0);
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
            ASSERT_TRUE(WIFSTOPPED(status)) << status;

            const Files stopped = files();
            const std::vector<std::string> stoppedHidden = hidden();
            const mergeexport::ExportResult merged = mergeexport::exportMergeFile();
            EXPECT_EQ(merged.status, mergeexport::ExportResult::Status::NotSortedNow);
            EXPECT_EQ(merged.error, placing);
            const auto copied = console::copyLineListing(QStringLiteral("A"));
            ASSERT_TRUE(copied.has_value());
            EXPECT_EQ(*copied, copyRefused);
            EXPECT_TRUE(fs::is_empty(floppy));
            EXPECT_EQ(files(), stopped);
            EXPECT_EQ(hidden(), stoppedHidden);
            EXPECT_EQ(sortKeyRows(), 14u);  // the mark stands

            ::kill(child, SIGCONT);
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status)) << status;
            EXPECT_EQ(WEXITSTATUS(status), 0) << "the sortation did not complete";
            EXPECT_EQ(files(), sorted_);
            EXPECT_EQ(sortKeyRows(), 13u);
            EXPECT_EQ(sortKind(), Kind::Sorted);
            EXPECT_EQ(hidden(), std::vector<std::string>{});
        }
    }
}

// A sortation killed between two renames while another program holds the
// database: the merge export leaves it waiting; once the database is free
// the export finishes putting the files in place and writes the file, and
// the copy that follows finds the sort whole and copies its listing.
TEST_F(Killed, ASortLeftWaitingIsFinishedByTheFirstLookThatHoldsTheDatabaseAlone) {
    sortTwice();
    const fs::path floppy = floppyAsDriveA();
    backToTheEarlierSort();
    point = {0, 2, SIGKILL};
    sortKilled({});
    const Files left = files();
    {
        testkit::DatabaseHolder designer(db::OpenMode::Shared);
        ASSERT_TRUE(designer.holding());
        EXPECT_EQ(mergeexport::exportMergeFile().status, mergeexport::ExportResult::Status::NotSortedNow);
        EXPECT_EQ(files(), left);
        EXPECT_EQ(sortKeyRows(), 14u);
    }
    const mergeexport::ExportResult merged = mergeexport::exportMergeFile();
    EXPECT_EQ(merged.status, mergeexport::ExportResult::Status::Done);
    EXPECT_EQ(merged.rows, 70u);
    EXPECT_EQ(files(), sorted_);
    EXPECT_EQ(hidden(), std::vector<std::string>{});
    EXPECT_EQ(console::copyLineListing(QStringLiteral("A")), std::nullopt);
    EXPECT_EQ(fileBytes((floppy / "pofile.dat").string()), sorted_.at("POFILE.DAT"));
}

// A rename that reports a failure while the file it was to put in place
// stands under its name already (a share that retried it) is done: the
// sortation completes and its sort stands whole.
TEST_F(Killed, AFileFoundInPlaceAfterARenameSaidItFailedCountsAsPlaced) {
    sortTwice();
    for (int rename = 1; rename <= 4; ++rename) {
        SCOPED_TRACE("rename " + std::to_string(rename));
        backToTheEarlierSort();
        reportedFailed = rename;
        renames = 0;
        RunResult r;
        {
            platform::RecordingPrinter printer;
            auto db = open();
            r = runSortation(*db, printer);
        }
        reportedFailed = 0;
        EXPECT_EQ(r.status, RunStatus::Completed) << r.failure;
        EXPECT_EQ(files(), sorted_);
        EXPECT_EQ(sortKind(), Kind::Sorted);
    }
}

}  // namespace
}  // namespace qv::sortation
