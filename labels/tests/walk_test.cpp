// Label runs on the dot-matrix printer: what reaches LPT1, line for line, for
// the whole job and for ranges of it; rows of two and three; the write-back.
#include "fixture.h"
#include "labels/writers.h"
#include "platform/lptport.h"
#include "platform/printer.h"
#include "platform/testing/filelimit.h"
#include "platform/testing/qtprint.h"
#include "platform/testing/recordingport.h"
#include "recordingoutput.h"

#include <fstream>

namespace qv::labels {
namespace {

using fixture::DatabaseFolder;
namespace key = parm::key;
using Status = RunResult::Status;
namespace fs = std::filesystem;

// The fixed lines of a bag or bundle box, each 36 columns: Top is its top edge, Rule the divider
// under its title, Letter the mail-format line a box shows when no extra text replaces it, and
// NoText a box line with nothing inside.
const QString Top = "************************************";
const QString Rule = "*----------------------------------*";
const QString Letter = "* Mail Format: Letter              *";
const QString NoText = "*                                  *";

// A line of the row, `width` wide, with text from the 1-based column on.
QString at(int width, std::initializer_list<std::pair<int, QString>> pieces) {
    // The line starts as all blanks, so unplaced columns stay spaces and every line has exactly
    // `width` characters, which is how the recording port returns each row line.
    QString l(width, u' ');
    for (const auto& [col, text] : pieces)
        for (int i = 0; i < text.size() && col - 1 + i < width; ++i) l[col - 1 + i] = text[i];
    return l;
}

// The eight lines of an address label of the standard job at column 2 of a
// 40-character row.
QStringList addressRow(const QString& id) {
    // Eight lines in the standard job's layout: a blank first line, then name, street, town and
    // postcode at column 2, then three blank lines. The texts are built from the id, so "A1" gives
    // "Name A1", "A1 High Street", "Town A1" and "AB1 2A1".
    return {at(40, {}), at(40, {{2, "Name " + id}}), at(40, {{2, id + " High Street"}}), at(40, {{2, "Town " + id}}),
            at(40, {{2, "AB1 2" + id}}), at(40, {}), at(40, {}), at(40, {})};
}

QStringList boxRow(const QString& title, const QString& service, const QString& d1, const QString& d2) {
    // A box label takes seven lines at column 1, in this order: the top edge, title, divider,
    // service line, two description lines and the mail-format line; an eighth, blank line
    // completes its eight.
    QStringList l;
    for (const QString& t : {Top, title, Rule, service, d1, d2, Letter}) l << at(40, {{1, t}});
    l << at(40, {});
    return l;
}

// Description lines of the standard job's areas as a box prints them; the residue description is
// too long for one box line and continues on a second.
const QString Direct1 = "* NEWTOWN DIRECT                   *";
const QString Residue1 = "* NEWTOWN RESIDUE AREA WITH        *";
const QString Residue2 = "*  A LONG NAME TO SPLIT            *";
const QString Old1 = "* OLDTOWN                          *";

// The 22 labels of the standard job, as rows of one label.
std::vector<QStringList> standardRows() {
    // Element r - 1 is label r of the whole job, so the vector doubles as the job's numbering: 22
    // labels, 12 addresses and 10 boxes (bag labels 1 to 6 and bundle labels 1 to 4), in the order
    // the walk prints them. A range's expected output is a slice of it.
    return {
        addressRow("A1"),
        addressRow("A2"),
        addressRow("A3"),
        boxRow("* Direct Selection Bag  No:      1 *", "*   (M1) 12345       Items:      3 *", Direct1, NoText),
        addressRow("A4"),
        boxRow("* Direct Selection Bag  No:      2 *", "*   (M1) 12345       Items:      1 *", Direct1, NoText),
        addressRow("B1"),
        addressRow("B2"),
        boxRow("* Residue Bundle        No:      1 *", "*   (M1)   123       Items:      2 *", Residue1, Residue2),
        addressRow("B3"),
        boxRow("* Residue Bundle        No:      2 *", "*   (M1)   123       Items:      1 *", Residue1, Residue2),
        boxRow("* Residue Selection Bag No:      3 *", "*   (M1)   123       Items:      3 *", Residue1, Residue2),
        addressRow("B4"),
        addressRow("B5"),
        boxRow("* Residue Bundle        No:      3 *", "*   (M1)   123       Items:      2 *", Residue1, Residue2),
        boxRow("* Residue Selection Bag No:      4 *", "*   (M1)   123       Items:      2 *", Residue1, Residue2),
        addressRow("C1"),
        boxRow("* Residue Bundle        No:      4 *", "*   (M1)   456       Items:      1 *", Old1, NoText),
        boxRow("* Residue Selection Bag No:      5 *", "*   (M1)   456       Items:      1 *", Old1, NoText),
        addressRow("D1"),
        addressRow("D2"),
        boxRow("* Letter Post           No:      6 *", "*   (M1) None        Items:      2 *",
               "* Letter Post                      *", NoText),
    };
}

// What LPT1 receives for rows of one label: 8 lines and one filler each.
QStringList portLines(const std::vector<QStringList>& rows, int first, int last, int topMargin = 2) {
    // first and last are 1-based whole-job label numbers, both included.
    QStringList out;
    // The top margin comes once, at the start of the run, as lines holding a single blank.
    for (int i = 0; i < topMargin; ++i) out << " ";
    // Each row of one label is its eight lines and one " " filler line, nine in all. Example:
    // portLines(rows, 4, 4) is 2 + 9 = 11 lines, the margin then bag 1's label.
    for (int r = first; r <= last; ++r) out << rows[std::size_t(r - 1)] << " ";
    return out;
}

// Runs on the dot-matrix writer over a recording port, with the standard job already in the
// database folder.
class DotRun : public DatabaseFolder {
protected:
    void SetUp() override {
        DatabaseFolder::SetUp();
        // Every DotRun test begins from the standard job of 22 labels, so standardRows() describes
        // what its whole run prints.
        writeStandardJob();
    }
    RunResult runDot(const RunRequest& req, const RunCallbacks& cb = {}) {
        // A new DotWriter is built over port_ for every run, while port_ keeps everything each run
        // sent; tests that run more than once assign a fresh RecordingPort before each run so
        // lines() holds that run alone.
        DotWriter writer(port_);
        return run(req, writer, cb);
    }
    platform::RecordingPort port_;
};

TEST_F(DotRun, WholeJobReachesLpt1ByteForByte) {
    // FilePort writes a real LPT1 file in the test's folder, so this test compares the exact
    // bytes, CR LF line ends included, and not only the lines a recording port keeps.
    platform::FilePort file;  // LPT1 in the test's folder
    DotWriter writer(file);
    const RunResult r = run(request('A', 1, 20), writer);
    EXPECT_EQ(r.status, Status::Completed);
    EXPECT_EQ(r.message, "");
    // labelNumber counts every label of the whole job: 12 addresses and 10 boxes make 22.
    EXPECT_EQ(r.labelNumber, 22);

    QByteArray expected;
    // Each expected line becomes its Latin-1 bytes followed by CR LF; the two top-margin lines are
    // a single blank each.
    for (const QString& l : portLines(standardRows(), 1, 22)) expected += l.toLatin1() + "\r\n";
    const QByteArray got = QByteArray::fromStdString(scratch().readBytes("LPT1"));
    // The sizes are compared apart from the content so that a missing or extra line shows as a
    // length difference first.
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected) << got.toStdString();
}

TEST_F(DotRun, LabelRangesPrintExactlyTheirLabelsOfTheWholeJob) {
    const auto rows = standardRows();
    struct Case {
        double from, to;
    };
    // Edges and insides of selections, bags and bundles.
    const Case cases[] = {{1, 22}, {1, 5},  {2, 3},   {4, 4},   {5, 8},   {6, 9},   {7, 7},  {9, 12},
                          {10, 16}, {12, 13}, {13, 20}, {16, 17}, {17, 19}, {18, 18}, {20, 22}, {21, 30}};
    for (const Case& c : cases) {
        // Assigned anew for each case, so the port holds only this range's lines.
        port_ = platform::RecordingPort();
        const RunResult r = runDot(request('L', c.from, c.to));
        EXPECT_EQ(r.status, Status::Completed);
        // A range past the job's end stops at label 22: {21, 30} prints labels 21 and 22 and
        // reports 22 as the last label printed.
        const int last = int(std::min(c.to, 22.0));
        // Each range opens with its own two margin lines, then exactly its labels' rows as the
        // whole job numbers and lays them out, boxes included.
        EXPECT_EQ(port_.lines(), portLines(rows, int(c.from), last)) << "labels " << c.from << " to " << c.to;
        EXPECT_EQ(r.lastLabelPrinted, last) << "labels " << c.from << " to " << c.to;
    }
}

// The sortation's numbering of the standard job with bag and bundle labels
// on or off; a label range must print its slice of what the whole job prints.
TEST_F(DotRun, LabelRangesAgreeWithTheWholeJobWhateverLabelsArePrinted) {
    // One setting of bag and bundle labels: the bags rows the sortation writes for it and how many
    // labels the whole job then has.
    struct Config {
        const char *bagLab, *bundleLab;
        std::vector<fixture::BagsRow> bags;
        int total;
    };
    // A null value, for fields of a bags row the sortation leaves empty.
    const db::Value none;
    // The totals follow from the job's 12 addresses, 6 bag labels and 4 bundle labels: both on
    // gives 22, bundle labels off 22 - 4 = 18, bag labels off 22 - 6 = 16, both off the 12
    // addresses alone. Each row's label numbers move with them, e.g. bag 3 ends at 16, 13, 12 or
    // 9.
    const Config configs[] = {
        {"Y", "Y", {{1, 1, 6, 0, 12345}, {3, 6, 16, 1, 123000}, {5, 16, 19, 4, 456000}, {6, none, 22, 4, 99000001}}, 22},
        {"Y", "N", {{1, 1, 6, none, 12345}, {3, 6, 13, none, 123000}, {5, 13, 15, none, 456000}, {6, none, 18, none, 99000001}}, 18},
        {"N", "Y", {{1, 1, 4, 0, 12345}, {3, 4, 12, 1, 123000}, {5, 12, 14, 4, 456000}, {6, none, 16, 4, 99000001}}, 16},
        {"N", "N", {{1, 0, 4, none, 12345}, {3, 4, 9, none, 123000}, {5, 9, 10, none, 456000}, {6, none, 12, none, 99000001}}, 12},
    };
    // The standard job's addresses, read back from mmwork, so that each setting rewrites the same
    // addresses with only its bags rows changed.
    std::vector<fixture::Address> job;
    {
        auto db = open();
        auto w = db->openTable("mmwork");
        for (w->moveFirst(); !w->eof(); w->moveNext())
            job.push_back({w->get("name").toString(), w->get("address1").toString(), "", w->get("town").toString(),
                           w->get("postcode").toString(), "", w->get("mscode"), w->get("rscode"), w->get("sflag"),
                           int(w->get("rgcode").toInt()), w->get("seq").toDouble()});
    }
    for (const Config& c : configs) {
        // writeJob replaces both tables each time, so the settings do not carry rows over into one
        // another.
        writeJob(job, c.bags);
        setParm({{key::BagLab, c.bagLab}, {key::BundleLab, c.bundleLab}});
        port_ = platform::RecordingPort();
        // The whole job gives the reference output that every range of this setting is cut from.
        const RunResult whole = runDot(request('A', 1, 1));
        ASSERT_EQ(whole.labelNumber, c.total) << c.bagLab << c.bundleLab;
        const QStringList all = port_.lines();
        // Two top-margin lines, then nine lines for each label.
        ASSERT_EQ(all.size(), 2 + 9 * c.total);
        // from runs to one past the job's last label; to tries a single label, spans of three and
        // eight, and the job's last label, which is below from when from is past the end.
        for (int from = 1; from <= c.total + 1; ++from)
            for (int to : {from, from + 2, from + 7, c.total}) {
                // Only the from = total + 1 pass reaches this, with to = total.
                if (to < from) continue;
                port_ = platform::RecordingPort();
                const RunResult r = runDot(request('L', from, to));
                // A range past the job's end is clipped to its last label; when nothing of the job
                // is left, last is below from.
                const int last = std::min(to, c.total);
                QStringList want;
                // The range's own two margin lines, then the whole job's lines of labels from to
                // last, found 2 + 9 × (from - 1) lines in. A range holding no label expects no
                // output at all, not even margin lines.
                if (from <= last) want = QStringList{" ", " "} + all.mid(2 + 9 * (from - 1), 9 * (last - from + 1));
                EXPECT_EQ(port_.lines(), want)
                    << "bag labels " << c.bagLab << ", bundle labels " << c.bundleLab << ": " << from << " to " << to;
                // The last label printed is compared only for ranges that print something.
                if (from <= last) {
                    EXPECT_EQ(r.lastLabelPrinted, last);
                }
            }
    }
}

TEST_F(DotRun, BagRangesPrintTheirBagsWithTheirBagAndBundleLabels) {
    const auto rows = standardRows();
    struct Case {
        double from, to;
        int first, last;  // labels of the whole job
    };
    // Bag 1 is labels 1 to 4 (A1 to A3 and its bag label), bag 2 labels 5 and 6, bag 3 labels 7 to
    // 12 with its two bundle labels, bag 4 labels 13 to 16, bag 5 labels 17 to 19 and bag 6 labels
    // 20 to 22; ranges past bag 6, as {6, 9} and {2, 99}, end at label 22.
    const Case cases[] = {{1, 1, 1, 4},   {1, 2, 1, 6},    {2, 2, 5, 6},   {2, 4, 5, 16},  {3, 3, 7, 12},
                          {3, 4, 7, 16},  {4, 4, 13, 16},  {5, 5, 17, 19}, {5, 6, 17, 22}, {6, 6, 20, 22},
                          {6, 9, 20, 22}, {2, 99, 5, 22}};
    for (const Case& c : cases) {
        port_ = platform::RecordingPort();
        const RunResult r = runDot(request('B', c.from, c.to));
        EXPECT_EQ(r.status, Status::Completed);
        // A bag range prints its bags' addresses together with their bag and bundle labels, as the
        // whole job lays them out.
        EXPECT_EQ(port_.lines(), portLines(rows, c.first, c.last)) << "bags " << c.from << " to " << c.to;
    }
}

// Line 2 of each row, trimmed: the name or the box title of each label in it.
std::vector<QString> secondLines(const QStringList& lines, int linesPerRow, int skip) {
    // skip steps over the top-margin lines; i + 1 < lines.size() stops before a block too short to
    // have a second line.
    std::vector<QString> out;
    for (int i = skip; i + 1 < lines.size(); i += linesPerRow) out.push_back(lines[i + 1]);
    return out;
}

TEST_F(DotRun, WithoutBagLabelsBagsAreStillCountedForABagRange) {
    {
        auto db = open();
        // The bags table is dropped and made again empty, so only the rows written below are in
        // it.
        jobtables::dropIfThere(*db, "bags");
        db->createTable(jobtables::bagsDef());
    }
    // The sortation's rows with neither bag nor bundle labels.
    {
        auto db = open();
        auto b = db->openTable("bags");
        // Each row holds, in order, the bag number, label start, label number, a value left in the
        // fourth place, and the sequence; the label numbers 4, 9, 10 and 12 are what the sortation
        // counts with neither bag nor bundle labels.
        const double rows[][5] = {{1, 0, 4, 0, 12345}, {3, 4, 9, 0, 123000}, {5, 9, 10, 0, 456000}, {6, 0, 12, 0, 99000001}};
        for (const auto& r : rows) {
            b->addNew();
            // Only the first, second, third and fifth values of a row are stored.
            b->set("Bag Number", r[0]);
            b->set("Label Start", r[1]);
            b->set("Label Number", r[2]);
            b->set("Seq", r[4]);
            b->update();
        }
    }
    // With bag and bundle labels off only address labels print, and a top margin of 0 leaves nine
    // lines per label and nothing before them, which the size check below relies on.
    setParm({{key::BagLab, "N"}, {key::BundleLab, "N"}, {key::TopMarg, "0"}});
    struct Case {
        double from, to;
        QStringList names;
    };
    // Bags still group the addresses: bag 1 holds A1 to A3, bag 2 A4, bag 3 B1 to B3, bag 4 B4 and
    // B5, bag 5 C1, bag 6 D1 and D2. A bag range prints exactly its bags' addresses.
    const Case cases[] = {
        {1, 1, {"Name A1", "Name A2", "Name A3"}},
        {2, 2, {"Name A4"}},
        {3, 4, {"Name B1", "Name B2", "Name B3", "Name B4", "Name B5"}},
        {4, 5, {"Name B4", "Name B5", "Name C1"}},
        {6, 6, {"Name D1", "Name D2"}},
    };
    for (const Case& c : cases) {
        port_ = platform::RecordingPort();
        const RunResult r = runDot(request('B', c.from, c.to));
        EXPECT_EQ(r.status, Status::Completed);
        QStringList names;
        // A name line is recognised by its trimmed text beginning "Name ", so blank and other
        // address lines are left out.
        for (const QString& l : port_.lines())
            if (l.trimmed().startsWith("Name ")) names << l.trimmed();
        EXPECT_EQ(names, c.names) << "bags " << c.from << " to " << c.to;
        EXPECT_EQ(port_.lines().size(), 9 * c.names.size());
    }
}

TEST_F(DotRun, TwoAndThreeAcross) {
    // The caller pads kind to 21 characters and the number is right-aligned in six, so title(1,
    // "Direct Selection Bag ") gives "* Direct Selection Bag  No:      1 *", a 36-column box line.
    auto title = [](int n, const char* kind) {
        return QString("* %1 No: %2 *").arg(kind).arg(n, 6);
    };
    // The ten box titles of the standard job in the order the walk prints them.
    const QString bag1 = title(1, "Direct Selection Bag ");
    const QString bag2 = title(2, "Direct Selection Bag ");
    const QString bun1 = title(1, "Residue Bundle       ");
    const QString bun2 = title(2, "Residue Bundle       ");
    const QString bag3 = title(3, "Residue Selection Bag");
    const QString bun3 = title(3, "Residue Bundle       ");
    const QString bag4 = title(4, "Residue Selection Bag");
    const QString bun4 = title(4, "Residue Bundle       ");
    const QString bag5 = title(5, "Residue Selection Bag");
    const QString bag6 = title(6, "Letter Post          ");
    // Two across: a row of 78; labels at 2 and 40, boxes at 1.
    {
        // Two across widens a row from 40 to 78 characters, 38 more for the second label.
        setParm({{key::LabAcross, "2"}});
        const RunResult r = runDot(request('A', 1, 1));
        EXPECT_EQ(r.status, Status::Completed);
        auto two = [](const QString& a, const QString& b) {
            // The first label of a row at column 2 and the second at 40, 38 columns on.
            return at(78, {{2, "Name " + a}, {40, "Name " + b}});
        };
        auto one = [](const QString& a) { return at(78, {{2, "Name " + a}}); };
        auto box = [](const QString& t) { return at(78, {{1, t}}); };
        // A box never shares a row with address labels: A3 goes out alone because bag 1's label
        // follows it, and each box takes column 1 of a row of its own. A4 likewise prints alone
        // before bag 2's label.
        const std::vector<QString> want = {two("A1", "A2"), one("A3"), box(bag1), one("A4"), box(bag2),
                                           two("B1", "B2"), box(bun1), one("B3"),  box(bun2), box(bag3),
                                           two("B4", "B5"), box(bun3), box(bag4),  one("C1"), box(bun4),
                                           box(bag5),       two("D1", "D2"), box(bag6)};
        // The second line of each nine-line row after the two margin lines: a name line or a box
        // title line.
        EXPECT_EQ(secondLines(port_.lines(), 9, 2), want);
    }
    // Three across: a row of 116; labels at 2, 40 and 78.
    {
        port_ = platform::RecordingPort();
        setParm({{key::LabAcross, "3"}});
        runDot(request('A', 1, 1));
        // Names at columns 2, 40 and 78, 38 apart, in a row of 116 = 40 + 2 × 38.
        auto row = [](std::initializer_list<const char*> ids) {
            QString l(116, u' ');
            int col = 2;
            for (const char* id : ids) {
                const QString t = QString("Name ") + id;
                for (int i = 0; i < t.size(); ++i) l[col - 1 + i] = t[i];
                col += 38;
            }
            return l;
        };
        auto box = [](const QString& t) { return at(116, {{1, t}}); };
        // Three across lets A1 to A3 share one row; every box still breaks the row of addresses
        // and stands alone at column 1.
        const std::vector<QString> want = {row({"A1", "A2", "A3"}), box(bag1), row({"A4"}), box(bag2),
                                           row({"B1", "B2"}),       box(bun1), row({"B3"}), box(bun2),
                                           box(bag3),               row({"B4", "B5"}), box(bun3), box(bag4),
                                           row({"C1"}),             box(bun4), box(bag5),   row({"D1", "D2"}),
                                           box(bag6)};
        EXPECT_EQ(secondLines(port_.lines(), 9, 2), want);
    }
    // Without address labels the boxes fill the columns, the first one with the offset.
    {
        port_ = platform::RecordingPort();
        // Labels across stays 3 from the block before, as the 116-wide rows expected below show.
        setParm({{key::AddressLab, "N"}});
        runDot(request('A', 1, 1));
        auto boxes = [](std::initializer_list<QString> titles) {
            QString l(116, u' ');
            // Without address labels the boxes take the label columns, the first at column 2 like
            // an address and each next one 38 columns on.
            int col = 2;
            for (const QString& t : titles) {
                for (int i = 0; i < t.size(); ++i) l[col - 1 + i] = t[i];
                col += 38;
            }
            return l;
        };
        const QStringList lines = port_.lines();
        // The top margin once, before the first row only.
        ASSERT_EQ(lines.size(), 2 + 4 * 9);
        EXPECT_EQ(lines[0], " ");
        EXPECT_EQ(lines[1], " ");
        // The third line is already the top of the first box row, so the margin was printed once
        // and not again before later rows.
        EXPECT_NE(lines[2], " ");
        const std::vector<QString> want = {boxes({bag1, bag2, bun1}), boxes({bun2, bag3, bun3}),
                                           boxes({bag4, bun4, bag5}), boxes({bag6})};
        EXPECT_EQ(secondLines(lines, 9, 2), want);
    }
}

// LPT1 prints Windows-1252, one byte a column: each name and line is
// counted in the characters it prints, so that a composed accent, a letter
// the code page lacks or an emoji never moves the next label across, and a
// line is cut by characters, not by the bytes or units that hold them.
TEST_F(DotRun, LettersTheCodePageLacksPrintTheirBaseLetterInTheirColumns) {
    struct Label {
        const char* name;
        const char* address1;
        // The expected text, written as Latin-1 characters whose codes are the Windows-1252 bytes
        // LPT1 must receive, so toLatin1() gives exactly those bytes.
        QString printedName, printedAddress;  // Windows-1252 bytes as Latin-1 characters
    };
    // Thirty letters; with the two emoji after it the street is 32 printed characters, as wide as
    // the label, so the line is neither cut nor pushes the second label past column 36.
    const QString thirty = "ABCDEFGHIJKLMNOPQRSTUVWXYZABCD";
    // A base letter with a combining accent prints as the one composed letter, a letter the code
    // page lacks prints as its base letter, and a character with no such letter, a CJK character
    // or an emoji, prints as one '?' although an emoji takes two UTF-16 units.
    const Label labels[] = {
        {"Zoe\u0308 Bronte\u0308", "1 Rue de l\u2019E\u0301glise", "Zo\u00eb Bront\u00eb",
         "1 Rue de l\u0092\u00c9glise"},
        {"T\u0177 Gwyn", "2 Ffordd \u0174", "Ty Gwyn", "2 Ffordd W"},
        {"Mr \U0001F600 \u0141ukasz", "ABCDEFGHIJKLMNOPQRSTUVWXYZABCD\U0001F600\U0001F600", "Mr ? Lukasz",
         thirty + "??"},
        {"Mrs \u4e2d Li", "4 Long Lane\U0001F600\U0001F600\U0001F600", "Mrs ? Li", "4 Long Lane???"},
    };
    std::vector<fixture::Address> job;
    for (const Label& l : labels)
        job.push_back({l.name, l.address1, "", "TOWN", "AB1 2CD", "", "12345", "", "N", 5, 12345});
    // One bags row whose label number is 4, the four addresses; bag and bundle labels are switched
    // off below.
    writeJob(job, {{1, 0, 4, db::Value(), 12345}});
    // Two labels across, 32 characters wide, at columns 2 and 36 of a row of 70.
    setParm({{key::LabAcross, "2"}, {key::LabelWidth, "32"}, {key::TopMarg, "0"}, {key::BagLab, "N"},
             {key::BundleLab, "N"}});
    platform::FilePort file;  // LPT1 in the test's folder
    DotWriter writer(file);
    // ASSERT stops the test if the run did not complete, since the LPT1 file would then not be
    // worth comparing.
    ASSERT_EQ(run(request('A', 1, 1), writer).status, Status::Completed);

    QByteArray expected;
    // Labels 1 and 2 share the first row and 3 and 4 the second; with a top margin of 0 each row
    // is eight lines and one filler, with nothing before the first.
    for (int r = 0; r < 2; ++r) {
        const Label& a = labels[2 * r];
        const Label& b = labels[2 * r + 1];
        const QStringList lines = {at(70, {}),
                                   at(70, {{2, a.printedName}, {36, b.printedName}}),
                                   at(70, {{2, a.printedAddress}, {36, b.printedAddress}}),
                                   at(70, {{2, "TOWN"}, {36, "TOWN"}}),
                                   at(70, {{2, "AB1 2CD"}, {36, "AB1 2CD"}}),
                                   at(70, {}),
                                   at(70, {}),
                                   at(70, {}),
                                   " "};
        for (const QString& l : lines) expected += l.toLatin1() + "\r\n";
    }
    const QByteArray got = QByteArray::fromStdString(scratch().readBytes("LPT1"));
    // Compared as std::string so a failure shows both byte strings in full.
    EXPECT_EQ(got.toStdString(), expected.toStdString());
}

// A bag label's texts are set in their fields as LPT1 prints them: the box
// keeps its 36 columns whatever the description's accents.
TEST_F(DotRun, ABoxHoldsItsTextsAsLpt1PrintsThem) {
    // The description of code 12345 fills the box's two description lines of bag 1's label.
    addDescriptions({{"12345", "T\u0177 Gwyn Bronte\u0308 Ste\u0301phane \u0141ukasz"}});
    // An extra text prints on the box's eighth line; its emoji must print as a single '?'.
    setParm({{key::TopMarg, "0"}, {key::ExtraText, "Zoe\u0308 \U0001F600"}});
    // Label 4 of the whole job is bag 1's label; a top margin of 0 leaves its eight lines and the
    // filler, nine in all.
    runDot(request('L', 4, 4));  // bag 1
    const QStringList lines = port_.lines();
    ASSERT_EQ(lines.size(), 9);
    // The description is cut after 25 printed characters, in the middle of a word, and goes on
    // over the next box line; the accented letters count one column each, so the closing '*' stays
    // at column 36.
    EXPECT_EQ(lines[4], at(40, {{1, QString::fromUtf8("* Ty Gwyn Bront\u00eb St\u00e9phane L        *")}}));
    EXPECT_EQ(lines[5], at(40, {{1, "* ukasz                            *"}}));
    // "Zoë ?" is five printed characters: 2 + 5 + 28 blanks + the '*' make the box's 36 columns.
    EXPECT_EQ(lines[7], at(40, {{1, QString::fromUtf8("* Zo\u00eb ?") + QString(28, u' ') + "*"}}));
}

TEST_F(DotRun, RowLinesAndFillerFollowTheLabelLines) {
    struct Case {
        const char* vertGap;
        const char* height;
        int printed, filler;
    };
    // The four cases fit printed = the smaller of VertGap and 8, filler = LabelHeight less
    // printed, never below 0: 5/9 prints 5 and fills 4, 8/8 prints 8 and fills none, 10/9 prints 8
    // and fills 1, and 8/6 prints 8 with no filler.
    const Case cases[] = {{"5", "9", 5, 4}, {"8", "8", 8, 0}, {"10", "9", 8, 1}, {"8", "6", 8, 0}};
    for (const Case& c : cases) {
        port_ = platform::RecordingPort();
        setParm({{key::VertGap, c.vertGap}, {key::LabelHeight, c.height}, {key::TopMarg, "0"}});
        // Label 1 of the whole job is A1's address label.
        runDot(request('L', 1, 1));
        const QStringList lines = port_.lines();
        ASSERT_EQ(lines.size(), c.printed + c.filler) << c.vertGap << "/" << c.height;
        const auto row = addressRow("A1");
        // The printed lines are the first lines of A1's label, in order; everything after them is
        // filler of one blank.
        for (int i = 0; i < c.printed; ++i) EXPECT_EQ(lines[i], row[i]) << c.vertGap << "/" << c.height << " " << i;
        for (int i = c.printed; i < lines.size(); ++i) EXPECT_EQ(lines[i], " ");
    }
}

TEST_F(DotRun, LabelsFarFromTheLeftEdgeArePrinted) {
    // Column 22: the first 15 characters of every line stay blank.
    setParm({{key::LeftMarg, "20"}, {key::BagLab, "N"}, {key::BundleLab, "N"}, {key::TopMarg, "0"}});
    runDot(request('A', 1, 1));
    QStringList names;
    for (const QString& l : port_.lines())
        if (l.trimmed().startsWith("Name ")) names << l.trimmed();
    // Every address label still prints, each name intact and in job order, however far right the
    // labels sit.
    EXPECT_EQ(names, QStringList({"Name A1", "Name A2", "Name A3", "Name A4", "Name B1", "Name B2", "Name B3",
                                  "Name B4", "Name B5", "Name C1", "Name D1", "Name D2"}));
    // 21 blanks, the seven characters of the name, then 32 blanks: 21 + 7 + 32 = 60.
    EXPECT_EQ(port_.lines()[1], QString(21, u' ') + "Name A1" + QString(60 - 28, u' '));
}

TEST_F(DotRun, BundleLabelsWithoutBagLabelsCountEachSelectionAfresh) {
    // Numbered by the sortation with bag labels off: 12 after the first residue, 14 after the second.
    writeJob({}, {});
    {
        std::vector<fixture::Address> a;
        // Each address gets its own codes, sflag and sequence; rgcode is 5 for all of them.
        auto add = [&](const std::string& id, const char* ms, const char* rs, const char* sf, double seq) {
            a.push_back({"Name " + id, id + " High Street", "", "Town " + id, "AB1 2" + id, "", ms, rs, sf, 5, seq});
        };
        // Four direct addresses, five residue addresses of code 123 with sflag "Y", C1 of code 456
        // and two of code 1.
        for (const char* id : {"A1", "A2", "A3", "A4"}) add(id, "12345", "", "N", 12345);
        for (const char* id : {"B1", "B2", "B3", "B4", "B5"}) add(id, "123", "123", "Y", 123000);
        add("C1", "456", "456", "N", 456000);
        add("D1", "1", "", "N", 99000001);
        add("D2", "1", "", "N", 99000001);
        // The bags rows as the sortation numbers them with bag labels off: label numbers 4, 12, 14
        // and 16.
        writeJob(a, {{1, 1, 4, 0, 12345}, {3, 4, 12, 1, 123000}, {5, 12, 14, 4, 456000}, {6, {}, 16, 4, 99000001}});
    }
    // Bag labels off; bundle labels keep their standard setting, and the bundle labels in the
    // expected list show they print.
    setParm({{key::BagLab, "N"}, {key::TopMarg, "0"}});
    // Reads each nine-line block: one whose first line starts with '*' is a box, shown as its
    // title and service lines joined by " / ", any other block by its name line; i + 3 < size
    // keeps the box read inside the output.
    auto titles = [&](const RunRequest& req) {
        port_ = platform::RecordingPort();
        const RunResult r = runDot(req);
        QStringList got;
        const QStringList lines = port_.lines();
        for (int i = 0; i + 3 < lines.size(); i += 9)
            got << (lines[i].startsWith('*') ? lines[i + 1].trimmed() + " / " + lines[i + 3].trimmed()
                                             : lines[i + 1].trimmed());
        return std::make_pair(r, got);
    };
    const auto [whole, all] = titles(request('A', 1, 1));
    // 16 labels: the 12 addresses and 4 bundle labels, no bag labels.
    EXPECT_EQ(whole.labelNumber, 16);
    EXPECT_EQ(all, QStringList({"Name A1", "Name A2", "Name A3", "Name A4", "Name B1", "Name B2",
                                "* Residue Bundle        No:      1 * / *   (M1)   123       Items:      2 *",
                                "Name B3",
                                "* Residue Bundle        No:      2 * / *   (M1)   123       Items:      1 *",
                                "Name B4", "Name B5",
                                "* Residue Bundle        No:      3 * / *   (M1)   123       Items:      2 *",
                                "Name C1",
                                "* Residue Bundle        No:      4 * / *   (M1)   456       Items:      1 *",
                                "Name D1", "Name D2"}));
    // A label range inside the second residue is numbered as the whole job.
    const auto [part, some] = titles(request('L', 13, 16));
    // Labels 13 to 16 are C1, bundle 4, D1 and D2: the range prints them exactly as the whole job
    // does, bundle 4 keeping its number.
    EXPECT_EQ(some, all.mid(12));
}

TEST_F(DotRun, WithoutAddressLabelsTheBoxesFillEachRowAcross) {
    // The ten boxes of the standard job, at column 2 (the address offset)
    // and every 38 characters after it. The row in hand is written when the
    // last address has been read, so the closing bag label of the job takes
    // the next column of a row of its own.
    setParm({{key::AddressLab, "N"}, {key::TopMarg, "0"}});
    struct Case {
        const char* across;
        int width, rows;
    };
    // Seven across prints as four: both rows are 152 = 40 + 3 × 38 wide, in four rows.
    for (const Case c : {Case{"1", 40, 10}, Case{"2", 78, 6}, Case{"4", 152, 4}, Case{"7", 152, 4}}) {
        port_ = platform::RecordingPort();
        setParm({{key::LabAcross, c.across}});
        runDot(request('A', 1, 1));
        const QStringList lines = port_.lines();
        // A top margin of 0, so the output is the rows' nine lines each and nothing else.
        ASSERT_EQ(lines.size(), c.rows * 9) << c.across;
        int boxes = 0;
        for (int row = 0; row < c.rows; ++row) {
            const QString& top = lines[row * 9];
            // Every row line is as wide as the number of labels across allows, even when the row
            // holds fewer boxes.
            EXPECT_EQ(top.size(), c.width) << c.across;
            for (int col = 1; col <= top.size(); ++col)
                if (top[col - 1] == u'*' && (col == 1 || top[col - 2] == u' ')) {
                    // Every box starts 2 + 38k columns in: column 2, the address offset, then one
                    // label width and gap further per column.
                    EXPECT_EQ((col - 2) % 38, 0) << c.across << " row " << row << " column " << col;
                    ++boxes;
                }
        }
        EXPECT_EQ(boxes, 10) << c.across;
        // One across puts all ten boxes at column 2; otherwise the closing Letter Post label takes
        // column 40 of a last row of its own. Two across: nine boxes fill rows of 2, 2, 2, 2 and
        // 1, and the tenth opens a sixth row at column 40; four across gives 4, 4, 1 and the tenth
        // in a fourth row.
        const int lastAt = c.rows == 10 ? 2 : 40;
        EXPECT_EQ(lines[(c.rows - 1) * 9].indexOf('*') + 1, lastAt) << c.across;
        // The last row holds the Letter Post bag label, bag 6.
        EXPECT_EQ(lines[(c.rows - 1) * 9 + 1].trimmed(), "* Letter Post           No:      6 *") << c.across;
    }
}

TEST_F(DotRun, LetterPostIsNeverSplitIntoBagsByWeight) {
    // Bags of 3 items; the four addresses without a code still go in one bag.
    std::vector<fixture::Address> a;
    // rg sets rgcode; the four Letter Post addresses get 99 and mscode "1", the direct ones 5 and
    // "12345".
    auto add = [&](const std::string& id, const char* ms, const char* rs, double seq, int rg) {
        a.push_back({"Name " + id, id + " High Street", "", "Town " + id, "AB1 2" + id, "", ms, rs, "N", rg, seq});
    };
    for (const char* id : {"A1", "A2", "A3", "A4"}) add(id, "12345", "", 12345, 5);
    for (const char* id : {"D1", "D2", "D3", "D4"}) add(id, "1", "", 99000001, 99);
    // Bag 1's row ends at label 6 and the Letter Post row, bag 3, at label 11.
    writeJob(a, {{1, 1, 6, 0, 12345}, {3, {}, 11, 0, 99000001}});
    setParm({{key::TopMarg, "0"}});
    const RunResult r = runDot(request('A', 1, 1));
    // 11 labels: the eight addresses, the bag labels of bags 1 and 2, and one Letter Post label
    // for D1 to D4.
    EXPECT_EQ(r.labelNumber, 11);
    QStringList got;
    // skip 0: with no top margin the first row starts the output.
    for (const QString& l : secondLines(port_.lines(), 9, 0)) got << l.trimmed();
    EXPECT_EQ(got, QStringList({"Name A1", "Name A2", "Name A3", "* Direct Selection Bag  No:      1 *", "Name A4",
                                "* Direct Selection Bag  No:      2 *", "Name D1", "Name D2", "Name D3", "Name D4",
                                "* Letter Post           No:      3 *"}));
    // 10 × 9 + 3 is the fourth line, the service line, of label 11: the Letter Post label counts
    // all four items in its one bag.
    EXPECT_EQ(port_.lines().mid(10 * 9 + 3, 1), QStringList({at(40, {{1, "*   (M1) None        Items:      4 *"}})}));
}

// The standard job with seven Letter Post addresses, numbered as the
// sortation numbers them: 3 items a bag make the Letter Post bags 6, 7 and 8,
// and its bags row holds bag 8 and label 10 + 7 + 8 bags + 4 bundles = 29.
// The walk gives the selection one bag label, bag 6, so the whole job ends
// at label 27: D1-D7 are 20-26 and the Letter Post bag label 27.
TEST_F(DotRun, BagRangesAmongTheLetterPostBagsPrintItAsTheWholeJobDoes) {
    std::vector<fixture::Address> a;
    // rg defaults to 5; only the Letter Post addresses pass 99.
    auto add = [&](const std::string& id, const char* ms, const char* rs, const char* sf, double seq, int rg = 5) {
        a.push_back({"Name " + id, id + " High Street", "", "Town " + id, "AB1 2" + id, "", ms, rs, sf, rg, seq});
    };
    for (const char* id : {"A1", "A2", "A3", "A4"}) add(id, "12345", "", "N", 12345);
    for (const char* id : {"B1", "B2", "B3", "B4", "B5"}) add(id, "123", "123", "Y", 123000);
    add("C1", "456", "456", "N", 456000);
    for (const char* id : {"D1", "D2", "D3", "D4", "D5", "D6", "D7"}) add(id, "1", "", "N", 99000001, 99);
    // The Letter Post row holds bag 8 and label 29, as the sortation counts them.
    writeJob(a, {{1, 1, 6, 0, 12345}, {3, 6, 16, 1, 123000}, {5, 16, 19, 4, 456000}, {8, {}, 29, 4, 99000001}});
    // Each address label shows its bag on its first line.
    setParm({{key::TopMarg, "0"}, {key::BagNum2, "Y"}});

    const RunResult whole = runDot(request('A', 1, 1));
    ASSERT_EQ(whole.labelNumber, 27);
    const QStringList all = port_.lines();
    ASSERT_EQ(all.size(), 27 * 9);
    // The last label of the walk is bag 6, not the 8 of the bags row, and counts all seven Letter
    // Post items.
    EXPECT_EQ(all[26 * 9 + 1].trimmed(), "* Letter Post           No:      6 *");
    EXPECT_EQ(all[26 * 9 + 3].trimmed(), "*   (M1) None        Items:      7 *");
    // Label 26 is D7; its first line holds only its bag number, 6.
    EXPECT_EQ(all[25 * 9].trimmed(), "6");

    struct Case {
        char type;
        double from, to;
        int first, last;  // labels of the whole job; none when first > last
    };
    // Bags 6, 7 and 8 of the sortation all print labels 20 to 27, the one Letter Post bag of the
    // walk; a bag range touching any of them prints it whole. Bag 9 and labels from 28 lie outside
    // the job and print nothing.
    const Case cases[] = {
        {'B', 5, 5, 17, 19},  {'B', 4, 7, 13, 27}, {'B', 5, 6, 17, 27},  {'B', 2, 6, 5, 27},
        {'B', 6, 6, 20, 27},  {'B', 6, 8, 20, 27}, {'B', 7, 7, 20, 27},  {'B', 7, 8, 20, 27},
        {'B', 8, 8, 20, 27},  {'B', 8, 12, 20, 27}, {'B', 9, 9, 1, 0},   {'L', 19, 40, 19, 27},
        {'L', 26, 29, 26, 27}, {'L', 28, 29, 1, 0}, {'L', 30, 40, 1, 0},
    };
    for (const Case& c : cases) {
        port_ = platform::RecordingPort();
        const RunResult r = runDot(request(c.type, c.from, c.to));
        // A range with none of the job's 27 labels or 8 bags is refused.
        EXPECT_EQ(r.status, c.first <= c.last ? Status::Completed : Status::Refused)
            << c.type << " " << c.from << " to " << c.to;
        // Stays empty for a refused range, so no line at all may reach the port.
        QStringList want;
        if (c.first <= c.last) want = all.mid(9 * (c.first - 1), 9 * (c.last - c.first + 1));
        EXPECT_EQ(port_.lines(), want) << c.type << " " << c.from << " to " << c.to;
        if (c.first <= c.last) {
            EXPECT_EQ(r.lastLabelPrinted, c.last) << c.type << " " << c.from << " to " << c.to;
        }
        // No range reports more labels than the whole job.
        EXPECT_LE(r.labelNumber, whole.labelNumber) << c.type << " " << c.from << " to " << c.to;
    }
    // The sortation counts labels to 29, a bag label for each Letter Post
    // bag; the job prints 27.
    EXPECT_EQ(runDot(request('L', 28, 29)).message,
              "No label of the job lies in the range 28 to 29: the job's labels run from 1 to 27. Choose another "
              "range.");
    // The message counts the job's bags by the sortation, 1 to 8, though the walk prints 6.
    EXPECT_EQ(runDot(request('B', 9, 9)).message,
              "No bag of the job lies in the range 9 to 9: the job's bags run from 1 to 8. Choose another range.");

    // A job of Letter Post alone: its one row holds bag 3; the walk's bag is 1.
    a.erase(a.begin(), a.begin() + 10);
    // Only D1 to D7 are left, with a single bags row for bag 3 whose label number is 10 and whose
    // other fields are null.
    writeJob(a, {{3, {}, 10, {}, 99000001}});
    port_ = platform::RecordingPort();
    // 8 labels: the seven addresses and one Letter Post bag label.
    ASSERT_EQ(runDot(request('A', 1, 1)).labelNumber, 8);
    const QStringList alone = port_.lines();
    ASSERT_EQ(alone.size(), 8 * 9);
    // The walk numbers the only bag 1, whatever the bags row says.
    EXPECT_EQ(alone[7 * 9 + 1].trimmed(), "* Letter Post           No:      1 *");
    // Bags 1, 2 and 3 all reach the one bag of the job, so each range prints the whole job.
    for (const double from : {1, 2, 3}) {
        port_ = platform::RecordingPort();
        const RunResult r = runDot(request('B', from, 3));
        EXPECT_EQ(port_.lines(), alone) << "bags " << from << " to 3";
        EXPECT_EQ(r.lastLabelPrinted, 8) << "bags " << from << " to 3";
    }
}

TEST_F(DotRun, AnEmptyExtraTextLeavesADeferredBagItsMailFormat) {
    // The job parameters store an empty text for an empty box.
    setParm({{key::ExtraText, ""}, {key::DeferDel, "Y"}, {key::DeferDate, "24/12/26"}, {key::TopMarg, "0"}});
    runDot(request('L', 4, 4));
    const QStringList lines = port_.lines();
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines[2].trimmed(), "* Defer Until: 24/12/26            *");
    // An empty extra text does not replace the mail format on the box's eighth line.
    EXPECT_EQ(lines[7].trimmed(), "* Mail Format: Letter              *");
}

