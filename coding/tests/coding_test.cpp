// The coding of one record and the coding report's lines and pages.
#include "coding/importer.h"
#include "coding/report.h"
#include "platform/testing/recordingprinter.h"
#include "tests/fixture.h"

#include <gtest/gtest.h>

using namespace qv::coding;
using qv::db::Value;
using qv::platform::RecordingPrinter;

namespace {

// The title with its padding. A page header's first line is the date, this title, then "Page: n";
// the summary's first line stops after the title.
const std::string kTitle = "                     Mailsort Line Report                       ";

// Each test codes records against seven pcode rows and four place rows, which are written before
// the database is opened. The report prints to a recording printer, and the tests read the
// counters directly.
class Coding_ : public fixture::DatabaseFolder {
protected:
    void SetUp() override {
        DatabaseFolder::SetUp();
        // Each key is the outward code in capitals padded to four characters, then the sector
        // digit, or a blank for an outward-code row. So "EC1A 1BB" looks up "EC1A1" and "w1 1aa"
        // looks up "W1  1".
        addPcode({{"AB1 2", "12345", 3},   // a sector
                  {"CD2  ", "23456", 4},   // an outward code only
                  {"CD2 5", "99999", 9},   // never reached: the outward row comes first
                  {"EC1A1", "34567", 5},
                  {"W1  1", "45678", 6},
                  {"1AB 2", "56789", 7},   // a key of a postcode rated N
                  {"XY9 1", "1A234", 8}}); // a code that is no number
        // Each place row gives a name, a code and a region. A place match sets seq to the code
        // times a thousand ("123" gives 123000) and rgcode to the region.
        addPlaces({{"LEEDS", "123", 2}, {"BUCKINGHAM", "456", 5}, {"YORK", "789", 0}, {"NEWCASTLE", "321", 1}});
        // The lookup is built over the open database. TearDown releases the two in the reverse
        // order, so the lookup goes before the database it was built over.
        db_ = open();
        ref_ = std::make_unique<ReferenceLookup>(*db_);
        report_.setCompany("Acme Mailing");
    }
    void TearDown() override {
        ref_.reset();
        db_.reset();
        DatabaseFolder::TearDown();
    }

    // The record is counted before it is coded, so the report's record number is the processed
    // count: with 11 processed before a call, it prints "Record 12".
    Coding code(const AddressFields& a) {
        counters_.processed += 1;
        return resreg(a, *ref_, report_, counters_);
    }

