/*
 * Checks exportMergeFile and writeMergeFile against jobs the fixture builds in a scratch folder
 * holding mailsort.mdb. The output is compared byte for byte and parsed back as CSV; each
 * not-ready or stale-sort case must replace an earlier DOVODEDOD.DAT with an empty file and report
 * the right status and message. Other tests cancel part way, export twice, make the name
 * unwritable, point it at a link, make the write or the database fail and hold the database from
 * another program, checking what stays on disk and that no temporary file is left.
 */
#include "mergeexport/mergefile.h"
#include "common/text/csv.h"
#include "common/testing/parmkeys.h"
#include "common/testing/scratch.h"
#include "mergefixture.h"
#include "platform/testing/filelimit.h"

#include <sys/stat.h>

#include <functional>

using namespace qv::mergeexport;
using qv::db::Value;
using Status = ExportResult::Status;
namespace fs = std::filesystem;

namespace {

class MergeFile : public fixture::JobFolder {};

// The line every written file starts with: nine quoted headings ending in CRLF.
const char* Heading =
    "\"Name\",\"Address 1\",\"Address 2\",\"Address 3\",\"Town\",\"County\",\"Postcode\",\"Reference\","
    "\"Mailsort Code\"\r\n";

}  // namespace

// The rows must come out First, Second, Third whatever order they were stored in; a Null is
// written as a bare #NULL#, an empty string as a quoted empty field, an inner quote doubled, and
// commas and trailing blanks kept inside the quotes.
TEST_F(MergeFile, WritesTheJobInLabelOrderByteForByte) {
    // Stored out of label order; a Null ref, a comma, a quote, trailing blanks.
    makeJob({
        {"Second ", "2 High St", "Flat, 3", "", "Qarton", "Vexshire", "QA1 2BB", Value(), "12301", 2},
        {"First", "1 \"The Lodge\"", "", "", "Qarton", "Vexshire", "QA1 1AA", "REF1", "12300", 1},
        {"Third", "3 Low Rd", "", "Upper End", "Zelby", "", "ZB9 9ZZ", "", "1", 3},
    });
    ExportResult r = exportMergeFile();
    EXPECT_EQ(r.status, Status::Done);
    EXPECT_EQ(r.rows, 3u);
    const std::string expected =
        std::string(Heading) +
        "\"First\",\"1 \"\"The Lodge\"\"\",\"\",\"\",\"Qarton\",\"Vexshire\",\"QA1 1AA\",\"REF1\",\"12300\"\r\n"
        "\"Second \",\"2 High St\",\"Flat, 3\",\"\",\"Qarton\",\"Vexshire\",\"QA1 2BB\",#NULL#,\"12301\"\r\n"
        "\"Third\",\"3 Low Rd\",\"\",\"Upper End\",\"Zelby\",\"\",\"ZB9 9ZZ\",\"\",\"1\"\r\n";
    EXPECT_EQ(readFile("DOVODEDOD.DAT"), expected);
}

TEST_F(MergeFile, ReadsBackAsOneRecordOfNineFieldsPerAddress) {
    makeJob({
        {"A \"quoted\" name", "x,y", "", "", "T", "C", "QA1 1AA", Value(), "12300", 1},
        {"Plain", "", "", "", "T", "C", "QA1 1AB", "R", "12300", 2},
    });
    ASSERT_EQ(exportMergeFile().status, Status::Done);
    // The three records expected are the heading and the two addresses.
    std::istringstream in(readFile("DOVODEDOD.DAT"));
    std::string line;
    std::vector<std::vector<std::string>> records;
    // Each line must end in CR before its LF; the CR is dropped before the record is parsed.
    while (std::getline(in, line)) {
        ASSERT_FALSE(line.empty());
        ASSERT_EQ(line.back(), '\r');
        line.pop_back();
        records.push_back(qv::parseCsvRecord(line));
    }
    ASSERT_EQ(records.size(), 3u);
    for (const auto& rec : records) EXPECT_EQ(rec.size(), 9u);
    EXPECT_EQ(records[1][0], "A \"quoted\" name");
    EXPECT_EQ(records[1][1], "x,y");
    // Index 7 is Reference: the Null ref reads back as the text #NULL#.
    EXPECT_EQ(records[1][7], "#NULL#");
    EXPECT_EQ(records[2][8], "12300");
}

TEST_F(MergeFile, NoSortedJobLeavesAnEmptyFile) {
    // After a clean-up; an mmwork without rows; a new import not yet sorted
    // (its bags dropped), or bags without rows.
    const auto dropBags = [] {
        auto db = qv::db::Database::open("mailsort.mdb");
        qv::jobtables::dropIfThere(*db, qv::jobtables::Bags);
    };
    const auto emptyBags = [] {
        auto db = qv::db::Database::open("mailsort.mdb");
        qv::jobtables::dropIfThere(*db, qv::jobtables::Bags);
        db->createTable(qv::jobtables::bagsDef());
    };
    const struct {
        const char* name;
        std::function<void()> arrange;
    } cases[] = {
        {"no mmwork", [] {}},
        {"no rows", [&] { makeJob({}); }},
        {"not sorted", [&] { makeJobOf(3), dropBags(); }},
        {"bags without rows", [&] { makeJobOf(3), emptyBags(); }},
    };
    // The cases share one folder and run in order, each arranging over what the one before left;
    // each writes an earlier file first, so the empty result shows the export replaced it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        {
            std::ofstream old("DOVODEDOD.DAT");
            old << "last job's file\r\n";
        }
        ExportResult r = exportMergeFile();
        EXPECT_EQ(r.status, Status::NotReady);
        EXPECT_EQ(r.rows, 0u);
        EXPECT_EQ(readFile("DOVODEDOD.DAT"), "");
    }
}

