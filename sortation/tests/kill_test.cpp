// A sortation killed at each point of storing its sort: a child process
// runs it and is killed there (SIGKILL, no clean-up), and what it leaves is
// either the earlier sort with its files, a job that does not count as
// sorted, or the whole new sort.
#include "platform/testing/recordingprinter.h"
#include "sortation/planreport.h"
#include "sortation/sortrun.h"
#include "sortation/tests/fixture.h"

#include <gtest/gtest.h>

#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The child's kill point among the renames that put the Post Office files in
// place: killed before the rename numbered `killBefore`, or after the one
// numbered `killAfter` (0: not at a rename).
int killBefore = 0, killAfter = 0, renames = 0;

bool postOfficeFile(const char* path) {
    const char* name = std::strrchr(path, '/');
    name = name ? name + 1 : path;
    for (const char* f : {"POADDR.CSV", "POLINE.CSV", "POFILE.DAT", "POPLAN.CSV"})
        if (std::strcmp(name, f) == 0) return true;
    return false;
}

}  // namespace

// Every rename of this test program comes here: the files are put in place by
// rename, so the child can be killed between two of them.
extern "C" int rename(const char* from, const char* to) {
    const bool counted = postOfficeFile(to);
    if (counted) ++renames;
    if (counted && renames == killBefore) ::kill(::getpid(), SIGKILL);
    const int r = int(::syscall(SYS_renameat, AT_FDCWD, from, AT_FDCWD, to));
    if (counted && renames == killAfter) ::kill(::getpid(), SIGKILL);
    return r;
}

namespace qv::sortation {
namespace {

using Kind = jobtables::SortState::Kind;
namespace fs = std::filesystem;

constexpr const char* kFiles[] = {"POADDR.CSV", "POLINE.CSV", "POFILE.DAT", "POPLAN.CSV"};

class Killed : public fixture::SortFolder {
protected:
    using Files = std::map<std::string, std::string>;
    Files files() {
        Files f;
        for (const char* name : kFiles) f[name] = fileBytes(name);
        return f;
    }
    Kind sortKind() {
        auto db = open();
        return jobtables::sortState(*db).kind;
    }
    // Sorts in a child process that is killed where the hooks or the rename
    // counter say; fails the test unless the child died by SIGKILL.
    void sortKilled(const RunHooks& hooks) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            platform::RecordingPrinter printer;
            auto db = open();
            runSortation(*db, printer, hooks);
            ::_exit(3);  // not killed: the parent says so
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child was not killed: " << status;
    }
};

// A kill before the rows are stored leaves the earlier sort and its files. One
// after it leaves a job that does not count as sorted (the mark stands) with
// the files renamed so far; the next look at the job (sortState, which the
// labels, the merge export and the copy of POFILE.DAT ask) puts the rest in
// place from the temporary files the run left, and the new sort stands whole.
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
    addLabels({{"12345", "NEWTOWN DIRECT"}, {"12401", "OLDTOWN DIRECT"}});
    makeMmwork(join({group("12345", 30), group("12401", 40)}));
    setParm({{"BagMax", "100"}});
    {
        platform::RecordingPrinter printer;
        auto db = open();
        ASSERT_EQ(runSortation(*db, printer).status, RunStatus::Completed);
    }
    // The new sort: the same job by a smaller bag limit.
    setParm({{"BagMax", "50"}});
    fs::copy_file(dir_ / "mailsort.mdb", dir_ / "sorted.mdb");
    // The earlier sort's files, told apart from the new ones whatever they hold.
    Files earlier;
    for (const char* name : kFiles) earlier[name] = std::string("earlier ") + name + "\r\n";
    {
        platform::RecordingPrinter printer;
        auto db = open();
        ASSERT_EQ(runSortation(*db, printer).status, RunStatus::Completed);
    }
    const Files sorted = files();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The killed child's log goes with its database.
        for (const char* log : {"mailsort.mdb-wal", "mailsort.mdb-shm"}) fs::remove(dir_ / log);
        fs::copy_file(dir_ / "sorted.mdb", dir_ / "mailsort.mdb", fs::copy_options::overwrite_existing);
        for (const auto& [name, bytes] : earlier) writeFile(name, bytes);
        RunHooks hooks;
        hooks.following.file = [&](const LineReportEnd& end, CsvWriter& file) {
            if (c.inFile) die();
            planfile(end.db, end.stats, file);
        };
        hooks.following.print = [&](const LineReportEnd& end) {
            if (c.inPrint) die();
            planrep(end.db, end.stats, end.printer);
        };
        killBefore = c.before;
        killAfter = c.after;
        renames = 0;
        sortKilled(hooks);
        killBefore = killAfter = 0;

        const auto fresh = [&] {
            const Files now = files();
            int n = 0;
            for (const char* name : kFiles) {
                if (now.at(name) == sorted.at(name)) ++n;
                else EXPECT_EQ(now.at(name), earlier.at(name)) << name;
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
    }
}

}  // namespace
}  // namespace qv::sortation
