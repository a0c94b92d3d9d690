/*
 * Table-driven tests of the designer's record functions. They cover DetectType's answer for a
 * sample record, and SplitFields cutting a delimited record into a 1-based FieldTable with an
 * "END" marker after the last field. DoFirstAscii finds fixed column starts and ends from three
 * sample records, and DoAscii later cuts other records with those Columns. ShowSample joins the
 * fields of a SplitFields table into address lines through PartNumbers, and the caption helpers
 * are checked last. Each table case streams its record, so a failure names the case.
 */
#include "designer/records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qv::designer;

namespace {

// Collects slots 1 through listLength in order; the marker slot after the list is left out, so a
// comparison sees only the fields.
std::vector<std::string> listed(const FieldTable& f) {
    std::vector<std::string> out;
    for (int n = 1; n <= f.listLength(); ++n) out.push_back(f[n]);
    return out;
}

TEST(DetectType, Cases) {
    struct Case {
        const char* record;
        const char* type;
    };
    // Expected answers are "2", "3" or "" (fixed columns); the pairs with and without a blank or a
    // second quote show that the quote-comma-quote run must be unbroken.
    const Case cases[] = {
        {R"("Smith","1 High St",Leeds)", "2"},          // quote, comma, quote
        {"Smith,1 High St,Leeds,West Yorks,LS1 1AA", "3"},  // fourth comma
        {"Smith,1 High St,Leeds", ""},                   // three commas: fixed
        {R"("Smith",1 High St,Leeds)", ""},              // quote-comma never followed by a quote
        {R"(",,"x)", "2"},                                // quote, two commas, quote
        {R"(",,,"x)", "3"},                               // the closing quote is also the fourth
        {R"("A",,"B")", "2"},
        {"Smith      1 High Street     Leeds", ""},
        {"", ""},
        {R"(a,"",b,c)", "3"},                             // quotes after a comma count on
        {R"("a" ,"b")", ""},                              // a blank between breaks the run
    };
    for (const auto& c : cases) EXPECT_EQ(DetectType(c.record), c.type) << c.record;
}

TEST(SplitFields, Cases) {
    struct Case {
        const char* record;
        std::vector<std::string> fields;
    };
    // The cases show the cutting rules: quotes are dropped wherever they stand in a field, a comma
    // inside quotes stays in the field, an empty record still gives one empty field, and blanks
    // around a field are kept.
    const Case cases[] = {
        {R"("Smith, J",42,"Leeds")", {"Smith, J", "42", "Leeds"}},
        {"a,,c", {"a", "", "c"}},
        {"", {""}},
        {R"("O""Brien",x)", {"OBrien", "x"}},  // a doubled quote toggles twice
        {R"(plain "quoted, inside" text,2)", {"plain quoted, inside text", "2"}},
        {" a , b ", {" a ", " b "}},  // nothing trimmed
    };
    for (const auto& c : cases) {
        FieldTable f;
        SplitFields(c.record, f);
        EXPECT_EQ(listed(f), c.fields) << c.record;
        // The marker follows directly after the last field: "a,,c" fills slots 1 to 3 and puts
        // "END" in slot 4.
        EXPECT_EQ(f[static_cast<int>(c.fields.size()) + 1], "END") << c.record;
    }
}

// A 31-field record keeps fields 1 to 30 and places no marker (markerAt stays 0, slot 31 empty);
// with exactly 30 fields the marker goes into slot 31.
TEST(SplitFields, KeepsThirtyFieldsAtMost) {
    std::string rec;
    for (int i = 1; i <= 31; ++i) rec += (i > 1 ? "," : "") + std::to_string(i);
    FieldTable f;
    SplitFields(rec, f);
    EXPECT_EQ(f.listLength(), 30);
    EXPECT_EQ(f[30], "30");
    EXPECT_EQ(f.markerAt, 0);
    EXPECT_EQ(f[31], "");

    // Exactly 30 fields: the marker stands in slot 31.
    rec = rec.substr(0, rec.rfind(','));
    // The same table is reused, so this also shows that a second split sets the marker the first
    // one left out.
    SplitFields(rec, f);
    EXPECT_EQ(f.listLength(), 30);
    EXPECT_TRUE(f.isEnd(31));
}

// isEnd goes by the marker's position, not by the text: a field reading "END" in slot 2 is still a
// field.
TEST(SplitFields, AFieldReadingEndIsNotTheEnd) {
    FieldTable f;
    SplitFields("Smith,END,Leeds", f);
    EXPECT_EQ(f.listLength(), 3);
    EXPECT_FALSE(f.isEnd(2));
}

// Bundles what DoFirstAscii fills in and returns, so a test reads fields, columns and result
// together.
struct Scan {
    FieldTable fields;
    Columns columns;
    ScanResult result;
};

Scan scan(const std::string& a, const std::string& b, const std::string& c) {
    Scan s;
    s.result = DoFirstAscii(a, b, c, s.fields, s.columns);
    return s;
}

// Traced: column 1 is positions 1-10 with blanks at 11-15, so column 2 starts at 16 and column 1
// ends at 15. Column 2's text is 16-24 with blanks at 25-29, so column 3 starts at 30 and ends at
// 35, the record length. The first record's field texts keep one trailing blank, not the whole
// gap.
TEST(DoFirstAscii, ThreeColumns) {
    // 10 characters, five blanks, 9 characters, five blanks, 6 characters.
    const std::string r = "ABCDEFGHIJ     KLMNOPQRS     TUVWXY";
    ASSERT_EQ(r.size(), 35u);
    const Scan s = scan(r, r, r);
    ASSERT_EQ(s.result, ScanResult::Ok);
    EXPECT_EQ(s.columns.start[1], 1);
    EXPECT_EQ(s.columns.start[2], 16);
    EXPECT_EQ(s.columns.start[3], 30);
    EXPECT_EQ(s.columns.end[1], 15);
    EXPECT_EQ(s.columns.end[2], 29);
    EXPECT_EQ(s.columns.end[3], 35);
    EXPECT_EQ(listed(s.fields), (std::vector<std::string>{"ABCDEFGHIJ ", "KLMNOPQRS ", "TUVWXY"}));
    EXPECT_TRUE(s.fields.isEnd(4));
}

// A column starts where some record has text after at least five positions that are blank in all
// three records; one record with text in the gap, or too short to reach it, keeps the columns
// joined. In the last case start 10 comes from records 2 and 3, and start 19 from record 1.
TEST(DoFirstAscii, GapRules) {
    struct Case {
        const char* what;
        std::string r1, r2, r3;
        std::vector<int> starts;
    };
    const Case cases[] = {
        {"four blanks never separate", "AAAA    BBBB", "AAAA    BBBB", "AAAA    BBBB", {1}},
        {"five blanks do", "AAAA     BBBB", "AAAA     BBBB", "AAAA     BBBB", {1, 10}},
        {"a record with text in the gap keeps it closed", "AAAA     BBBB", "AAAAAAAAABBBB", "AAAA     BBBB", {1}},
        {"a short record never closes a column", "AAAA     BBBB", "AA", "AAAA     BBBB", {1}},
        {"a start seen in another record only", "AAAA              CCCC", "AAAA     BBBB         ",
         "AAAA     BBBB         ", {1, 10, 19}},
    };
    for (const auto& c : cases) {
        const Scan s = scan(c.r1, c.r2, c.r3);
        std::vector<int> starts;
        // Unused starts are 0, so the list stops at the first zero or after MaxFields.
        for (int n = 1; n <= MaxFields && s.columns.start[static_cast<std::size_t>(n)]; ++n)
            starts.push_back(s.columns.start[static_cast<std::size_t>(n)]);
        EXPECT_EQ(starts, c.starts) << c.what;
    }
}

// Field texts come from the first record; a column that is blank there is named Field plus its
// number.
TEST(DoFirstAscii, BlankColumnIsNamedField) {
    // Column 2 has text only in records 2 and 3.
    const Scan s = scan("AAAA              CCCC", "AAAA     BBBB     CCCC", "AAAA     BBBB     CCCC");
    ASSERT_EQ(s.columns.start[2], 10);
    EXPECT_EQ(s.fields[2], "Field2");
    EXPECT_EQ(s.fields[3], "CCCC");
}

// The record is 20 characters with seven trailing blanks. That trailing gap opens a third column
// whose start is never set, column 2 keeps end 0, and the length 20 lands in end[3]. Field 3 is
// empty, and the marker follows in slot 4.
TEST(DoFirstAscii, TrailingBlanksOpenAnUnstartedColumn) {
    const std::string r = "AAAA     BBBB       ";
    const Scan s = scan(r, r, r);
    EXPECT_EQ(s.columns.start[2], 10);
    EXPECT_EQ(s.columns.end[2], 0);  // never recorded
    EXPECT_EQ(s.columns.start[3], 0);
    EXPECT_EQ(s.columns.end[3], 20);
    EXPECT_EQ(s.fields[3], "");
    EXPECT_TRUE(s.fields.isEnd(4));
}

// An empty first record still gives one column from position 1, with end 0, an empty field and the
// marker in slot 2.
TEST(DoFirstAscii, EmptyFirstRecord) {
    const Scan s = scan("", "x", "y");
    EXPECT_EQ(s.columns.start[1], 1);
    EXPECT_EQ(s.columns.end[1], 0);
    EXPECT_EQ(s.fields[1], "");
    EXPECT_TRUE(s.fields.isEnd(2));
}

TEST(DoFirstAscii, ThirtyColumnsAndNoMore) {
    // Builds n two-character columns joined by five blanks; 30 of them make 60 + 29 × 5 = 205
    // characters, so end[30] is 205.
    auto columns = [](int n, const char* tail) {
        std::string r;
        for (int i = 0; i < n; ++i) r += (i ? "     " : "") + std::string("XX");
        return r + tail;
    };
    const std::string thirty = columns(30, "");
    Scan s = scan(thirty, thirty, thirty);
    ASSERT_EQ(s.result, ScanResult::Ok);
    EXPECT_EQ(s.fields.listLength(), 30);
    EXPECT_EQ(s.columns.end[30], static_cast<int>(thirty.size()));

    // A gap after the 30th column with nothing after it is still 30 columns.
    const std::string padded = columns(30, "        ");
    s = scan(padded, padded, padded);
    ASSERT_EQ(s.result, ScanResult::Ok);
    EXPECT_EQ(s.fields.listLength(), 30);

    const std::string more = columns(31, "");
    s = scan(more, more, more);
    EXPECT_EQ(s.result, ScanResult::TooManyColumns);
}

// Positions count characters: "Renée" is five characters, so its five blanks take 6-10 and "Zoë"
// runs 11-13; field 1 keeps one trailing blank.
TEST(DoFirstAscii, CountsCharactersNotBytes) {
    const std::string r = "Renée     Zoë";
    const Scan s = scan(r, r, r);
    EXPECT_EQ(s.columns.start[2], 11);
    EXPECT_EQ(s.columns.end[2], 13);
    EXPECT_EQ(s.fields[1], "Renée ");
}

TEST(DoAscii, CutsAtTheColumns) {
    const std::string r = "ABCDEFGHIJ     KLMNOPQRS     TUVWXY";
    Scan s = scan(r, r, r);
    FieldTable f = s.fields;
    struct Case {
        std::string record;
        std::vector<std::string> fields;
    };
    // Each column runs to the next one's start, the blank before it included.
    const Case cases[] = {
        {"Jane Smith     12 Oak Rd     Leeds", {"Jane Smith     ", "12 Oak Rd     ", "Leeds"}},
        {"Jane", {"Jane", "", ""}},                                       // shorter than a start
        {"Jane Smith     12 Oak Rd     Leeds LS1 1AA", {"Jane Smith     ", "12 Oak Rd     ", "Leeds LS1 1AA"}},
        {"Christopher BlyRiverside WlkBLeeds", {"Christopher Bly", "Riverside WlkB", "Leeds"}},  // filled to the brim
    };
    // A column runs from its start to the next start minus one, and the last column to the end of
    // the record. "Jane" is shorter than start 16, so columns 2 and 3 come out empty. A record
    // that fills positions 1-15 exactly puts "Christopher Bly" in column 1.
    for (const auto& c : cases) {
        DoAscii(c.record, s.columns, f);
        EXPECT_EQ(f[1], c.fields[0]) << c.record;
        EXPECT_EQ(f[2], c.fields[1]) << c.record;
        EXPECT_EQ(f[3], c.fields[2]) << c.record;
        EXPECT_EQ(f[4], "") << c.record;
    }

    // The last started column of a first record that ended in a gap runs to the end.
    const std::string t = "AAAA     BBBB       ";
    // Column 2 has start 10 but end 0, yet as the last started column it takes everything from
    // position 10 on.
    s = scan(t, t, t);
    DoAscii("AAAA     BBBB  and more", s.columns, f);
    EXPECT_EQ(f[2], "BBBB  and more");
}

// Part numbers map each address part to a field slot, with 0 for none. The name joins its three
// parts with single blanks, and add1 keeps its joining blanks for parts that have no field.
TEST(ShowSample, JoinsAndHidesTheMarker) {
    FieldTable f;
    SplitFields("Mr,John,Smith,1 Oak Rd,Leeds,LS1,1AA", f);
    PartNumbers p{};
    p[Name1] = 1;
    p[Name2] = 2;
    p[Name3] = 3;
    p[Add11] = 4;
    p[Town] = 5;
    p[Post1] = 6;
    p[Post2] = 7;
    SampleTexts s = ShowSample(f, p);
    EXPECT_EQ(s.name, "Mr John Smith");
    EXPECT_EQ(s.add1, "1 Oak Rd  ");  // missing parts keep their blanks
    EXPECT_EQ(s.town, "Leeds");
    EXPECT_EQ(s.post, "LS1 1AA");
    EXPECT_EQ(s.ref, "");

    // A shorter record leaves the marker in slot 6: no part shows it.
    SplitFields("Mr,John,Smith,1 Oak Rd,Leeds", f);
    // After a five-field record slot 6 holds the marker; parts pointing at it show as empty.
    p[Ref] = 6;
    p[Add12] = 6;
    s = ShowSample(f, p);
    EXPECT_EQ(s.post, "");
    EXPECT_EQ(s.ref, "");
    EXPECT_EQ(s.add1, "1 Oak Rd  ");
    // With Post2 on the marker the postcode is just "Leeds", but with Post2 set to 0 the joining
    // blank stays: "Leeds ".
    p[Post1] = 5;
    p[Post2] = 6;
    EXPECT_EQ(ShowSample(f, p).post, "Leeds");
    p[Post2] = 0;
    EXPECT_EQ(ShowSample(f, p).post, "Leeds ");

    // Single boxes are not trimmed.
    FieldTable g;
    SplitFields(" Leeds ", g);
    PartNumbers q{};
    q[Town] = 1;
    EXPECT_EQ(ShowSample(g, q).town, " Leeds ");
}

// The first slot holding the exact caption wins; the match is case-sensitive, and no match gives
// 0.
TEST(FieldNumber, LowerPositionWins) {
    CaptionTable c{};
    c[1] = "Name";
    c[2] = "Town";
    c[3] = "Name";
    EXPECT_EQ(FieldNumber(c, "Name"), 1);
    EXPECT_EQ(FieldNumber(c, "Town"), 2);
    EXPECT_EQ(FieldNumber(c, "town"), 0);
    EXPECT_EQ(FieldNumber(c, "Nowhere"), 0);
}

// Columns 1-26 are the letters A-Z, and 27-30 double a letter starting again from A. With its flag
// false, fieldCaption gives the column caption. Otherwise it gives the caption as written, blanks
// included, or Field plus the number when the caption is blank or empty.
TEST(Captions, Names) {
    EXPECT_EQ(columnCaption(1), "Column A");
    EXPECT_EQ(columnCaption(26), "Column Z");
    EXPECT_EQ(columnCaption(27), "Column AA");
    EXPECT_EQ(columnCaption(28), "Column BB");
    EXPECT_EQ(columnCaption(30), "Column DD");
    EXPECT_EQ(fieldCaption(3, false, "Town"), "Column C");
    EXPECT_EQ(fieldCaption(3, true, "Town "), "Town ");
    EXPECT_EQ(fieldCaption(3, true, "  "), "Field3");
    EXPECT_EQ(fieldCaption(3, true, ""), "Field3");
}

}  // namespace