// Sorted by other keys than the job has now: in no label order the labels
// will share, so no row is written and the message names the change.
TEST_F(MergeFile, KeysChangedSinceTheSortLeaveAnEmptyFile) {
    // The job is sorted under a weight of 100 and the key then changes to 200, which the sort
    // state compares against the sort.
    qv::testkit::setParmKeys({{"Weight", "100"}});
    makeJobOf(3);
    qv::testkit::setParmKeys({{"Weight", "200"}});
    ExportResult r = exportMergeFile();
    EXPECT_EQ(r.status, Status::NotSortedNow);
    EXPECT_EQ(r.rows, 0u);
    EXPECT_EQ(r.error, "The job's keys have changed since it was sorted: the item weight was \"100\" when the job was sorted and is now \"200\". Run Print PO Reports again, then create "
                           "the merge file.");
    EXPECT_EQ(readFile("DOVODEDOD.DAT"), "");
    // Keys that decide no bag leave the job sorted.
    qv::testkit::setParmKeys({{"Weight", "100"}, {"Printer", "E"}, {"Company Name", "Another House"}});
    // Weight is back at 100 here, so only the added keys differ from those the job was sorted by.
    EXPECT_EQ(exportMergeFile().status, Status::Done);
}

// Bags that are not those of the job as it stands: no row is written and
// the message says why and what to run.
TEST_F(MergeFile, BagsOfAnotherSortOrDataLeaveAnEmptyFileSayingWhy) {
    const struct {
        const char* name;
        std::function<void(qv::db::Database&)> change;
        const char* error;
    } cases[] = {
        {"sorted before its keys were kept",
         [](qv::db::Database& db) { qv::jobtables::dropIfThere(db, qv::jobtables::SortKeys); },
         "The job was sorted before the suite kept the keys it was sorted by, so nothing tells whether its bags are "
         "those of the job as it stands. Run Print PO Reports again, then create the merge file."},
        {"files not all put in place", [](qv::db::Database& db) { qv::jobtables::filesPlacing(db, {}); },
         "The job's last sortation did not finish putting its Post Office files in place, so they may not be the "
         "files of its bags. Run Print PO Reports again, then create the merge file."},
        {"Post Office data loaded since", [](qv::db::Database& db) { qv::jobtables::countDataLoad(db); },
         "The Post Office data has been loaded since the job was sorted. Run Apply Mailsort Codes and Print PO "
         "Reports again, then create the merge file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh job per case, so no case's change carries into the next.
        makeJobOf(3);
        {
            // The scope closes the test's database before the export opens it, which the export
            // may need to do alone.
            auto db = qv::db::Database::open("mailsort.mdb");
            c.change(*db);
        }
        {
            std::ofstream old("DOVODEDOD.DAT");
            old << "last job's file\r\n";
        }
        ExportResult r = exportMergeFile();
        EXPECT_EQ(r.status, Status::NotSortedNow);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.rows, 0u);
        EXPECT_EQ(readFile("DOVODEDOD.DAT"), "");
    }
}

TEST_F(MergeFile, ACancelKeepsTheHeadingAndTheRowsWritten) {
    makeJobOf(25);
    std::uint64_t seenTotal = 0;
    // Returning false once written reaches 10 stops before row 11; total is seen as 25 from the
    // first call on.
    ExportResult r = exportMergeFile([&](std::uint64_t written, std::uint64_t total) {
        seenTotal = total;
        return written < 10;
    });
    EXPECT_EQ(r.status, Status::Cancelled);
    EXPECT_EQ(r.rows, 10u);
    EXPECT_EQ(seenTotal, 25u);
    const std::string text = readFile("DOVODEDOD.DAT");
    EXPECT_EQ(text.rfind(Heading, 0), 0u);
    // 11 line ends are the heading and 10 rows, so Name 10 is written and Name 11 is not.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 11);
    EXPECT_NE(text.find("\"Name 10\""), std::string::npos);
    EXPECT_EQ(text.find("\"Name 11\""), std::string::npos);
}

TEST_F(MergeFile, ASecondExportRewritesTheFile) {
    makeJobOf(3);
    ASSERT_EQ(exportMergeFile().status, Status::Done);
    makeJobOf(1);
    ASSERT_EQ(exportMergeFile().status, Status::Done);
    const std::string text = readFile("DOVODEDOD.DAT");
    // Two line ends, the heading and one row: the second run replaced the three-row file rather
    // than adding to it.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
}

