// The typed layout form's OK and the import that follows it: for each kind of
// file the form is given, what is stored, what the user is told, and which
// file the next Apply Mailsort Codes reads by which layout.
#include "layouts_fixture.h"

#include "console/layouts/layoutwizard.h"
#include "console/layouts/typedlayoutwindow.h"

#include "coding/codingjob.h"
#include "common/text/chars.h"
#include "platform/numericbox.h"
#include "platform/testing/qtprint.h"
#include "platform/testing/test_services.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace qv::console;
using qv::coding::JobOutcome;
using qv::console::testing::ctl;
using qv::console::testing::kBoxes;
using qv::console::testing::LayoutWindowsTest;
using qv::console::testing::showActive;
using qv::platform::Answer;
using qv::platform::Icon;
using qv::platform::NumericBox;
using qv::platform::testing::scriptedMessages;
namespace fs = std::filesystem;


// What the next import made of the job: the file it read and its first record.
struct Imported {
    JobOutcome outcome;
    std::string file;
    double records = 0;
    std::map<std::string, std::string> first;
};

class TypedLayoutImport : public LayoutWindowsTest {
protected:
    void SetUp() override {
        LayoutWindowsTest::SetUp();
        const fs::path demo = fs::path(QV_DATA_DIR) / "demo";
        fs::copy_file(demo / "CUSTQUOTED.CSV", dir() / "CUSTQUOTED.CSV");
        fs::copy_file(demo / "CUSTFIXED.TXT", dir() / "CUSTFIXED.TXT");
        // The new customer's file: plain comma-delimited, the postcode in two fields.
        fs::copy_file(demo / "CUSTPLAIN.CSV", dir() / "CUST.CSV");
        setParm("LayWin", "N");
    }

    void open() {
        form_ = new TypedLayoutWindow;
        ASSERT_TRUE(form_->Form_Load());
        ASSERT_TRUE(showActive(form_));
    }
    NumericBox* box(int i) { return ctl<NumericBox>(form_, kBoxes[i]); }
    QStringList boxTexts() {
        QStringList out;
        for (int i = 0; i < 16; ++i) out << box(i)->text();
        return out;
    }
    void typeFile(const std::string& name) {
        qv::console::testing::typeFile(ctl<QComboBox>(form_, "TxtFile"), name);
    }
    // Presses OK; the form stores and closes.
    void pressOk() {
        QTest::mouseClick(ctl<QPushButton>(form_, "cmdOK"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([this] { return form_.isNull(); }, 2000)) << "the form stayed open";
    }

    // A layout typed in full, as the user types it.
    void typeLayout(const std::string& file, const char* option, const QStringList& numbers) {
        open();
        typeFile(file);
        qv::console::testing::clickIndicator(ctl<QRadioButton>(form_, option));
        for (int i = 0; i < 16; ++i) {
            box(i)->setFocus(Qt::TabFocusReason);
            box(i)->selectAll();
            QTest::keyClicks(box(i), numbers[i]);
        }
    }

    // The files that have a layout row.
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        auto db = qv::db::Database::open("mailsort.mdb");
        auto rs = db->openTable("data");
        rs->setIndex("File");
        for (rs->moveFirst(); !rs->eof(); rs->moveNext()) out.push_back(rs->get("file").toString());
        return out;
    }

    // Apply Mailsort Codes, as the program runs it.
    Imported importJob() {
        auto db = qv::db::Database::open("mailsort.mdb", qv::db::OpenMode::Exclusive);
        qv::coding::CodingReport report(qv::platform::testing::recordingPrinter());
        qv::coding::Counters counters;
        const auto r = qv::coding::runCodingJob(*db, report, counters);
        Imported out{r.outcome, r.mailFile, counters.processed, {}};
        if (r.outcome == JobOutcome::Done) {
            auto mm = db->openTable("mmwork");
            mm->moveFirst();
            for (const char* f : {"name", "address1", "address2", "town", "postcode", "ref"})
                out.first[f] = qv::rtrim(mm->get(f).toString());
        }
        db->close();
        return out;
    }

    QPointer<TypedLayoutWindow> form_;
};

const QString kNotTheJobsFile = QStringLiteral(
    "The layout of the file CUST.CSV has been saved, but it is not this job's file: the next Apply Mailsort Codes "
    "imports CUSTQUOTED.CSV. To import CUST.CSV, lay it out in the layout designer (Utilities > \"Extract File "
    "Layout\" in the main window): saving it there makes it the job's file.");
const QString kNoJobsFile = QStringLiteral(
    "The layout of the file CUST.CSV has been saved, but no customer's file has been chosen for this job yet. To "
    "import CUST.CSV, lay it out in the layout designer (Utilities > \"Extract File Layout\" in the main window): "
    "saving it there makes it the job's file.");

// The quoted demo file by field numbers: the surname alone as the name, both
// address fields as the first line, no reference.
const QStringList kQuotedSurnameOnly{"3", "1", "4", "2", "0", "0", "0", "0", "6", "1", "7", "1", "8", "1", "0", "0"};
// The new file, plain comma-delimited: the postcode in two fields.
const QStringList kPlain{"1", "1", "2", "1", "3", "1", "0", "0", "4", "1", "5", "1", "6", "2", "8", "1"};

const std::map<std::string, std::string> kQuotedAsShipped{
    {"name", "Miss Nicola Greenhalgh"}, {"address1", "44 Albert Street"}, {"address2", "Didsbury"},
    {"town", "East Quori"},             {"postcode", "Q7 4PF"},           {"ref", "20001"}};
const std::map<std::string, std::string> kQuotedAsTyped{
    {"name", "Greenhalgh"},  {"address1", "44 Albert Street Didsbury"}, {"address2", ""},
    {"town", "East Quori"},  {"postcode", "Q7 4PF"},                    {"ref", ""}};