TEST_F(DotRun, WritesBackTheRangeAndClearsTheRunFlags) {
    RunRequest req = request('L', 5, 8);
    // The range texts as typed, "05" with its leading zero, are what the run writes back.
    req.fromText = "05";
    req.toText = "8";
    const RunResult r = runDot(req);
    EXPECT_EQ(r.status, Status::Completed);
    EXPECT_EQ(parmText(key::RunAlone), "N");
    EXPECT_EQ(parmText(key::RunLabels), "N");
    // Stored as typed, not as the number 5.
    EXPECT_EQ(parmText(key::Labfrom), "05");
    EXPECT_EQ(parmText(key::Labto), "8");
    // The run's type is written back as the next run's preset.
    EXPECT_EQ(parmText(key::Labopt), "L");
}

TEST_F(DotRun, CancelStopsAfterTheRecordAndReportsTheLastLabelPrinted) {
    setParm({{key::LabAcross, "2"}, {key::TopMarg, "0"}});
    RunCallbacks cb;
    // Cancel confirmed once the third row (bag 1) is out.
    cb.stopRequested = [&] { return port_.lines().size() >= 3 * 9; };
    const RunResult r = runDot(request('A', 1, 1), cb);
    EXPECT_EQ(r.status, Status::Cancelled);
    // Label 4 of the whole job is bag 1's label, the last one that reached the port.
    EXPECT_EQ(r.message, "Last label number printed: 4");
    // Two across, A4 waits in the row for a second label; cancelling drops it unprinted.
    EXPECT_EQ(port_.lines().size(), 3 * 9);  // A4, waiting in the row, is not printed
    // The cancelled run's type is written back as the next run's preset.
    EXPECT_EQ(parmText(key::Labopt), "A");
    EXPECT_EQ(parmText(key::RunLabels), "N");
}

