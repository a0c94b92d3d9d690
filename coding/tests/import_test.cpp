// The work table and the three readers, run against files in a fresh folder.
#include "coding/importer.h"
#include "coding/report.h"
#include "platform/testing/recordingprinter.h"
#include "tests/fixture.h"

#include <gtest/gtest.h>

using namespace qv::coding;
using qv::db::Value;

namespace {

// Each test starts from the fixture's database folder with two pcode rows and one places row,
// which every run codes against: the tests code "LS1 4AB" to 12345 and "AB1 2CD" to 23456, and
// match an outward-only "ZZ1" in LEEDS to 123.
class Import : public fixture::DatabaseFolder {
protected:
    void SetUp() override {
        DatabaseFolder::SetUp();
        // The tests code "LS1 4AB" to 12345 through the first row and "AB1 2CD" to 23456 through
        // the second.
        addPcode({{"LS1 4", "12345", 3}, {"AB1 2", "23456", 4}});
        // A record is matched on this row by its town when its postcode gives no pcode row, as ZZ1
        // in the first test shows.
        addPlaces({{"LEEDS", "123", 2}});
    }

    // Re-creates mmwork and runs the reader of the layout's type.
    void run(std::function<void(Importer&)> setUp = {}) {
        // A fresh handle is opened on each run, so a test may call run several times and read
        // mmwork between runs.
        auto db = open();
        // NewFile drops the last job's mmwork and builds it anew, which is why a second run leaves
        // only its own rows; it throws DbError while another handle holds the table open.
        NewFile(*db);
        // The layout is looked up by the exact MailFile path; ASSERT_TRUE in a void function
        // returns early, so no reader runs without a layout.
        auto layout = findLayout(*db, parmText("MailFile"));
        ASSERT_TRUE(layout);
        // The importer writes into the fixture's report and counters, so a test reads its results
        // from them after run returns.
        Importer importer(*db, report_, counters_);
        importer.setStatusHandler([this](const std::string& s) { statuses_.push_back(s); });
        // The caller's set-up runs after the default status handler is installed, so it may
        // replace that handler, as the stop test does.
        if (setUp) setUp(importer);
        const std::string type = layout->type.toString();
        const std::string file = parmText("MailFile");
        // The type letter picks the reader: "A" means fixed columns, "C" the quoted comma reader,
        // and anything else, in practice "N", the unquoted comma reader.
        if (type == "A") importer.doascii(file, *layout);
        else if (type == "C") importer.docomma(file, *layout);
        else importer.donoquote(file, *layout);
    }
    // Only a ReaderFailure is caught; any other exception leaves the test.
    ReaderFailure failure(std::function<void(Importer&)> setUp = {}) {
        try {
            run(std::move(setUp));
        } catch (const ReaderFailure& f) {
            return f;
        }
        // A run that does not throw is reported as a non-fatal failure, and a default
        // ReaderFailure is returned so the caller's field checks still run.
        ADD_FAILURE() << "the import did not fail";
        return {};
    }

    // name at 1 (20), address1 at 21 (20), town at 41 (10), postcode at 51 (8), ref at 59 (5).
    void fixedLayout(const std::string& file, const std::string& skip = "N") {
        // Each pair is {start column, width}, so the five fields end at column 63.
        setLayout(file, "A", skip,
                  {{Name1, {1, 20}}, {Address11, {21, 20}}, {Town, {41, 10}}, {Postcode1, {51, 8}}, {Ref, {59, 5}}});
    }
    static std::string fixedLine(const std::string& name, const std::string& a1, const std::string& town,
                                 const std::string& pc, const std::string& ref) {
        // The four padded widths sum to 20 + 20 + 10 + 8 = 58, so ref begins at column 59 as
        // fixedLayout expects; ref is not padded and keeps its own length.
        return qv::padRight(name, 20) + qv::padRight(a1, 20) + qv::padRight(town, 10) + qv::padRight(pc, 8) + ref;
    }
    void delimitedLayout(const std::string& file, const std::string& type, const std::string& skip = "N") {
        // For delimited types each pair names one field number twice, the Nth comma-separated
        // field going to the Nth column of mmwork.
        setLayout(file, type, skip,
                  {{Name1, {1, 1}}, {Address11, {2, 2}}, {Town, {3, 3}}, {Postcode1, {4, 4}}, {Ref, {5, 5}}});
    }

