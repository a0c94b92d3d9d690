/*
 * Tests how buildLayoutRow turns a file type, a map from parts to column numbers and the first
 * record's column limits into a LayoutRow. It also tests how saveLayout writes that row into the
 * data table and the parmcode settings. Fixed-width cases check that a part's from is its column's
 * start, and that its length runs to the next column's start, capped at the part's width.
 * Delimited cases store the field number in both from and length. The SaveLayout fixture seeds a
 * scratch database, lists rows in File index order, and checks the stored fields and MailFile
 * after each save.
 */
#include "designer/layoutrow.h"

#include "scratch.h"

#include "common/parm/parmrecord.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace qv::designer;
using qv::db::Database;
using qv::db::DbError;
using qv::db::Value;

namespace {

// Columns of a first record 114 characters long: a 61-wide name, a 13-wide
// town, a 26-wide reference, an 8-wide postcode and a 6-wide last column.
Columns sampleColumns() {
    Columns c;
    // Index 0 of start and end is left unset. Parts refer to columns 1 to 5, so column 5 (109 to
    // 114) is the last one.
    const int starts[] = {1, 62, 75, 101, 109};
    const int ends[] = {61, 74, 100, 108, 114};
    for (int i = 0; i < 5; ++i) {
        c.start[static_cast<std::size_t>(i + 1)] = starts[i];
        c.end[static_cast<std::size_t>(i + 1)] = ends[i];
    }
    return c;
}

using Parts = std::map<Part, int>;

PartNumbers numbers(const Parts& parts) {
    PartNumbers n{};
    for (const auto& [p, f] : parts) n[p] = static_cast<std::uint8_t>(f);
    return n;
}

TEST(BuildLayoutRow, FixedColumns) {
    struct Case {
        const char* what;
        Parts parts;
        std::map<Part, std::pair<int, int>> stored;  // from, length; every other part 0, 0
    };
    // In the first case Name1 spans from 1 to the next start at 62, which is 61 characters, and is
    // stored as 45. Ref's 26 is stored as 20. With case three, this gives widths of 45 for names,
    // 30 for the town, 20 for the reference and 8 for each postcode half.
    const Case cases[] = {
        // A column runs to the next one's start, the blank before it its own.
        {"limits and a one-piece postcode",
         {{Name1, 1}, {Town, 2}, {Ref, 3}, {Post1, 4}},
         {{Name1, {1, 45}}, {Town, {62, 13}}, {Ref, {75, 20}}, {Post1, {101, 8}}}},
        {"a postcode in two halves", {{Post1, 4}, {Post2, 5}}, {{Post1, {101, 8}}, {Post2, {109, 8}}}},
        // The last column runs to the record's end: as much as the part holds.
        {"the last column is taken whole", {{Post1, 5}, {Name2, 5}, {Town, 5}, {Ref, 5}},
         {{Post1, {109, 8}}, {Name2, {109, 45}}, {Town, {109, 30}}, {Ref, {109, 20}}}},
        {"long postcode halves are cut to 8", {{Post1, 1}, {Post2, 3}}, {{Post1, {1, 8}}, {Post2, {75, 8}}}},
    };
    for (const auto& c : cases) {
        const LayoutRow row = buildLayoutRow(TypeFixed, numbers(c.parts), sampleColumns(), false, "/x/f.txt");
        EXPECT_EQ(row.type, "A") << c.what;
        for (int p = 0; p < PartCount; ++p) {
            const auto it = c.stored.find(static_cast<Part>(p));
            // Parts missing from stored must come back as 0, 0, so a stray value in an unmapped
            // part fails the case.
            const auto want = it == c.stored.end() ? std::pair{0, 0} : it->second;
            EXPECT_EQ(row.from[static_cast<std::size_t>(p)], want.first) << c.what << " part " << p;
            EXPECT_EQ(row.length[static_cast<std::size_t>(p)], want.second) << c.what << " part " << p;
        }
    }
}

TEST(BuildLayoutRow, ColumnsWithoutAnEnd) {
    // A first record that ended in a gap: column 2 has no end, column 3 never started.
    Columns c;
    c.start[1] = 1;
    c.end[1] = 9;
    c.start[2] = 10;
    // An end of 0 makes column 2 read as running to the record's end, so Town gets its full 30 and
    // Post1 its 8.
    c.end[2] = 0;
    // Column 3 keeps a start of 0, so Add4, which is mapped to it, is stored as 0, 0 even though
    // the column has an end.
    c.end[3] = 20;
    const LayoutRow row = buildLayoutRow(TypeFixed, numbers({{Town, 2}, {Add4, 3}, {Post1, 2}}), c, false, "f");
    EXPECT_EQ(row.from[Town], 10);
    EXPECT_EQ(row.length[Town], 30);
    EXPECT_EQ(row.length[Post1], 8);
    EXPECT_EQ(row.from[Add4], 0);
    EXPECT_EQ(row.length[Add4], 0);
}

TEST(BuildLayoutRow, Delimited) {
    struct Case {
        const char* fileType;
        const char* type;
    };
    for (const Case c : {Case{TypeQuoted, "C"}, Case{TypePlain, "N"}}) {
        const LayoutRow row = buildLayoutRow(c.fileType, numbers({{Post1, 9}}), Columns{}, true, "f.csv");
        EXPECT_EQ(row.type, c.type);
        EXPECT_EQ(row.skipFirst, "Y");
        for (int p = 0; p < PartCount; ++p) {
            // Delimited rows keep the field number in both from and length, not a character
            // position, and the empty Columns are not consulted.
            const int want = p == Post1 ? 9 : 0;
            EXPECT_EQ(row.from[static_cast<std::size_t>(p)], want);
            EXPECT_EQ(row.length[static_cast<std::size_t>(p)], want);
        }
    }
}

class SaveLayout : public ::testing::Test {
protected:
    // Inserts a marker row whose name1from of 99 differs from the Name1 field 1 that someRow
    // always builds.
    void addRow(const std::string& file) {
        auto data = db->openTable("data");
        data->addNew();
        data->set("file", file);
        data->set("type", "A");
        data->set("SkipFirst", "N");
        data->set("name1from", 99);
        data->update();
    }
    std::string firstFile() {
        auto data = db->openTable("data");
        data->setIndex("File");
        data->moveFirst();
        return data->eof() ? std::string() : data->get("file").toString();
    }
    std::vector<std::string> files() {
        std::vector<std::string> out;
        auto data = db->openTable("data");
        data->setIndex("File");
        // Returns early on an empty table rather than moving to a first record that is not there.
        if (data->recordCount() == 0) return out;
        for (data->moveFirst(); !data->eof(); data->moveNext()) out.push_back(data->get("file").toString());
        return out;
    }
    void expectStored(const LayoutRow& row) {
        auto data = db->openTable("data");
        data->setIndex("File");
        // Finds the saved row by its file through the File index. A missing row stops this check
        // before the field comparisons.
        data->seek("=", Value(row.file));
        ASSERT_FALSE(data->noMatch());
        EXPECT_EQ(data->get("type").toString(), row.type);
        EXPECT_EQ(data->get("SkipFirst").toString(), row.skipFirst);
        for (int p = 0; p < PartCount; ++p) {
            const std::string name = kPartFields[static_cast<std::size_t>(p)].name;
            EXPECT_EQ(data->get(name + "from").toInt(), row.from[static_cast<std::size_t>(p)]) << name;
            EXPECT_EQ(data->get(name + "length").toInt(), row.length[static_cast<std::size_t>(p)]) << name;
        }
        qv::parm::ParmRecord parm(*db);
        // saveLayout also records the row's file as MailFile in the settings row.
        EXPECT_EQ(parm.text(qv::parm::key::MailFile), row.file);
    }
    LayoutRow someRow(const std::string& file) {
        return buildLayoutRow(TypeQuoted, numbers({{Name1, 1}, {Town, 5}, {Post1, 7}}), Columns{}, false, file);
    }