// Refusals and failures; unlike DotRun, no job is written before each test.
class Unprintable : public DatabaseFolder {};

TEST_F(Unprintable, MissingOrEmptyWorkTablesGiveAMessageAndNoWalk) {
    struct Case {
        const char* what;
        std::function<void(db::Database&)> damage;
        QString message;
    };
    // Messages shared by several cases below.
    const QString noWork =
        "There are no addresses to print: the job's work table is missing or empty. Run Apply Mailsort Codes and "
        "Print PO Reports first.";
    const QString noBags =
        "There are no bag details to print: the job's bag table is missing or empty. Run Print PO Reports first.";
    const QString keptBefore =
        "The job was sorted before the suite kept the keys it was sorted by, so nothing tells whether its bags are "
        "those of the job as it stands. Run Print PO Reports again, then print the labels.";
    // Each case damages the job in one way: drops or empties mmwork or bags, drops sortkeys or
    // leaves it without rows, marks the Post Office files as not all put in place, or counts a
    // Post Office data load after sorting.
    const Case cases[] = {
        {"no mmwork", [](db::Database& db) { jobtables::dropIfThere(db, "mmwork"); }, noWork},
        {"no bags", [](db::Database& db) { jobtables::dropIfThere(db, "bags"); }, noBags},
        {"neither", [](db::Database& db) {
             jobtables::dropIfThere(db, "mmwork");
             jobtables::dropIfThere(db, "bags");
         }, noWork},
        {"empty mmwork", [](db::Database& db) {
             jobtables::dropIfThere(db, "mmwork");
             db.createTable(jobtables::mmworkDef());
         }, noWork},
        {"empty bags", [](db::Database& db) {
             jobtables::dropIfThere(db, "bags");
             db.createTable(jobtables::bagsDef());
         }, noBags},
        {"sorted before its keys were kept", [](db::Database& db) { jobtables::dropIfThere(db, "sortkeys"); },
         keptBefore},
        {"sortkeys without rows", [](db::Database& db) { jobtables::keepSortKeys(db, {}); }, keptBefore},
        {"sorted before its keys were kept, the data loaded since",
         [](db::Database& db) {
             // Missing sort keys and a data load since: the message asks for both steps to be run
             // again.
             jobtables::dropIfThere(db, "sortkeys");
             jobtables::countDataLoad(db);
         },
         "The job was sorted before the suite kept the keys it was sorted by, so nothing tells whether its bags are "
         "those of the job as it stands. Run Apply Mailsort Codes and Print PO Reports again, then print the "
         "labels."},
        {"files not all put in place", [](db::Database& db) { jobtables::filesPlacing(db, {}); },
         "The job's last sortation did not finish putting its Post Office files in place, so they may not be the "
         "files of its bags. Run Print PO Reports again, then print the labels."},
        {"Post Office data loaded since", [](db::Database& db) { jobtables::countDataLoad(db); },
         "The Post Office data has been loaded since the job was sorted. Run Apply Mailsort Codes and Print PO "
         "Reports again, then print the labels."},
    };
    for (const Case& c : cases) {
        // A fresh standard job for each case, so damage does not carry over.
        writeStandardJob();
        // Presets that a refusal must leave as they are.
        setParm({{key::Labfrom, "3"}, {key::Labto, "9"}, {key::Labopt, "B"}});
        {
            auto db = open();
            // Dropped so that only the cases that call countDataLoad have a load counted since
            // sorting.
            jobtables::dropIfThere(*db, jobtables::PoLoad);  // no load counted before each case
            c.damage(*db);
        }
        // RecordingOutput counts the output it is asked to begin; zero shows the refusal came
        // before any output.
        RecordingOutput out;
        const RunResult r = run(request('A', 1, 20), out);
        EXPECT_EQ(r.status, Status::Refused) << c.what;
        EXPECT_EQ(r.message, c.message) << c.what;
        EXPECT_EQ(out.begins(), 0) << c.what;
        // The run flags are cleared to "N" even when nothing is printed.
        EXPECT_EQ(parmText(key::RunAlone), "N") << c.what;
        EXPECT_EQ(parmText(key::RunLabels), "N") << c.what;
        EXPECT_EQ(parmText(key::Labfrom), "3") << c.what;
        EXPECT_EQ(parmText(key::Labto), "9") << c.what;
        EXPECT_EQ(parmText(key::Labopt), "B") << c.what;
    }
}