    // Collects what the report prints, so a test can search the printed texts, as the
    // non-breaking-space test does for "invalid postcode".
    qv::platform::RecordingPrinter printer_;
    CodingReport report_{printer_};
    // Tests that run more than once reset these with counters_ = {} before each run, since the
    // importer adds to them.
    Counters counters_;
    std::vector<std::string> statuses_;
};

TEST_F(Import, FixedColumnsWithAHeadingLine) {
    // The heading is skipped because of the "Y" skip flag, so 25 lines give 24 rows.
    std::vector<std::string> lines = {"NAME                ADDRESS"};
    for (int i = 1; i <= 24; ++i)
        lines.push_back(fixedLine("Customer " + std::to_string(i), "1 High St", "LEEDS", i % 2 ? "LS1 4AB" : "ZZ1",
                                  "R" + std::to_string(i)));
    fixedLayout(writeFile("cust.dat", lines), "Y");
    run();
    const auto rows = mmwork();
    ASSERT_EQ(rows.size(), 24u);
    EXPECT_EQ(counters_.processed, 24);
    // One status is sent at each tenth record, so 24 records yield two messages and none for the
    // remaining four.
    EXPECT_EQ(statuses_, (std::vector<std::string>{"Importing record  10", "Importing record  20"}));

    // Fixed fields keep their trailing blanks to the full width, while ref ends with the line and
    // comes back as "R1" alone.
    EXPECT_EQ(rows[0].text("name"), "Customer 1          ");
    EXPECT_EQ(rows[0].text("address1"), "1 High St           ");
    EXPECT_EQ(rows[0].text("town"), "LEEDS     ");
    EXPECT_EQ(rows[0].text("postcode"), "LS1 4AB ");
    EXPECT_EQ(rows[0].text("ref"), "R1");
    // address2 has no place in the layout and is stored as an empty string.
    EXPECT_EQ(rows[0].text("address2"), "");
    EXPECT_EQ(rows[0].text("mscode"), "12345");
    // For a postcode-coded row seq holds the code's number, 12345 here.
    EXPECT_EQ(rows[0]["seq"].toDouble(), 12345);
    EXPECT_EQ(rows[0].text("pcflag"), "F");
    EXPECT_EQ(rows[0].text("sflag"), "N");
    EXPECT_EQ(rows[0].text("rscode"), "");
    // ZZ1: outward code only, no pcode row, matched on its town.
    EXPECT_EQ(rows[1].text("mscode"), "123");
    EXPECT_EQ(rows[1].text("rscode"), "123");
    // Here seq is 123000 rather than 123, which puts town-matched rows after postcode-coded ones
    // in Key2.
    EXPECT_EQ(rows[1]["seq"].toDouble(), 123000);
    EXPECT_EQ(rows[1].text("pcflag"), "O");
    EXPECT_EQ(counters_.postcoded, 24);
    EXPECT_EQ(counters_.fullyPostcoded, 12);
    EXPECT_EQ(counters_.matched, 12);
}

TEST_F(Import, CommaFilesOfBothKinds) {
    struct Case {
        const char* type;
        std::string line;
        // The expected name differs by reader: the quoted reader returns two trailing blanks, the
        // unquoted one none.
        std::string name, address1;
    };
    const Case cases[] = {
        {"C", "\"Mr J Smith\",\"1, High St\",\"LEEDS\",\"LS1 4AB\",\"R1\"", "Mr J Smith  ", "1, High St"},
        {"N", "Mr J Smith,\"1, High St\",LEEDS,LS1 4AB,R1", "Mr J Smith", "1, High St"},
    };
    for (const auto& c : cases) {
        // Ten copies joined by "\n" make ten records, so exactly one status message is expected.
        delimitedLayout(writeFile(std::string("cust") + c.type + ".csv", std::vector<std::string>(10, c.line), "\n"),
                        c.type);
        // The fixture's statuses and counters carry over between loop cases and are cleared here.
        statuses_.clear();
        counters_ = {};
        run();
        const auto rows = mmwork();
        ASSERT_EQ(rows.size(), 10u) << c.type;
        EXPECT_EQ(rows[9].text("name"), c.name) << c.type;
        EXPECT_EQ(rows[9].text("address1"), c.address1) << c.type;
        EXPECT_EQ(rows[9].text("town"), "LEEDS") << c.type;
        EXPECT_EQ(rows[9].text("postcode"), "LS1 4AB") << c.type;
        EXPECT_EQ(rows[9].text("ref"), "R1") << c.type;
        EXPECT_EQ(rows[9].text("mscode"), "12345") << c.type;
        EXPECT_EQ(statuses_, std::vector<std::string>{"Importing record  10"}) << c.type;
    }
}

TEST_F(Import, ANewRunReplacesTheLastJob) {
    // Each line fills only the name; the four commas leave the other fields empty.
    delimitedLayout(writeFile("a.csv", {"a,,,,", "b,,,,", "c,,,,"}), "N");
    run();
    ASSERT_EQ(mmwork().size(), 3u);
    delimitedLayout(writeFile("b.csv", {"d,,,,"}), "N");
    run();
    const auto rows = mmwork();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text("name"), "d");
    // A row that nothing codes gets mscode "1", a null rgcode and pcflag, and seq 0.
    EXPECT_EQ(rows[0].text("mscode"), "1");
    EXPECT_TRUE(rows[0]["rgcode"].isNull());
    EXPECT_TRUE(rows[0]["pcflag"].isNull());
    EXPECT_EQ(rows[0]["seq"].toDouble(), 0);
}