    std::unique_ptr<qv::db::Database> db_;
    std::unique_ptr<ReferenceLookup> ref_;
    RecordingPrinter printer_;
    // printer_ is declared before report_, so the printer is built before the report that is given
    // it and destroyed after it.
    CodingReport report_{printer_};
    Counters counters_;
};

// The optional arguments run county, town, address4, address3, address2: the order in which the
// cases show these fields tried when the postcode gives no code. The name, address1 and ref are
// fixed.
AddressFields address(std::string postcode, std::string county = "", std::string town = "",
                      std::string address4 = "", std::string address3 = "", std::string address2 = "") {
    AddressFields a;
    a.name = "Mr A Smith";
    a.address1 = "1 High Street";
    a.address2 = std::move(address2);
    a.address3 = std::move(address3);
    a.address4 = std::move(address4);
    a.town = std::move(town);
    a.county = std::move(county);
    a.postcode = std::move(postcode);
    a.ref = "R1";
    return a;
}

// Each case codes one record from zeroed counters and a cleared printer. processed is left out of
// the comparison because code() always raises it.
TEST_F(Coding_, GivesEachAddressItsCode) {
    struct Case {
        const char* what;
        AddressFields a;
        Value mscode;
        Value rscode;
        std::optional<Value> rgcode;
        std::optional<double> seq;
        char pcflag;
        Counters counted;  // processed not compared
        bool printed;
    };
    // pcflag is 'F' for a full postcode and 'O' for an outward code alone, even when no postcode
    // row matches and a place is used instead; it stays 0 for no postcode or one rated N. counted
    // runs processed, postcoded, fullyPostcoded, matched, inError. At most two non-blank place
    // fields are tried, and a refused one counts as tried.
    const Case cases[] = {
        {"full postcode, sector row", address("AB1 2CD"), "12345", "", Value(3), 12345, 'F', {0, 1, 1, 0, 0}, false},
        {"outward code alone, outward row", address("CD2"), "23456", "", Value(4), 23456, 'O', {0, 1, 0, 0, 0}, false},
        {"outward row before the sector row", address("CD2 5XY"), "23456", "", Value(4), 23456, 'F', {0, 1, 1, 0, 0},
         false},
        {"four-character outward code", address("EC1A 1BB"), "34567", "", Value(5), 34567, 'F', {0, 1, 1, 0, 0}, false},
        {"two-character outward code", address("w1 1aa"), "45678", "", Value(6), 45678, 'F', {0, 1, 1, 0, 0}, false},
        {"unknown sector, then the county", address("AB1 7CD", "Leeds"), "123", "123", Value(2), 123000, 'F',
         {0, 1, 1, 1, 0}, true},
        {"rated N: its pcode row is not used", address("1AB 2CD", "", "LEEDS"), "123", "123", Value(2), 123000, 0,
         {0, 0, 0, 1, 0}, true},
        {"SHIRE refused, the town taken", address("", "BUCKINGHAMSHIRE", "BUCKINGHAM"), "456", "456", Value(5),
         456000, 0, {0, 0, 0, 1, 0}, true},
        {"a refused lookup counts: address4 not tried", address("", "BUCKINGHAMSHIRE", "NOWHERE", "LEEDS"), "1", "",
         std::nullopt, std::nullopt, 0, {0, 0, 0, 0, 1}, true},
        {"only two lookups", address("ZZ1 1ZZ", "", "NOWHERE", "NOPLACE", "LEEDS"), "1", "", std::nullopt,
         std::nullopt, 'F', {0, 1, 1, 0, 1}, true},
        {"blank fields are not looked up", address("", "   ", "", "", "YORK"), "789", "789", Value(0), 789000, 0,
         {0, 0, 0, 1, 0}, true},
        {"address2 is the last one tried", address("", "", "", "", "", "NEWCASTLE"), "321", "321", Value(1), 321000,
         0, {0, 0, 0, 1, 0}, true},
        {"cut to ten characters", address("", "", "NEWCASTLE UPON TYNE"), "321", "321", Value(1), 321000, 0,
         {0, 0, 0, 1, 0}, true},
        {"not trimmed", address("", "", " LEEDS"), "1", "", std::nullopt, std::nullopt, 0, {0, 0, 0, 0, 1}, true},
        {"a code that is no number leaves seq", address("XY9 1AB"), "1A234", "", Value(8), std::nullopt, 'F',
         {0, 1, 1, 0, 0}, false},
    };
    for (const auto& c : cases) {
        counters_ = {};
        printer_.clear();
        const Coding got = code(c.a);
        EXPECT_EQ(got.mscode, c.mscode) << c.what;
        EXPECT_EQ(got.rscode, c.rscode) << c.what;
        EXPECT_EQ(got.rgcode, c.rgcode) << c.what;
        EXPECT_EQ(got.seq, c.seq) << c.what;
        EXPECT_EQ(got.pcflag, c.pcflag) << c.what;
        EXPECT_EQ(counters_.postcoded, c.counted.postcoded) << c.what;
        EXPECT_EQ(counters_.fullyPostcoded, c.counted.fullyPostcoded) << c.what;
        EXPECT_EQ(counters_.matched, c.counted.matched) << c.what;
        EXPECT_EQ(counters_.inError, c.counted.inError) << c.what;
        // printed asks only whether any report line came out, whichever lines they were.
        EXPECT_EQ(!printer_.texts().isEmpty(), c.printed) << c.what;
    }
}

// Record numbers continue from the processed count, 11 here before the call. AB12CD with no blank
// is an invalid postcode, and NOWHERE matches no place, so both messages print.
TEST_F(Coding_, ReportLinesOfRecordsInError) {
    report_.setLineCount(3);
    counters_.processed = 11;
    AddressFields a = address("AB12CD", "", "NOWHERE");
    a.ref = "A100";
    code(a);
    // The unmatchable block is its heading line, then the nine fields in table order, with an
    // empty line for each empty field.
    const QStringList expected = {
        "Record 12 Ref A100 has an invalid postcode: AB12CD",
        "Record 12 has an unmatchable address:",
        "Mr A Smith", "1 High Street", "", "", "", "NOWHERE", "", "AB12CD",
    };
    EXPECT_EQ(printer_.texts(), expected);
    // Ten lines are printed on top of the three already set: 3 + 10 = 13.
    EXPECT_EQ(report_.lineCount(), 13);
    // A record matched on its address prints the invalid-postcode line only.
    printer_.clear();
    // The next call is record 13. LEEDS in the county matches a place, so the empty postcode still
    // gets its invalid-postcode line but no block follows it.
    code(address("", "LEEDS"));
    EXPECT_EQ(printer_.texts(), QStringList{"Record 13 Ref R1 has an invalid postcode: "});
}

// A CR, a tab or another control character kept inside a customer's field
// prints as a blank: the report's lines stay whole and in their places.
TEST_F(Coding_, ControlCharactersInTheFieldsPrintAsBlanks) {
    // Each control character prints as one blank: the CR in the postcode makes "AB1 2CD". Counting
    // from 0, the report reaches 10 lines.
    AddressFields a = address("AB1\r2CD", "", "NOWHERE\x7F");
    a.name = "Mr\tA Smith";
    a.address1 = "1 Str\reet";
    a.ref = "A\r100";
    code(a);
    const QStringList expected = {
        "Record 1 Ref A 100 has an invalid postcode: AB1 2CD",
        "Record 1 has an unmatchable address:",
        "Mr A Smith", "1 Str eet", "", "", "", "NOWHERE ", "", "AB1 2CD",
    };
    EXPECT_EQ(printer_.texts(), expected);
    EXPECT_EQ(report_.lineCount(), 10);
}

// begin() prints the three-line page-1 header in an 11-point Courier New font. The date is the one
// the fixture sets as today.
TEST_F(Coding_, PageHeaderAndPageBreaks) {
    const QString date = "10/12/2026";
    const QStringList header1 = {date + kTitle.c_str() + "Page: 1", "Acme Mailing", " "};
    report_.begin();
    EXPECT_EQ(printer_.texts(), header1);
    EXPECT_EQ(report_.lineCount(), 3);
    EXPECT_EQ(printer_.font().name, "Courier New");
    EXPECT_EQ(printer_.font().size, 11);

    // The page-2 header. When the break comes after a block, the company line starts with a blank;
    // after a single line it does not.
    auto header = [&](bool blank) {
        return QStringList{date + kTitle.c_str() + "Page: 2", blank ? " Acme Mailing" : "Acme Mailing", " "};
    };
    const QStringList invalid = {"Record 1 Ref R1 has an invalid postcode: AB12CD"};
    const QStringList block = {"Record 1 has an unmatchable address:", "Mr A Smith", "1 High Street", "", "", "",
                               "NOWHERE", "", "AB12CD"};
    struct Case {
        const char* what;
        int before;
        bool unmatchable;
        QStringList expected;
        int after;
    };
    // A page breaks when the count reaches 60: 58 + 1 = 59 stays on the page, while 59 + 1 = 60
    // starts page 2 at its 3 header lines. A nine-line block starts on the current page only when
    // the count before it is at most 53: 40 + 1 + 9 = 50; 52 + 1 = 53, then 53 + 9 = 62 breaks
    // after the block; 53 + 1 = 54 breaks first, leaving 3 + 9 = 12.
    const Case cases[] = {
        {"58 + 1: no break", 58, false, invalid, 59},
        {"59 + 1 is line 60: a new page at once", 59, false, invalid + header(false), 3},
        {"a block that fits", 40, true, invalid + block, 50},
        {"53 before the block: it fits, the page breaks after it", 52, true, invalid + block + header(true), 3},
        {"54 before the block: a new page first", 53, true, invalid + header(false) + block, 12},
    };
    for (const auto& c : cases) {
        // Each case ends any open document and zeroes the counters, so every case prints record 1
        // into a fresh document.
        printer_.killDoc();
        printer_.clear();
        report_.setLineCount(c.before);
        counters_ = {};
        // LEEDS as the town matches a place, so only the invalid-postcode line prints; NOWHERE
        // adds the unmatchable block.
        code(address("AB12CD", "", c.unmatchable ? "NOWHERE" : "LEEDS"));
        EXPECT_EQ(printer_.texts(), c.expected) << c.what;
        EXPECT_EQ(report_.lineCount(), c.after) << c.what;
    }
}

// Eighty records in error would fill more than one page of the full report. With only the summary
// asked for, nothing prints and no page is started until summary() runs.
TEST_F(Coding_, OnlySummaryPrintsNothingWhileCoding) {
    report_.setPrintAll(false);
    report_.begin();
    for (int i = 0; i < 80; ++i) code(address("AB12CD", "", "NOWHERE"));
    EXPECT_TRUE(printer_.texts().isEmpty());
    EXPECT_EQ(printer_.count(RecordingPrinter::EventKind::NewPage), 0);
    EXPECT_EQ(counters_.inError, 80);
    report_.summary(counters_);
    ASSERT_EQ(printer_.documents().size(), 1u);
    EXPECT_EQ(printer_.documents()[0].size(), 1u);  // the summary page alone
}

// summaryLines is built from the date, the company and the counters alone, with no printer
// involved.
TEST(SummaryLines, CountsPercentagesAndTheLimit) {
    const std::string date = "10/12/2026";
    auto lines = [&](Counters c) { return summaryLines(date, "Acme Mailing", c); };
    // The counts run processed, postcoded, fully postcoded, matched, in error: 190 / 200 shows
    // 95.0, and 180 / 200 shows 90.0 with no limit warning.
    const auto s = lines({200, 190, 180, 7, 3});
    const std::vector<std::string> expected = {
        date + kTitle,
        "Acme Mailing",
        " ",
        "                        Records Processed:         200",
        " ",
        "                        Records Postcoded:         190",
        " ",
        "                        Percent Postcoded:        95.0",
        " ",
        "                  Percent Fully Postcoded:        90.0",
        " ",
        "                       Matched on address:           7",
        " ",
        "                         Records in error:           3",
    };
    EXPECT_EQ(s, expected);

    struct Case {
        Counters c;
        std::string postcoded;  // Percent Postcoded line's value
        std::string full;       // Percent Fully Postcoded line's tail
    };
    // Percentages keep one decimal and drop a leading zero. 8999 / 10000 is 89.99: it shows as
    // 90.0 yet is flagged, so the limit is checked on the unrounded value. 5 / 1000 shows as .5,
    // and with 0 processed the line shows .0 with no flag.
    const Case cases[] = {
        {{10000, 8999, 8999, 0, 0}, "  90.0", "  90.0   ** Below P.O. Limit **"},  // 89.99
        {{3, 3, 3, 0, 0}, " 100.0", " 100.0"},
        {{1000, 5, 5, 0, 0}, "    .5", "    .5   ** Below P.O. Limit **"},
        {{0, 0, 0, 0, 0}, "    .0", "    .0"},  // no records: no division, and nothing below the limit
    };
    for (const auto& c : cases) {
        const auto l = lines(c.c);
        // From column 48 on lies the value's last six characters and, on the fully-postcoded line,
        // any warning after it.
        EXPECT_EQ(l[7].substr(48), c.postcoded);
        EXPECT_EQ(l[9].substr(48), c.full);
    }
    // Counts too wide for the column are shown whole.
    const auto big = lines({1000000, 1000000, 950000, 0, 0});
    EXPECT_EQ(big[3], "                        Records Processed:       1000000");
    EXPECT_EQ(big[9], "                  Percent Fully Postcoded:        95.0");
}

}  // namespace