// The bags and the reports hold the sort's keys: a key that decides the bags
// changed since is refused on both printers, for the whole job and a range,
// before any output. Keys that change no bag print at once.
TEST_F(Unprintable, KeysChangedSinceTheSortAreRefusedBeforeAnyOutput) {
    // lead opens each refusal and again closes it; two changed keys are listed in the order of the
    // message, joined by "; ".
    const QString again = ". Run Print PO Reports again, then print the labels.";
    const QString lead = "The job's keys have changed since it was sorted: ";
    struct Case {
        const char* what;
        std::map<std::string, db::Value> changed;  // after sorting
        QString message;                           // empty: the labels print
    };
    // One key that decides the bags per case: bag limit, item weight, service with bundle size,
    // bag labels, and minimum selection; the last case changes only keys that decide no bag and
    // must print.
    const Case cases[] = {
        {"bag limit", {{key::BagMax, "2000"}},
         lead + "the bag limit was \"300\" when the job was sorted and is now \"2000\"" + again},
        {"weight", {{key::Weight, "200"}},
         lead + "the item weight was \"100\" when the job was sorted and is now \"200\"" + again},
        {"service and bundles",
         {{key::Service, "M2"}, {key::BundleMax, "3"}},
         lead + "the service was \"M1\" when the job was sorted and is now \"M2\"; the bundle size was \"2\" when "
                "the job was sorted and is now \"3\"" + again},
        {"bag labels", {{key::BagLab, "N"}},
         lead + "bag labels was \"Y\" when the job was sorted and is now \"N\"" + again},
        {"selection", {{key::Selection, "2"}},
         lead + "the minimum selection was \"\" when the job was sorted and is now \"2\"" + again},
        {"label geometry, options, company and reference",
         {{key::LabelHeight, "10"}, {key::AddressLab, "Y"}, {key::ItemCnt, "N"}, {key::BagNum, "N"},
          {key::CompanyName, "Another House"}, {key::JobRef, "JOB 8"}, {key::ExtraText, "Deliver by Friday"}},
         {}},
    };
    // Both printers, the whole job and a label range, every case: 2 × 2 × 6 runs.
    for (const bool laser : {false, true}) {
        for (const char type : {'A', 'L'}) {
            for (const Case& c : cases) {
                const std::string what = std::string(laser ? "laser " : "dot ") + type + " " + c.what;
                writeStandardJob();
                // The keys as sorted: an empty minimum selection and a geometry valid on either
                // printer, with Labfrom "3" as the preset a refusal must keep.
                setParm({{key::Selection, ""}, {key::Printer, laser ? "L" : "E"}, {key::LabelHeight, "40"},
                         {key::LabelWidth, "60"}, {key::TopMarg, "10"}, {key::LeftMarg, "10"},
                         {key::LabelsPage, "6"}, {key::FontSize, 8}, {key::Labfrom, "3"}});
                // Changed after sorting, as the job parameters would.
                testkit::setParmKeys(c.changed);
                platform::RecordingPort port;
                DotWriter dot(port);
                RecordingOutput printer(true, 2.1);
                auto db = open();
                // runLabels asks for the output by printer, true for the laser: the recorder for
                // the laser, the DotWriter over the recording port for dot matrix.
                const OutputFor output = [&](bool l) -> LabelOutput& {
                    return l ? static_cast<LabelOutput&>(printer) : dot;
                };
                // The label range runs from 5 to 12; the whole job takes 1.
                const RunResult r = runLabels(*db, request(type, type == 'A' ? 1 : 5, 12), output, {}, session_);
                // Releases this test's database handle before the parameters are read back.
                db.reset();
                if (c.message.isEmpty()) {
                    EXPECT_EQ(r.status, Status::Completed) << what << ": " << r.message.toStdString();
                    // A change that decides no bag prints once: one open of the port or one begin
                    // of the laser output.
                    EXPECT_EQ(laser ? printer.begins() : port.opens(), 1) << what;
                    continue;
                }
                EXPECT_EQ(r.status, Status::Refused) << what;
                EXPECT_EQ(r.message, c.message) << what;
                EXPECT_EQ(port.opens(), 0) << what;
                EXPECT_EQ(printer.begins(), 0) << what;
                EXPECT_EQ(parmText(key::RunAlone), "N") << what;
                EXPECT_EQ(parmText(key::RunLabels), "N") << what;
                EXPECT_EQ(parmText(key::Labfrom), "3") << what;
            }
        }
    }
}