    test::ScratchFolder scratch;
    // Members are initialised in declaration order, so scratch exists before open is called on it,
    // and db is destroyed before the folder.
    std::unique_ptr<Database> db = scratch.open();
};

TEST_F(SaveLayout, OverwritesTheFirstRowInFileOrder) {
    addRow("/zz/last.csv");
    addRow("/aa/first.csv");
    const std::string first = firstFile();
    ASSERT_EQ(first, "/aa/first.csv");
    const auto before = files();

    const LayoutRow row = someRow("/home/mail/new.csv");
    saveLayout(*db, row);
    expectStored(row);
    auto after = files();
    EXPECT_EQ(after.size(), before.size());
    // The row first in File order, /aa/first.csv, is the one replaced, and the number of rows is
    // unchanged.
    EXPECT_EQ(std::count(after.begin(), after.end(), first), 0);
    EXPECT_EQ(std::count(after.begin(), after.end(), "/zz/last.csv"), 1);
}

TEST_F(SaveLayout, LeavesOneRowPerFile) {
    addRow("/aa/first.csv");
    addRow("/mm/cust.csv");
    addRow("/mm/cust.csv");
    const LayoutRow row = someRow("/mm/cust.csv");
    saveLayout(*db, row);
    const auto after = files();
    // The first row becomes cust.csv and both older cust.csv rows are removed, leaving only that
    // one row.
    EXPECT_EQ(std::count(after.begin(), after.end(), "/mm/cust.csv"), 1);
    EXPECT_EQ(std::count(after.begin(), after.end(), "/aa/first.csv"), 0);  // the first row took the layout
    expectStored(row);

    // Saving the same file again keeps its one row.
    saveLayout(*db, row);
    const auto again = files();
    EXPECT_EQ(again.size(), after.size());
    expectStored(row);
}

TEST_F(SaveLayout, AddsARowToAnEmptyTable) {
    auto data = db->openTable("data");
    // Every row is deleted, so saveLayout finds no first row to overwrite and has to add one.
    for (data->moveFirst(); !data->eof(); data->moveNext()) data->deleteCurrent();
    data.reset();
    const LayoutRow row = someRow("/home/mail/new.csv");
    saveLayout(*db, row);
    EXPECT_EQ(files(), std::vector<std::string>{row.file});
    expectStored(row);
}

TEST_F(SaveLayout, WithoutASettingsRowNothingIsWritten) {
    auto parm = db->openTable("parmcode");
    parm->moveFirst();
    // Removes the first parmcode row. saveLayout is then expected to fail with NoCurrentRecord.
    parm->deleteCurrent();
    parm.reset();
    const auto before = files();
    try {
        saveLayout(*db, someRow("/home/mail/new.csv"));
        FAIL() << "saved without parmcode";
    } catch (const DbError& e) {
        EXPECT_EQ(e.number(), qv::db::err::NoCurrentRecord);
    }
    // The data table's files, in File order, must match those from before the failed save.
    EXPECT_EQ(files(), before);
}

}  // namespace