TEST_F(Import, TheIndexesOrderTheRows) {
    // Row a is coded by postcode to 12345, b by its town to 123, c by postcode to 23456, and d not
    // at all.
    delimitedLayout(writeFile("a.csv", {"a,,,LS1 4AB", "b,,LEEDS,", "c,,,AB1 2CD", "d,,,"}), "N");
    run();
    auto db = open();
    auto rs = db->openTable("mmwork");
    // The names are concatenated in the order the given index walks the table, so each letter's
    // place shows the row's place.
    auto walk = [&](const char* index) {
        std::string order;
        rs->setIndex(index);
        for (rs->moveFirst(); !rs->eof(); rs->moveNext()) order += rs->get("name").toString();
        return order;
    };
    EXPECT_EQ(walk("Key2"), "dacb");  // seq 0, 12345, 23456, 123000
    // Key1 compares mscode as text, so "123" comes before "12345" although Key2 orders 12345
    // before 123000.
    EXPECT_EQ(walk("Key1"), "dbac");  // mscode "1", "123", "12345", "23456"
}

TEST_F(Import, LineEndsAndCharacterSets) {
    // LF, CRLF, a Windows-1252 line, a UTF-8 line, a UTF-8 line with one
    // byte typed in Windows-1252 and a line after which a second marked file
    // was joined on; a Ctrl-Z ends the file.
    std::string bytes = "Caf\xE9 One,x\r\nZo\xC3\xAB Two,y\nThree,z\r\nZo\xC3\xAB Bront\xC3\xAB,\xA3 5\r\n"
                        "\xEF\xBB\xBFSi\xC3\xA2n,w\r\n\x1A";
    // Written in binary mode so the CRLF pairs and single bytes reach the reader unchanged.
    std::ofstream(dir_ / "mixed.csv", std::ios::binary) << bytes;
    setLayout((dir_ / "mixed.csv").string(), "N", "N", {{Name1, {1, 1}}, {Address11, {2, 2}}});
    run();
    const auto rows = mmwork();
    // The five text lines give five rows; the Ctrl-Z after the last CRLF adds no record.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].text("name"), "Café One");
    EXPECT_EQ(rows[1].text("name"), "Zoë Two");
    // Only the third line's address is checked, showing that the CRLF is not kept as part of the
    // last field.
    EXPECT_EQ(rows[2].text("address1"), "z");
    EXPECT_EQ(rows[3].text("name"), "Zoë Brontë");
    EXPECT_EQ(rows[3].text("address1"), "£ 5");
    // The byte-order mark that starts the fifth line does not reach the name.
    EXPECT_EQ(rows[4].text("name"), "Siân");
}