// Switched to dot matrix after sorting on the laser printer, as the README
// shows: the printer decides no bag, so the labels print at once.
TEST_F(Unprintable, AnotherPrinterAfterSortingPrintsAtOnce) {
    // The keys the job was sorted with, on the laser printer.
    writeStandardJob();
    setParm({{key::Printer, "L"}, {key::LabelHeight, "40"}, {key::LabelWidth, "60"}, {key::TopMarg, "10"},
             {key::LeftMarg, "10"}, {key::LabelsPage, "6"}, {key::FontSize, 8}});
    // After sorting, the printer and geometry change to dot-matrix values; none of them decides a
    // bag, so the run completes.
    testkit::setParmKeys({{key::Printer, "E"}, {key::LabelHeight, "9"}, {key::LabelWidth, "36"}, {key::TopMarg, "2"},
                          {key::LeftMarg, "0"}});
    RecordingOutput out;
    const RunResult r = run(request('A', 1, 20), out);
    EXPECT_EQ(r.status, Status::Completed) << r.message.toStdString();
    // Rows reached the output, so nothing refused the run.
    EXPECT_FALSE(out.rows().empty());
}

TEST_F(Unprintable, Lpt1ThatFailsIsAFailureAndKeepsThePresets) {
    writeStandardJob();
    // Labels written before the failure count as printed only where they went
    // straight to the printer's device; a plain LPT1 file of the run is
    // thrown away, and a number would have the user go on after them.
    struct Case {
        const char* what;
        bool failOpen;
        int failAfter;
        bool device;
        const char* ending;  // after the cause; "" for none
    };
    // Opening LPT1 fails; the port fails after 5 or after 30, on a plain file or on the printer's
    // device.
    const Case cases[] = {
        {"cannot open", true, -1, false, ""},
        {"fails in the first row", false, 5, false, ""},
        {"fails later, a plain file", false, 30, false, "  None of this run's labels has been printed."},
        {"fails later, the printer's device", false, 30, true, "  Last label number printed: 3"},
    };
    for (const Case& c : cases) {
        // The run flags start at "Y" so each case shows the failure clears them.
        setParm({{key::Labfrom, "3"}, {key::Labto, "9"}, {key::Labopt, "B"}, {key::RunAlone, "Y"},
                 {key::RunLabels, "Y"}});
        platform::RecordingPort port;
        port.setFailOpen(c.failOpen);
        port.setFailAfter(c.failAfter);
        port.setWritesThrough(c.device);
        DotWriter writer(port);
        const RunResult r = run(request('A', 1, 20), writer);
        EXPECT_EQ(r.status, Status::Failed) << c.what;
        EXPECT_TRUE(r.message.startsWith("The labels could not be printed on LPT1: ")) << c.what;
        // An ending is required where the case has one: none printed for a plain file, label 3 as
        // the last printed on the device.
        if (*c.ending) {
            EXPECT_TRUE(r.message.endsWith(c.ending)) << c.what << ": " << r.message.toStdString();
        } else {
            // The cases without an ending carry neither a label number nor "None of".
            EXPECT_FALSE(r.message.contains("printed:") || r.message.contains("None of")) << c.what;
        }
        EXPECT_EQ(parmText(key::RunAlone), "N") << c.what;
        EXPECT_EQ(parmText(key::RunLabels), "N") << c.what;
        EXPECT_EQ(parmText(key::Labfrom), "3") << c.what;
        EXPECT_EQ(parmText(key::Labopt), "B") << c.what;
    }
}

// The sortation refuses these keys before it bags the job; labels placed
// by them would not match its bags.
TEST_F(Unprintable, BagValuesTheSortationRefusesAreRefusedBeforeTheRun) {
    writeStandardJob();
    // The sentence that closes every refusal of this test.
    const QString correct = " Correct it in the job parameters (\"Update Parameters\"), then run this option again.";
    struct Case {
        const char *weight, *bagMax, *bundleMax;
        QString message;
    };
    // Values read as "nothing" when empty; zero, negative and non-numeric values are refused; the
    // last case has a bag maximum below the weight of one item, so no item fits a bag.
    const Case cases[] = {
        {"100", "0", "2",
         "The bag maximum of this job is \"0\", not a number of grams above 0, so its items cannot be put into bags." +
             correct},
        {"100", "-5", "2",
         "The bag maximum of this job is \"-5\", not a number of grams above 0, so its items cannot be put into "
         "bags." + correct},
        {"100", "abc", "2",
         "The bag maximum of this job is \"abc\", not a number of grams above 0, so its items cannot be put into "
         "bags." + correct},
        {"100", "", "2",
         "The bag maximum of this job is nothing, not a number of grams above 0, so its items cannot be put into "
         "bags." + correct},
        {"0", "300", "2",
         "The item weight of this job is \"0\", not a number of grams above 0, so its items cannot be put into bags." +
             correct},
        {"abc", "300", "2",
         "The item weight of this job is \"abc\", not a number of grams above 0, so its items cannot be put into "
         "bags." + correct},
        {"100", "300", "-5",
         "The bundle maximum of this job is \"-5\", not a number of items above 0, so its items cannot be bundled." +
             correct},
        {"100", "300", "",
         "The bundle maximum of this job is nothing, not a number of items above 0, so its items cannot be bundled." +
             correct},
        {"400", "300", "2",
         "The bag maximum of this job (300 grams) is below the weight of one item (400 grams), so no item fits into "
         "a bag." + correct},
    };
    // The same refusals on both printers, before either output is touched.
    for (const bool laser : {false, true}) {
        for (const Case& c : cases) {
            const std::string what =
                std::string(laser ? "laser " : "dot ") + c.weight + "/" + c.bagMax + "/" + c.bundleMax;
            setParm({{key::Weight, c.weight}, {key::BagMax, c.bagMax}, {key::BundleMax, c.bundleMax},
                     {key::Printer, laser ? "L" : "E"}, {key::Labfrom, "3"}, {key::Labto, "9"}, {key::Labopt, "B"},
                     {key::RunAlone, "Y"}, {key::RunLabels, "Y"}});
            platform::RecordingPort port;
            DotWriter dot(port);
            RecordingOutput printer(true, 2.1);
            auto db = open();
            const OutputFor output = [&](bool l) -> LabelOutput& {
                return l ? static_cast<LabelOutput&>(printer) : dot;
            };
            const RunResult r = runLabels(*db, request('A', 1, 20), output, {}, session_);
            db.reset();
            EXPECT_EQ(r.status, Status::Refused) << what;
            EXPECT_EQ(r.message, c.message) << what;
            EXPECT_EQ(port.opens(), 0) << what;
            EXPECT_EQ(printer.begins(), 0) << what;
            // Not even a laser row was recorded.
            EXPECT_TRUE(printer.rows().empty()) << what;
            EXPECT_EQ(parmText(key::RunAlone), "N") << what;
            EXPECT_EQ(parmText(key::RunLabels), "N") << what;
            EXPECT_EQ(parmText(key::Labfrom), "3") << what;
            EXPECT_EQ(parmText(key::Labto), "9") << what;
            EXPECT_EQ(parmText(key::Labopt), "B") << what;
        }
    }
}