const std::map<std::string, std::string> kPlainAsTyped{
    {"name", "Miss Sarah Quarmby"}, {"address1", "30 Meadow Bank"}, {"address2", "Harborne"},
    {"town", "Zibegate"},           {"postcode", "VP5 9US"},        {"ref", "D30001"}};

struct Case {
    const char* what;
    const char* mailFile;     // the job's file before
    std::string typed;        // "@" stands for the test's folder
    const char* option;
    QStringList numbers;
    const QString* message;   // told after OK; none when null
    std::vector<std::string> rowsAfter;
    // the next import
    JobOutcome outcome;
    double records;
    std::map<std::string, std::string> first;
};

TEST_F(TypedLayoutImport, WhatTheNextImportReadsAfterOk) {
    const std::vector<Case> cases{
        {"the job's own file laid out again: the import reads it by the new layout", "CUSTQUOTED.CSV",
         "CUSTQUOTED.CSV", "optComma", kQuotedSurnameOnly, nullptr, {"CUSTQUOTED.CSV"}, JobOutcome::Done, 40,
         kQuotedAsTyped},
        {"the job's file named by its full path in other letters: stored as the job names it", "CUSTQUOTED.CSV",
         "@/custquoted.csv", "optComma", kQuotedSurnameOnly, nullptr, {"CUSTQUOTED.CSV"}, JobOutcome::Done, 40,
         kQuotedAsTyped},
        {"the job's file with a blank after its name: stored as the job names it", "CUSTQUOTED.CSV",
         "CUSTQUOTED.CSV ", "optComma", kQuotedSurnameOnly, nullptr, {"CUSTQUOTED.CSV"}, JobOutcome::Done, 40,
         kQuotedAsTyped},
        {"the job's file without a layout: the import reads it by the typed one", "CUST.CSV", "CUST.CSV",
         "optNoquotes", kPlain, nullptr, {"CUST.CSV", "CUSTQUOTED.CSV"}, JobOutcome::Done, 40, kPlainAsTyped},
        {"a new file: stored and told; the job's file and its layout stay", "CUSTQUOTED.CSV", "CUST.CSV",
         "optNoquotes", kPlain, &kNotTheJobsFile, {"CUST.CSV", "CUSTQUOTED.CSV"}, JobOutcome::Done, 40,
         kQuotedAsShipped},
        {"a new file while the job has none: stored and told; nothing is imported", "", "CUST.CSV", "optNoquotes",
         kPlain, &kNoJobsFile, {"CUST.CSV", "CUSTQUOTED.CSV"}, JobOutcome::NoMailFile, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto fresh = std::make_unique<qv::testkit::ScratchFolder>();
        for (const char* f : {"CUSTQUOTED.CSV", "CUST.CSV"}) fs::copy_file(dir() / f, fresh->dir() / f);
        setParm("LayWin", "N");
        setParm("MailFile", std::string(c.mailFile));
        std::string typed = c.typed;
        if (typed[0] == '@') typed = fresh->dir().string() + typed.substr(1);

        if (c.message) scriptedMessages().answer(Answer::Ok, *c.message);
        typeLayout(typed, c.option, c.numbers);
        pressOk();
        if (c.message) {
            ASSERT_FALSE(scriptedMessages().messages().empty());
            EXPECT_EQ(scriptedMessages().messages().back().icon, Icon::Information);
        }
        EXPECT_EQ(scriptedMessages().pendingAnswers(), 0u);
        scriptedMessages().clear();
        EXPECT_EQ(parmText("MailFile"), c.mailFile);
        EXPECT_EQ(rows(), c.rowsAfter);

        const Imported got = importJob();
        EXPECT_EQ(got.outcome, c.outcome);
        EXPECT_EQ(got.file, c.mailFile);
        EXPECT_EQ(got.records, c.records);
        EXPECT_EQ(got.first, c.first);
    }
}

// A layout another writer made that the form cannot show whole (the wizard's
// postcode in two pieces): the form shows where each part begins, and OK
// with one part changed stores that part and keeps the rest as it was made.
TEST_F(TypedLayoutImport, ALayoutTheFormCannotShowWholeKeepsWhatWasNotChanged) {
    {
        auto db = qv::db::Database::open("mailsort.mdb");
        wizard::Parts parts{};
        const int cols[9][2] = {{1, 30}, {31, 35}, {66, 30}, {0, 0}, {96, 25}, {121, 24}, {145, 4}, {150, 3}, {158, 6}};
        for (int p = 0; p < 9; ++p) parts[std::size_t(p)] = {"", cols[p][0], cols[p][1]};
        wizard::applyLayout(*db, "CUSTFIXED.TXT", parts);
        db->close();
    }
    open();
    typeFile("CUSTFIXED.TXT");
    EXPECT_TRUE(ctl<QRadioButton>(form_, "optAscii")->isChecked());
    // What the import reads, not the numbers the row held for another file.
    EXPECT_EQ(boxTexts(), (QStringList{"1", "30", "31", "35", "66", "30", "0", "0", "96", "25", "121", "24", "145",
                                       "4", "158", "6"}));
    box(15)->setText("5");
    pressOk();

    const Imported got = importJob();
    EXPECT_EQ(got.outcome, JobOutcome::Done);
    EXPECT_EQ(got.records, 40);
    EXPECT_EQ(got.first, (std::map<std::string, std::string>{{"name", "Miss M Jessop"},
                                                             {"address1", "95 Chapel Close"},
                                                             {"address2", "Hathern"},
                                                             {"town", "Zaniholt"},
                                                             {"postcode", "JC11 1EU"},
                                                             {"ref", "F1000"}}));
}

}  // namespace