// A non-breaking space in a postcode, in UTF-8 or as the Windows-1252 byte,
// is read as the blank it stands for: the postcode is stored with a blank
// and coded, in every form of file.
TEST_F(Import, ANonBreakingSpaceInAPostcodeIsABlank) {
    struct Case {
        const char* type;
        std::string line;
    };
    const Case cases[] = {
        {"A", fixedLine("Mr J Smith", "1 High St", "", "LS1\xC2\xA0" "4AB", "R1")},
        {"A", fixedLine("Mr J Smith", "1 High St", "", "LS1\xA0" "4AB", "R1")},
        {"C", "\"Mr J Smith\",\"1 High St\",\"\",\"LS1\xC2\xA0" "4AB\",\"R1\""},
        {"C", "\"Mr J Smith\",\"1 High St\",\"\",\"\xC2\xA0LS1\xA0" "4AB\",\"R1\""},
        {"N", "Mr J Smith,1 High St,,LS1\xC2\xA0" "4AB,R1"},
        {"N", "Mr J Smith,1 High St,,LS1\xA0" "4AB,R1"},
    };
    for (const auto& c : cases) {
        const std::string file = writeFile("nbsp.txt", {c.line});
        if (std::string(c.type) == "A") fixedLayout(file);
        else delimitedLayout(file, c.type);
        run();
        const auto rows = mmwork();
        ASSERT_EQ(rows.size(), 1u) << c.line;
        // Trimmed because the fixed-column reader pads the postcode to its width of 8.
        EXPECT_EQ(qv::trim(rows[0].text("postcode")), "LS1 4AB") << c.line;
        EXPECT_EQ(rows[0].text("mscode"), "12345") << c.line;
        EXPECT_EQ(rows[0].text("pcflag"), "F") << c.line;
    }
    // Across all six cases the report prints no invalid-postcode line.
    EXPECT_EQ(printer_.texts().filter("invalid postcode"), QStringList{});
}

// A file with no record, one that is no text, or one whose records all lie
// behind a Ctrl-Z on its first line, is refused before a row is stored,
// whatever the layout; the refusal names the file as MailFile does.
TEST_F(Import, FilesRefusedAtTheFirstLook) {
    std::string random(1024 * 1024, '\0');
    // One mebibyte is read from /dev/urandom; the first 600 bytes are cleared of NULs and Ctrl-Zs
    // so only the two planted below count.
    std::ifstream("/dev/urandom", std::ios::binary).read(random.data(), std::streamsize(random.size()));
    for (std::size_t i = 0; i < 600; ++i)
        if (random[i] == '\0' || random[i] == '\x1A') random[i] = 'x';
    random[56] = '\x1A';  // ends the file for the reader before the first NUL
    random[573] = '\0';
    // UTF-16 little-endian: the FF FE mark, then each ASCII character followed by a zero byte.
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("\"Mr J Smith\",\"1 High St\",\"LEEDS\",\"LS1 4AB\",\"R1\"\r\n")) utf16 += {c, '\0'};
    struct Case {
        const char* what;
        std::string bytes;
        ReaderFailure::Kind kind;
        // The line is checked in every case and stays 0 unless the refusal is for text found after
        // a Ctrl-Z.
        std::uint64_t line = 0;  // of the Ctrl-Z
    };
    const Case cases[] = {
        {"empty", "", ReaderFailure::Kind::Empty},
        {"a Ctrl-Z first, records after it", "\x1A\"a\",\"b\"\r\n", ReaderFailure::Kind::TextAfterEnd, 1},
        {"a Ctrl-Z and NULs alone", std::string("\x1A\r\n\0\0\0", 6), ReaderFailure::Kind::Empty},
        {"a byte-order mark alone", "\xEF\xBB\xBF", ReaderFailure::Kind::Empty},
        {"UTF-16 with its mark", utf16, ReaderFailure::Kind::Utf16},
        {"random bytes, a Ctrl-Z early", random, ReaderFailure::Kind::NotText},
    };
    for (const auto& c : cases) {
        // Each case is tried with all three types and both skip flags, six runs per case.
        for (const char* type : {"A", "C", "N"}) {
            for (const char* skip : {"N", "Y"}) {
                const std::string what = std::string(c.what) + " " + type + " " + skip;
                // The same file is truncated and rewritten for every run.
                std::ofstream(dir_ / "cust.csv", std::ios::binary | std::ios::trunc) << c.bytes;
                if (*type == 'A') fixedLayout((dir_ / "cust.csv").string(), skip);
                else delimitedLayout((dir_ / "cust.csv").string(), type, skip);
                counters_ = {};
                const ReaderFailure f = failure();
                EXPECT_EQ(f.kind, c.kind) << what;
                EXPECT_EQ(f.line, c.line) << what;
                EXPECT_EQ(f.path, (dir_ / "cust.csv").string()) << what;
                // A refused file leaves mmwork empty and nothing counted as processed.
                EXPECT_TRUE(mmwork().empty()) << what;
                EXPECT_EQ(counters_.processed, 0) << what;
            }
        }
    }
}