// A disk that fills: LPT1 (a plain file here) cannot be written, and then
// neither can the run flags; left "Y" they would start a later step as a run
// in hand, so the message says so.
TEST_F(Unprintable, AFullDiskThatKeepsTheRunFlagsIsReported) {
    writeStandardJob();
    setParm({{key::RunAlone, "Y"}, {key::RunLabels, "Y"}, {key::Labfrom, "3"}});
    RunResult r;
    {
        auto db = open();
        platform::FilePort lpt1;
        DotWriter writer(lpt1);
        // Less than one page of the database's log, and of LPT1.
        const testkit::FileSizeLimit full(2048);
        // Inside the limit's scope, the database's log and LPT1 can each grow to 2048 bytes only,
        // so both the label output and the later save of the run flags fail.
        r = runLabels(*db, request('A', 1, 20), [&](bool) -> LabelOutput& { return writer; }, {}, session_);
    }
    EXPECT_EQ(r.status, Status::Failed);
    // The second failure follows the first, after two blanks, in one message.
    const QString flags = "  The run flags could not be saved: ";
    EXPECT_TRUE(r.message.startsWith("The labels could not be printed on LPT1: ")) << r.message.toStdString();
    // The file-size error text of the failed LPT1 write.
    EXPECT_TRUE(r.message.contains("File too large")) << r.message.toStdString();
    // The cause follows, in the database's words.
    ASSERT_TRUE(r.message.contains(flags)) << r.message.toStdString();
    // The cause of the unsaved flags is the database's own error text.
    EXPECT_TRUE(r.message.endsWith(flags + "disk I/O error.")) << r.message.toStdString();
    // Nothing was stored: the message is the only word of it.
    EXPECT_EQ(parmText(key::RunAlone), "Y");
    // Both flags remain "Y" in the stored parameters.
    EXPECT_EQ(parmText(key::RunLabels), "Y");
}

TEST_F(Unprintable, LabelSettingsARowCannotHoldAreRefusedBeforeTheRun) {
    writeStandardJob();
    struct Case {
        const char* across;
        const char* width;
    };
    // Labels across below 1, four labels of 70 characters across, and a label width of 0.0 are
    // each refused before LPT1 is opened.
    for (const Case c : {Case{"-1", "36"}, Case{"0", "36"}, Case{"4", "70"}, Case{"1", "0.0"}}) {
        setParm({{key::LabAcross, c.across}, {key::LabelWidth, c.width}});
        platform::RecordingPort port;
        DotWriter writer(port);
        const RunResult r = run(request('A', 1, 20), writer);
        EXPECT_EQ(r.status, Status::Refused) << c.across;
        EXPECT_EQ(port.opens(), 0) << c.across;
        EXPECT_EQ(parmText(key::RunLabels), "N");
    }
}

TEST_F(Unprintable, AnUnexpectedErrorEndsTheOutputAndKeepsThePresets) {
    writeStandardJob();
    setParm({{key::Labfrom, "3"}, {key::Labopt, "B"}});
    {
        // A work table some other program made without the county.
        auto db = open();
        // mmwork is made again without its county field, with a single row.
        jobtables::dropIfThere(*db, "mmwork");
        db::TableDef def = jobtables::mmworkDef();
        std::erase_if(def.fields, [](const db::FieldDef& f) { return f.name == "county"; });
        db->createTable(def);
        auto w = db->openTable("mmwork");
        w->addNew();
        w->set("name", "Name X");
        w->set("mscode", "12345");
        w->set("seq", 12345);
        w->update();
    }
    RecordingOutput out;
    // The error comes after output has begun: one begin, no finish, and one abandon that ends it.
    const RunResult r = run(request('A', 1, 20), out);
    EXPECT_EQ(r.status, Status::Failed);
    EXPECT_TRUE(r.unexpected);
    // The message opens with a fixed text and the error number 3265.
    EXPECT_TRUE(r.message.startsWith("An unexpected error has occurred.  Please make a note of the following error "
                                     "details and contact Brackwith Mailing Services.  Error number: 3265"))
        << r.message.toStdString();
    EXPECT_EQ(out.begins(), 1);
    EXPECT_EQ(out.finishes(), 0);
    EXPECT_EQ(out.abandons(), 1);
    EXPECT_EQ(parmText(key::RunLabels), "N");
    EXPECT_EQ(parmText(key::RunAlone), "N");
    EXPECT_EQ(parmText(key::Labfrom), "3");
    EXPECT_EQ(parmText(key::Labopt), "B");
}

// mmwork with zeroed pages: the walk fails part way through the job. The
// program's own printers put nothing of it in place: an earlier LPT1 stays
// byte for byte and no labels PDF appears; the run flags end the sequence.
TEST_F(Unprintable, ADamagedWorkTableKeepsTheEarlierOutputOnBothPrinters) {
    // pages() gives the count before the long job is written, so zeroPagesAfter damages only pages
    // that job adds.
    const std::uint64_t fresh = pages();
    // 3000 addresses, enough for the walk to report progress before it reaches a damaged page.
    writeLongJob(3000);
    setParm({{key::Labfrom, "3"}, {key::Labto, "9"}, {key::Labopt, "B"}});
    // A copy of the undamaged database, put back before each printer's pass.
    const fs::path whole = dir() / "whole.copy";
    fs::copy_file(dir() / "mailsort.mdb", whole);
    const std::string earlier = "last run's labels\r\n";
    // The destructor resets both the LPT port and the printer to nullptr when the test leaves, an
    // ASSERT included.
    struct Restore {
        ~Restore() {
            platform::setLptPort(nullptr);
            platform::setPrinter(nullptr);
        }
    } restore;
    for (const bool laser : {false, true}) {
        // Tags every failure with the printer being run.
        SCOPED_TRACE(laser ? "laser" : "dot matrix");
        fs::copy_file(whole, dir() / "mailsort.mdb", fs::copy_options::overwrite_existing);
        // Laser labels 9 mm high would be refused before the walk for their font.
        setParm({{key::Printer, laser ? "L" : "E"}, {key::LabelHeight, laser ? "30" : "9"}, {key::RunAlone, "Y"},
                 {key::RunLabels, "Y"}});
        // Zeroes the database's pages past the count taken before the long job.
        zeroPagesAfter(fresh);
        // What LPT1 held before the run; it must be left byte for byte.
        scratch().writeBytes("LPT1", earlier);
        platform::setLptPort(nullptr);  // LPT1, a plain file in the folder
        platform::setPrinter(std::make_shared<platform::PdfPrinter>());
        // The folder's file names before the run; afterwards they must be the same.
        const std::vector<std::string> before = scratch().names();

        int records = 0;  // the walk reached the job's rows before it failed
        RunCallbacks cb;
        // Counts the progress calls, each one showing that the walk reached a record.
        cb.progress = [&](double) { ++records; };
        RunResult r;
        {
            auto db = open();
            // printLabels runs with the printer the parameters name, here the program's own LPT1
            // file or PDF printer.
            r = printLabels(*db, request('A', 1, 20), cb, session_);
        }
        EXPECT_GT(records, 0);
        EXPECT_EQ(r.status, Status::Failed);
        EXPECT_TRUE(r.unexpected);
        EXPECT_TRUE(r.message.startsWith("An unexpected error has occurred.  Please make a note of the following "
                                         "error details and contact Brackwith Mailing Services.  Error number: "))
            << r.message.toStdString();
        const std::string lpt1 = scratch().readBytes("LPT1");
        // The earlier LPT1 output survives the failed run unchanged.
        EXPECT_TRUE(lpt1 == earlier) << "LPT1 holds " << lpt1.size() << " bytes";
        EXPECT_EQ(scratch().names(), before);  // no labels PDF, no unfinished copy
        EXPECT_EQ(parmText(key::RunAlone), "N");
        EXPECT_EQ(parmText(key::RunLabels), "N");
        EXPECT_EQ(parmText(key::Labfrom), "3");
        EXPECT_EQ(parmText(key::Labto), "9");
        EXPECT_EQ(parmText(key::Labopt), "B");
    }
}

// Each geometry key the printer uses must be a number it can print by;
// anything else is refused before any output, writing only the run flags.
TEST_F(Unprintable, GeometryKeysOutsideTheirPrintersRangeAreRefusedBeforeAnyOutput) {
    writeStandardJob();
    // The sentence that closes every refusal of this test.
    const QString again = " Change it in the label configuration, then print the labels again.";
    struct Case {
        bool laser;
        const char* key;
        db::Value value;
        QString message;  // empty: printed
    };
    // Dot-matrix keys are whole numbers of lines or characters, 1 to 255 or 0 to 255; laser keys
    // are millimetres up to 297 down and 210 across, rows per page a whole number from 1 to 999,
    // and the font size 8, 10 or 12. A null and an empty value both read as "nothing"; "9abc",
    // "1e12" and "8.5" are refused, 255 and 0 print, and keys a printer does not use are not
    // checked.
    const Case cases[] = {
        {false, key::LabelHeight, db::Value(), "The label height is nothing, not a whole number of lines from 1 to 255."},
        {false, key::LabelHeight, "", "The label height is nothing, not a whole number of lines from 1 to 255."},
        {false, key::LabelHeight, "abc", "The label height is \"abc\", not a whole number of lines from 1 to 255."},
        {false, key::LabelHeight, "0", "The label height is \"0\", not a whole number of lines from 1 to 255."},
        {false, key::LabelHeight, "1e12", "The label height is \"1e12\", not a whole number of lines from 1 to 255."},
        {false, key::LabelHeight, "9abc", "The label height is \"9abc\", not a whole number of lines from 1 to 255."},
        {false, key::LabelHeight, "256", "The label height is \"256\", not a whole number of lines from 1 to 255."},
        {false, key::LabelWidth, "-3", "The label width is \"-3\", not a whole number of characters from 1 to 255."},
        {false, key::LabelWidth, db::Value(), "The label width is nothing, not a whole number of characters from 1 to 255."},
        {false, key::VertGap, "0", "The vertical gap is \"0\", not a whole number of lines from 1 to 255."},
        {false, key::HorGap, "x", "The horizontal gap is \"x\", not a whole number of characters from 0 to 255."},
        {false, key::TopMarg, "300", "The top margin is \"300\", not a whole number of lines from 0 to 255."},
        {false, key::LeftMarg, db::Value(), "The left margin is nothing, not a whole number of characters from 0 to 255."},
        {false, key::AddOffset, "1.2.3", "The address offset is \"1.2.3\", not a whole number of characters from 0 to 255."},
        {false, key::LabelHeight, "8.5", "The label height is \"8.5\", not a whole number of lines from 1 to 255."},
        {false, key::LeftMarg, "2.5", "The left margin is \"2.5\", not a whole number of characters from 0 to 255."},
        {false, key::LabelHeight, "255", ""},
        {false, key::TopMarg, "0", ""},
        // Keys the dot matrix does not use are not looked at.
        {false, key::FontSize, db::Value(), ""},
        {false, key::LabelsPage, "abc", ""},
        {true, key::LabelHeight, db::Value(), "The label height is nothing, not a number of millimetres from 1 to 297."},
        {true, key::LabelHeight, "abc", "The label height is \"abc\", not a number of millimetres from 1 to 297."},
        {true, key::LabelHeight, "0", "The label height is \"0\", not a number of millimetres from 1 to 297."},
        {true, key::LabelHeight, "1e12", "The label height is \"1e12\", not a number of millimetres from 1 to 297."},
        {true, key::LabelWidth, "211", "The label width is \"211\", not a number of millimetres from 1 to 210."},
        {true, key::VertGap, "-1", "The vertical gap is \"-1\", not a number of millimetres from 0 to 297."},
        {true, key::HorGap, "", "The horizontal gap is nothing, not a number of millimetres from 0 to 210."},
        {true, key::TopMarg, "298", "The top margin is \"298\", not a number of millimetres from 0 to 297."},
        {true, key::LeftMarg, "abc", "The left margin is \"abc\", not a number of millimetres from 0 to 210."},
        {true, key::AddOffset, "1e12", "The address offset is \"1e12\", not a number of millimetres from 0 to 210."},
        {true, key::LabelsPage, "7.5", "The number of rows per page is \"7.5\", not a whole number from 1 to 999."},
        {true, key::LabelsPage, "0", "The number of rows per page is \"0\", not a whole number from 1 to 999."},
        {true, key::LabelsPage, db::Value(), "The number of rows per page is nothing, not a whole number from 1 to 999."},
        {true, key::FontSize, db::Value(), "The font size is nothing, not 8, 10 or 12."},
        {true, key::FontSize, 9, "The font size is \"9\", not 8, 10 or 12."},
        {true, key::FontSize, 0, "The font size is \"0\", not 8, 10 or 12."},
        {true, key::LabelHeight, "38.1", ""},
        {true, key::FontSize, 10, ""},
    };
    for (const Case& c : cases) {
        // Names the case in failures, showing a null value as "Null".
        const std::string what = std::string(c.laser ? "laser " : "dot ") + c.key + " " +
                                 (c.value.isNull() ? "Null" : c.value.toString());
        // Resets the keys, so each case starts from the standard values.
        standardKeys();
        // A sheet the laser prints, and the keys of the case.
        if (c.laser)
            setParm({{key::Printer, "L"}, {key::LabelHeight, "38.1"}, {key::LabelWidth, "63.5"}, {key::VertGap, "0"},
                     {key::HorGap, "2.5"}, {key::TopMarg, "19"}, {key::LeftMarg, "8"}, {key::AddOffset, "2"},
                     {key::LabAcross, "3"}, {key::LabelsPage, "7"}, {key::FontSize, 8}});
        // The case's key goes over the others, along with the presets a refusal must keep.
        setParm({{c.key, c.value}, {key::Labfrom, "3"}, {key::Labto, "9"}, {key::Labopt, "B"}});
        platform::RecordingPort port;
        DotWriter dot(port);
        RecordingOutput printer(true, 2.1);
        // Run inside a lambda so the database opened for it closes before the parameters are read
        // back.
        const RunResult r = [&] {
            auto db = open();
            return runLabels(*db, request('A', 1, 20),
                             [&](bool l) -> LabelOutput& { return l ? static_cast<LabelOutput&>(printer) : dot; }, {},
                             session_);
        }();
        if (c.message.isEmpty()) {
            EXPECT_EQ(r.status, Status::Completed) << what << ": " << r.message.toStdString();
            // A case that prints must have put rows on the laser recorder or lines on the port.
            EXPECT_EQ(c.laser ? printer.rows().empty() : port.lines().empty(), false) << what;
            continue;
        }
        EXPECT_EQ(r.status, Status::Refused) << what;
        EXPECT_EQ(r.message, c.message + again) << what;
        EXPECT_EQ(port.opens(), 0) << what;
        EXPECT_EQ(printer.begins(), 0) << what;
        EXPECT_EQ(parmText(key::RunAlone), "N") << what;
        EXPECT_EQ(parmText(key::RunLabels), "N") << what;
        EXPECT_EQ(parmText(key::Labfrom), "3") << what;
        EXPECT_EQ(parmText(key::Labto), "9") << what;
        EXPECT_EQ(parmText(key::Labopt), "B") << what;
    }
}