TEST_F(MergeFile, AFileThatCannotBeWrittenIsReported) {
    makeJobOf(3);
    // The name taken by a folder: the file cannot be put in place.
    fs::create_directory("DOVODEDOD.DAT");
    ExportResult r = exportMergeFile();
    EXPECT_EQ(r.status, Status::Failed);
    // errorNumber 0 marks a file error; the folder stays and no hidden temporary file remains
    // beside it.
    EXPECT_EQ(r.errorNumber, 0);
    EXPECT_FALSE(r.error.empty());
    EXPECT_TRUE(fs::is_directory("DOVODEDOD.DAT"));
    EXPECT_EQ(temporaries(), std::vector<std::string>{});
}

TEST_F(MergeFile, ACompleteOrCancelledExportReplacesTheFileAndALinkIsNotFollowed) {
    // DOVODEDOD.DAT a link to a file outside the folder: the export puts a
    // file of its own in its place and leaves the other file alone.
    makeJobOf(5);
    // A path beside the scratch folder, outside it, as the link's target.
    const fs::path outside = dir_.parent_path() / (dir_.filename().string() + "-outside.txt");
    struct Case {
        const char* what;
        RowProgress progress;
        Status status;
        int lines;
    };
    const Case cases[] = {
        {"complete", {}, Status::Done, 6},
        {"cancelled after 2 rows", [](std::uint64_t written, std::uint64_t) { return written < 2; },
         Status::Cancelled, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        { std::ofstream(outside, std::ios::binary) << "not the merge file\r\n"; }
        // Each case rewrites the target and makes the name a link to it again, since the case
        // before replaced the link.
        fs::remove("DOVODEDOD.DAT");
        fs::create_symlink(outside, "DOVODEDOD.DAT");
        ExportResult r = exportMergeFile(c.progress);
        EXPECT_EQ(r.status, c.status);
        // The name is now a plain file, the target keeps its own text, and the line count is the
        // heading plus the rows written: 5 in full, 2 when stopped.
        EXPECT_FALSE(fs::is_symlink(fs::symlink_status("DOVODEDOD.DAT")));
        const std::string text = readFile("DOVODEDOD.DAT");
        EXPECT_EQ(text.rfind(Heading, 0), 0u);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), c.lines);
        EXPECT_EQ(readFile(outside), "not the merge file\r\n");
        EXPECT_EQ(temporaries(), std::vector<std::string>{});
    }
    fs::remove(outside);
}

TEST_F(MergeFile, AFailureLeavesTheEarlierFileWhole) {
    const std::string earlier = std::string(Heading) + "\"Last job\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"1\"\r\n";
    struct Case {
        const char* what;
        std::function<ExportResult()> run;
        int errorNumber;  // 0: a file error
        const char* error;
    };
    const Case cases[] = {
        {"full disk",
         [] {
             // A file-size limit far below the file: the write fails part way.
             auto db = qv::db::Database::open("mailsort.mdb");
             // 16384 bytes is far below the 3000 rows written, so the write fails part way with
             // the system's message for a file past its size limit.
             qv::testkit::FileSizeLimit limit(16384);
             return writeMergeFile(*db, "DOVODEDOD.DAT");
         },
         0, "File too large"},
        {"damaged database",
         [this] {
             damageMmwork();
             return exportMergeFile();
         },
         -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeJobOf(3000);
        { std::ofstream("DOVODEDOD.DAT", std::ios::binary) << earlier; }
        ExportResult r = exportMergeFile();  // a look at the job: it is whole before the fault
        ASSERT_EQ(r.status, Status::Done);
        { std::ofstream("DOVODEDOD.DAT", std::ios::binary) << earlier; }
        // The earlier file was written back just above, so the final check shows this failure left
        // exactly it.
        r = c.run();
        EXPECT_EQ(r.status, Status::Failed);
        // 0 in a case asks for a file error with its exact text; -1 asks only for some database
        // error number.
        if (c.errorNumber == 0) {
            EXPECT_EQ(r.errorNumber, 0);
            EXPECT_EQ(r.error, c.error);
        } else {
            EXPECT_NE(r.errorNumber, 0) << r.error;
        }
        EXPECT_EQ(readFile("DOVODEDOD.DAT"), earlier);
        // No hidden temporary file is left beside the name after either failure.
        EXPECT_EQ(temporaries(), std::vector<std::string>{});
    }
}

TEST_F(MergeFile, ADatabaseHeldByAnotherProgramIsReported) {
    makeJobOf(3);
    // Another holder opens the database alone, so the export's own open fails with a
    // held-elsewhere number before any row.
    qv::testkit::DatabaseHolder other(qv::db::OpenMode::Exclusive, dir_);
    ASSERT_TRUE(other.holding());
    ExportResult r = exportMergeFile();
    EXPECT_EQ(r.status, Status::Failed);
    EXPECT_TRUE(qv::db::isHeldElsewhere(r.errorNumber)) << r.errorNumber;
    EXPECT_EQ(r.rows, 0u);

    // Once released, the same export succeeds, so the failed attempt left nothing in the way.
    other.release();
    EXPECT_EQ(exportMergeFile().status, Status::Done);
}