// A file whose only line ends are CRs is read line by line; a lone CR in a
// file of LF line ends stays in its record.
TEST_F(Import, CrLineEnds) {
    std::ofstream(dir_ / "cr.csv", std::ios::binary)
        << "Name,Address,Town,Postcode,Ref\r"
           "Mr A,1 High St,LEEDS,LS1 4AB,R1\r"
           "Mr B,2 High St,LEEDS,AB1 2CD,R2\r";
    // The skip flag drops the heading, so three CR-ended lines give two rows.
    delimitedLayout((dir_ / "cr.csv").string(), "N", "Y");
    run();
    auto rows = mmwork();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text("name"), "Mr A");
    EXPECT_EQ(rows[0].text("ref"), "R1");
    EXPECT_EQ(rows[1].text("postcode"), "AB1 2CD");
    EXPECT_EQ(rows[1].text("ref"), "R2");
    EXPECT_EQ(rows[1].text("mscode"), "23456");

    // This line ends with LF, so its earlier CR is read as a character of address1, not as a line
    // end.
    std::ofstream(dir_ / "lf.csv", std::ios::binary) << "Mr A,1 High\rSt,LEEDS,LS1 4AB,R1\n";
    delimitedLayout((dir_ / "lf.csv").string(), "N");
    run();
    rows = mmwork();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text("address1"), "1 High\rSt");
    EXPECT_EQ(rows[0].text("ref"), "R1");
}

// Two quotes in a row inside a quoted field are one quote of the address; the
// fields after it stay where the layout puts them.
TEST_F(Import, DoubledQuotesInAQuotedFile) {
    // The heading is skipped, leaving two records.
    setLayout(writeFile("quoted.csv",
                        {R"("Name","Address 1","Address 2","Town","Postcode","Ref")",
                         R"("Mr J Smith","The ""Old"" Mill","Roath","CARDIFF","LS1 4AB","R7")",
                         R"("""Rose"" Cottage","","","LEEDS","AB1 2CD","R8")"}),
              "C", "Y",
              {{Name1, {1, 1}}, {Address11, {2, 2}}, {Address21, {3, 3}}, {Town, {4, 4}}, {Postcode1, {5, 5}},
               {Ref, {6, 6}}});
    run();
    const auto rows = mmwork();
    ASSERT_EQ(rows.size(), 2u);
    // As with the other quoted-comma cases, the name comes back with two trailing blanks.
    EXPECT_EQ(rows[0].text("name"), "Mr J Smith  ");
    EXPECT_EQ(rows[0].text("address1"), "The \"Old\" Mill");
    EXPECT_EQ(rows[0].text("address2"), "Roath");
    EXPECT_EQ(rows[0].text("town"), "CARDIFF");
    EXPECT_EQ(rows[0].text("postcode"), "LS1 4AB");
    EXPECT_EQ(rows[0].text("ref"), "R7");
    EXPECT_EQ(rows[0].text("mscode"), "12345");
    // The field opens with three quotes: one opens the field and the next two are one quote of the
    // name.
    EXPECT_EQ(rows[1].text("name"), "\"Rose\" Cottage  ");
    EXPECT_EQ(rows[1].text("address1"), "");
    EXPECT_EQ(rows[1].text("town"), "LEEDS");
    EXPECT_EQ(rows[1].text("postcode"), "AB1 2CD");
    EXPECT_EQ(rows[1].text("ref"), "R8");
}