// The program's own printers, LPT1 as a plain file in the test's folder and
// PDFs into it, for the runs of the tests below.
struct ProgramPrinters {
    // nullptr makes LPT1 the plain file in the test's folder, and the PDF printer writes its
    // documents there as well.
    ProgramPrinters() {
        platform::setLptPort(nullptr);
        platform::setPrinter(std::make_shared<platform::PdfPrinter>());
    }
    ~ProgramPrinters() {
        // Both reset to nullptr, so later tests do not keep these printers.
        platform::setLptPort(nullptr);
        platform::setPrinter(nullptr);
    }
};

// The first laser preset: 63.5 x 38.1 mm labels, 3 across, 7 rows a page,
// from 8 mm left and 19 mm down; on the sheet by 6.5 and 11.3 mm.
const std::map<std::string, db::Value> kFirstLaserPreset{
    {key::Printer, "L"},   {key::LabelHeight, "38.1"}, {key::LabelWidth, "63.5"}, {key::VertGap, "0"},
    {key::HorGap, "2.5"},  {key::TopMarg, "19"},       {key::LeftMarg, "8"},      {key::AddOffset, "2"},
    {key::LabAcross, "3"}, {key::LabelsPage, "7"},     {key::FontSize, 8}};

// Laser labels past what the printer can print (2 mm in from the A4 sheet's
// edges) would be lost, or have the printer start pages of its own; lines
// closer than their font would print over one another. Such a sheet is
// refused before anything is printed, saying why and by how much; one that
// reaches an edge exactly prints.
TEST_F(Unprintable, LaserLabelsOffThePrintableAreaOrTooLowForTheirFontAreRefusedBeforeAnyOutput) {
    writeStandardJob();
    // Closes every refusal of this test, after the reasons.
    const QString again = "Change the label configuration, then print the labels again.";
    // Across, the check adds the left margin, each label and the gaps between them and compares
    // the sum with 208 mm, the sheet's 210 less 2: 200 + 3 × 63.5 + 2 × 2.5 = 395.5 mm, 187.5
    // past; the second preset's 4 across gives 4 + 4 × 99.1 + 3 × 2.5 = 407.9, as does 9 across,
    // printed 4 across.
    struct Case {
        const char* what;
        // The keys of the case, set over the first laser preset.
        std::map<std::string, db::Value> keys;  // over the first laser preset
        // Font height is checked with the row's start: from a top margin of 1 a row starts 1.1 mm
        // into its labels, so eight 10-point lines need 1.1 + 30.3 = 31.4 mm; from 0 they need 2.1
        // + 30.3 = 32.4, and eight 8-point lines from 1 need 1.1 + 24.1 = 25.2.
        QString message;                        // empty: printed
    };
    // Down, the top margin, a page's rows and the gaps between them, without the gap after the
    // last, must end by 295 mm: 8.1 + 7 × 40.9 + 6 × 0.1 = 295 prints. A margin below 2 mm starts
    // the first row 2.1 mm down, so 8 rows of 36.7 mm from 0.5 end 2.1 + 293.6 = 295.7, 0.7 past.
    const Case cases[] = {
        {"the preset itself", {}, ""},
        {"a left margin of 200 mm",
         {{key::LeftMarg, "200"}},
         "The labels across run 187.5 mm past the right edge of what the printer can print: a row's 3 labels end "
         "395.5 mm from the sheet's left edge, and the printer prints no further than 208 mm from it. " + again},
        {"4 across of the second preset",
         {{key::LabelWidth, "99.1"}, {key::LeftMarg, "4"}, {key::FontSize, 10}, {key::LabAcross, "4"}},
         "The labels across run 199.9 mm past the right edge of what the printer can print: a row's 4 labels end "
         "407.9 mm from the sheet's left edge, and the printer prints no further than 208 mm from it. " + again},
        {"9 across, printed 4 across",
         {{key::LabelWidth, "99.1"}, {key::LeftMarg, "4"}, {key::FontSize, 10}, {key::LabAcross, "9"}},
         "The labels across run 199.9 mm past the right edge of what the printer can print: a row's 4 labels end "
         "407.9 mm from the sheet's left edge, and the printer prints no further than 208 mm from it. " + again},
        {"across to the printable area's right edge exactly",
         {{key::LabelWidth, "66.7"}, {key::HorGap, "0"}, {key::LeftMarg, "7.9"}}, ""},
        {"across a hundredth past it",
         {{key::LabelWidth, "66.7"}, {key::HorGap, "0"}, {key::LeftMarg, "7.91"}},
         "The labels across run 0.01 mm past the right edge of what the printer can print: a row's 3 labels end "
         "208.01 mm from the sheet's left edge, and the printer prints no further than 208 mm from it. " + again},
        {"across to the sheet's right edge",
         {{key::LabelWidth, "66.7"}, {key::HorGap, "0"}, {key::LeftMarg, "9.9"}},
         "The labels across run 2 mm past the right edge of what the printer can print: a row's 3 labels end "
         "210 mm from the sheet's left edge, and the printer prints no further than 208 mm from it. " + again},
        {"one label across",
         {{key::LeftMarg, "150"}, {key::LabAcross, "1"}},
         "The labels across run 5.5 mm past the right edge of what the printer can print: a row's one label ends "
         "213.5 mm from the sheet's left edge, and the printer prints no further than 208 mm from it. " + again},
        {"down to the printable area's bottom edge exactly",
         {{key::LabelHeight, "40.9"}, {key::VertGap, "0.1"}, {key::TopMarg, "8.1"}}, ""},
        {"down five hundredths past it",
         {{key::LabelHeight, "40.9"}, {key::VertGap, "0.1"}, {key::TopMarg, "8.15"}},
         "The labels down run 0.05 mm past the bottom edge of what the printer can print: a page's 7 rows end "
         "295.05 mm from the sheet's top edge, and the printer prints no further than 295 mm from it. " + again},
        // Inside the sheet, but the last line of each page's last row would
        // fall in its bottom 2 mm, where the printer cannot print.
        {"8 rows of 36.7 mm from a top margin of 0.5",
         {{key::LabelWidth, "68"}, {key::HorGap, "0"}, {key::LeftMarg, "2"}, {key::LabelHeight, "36.7"},
          {key::TopMarg, "0.5"}, {key::LabelsPage, "8"}, {key::FontSize, 10}},
         "The labels down run 0.7 mm past the bottom edge of what the printer can print: a page's 8 rows end "
         "295.7 mm from the sheet's top edge, and the printer prints no further than 295 mm from it. " + again},
        {"8 rows of 36.5 mm from a top margin of 0.5",
         {{key::LabelWidth, "68"}, {key::HorGap, "0"}, {key::LeftMarg, "2"}, {key::LabelHeight, "36.5"},
          {key::TopMarg, "0.5"}, {key::LabelsPage, "8"}, {key::FontSize, 10}},
         ""},
        // Above the printable area the printer starts each row 2.1 mm from
        // the sheet's top, lower than its labels: eight lines need the
        // label's height below that.
        {"labels as high as 10 points need, from a top margin of 1",
         {{key::LabelHeight, "30.3"}, {key::LabelWidth, "66"}, {key::LabAcross, "2"}, {key::LabelsPage, "6"},
          {key::TopMarg, "1"}, {key::VertGap, "4.9"}, {key::FontSize, 10}},
         "With a top margin of 1 mm, above what the printer can print, each row starts 1.1 mm below the top edge "
         "of its labels, and eight lines of 10-point type below that need labels at least 31.4 mm high; these are "
         "30.3 mm high: their last lines would print below the labels. A top margin of 2 mm lets them print. Font "
         "size 8 fits them. " + again},
        {"the same from a top margin of 0",
         {{key::LabelHeight, "30.3"}, {key::LabelWidth, "66"}, {key::LabAcross, "2"}, {key::LabelsPage, "6"},
          {key::TopMarg, "0"}, {key::VertGap, "4.9"}, {key::FontSize, 10}},
         "With a top margin of 0 mm, above what the printer can print, each row starts 2.1 mm below the top edge "
         "of its labels, and eight lines of 10-point type below that need labels at least 32.4 mm high; these are "
         "30.3 mm high: their last lines would print below the labels. A top margin of 2 mm lets them print. Font "
         "size 8 fits them. " + again},
        {"the same from a top margin of 2",
         {{key::LabelHeight, "30.3"}, {key::LabelWidth, "66"}, {key::LabAcross, "2"}, {key::LabelsPage, "6"},
          {key::TopMarg, "2"}, {key::VertGap, "4.9"}, {key::FontSize, 10}},
         ""},
        {"labels too low for 10 points from a top margin of 1",
         {{key::LabelHeight, "29"}, {key::LabelWidth, "66"}, {key::LabAcross, "2"}, {key::LabelsPage, "6"},
          {key::TopMarg, "1"}, {key::VertGap, "4.9"}, {key::FontSize, 10}},
         "With a top margin of 1 mm, above what the printer can print, each row starts 1.1 mm below the top edge "
         "of its labels, and eight lines of 10-point type below that need labels at least 31.4 mm high; these are "
         "29 mm high: their last lines would print below the labels. Font size 8 fits them. " + again},
        {"labels of 24.2 mm at 8 points from a top margin of 1",
         {{key::LabelHeight, "24.2"}, {key::LabelsPage, "6"}, {key::TopMarg, "1"}, {key::FontSize, 8}},
         "With a top margin of 1 mm, above what the printer can print, each row starts 1.1 mm below the top edge "
         "of its labels, and eight lines of 8-point type below that need labels at least 25.2 mm high; these are "
         "24.2 mm high: their last lines would print below the labels. A top margin of 2 mm lets them print. " +
             again},
        {"labels of 10 points with room from a top margin of 1",
         {{key::LabelHeight, "31.4"}, {key::LabelWidth, "66"}, {key::LabAcross, "2"}, {key::LabelsPage, "6"},
          {key::TopMarg, "1"}, {key::VertGap, "4.9"}, {key::FontSize, 10}},
         ""},
        {"8 rows a page",
         {{key::LabelsPage, "8"}},
         "The labels down run 28.8 mm past the bottom edge of what the printer can print: a page's 8 rows end "
         "323.8 mm from the sheet's top edge, and the printer prints no further than 295 mm from it. " + again},
        {"999 rows a page",
         {{key::LabelsPage, "999"}},
         "The labels down run 37785.9 mm past the bottom edge of what the printer can print: a page's 999 rows end "
         "38080.9 mm from the sheet's top edge, and the printer prints no further than 295 mm from it. " + again},
        {"one row a page",
         {{key::LabelsPage, "1"}, {key::TopMarg, "260"}},
         "The labels down run 3.1 mm past the bottom edge of what the printer can print: a page's one row ends "
         "298.1 mm from the sheet's top edge, and the printer prints no further than 295 mm from it. " + again},
        // Above the printable area, 2 mm in, a page's first row starts 2.1 mm down.
        {"no top margin", {{key::LabelHeight, "41.84"}, {key::TopMarg, "0"}}, ""},
        {"a top margin above the printable area",
         {{key::LabelHeight, "41.9"}, {key::TopMarg, "1"}},
         "The labels down run 0.4 mm past the bottom edge of what the printer can print: a page's 7 rows end "
         "295.4 mm from the sheet's top edge, and the printer prints no further than 295 mm from it. " + again},
        {"both ways",
         {{key::LeftMarg, "200"}, {key::LabelsPage, "8"}},
         "The labels across run 187.5 mm past the right edge of what the printer can print: a row's 3 labels end "
         "395.5 mm from the sheet's left edge, and the printer prints no further than 208 mm from it. The labels "
         "down run 28.8 mm past the bottom edge of what the printer can print: a page's 8 rows end 323.8 mm from "
         "the sheet's top edge, and the printer prints no further than 295 mm from it. " + again},
        // Eight lines of the font at its height apart, or closing up until
        // the ink of one line would reach the next: Courier New's accented
        // capitals over its descenders span 1.06 of its size.
        {"labels 19.7 mm high at 12 points",
         {{key::LabelHeight, "19.7"}, {key::FontSize, 12}},
         "Eight lines of 12-point type need labels at least 36.3 mm high, and these are 19.7 mm high: their lines "
         "would print over one another. No smaller font size fits them: 8-point type needs 24.1 mm. " + again},
        {"labels 31 mm high at 12 points",
         {{key::LabelHeight, "31"}, {key::FontSize, 12}},
         "Eight lines of 12-point type need labels at least 36.3 mm high, and these are 31 mm high: their lines "
         "would print over one another. Font size 10 fits them. " + again},
        {"labels 36.2 mm high at 12 points",
         {{key::LabelHeight, "36.2"}, {key::FontSize, 12}},
         "Eight lines of 12-point type need labels at least 36.3 mm high, and these are 36.2 mm high: their lines "
         "would print over one another. Font size 10 fits them. " + again},
        {"labels 36.3 mm high at 12 points", {{key::LabelHeight, "36.3"}, {key::FontSize, 12}}, ""},
        {"labels 24 mm high at 8 points",
         {{key::LabelHeight, "24"}},
         "Eight lines of 8-point type need labels at least 24.1 mm high, and these are 24 mm high: their lines "
         "would print over one another. " + again},
        {"labels 24.1 mm high at 8 points", {{key::LabelHeight, "24.1"}}, ""},
        {"off the sheet and too low",
         {{key::LeftMarg, "200"}, {key::LabelHeight, "24"}},
         "The labels across run 187.5 mm past the right edge of what the printer can print: a row's 3 labels end "
         "395.5 mm from the sheet's left edge, and the printer prints no further than 208 mm from it. Eight lines "
         "of 8-point type need labels at least 24.1 mm high, and these are 24 mm high: their lines would print "
         "over one another. " + again},
    };
    // For the whole loop: LPT1 and PDFs both go into the test's folder.
    ProgramPrinters printers;
    for (const Case& c : cases) {
        // Standard keys, then the preset, then the case's keys, then the presets a refusal must
        // keep, so each case differs from the preset only by its own keys.
        standardKeys();
        setParm(kFirstLaserPreset);
        setParm(c.keys);
        setParm({{key::Labfrom, "3"}, {key::Labto, "9"}, {key::Labopt, "B"}});
        // The file names before the run, to find what the run added.
        const std::vector<std::string> before = scratch().names();
        const RunResult r = [&] {
            auto db = open();
            return printLabels(*db, request('A', 1, 20), {}, session_);
        }();
        std::vector<std::string> added;
        for (const std::string& name : scratch().names())
            if (std::find(before.begin(), before.end(), name) == before.end()) added.push_back(name);
        if (c.message.isEmpty()) {
            EXPECT_EQ(r.status, Status::Completed) << c.what << ": " << r.message.toStdString();
            // A printed sheet adds exactly one file, the labels PDF; it is removed so the folder
            // is as before for the next case.
            ASSERT_EQ(added.size(), 1u) << c.what;  // the labels PDF
            EXPECT_TRUE(added[0].ends_with(".pdf")) << c.what << ": " << added[0];
            fs::remove(dir() / added[0]);
            continue;
        }
        EXPECT_EQ(r.status, Status::Refused) << c.what;
        EXPECT_EQ(r.message, c.message) << c.what;
        // A refusal adds no file at all.
        EXPECT_TRUE(added.empty()) << c.what << ": " << (added.empty() ? "" : added[0]);
        EXPECT_EQ(parmText(key::RunAlone), "N") << c.what;
        EXPECT_EQ(parmText(key::RunLabels), "N") << c.what;
        EXPECT_EQ(parmText(key::Labfrom), "3") << c.what;
        EXPECT_EQ(parmText(key::Labto), "9") << c.what;
        EXPECT_EQ(parmText(key::Labopt), "B") << c.what;
    }
}