// A spreadsheet saves a cell typed over several lines as one quoted field
// that spans them: in both comma-delimited types, whose splitters honour
// quotes, it belongs to its record, each line break read as a blank, so the
// record is one row and coded.
TEST_F(Import, AQuotedFieldThatHoldsLineBreaksBelongsToItsRecord) {
    // The first record's address holds a bare LF and the second record's postcode a CRLF, both
    // inside quotes.
    const std::string bytes = "\"Name\",\"Address\",\"Town\",\"Postcode\",\"Ref\"\r\n"
                              "\"Mr J Smith\",\"Flat 2\n1 High St\",\"LEEDS\",\"LS1 4AB\",\"R1\"\r\n"
                              "\"Mrs A Jones\",\"2 Low Rd\",\"LEEDS\",\"AB1\r\n2CD\",\"R2\"\r\n";
    std::ofstream(dir_ / "cells.csv", std::ios::binary) << bytes;
    for (const char* type : {"C", "N"}) {
        delimitedLayout((dir_ / "cells.csv").string(), type, "Y");
        counters_ = {};
        run();
        auto rows = mmwork();
        ASSERT_EQ(rows.size(), 2u) << type;
        EXPECT_EQ(counters_.processed, 2) << type;
        // The LF inside the quotes became one blank between "Flat 2" and "1 High St".
        EXPECT_EQ(rows[0].text("address1"), "Flat 2 1 High St") << type;
        EXPECT_EQ(rows[0].text("mscode"), "12345") << type;
        // Trimmed on the right because the quoted reader pads the name.
        EXPECT_EQ(qv::rtrim(rows[1].text("name")), "Mrs A Jones") << type;
        // The CRLF inside the quotes became the one blank of "AB1 2CD".
        EXPECT_EQ(rows[1].text("postcode"), "AB1 2CD") << type;
        EXPECT_EQ(rows[1].text("mscode"), "23456") << type;
        EXPECT_EQ(rows[1].text("ref"), "R2") << type;
    }
    // Fixed columns know no quotes: their lines stay records.
    fixedLayout((dir_ / "cells.csv").string(), "Y");
    run();
    EXPECT_EQ(mmwork().size(), 4u);
}

// A quoted field not closed properly (never, or by a quote amid a field, as
// a stray quote is) refuses the file, naming the line its record began on;
// a Ctrl-Z is named by its own line, the lines of a gathered record counted.
TEST_F(Import, AQuotedFieldNotClosedProperlyRefusesTheFile) {
    struct Case {
        const char* what;
        std::string bytes;
        ReaderFailure::Kind kind;
        std::uint64_t line, lastLine;
    };
    const Case cases[] = {
        {"never closed", "\"Ann\",\"1 Rd\",\"LEEDS\",,\r\n\"Bob\",\"2 Rd\r\nYORK,,\r\n",
         ReaderFailure::Kind::UnclosedQuote, 2, 3},
        {"a stray quote", "\"Ann\",\"1 Rd\",\"LEEDS\",,\r\nBob,\"The Old Mill,YORK,,\r\n\"Cy\",\"3 Rd\",\"HULL\",,\r\n",
         ReaderFailure::Kind::UnclosedQuote, 2, 3},
        {"a Ctrl-Z after a record of two lines", "\"Ann\",\"1 Rd\nFlat 2\",\"LEEDS\",,\r\n\x1A\"Bob\",,,,\r\n",
         ReaderFailure::Kind::TextAfterEnd, 3, 0},
    };
    // Both comma readers must give the same kind and lines for each case.
    for (const char* type : {"C", "N"}) {
        for (const auto& c : cases) {
            std::ofstream(dir_ / "bad.csv", std::ios::binary) << c.bytes;
            delimitedLayout((dir_ / "bad.csv").string(), type);
            const ReaderFailure f = failure();
            EXPECT_EQ(f.kind, c.kind) << c.what << ", type " << type;
            EXPECT_EQ(f.path, (dir_ / "bad.csv").string()) << c.what;
            EXPECT_EQ(f.line, c.line) << c.what << ", type " << type;
            EXPECT_EQ(f.lastLine, c.lastLine) << c.what << ", type " << type;
        }
    }
}

TEST_F(Import, TheReaderEndsAfterTheRecordInHandWhenStopped) {
    std::vector<std::string> lines(35, "x,,,,");
    delimitedLayout(writeFile("a.csv", lines), "N");
    bool stop = false;
    run([&](Importer& im) {
        // The handler first fires at record 10, so stop turns true then; the reader stores that
        // record and ends, leaving 10 of 35 rows.
        im.setStatusHandler([&](const std::string&) { stop = true; });  // Cancel pressed at the yield
        im.setStopTest([&] { return stop; });
    });
    EXPECT_EQ(mmwork().size(), 10u);
    EXPECT_EQ(counters_.processed, 10);
}

TEST_F(Import, Failures) {
    struct Case {
        const char* what;
        std::function<void()> setUp;
        ReaderFailure::Kind kind;
        int number;
        std::string descriptionEnd;
        size_t rowsKept;
    };
    const Case cases[] = {
        {"file not found", [&] { delimitedLayout((dir_ / "missing.csv").string(), "N"); },
         ReaderFailure::Kind::FileNotFound, 0, "", 0},
        {"its folder missing", [&] { delimitedLayout((dir_ / "nowhere" / "a.csv").string(), "N"); },
         ReaderFailure::Kind::Unexpected, failure::PathNotFound, "The import stopped before the first record.", 0},
        {"a field number above 255",
         [&] {
             // A field number of 300 is above 255 and fails with Overflow before any record.
             setLayout(writeFile("a.csv", {"a"}), "N", "N", {{Name1, {1, 1}}, {Ref, {300, 300}}});
         },
         ReaderFailure::Kind::Unexpected, failure::Overflow, "The import stopped before the first record.", 0},
        {"a negative field number",
         [&] { setLayout(writeFile("a.csv", {"a"}), "C", "N", {{Name1, {-1, 1}}}); },
         ReaderFailure::Kind::Unexpected, failure::Overflow, "The import stopped before the first record.", 0},
        {"a negative column", [&] { setLayout(writeFile("a.dat", {"a"}), "A", "N", {{Name1, {1, -4}}}); },
         ReaderFailure::Kind::Unexpected, failure::InvalidArgument, "The import stopped before the first record.", 0},
        {"an empty name at record 3",
         [&] { fixedLayout(writeFile("a.dat", {"Heading", fixedLine("A", "", "", "", ""), fixedLine("B", "", "", "", ""), ""}), "Y"); },
         ReaderFailure::Kind::Unexpected, qv::db::err::ZeroLength, "The import stopped at record 3 (line 4 of the file).", 2},
        {"no name part at all", [&] { setLayout(writeFile("a.dat", {"abc"}), "A", "N", {{Name2, {1, 3}}}); },
         ReaderFailure::Kind::Unexpected, qv::db::err::ZeroLength, "The import stopped at record 1 (line 1 of the file).", 0},
    };
    for (const auto& c : cases) {
        c.setUp();
        counters_ = {};
        const ReaderFailure f = failure();
        EXPECT_EQ(f.kind, c.kind) << c.what;
        EXPECT_EQ(f.number, c.number) << c.what;
        if (c.kind == ReaderFailure::Kind::FileNotFound) {
            EXPECT_EQ(f.path, parmText("MailFile")) << c.what;
        } else {
            // Only the end of the description is compared, the part that says where the import
            // stopped.
            EXPECT_TRUE(f.description.ends_with(c.descriptionEnd)) << c.what << ": " << f.description;
        }
        EXPECT_EQ(mmwork().size(), c.rowsKept) << c.what;
    }
}

// Named in another case, or by the name shown for one that is not UTF-8
// (a Windows-1252 byte, as some archive tools extract Windows names).
TEST_F(Import, AFileNamedAsShownIsFound) {
    const char* names[][2] = {{"CUST.CSV", "cust.csv"}, {"Zo\xEB.csv", "Zoë.csv"}, {"Zo\xEB.csv", "ZOË.CSV"}};
    for (const auto& [real, named] : names) {
        // The second and third pairs write the same file, so each run finds one file and one row.
        writeFile(real, {"a,,,,"});
        delimitedLayout((dir_ / named).string(), "N");
        run();
        EXPECT_EQ(mmwork().size(), 1u) << named;
    }
}

TEST_F(Import, NewFileKeepsTheOldJobWhenItCannotDropIt) {
    delimitedLayout(writeFile("a.csv", {"a", "b"}), "N");
    run();
    auto db = open();
    auto held = db->openTable("mmwork");
    // The open recordset on mmwork stops NewFile from dropping the table.
    EXPECT_THROW(NewFile(*db), qv::db::DbError);
    held.reset();
    // After the handle is released, the two rows of the earlier job are still there.
    EXPECT_EQ(mmwork().size(), 2u);
}

TEST_F(Import, TheLayoutRowIsFoundByTheExactPath) {
    // Only the layout row is written, since the lookup below needs no file on disk.
    setLayout("/data/Cust.csv", "N", "N", {{Name1, {1, 1}}});
    auto db = open();
    EXPECT_TRUE(findLayout(*db, "/data/Cust.csv"));
    // The lookup compares the path with its case, so the lower-case path finds no layout.
    EXPECT_FALSE(findLayout(*db, "/data/cust.csv"));
    EXPECT_FALSE(findLayout(*db, "/data/other.csv"));
}

}  // namespace