// Labels across is the whole stored text: "2abc" is no more 2 than "9abc" is
// 9, on either printer; the earlier LPT1 stays and no PDF appears.
TEST_F(Unprintable, LabelsAcrossWithMoreThanANumberIsRefusedOnBothPrinters) {
    writeStandardJob();
    struct Case {
        bool laser;
        const char* across;
        bool printed;
    };
    // The whole stored text must be a number: "2abc", "9abc" and "2 3" are refused, while "2", and
    // "9" on dot matrix, print.
    const Case cases[] = {
        {false, "2abc", false}, {false, "9abc", false}, {false, "2 3", false}, {false, "2", true},
        {false, "9", true},     {true, "2abc", false},  {true, "9abc", false}, {true, "2", true},
    };
    const std::string earlier = "last run's labels\r\n";
    ProgramPrinters printers;
    for (const Case& c : cases) {
        const std::string what = std::string(c.laser ? "laser " : "dot ") + c.across;
        standardKeys();
        if (c.laser) setParm(kFirstLaserPreset);
        setParm({{key::LabAcross, c.across}, {key::Labfrom, "3"}, {key::Labto, "9"}, {key::Labopt, "B"}});
        // LPT1 is given the earlier content again before each case.
        scratch().writeBytes("LPT1", earlier);
        const std::vector<std::string> before = scratch().names();
        const RunResult r = [&] {
            auto db = open();
            return printLabels(*db, request('A', 1, 20), {}, session_);
        }();
        if (c.printed) {
            EXPECT_EQ(r.status, Status::Completed) << what << ": " << r.message.toStdString();
            // A dot-matrix run must replace LPT1, and a laser run must leave it as it was.
            EXPECT_NE(scratch().readBytes("LPT1") == earlier, !c.laser) << what;
            // Removes the labels PDF, so the folder holds none for the next case.
            for (const std::string& name : scratch().names())
                if (name.ends_with(".pdf")) fs::remove(dir() / name);
            continue;
        }
        EXPECT_EQ(r.status, Status::Refused) << what;
        // The refusal quotes the stored text exactly as it is.
        EXPECT_EQ(r.message, QString("Labels across is \"%1\": it must be 1, 2, 3 or 4 (a larger number prints 4 "
                                     "across). Change it in the label configuration, then print the labels again.")
                                 .arg(c.across))
            << what;
        EXPECT_EQ(scratch().readBytes("LPT1"), earlier) << what;
        EXPECT_EQ(scratch().names(), before) << what;
        EXPECT_EQ(parmText(key::RunLabels), "N") << what;
        EXPECT_EQ(parmText(key::Labfrom), "3") << what;
    }
}

// A range that holds none of the job's 22 labels or 6 bags (the last job's
// range is the next one's preset) is refused on both printers before any
// output, saying what the job holds: the earlier LPT1 stays, no PDF
// appears, and the range is not stored. One that reaches into the job prints.
TEST_F(Unprintable, ARangeThatHoldsNoneOfTheJobIsRefusedBeforeAnyOutput) {
    writeStandardJob();
    struct Case {
        char type;
        double from, to;
        QString message;  // empty: printed
    };
    // The closing words: the job's labels run from 1 to 22 and its bags from 1 to 6.
    const QString labels = ": the job's labels run from 1 to 22. Choose another range.";
    const QString bags = ": the job's bags run from 1 to 6. Choose another range.";
    // Ranges wholly past the job, or at 0, are refused; 0 to 1 reaches label 1, 22 to 40 label 22
    // and bags 6 to 9 bag 6, so these print, and a whole-job run ignores its from and to.
    const Case cases[] = {
        {'L', 23, 40, "No label of the job lies in the range 23 to 40" + labels},
        {'L', 5000, 6000, "No label of the job lies in the range 5000 to 6000" + labels},
        {'L', 0, 0, "No label of the job lies in the range 0 to 0" + labels},
        {'B', 7, 7, "No bag of the job lies in the range 7 to 7" + bags},
        {'B', 60, 70, "No bag of the job lies in the range 60 to 70" + bags},
        {'B', 0, 0, "No bag of the job lies in the range 0 to 0" + bags},
        {'L', 22, 40, ""},
        {'L', 0, 1, ""},
        {'B', 6, 9, ""},
        {'A', 5000, 6000, ""},
    };
    const std::string earlier = "last run's labels\r\n";
    ProgramPrinters printers;
    for (const bool laser : {false, true})
        for (const Case& c : cases) {
            const std::string what = std::string(laser ? "laser " : "dot ") + c.type + " " + std::to_string(c.from) +
                                     " to " + std::to_string(c.to);
            standardKeys();
            if (laser) setParm(kFirstLaserPreset);
            // The preset type "A" must survive a refusal, as must the range.
            setParm({{key::Labfrom, "3"}, {key::Labto, "9"}, {key::Labopt, "A"}});
            scratch().writeBytes("LPT1", earlier);
            const std::vector<std::string> before = scratch().names();
            const RunResult r = [&] {
                auto db = open();
                return printLabels(*db, request(c.type, c.from, c.to), {}, session_);
            }();
            if (c.message.isEmpty()) {
                EXPECT_EQ(r.status, Status::Completed) << what << ": " << r.message.toStdString();
                // A dot-matrix run must replace LPT1; a laser run must leave it.
                EXPECT_NE(scratch().readBytes("LPT1") == earlier, !laser) << what;
                // A laser run adds a file, its PDF; a dot-matrix run adds none, since LPT1 was
                // already there.
                EXPECT_NE(scratch().names() == before, laser) << what;
                for (const std::string& name : scratch().names())
                    if (name.ends_with(".pdf")) fs::remove(dir() / name);
                continue;
            }
            EXPECT_EQ(r.status, Status::Refused) << what;
            EXPECT_EQ(r.message, c.message) << what;
            EXPECT_EQ(scratch().readBytes("LPT1"), earlier) << what;
            EXPECT_EQ(scratch().names(), before) << what;
            EXPECT_EQ(parmText(key::RunLabels), "N") << what;
            EXPECT_EQ(parmText(key::Labfrom), "3") << what;
            EXPECT_EQ(parmText(key::Labopt), "A") << what;
        }
}

TEST_F(Unprintable, NullCodesAndBundleNumbersReadAsEmpty) {
    // Both addresses have a null mscode, rscode and sflag and an empty postcode.
    std::vector<fixture::Address> a = {
        {"Name N1", "1 Road", "", "Town", "", "", db::Value(), db::Value(), db::Value(), 5, 1},
        {"Name N2", "2 Road", "", "Town", "", "", db::Value(), db::Value(), db::Value(), 5, 1},
    };
    // One bags row with label number 3 and a null fourth field.
    writeJob(a, {{1, 1, 3, db::Value(), 1}});
    standardKeys();
    setParm({{key::Mailsort, "Y"}, {key::TopMarg, "0"}});
    platform::RecordingPort port;
    DotWriter writer(port);
    const RunResult r = run(request('A', 1, 20), writer);
    EXPECT_EQ(r.status, Status::Completed);
    QStringList names;
    for (const QString& l : port.lines())
        if (l.trimmed().startsWith("Name")) names << l.trimmed();
    // Both address labels print despite the null codes.
    EXPECT_EQ(names, QStringList({"Name N1", "Name N2"}));
    // Three labels are counted although only two name lines print: the third is not an address
    // label.
    EXPECT_EQ(r.labelNumber, 3);
}

}  // namespace
}  // namespace qv::labels
