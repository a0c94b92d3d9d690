// The layout forms offscreen: the typed layout form with its position boxes
// and menus, the new-file hint window, and the layout wizard.
#include "layouts_fixture.h"

#include "console/layouts/layoutwizardwindow.h"
#include "console/layouts/newfilehint.h"
#include "console/layouts/typedlayoutwindow.h"

#include "common/filesel/frmfilesel.h"
#include "platform/forms.h"
#include "platform/numericbox.h"
#include "platform/testing/readonly.h"
#include "platform/testing/test_services.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

using namespace qv::console;
using qv::console::testing::LayoutWindowsTest;
using qv::console::testing::ctl;
using qv::console::testing::kBoxes;
using qv::console::testing::openWindow;
using qv::console::testing::openWindows;
using qv::console::testing::showActive;
using qv::console::testing::typeInto;
using qv::console::testing::waitActive;
using qv::platform::Answer;
using qv::platform::NumericBox;
using qv::platform::testing::scriptedMessages;
namespace fs = std::filesystem;

// Drives the typed layout form, its new-file hint window and the layout wizard offscreen through
// their widgets, and checks captions, list contents, tab order, message texts and the rows left in
// the data table of mailsort.mdb. The LayoutForms fixture writes sample extract files and seeds
// rows straight into the table with storeRow. It opens the form with open() and reads results back
// with row(); form_ is a QPointer, so a test can tell when the form has deleted itself. Each
// expected message box is queued with scriptedMessages().answer before the action that raises it.
// HintWindow adds tabbing helpers for the hint tests, and kLabels names the sixteen caption labels
// in the same order as kBoxes.
const char* const kLabels[16] = {
    "lblNamefrom",     "lblNamelength",     "lblAddress1from", "lblAddress1length", "lblAddress2from",
    "lblAddress2length", "lblAddress3from", "lblAddress3length", "lblTownfrom",     "lblTownlength",
    "lblCountyfrom",   "lblCountylength",   "lblPostcodefrom", "lblPostcodelength", "lblReffrom",
    "lblReflength"};


// Fixture shared by every test here. Tests that press OK or move focus between boxes usually set
// LayWin to N first, because only the value Y lets the hint window open and take the focus.
class LayoutForms : public LayoutWindowsTest {
protected:
    // The base set-up runs first because it provides dir(). new.txt then gets one fixed-width
    // line, other.txt a single short line and CUSTQUOTED.CSV one quoted comma-separated line.
    void SetUp() override {
        LayoutWindowsTest::SetUp();
        writeFile(dir() / "new.txt", "Mr A     1 High St     LEEDS     LS1 4AB\r\n");
        writeFile(dir() / "other.txt", "x\r\n");
        writeFile(dir() / "CUSTQUOTED.CSV", "\"a\",\"b\"\r\n");
    }

    // The form is created on the heap and kept in form_. The pointer is returned even if Form_Load
    // or activation fails, so the test goes on and reports later mismatches as well.
    TypedLayoutWindow* open() {
        form_ = new TypedLayoutWindow;
        EXPECT_TRUE(form_->Form_Load());
        EXPECT_TRUE(showActive(form_));
        return form_;
    }
    // box(i) maps index 0 to 15 through kBoxes. Even indexes are start positions or field numbers
    // and odd ones are lengths or field counts, so box(8) is Town's start and box(9) its length,
    // matching kLabels[8] and kLabels[9].
    QComboBox* fileBox() { return ctl<QComboBox>(form_, "TxtFile"); }
    NumericBox* box(int i) { return ctl<NumericBox>(form_, kBoxes[i]); }
    // Sixteen box texts in kBoxes order, compared whole against lists such as QStringList(16,
    // "0").
    QStringList boxTexts() {
        QStringList out;
        for (int i = 0; i < 16; ++i) out << box(i)->text();
        return out;
    }
    QStringList labelTexts() {
        QStringList out;
        for (int i = 0; i < 16; ++i) out << ctl<QLabel>(form_, kLabels[i])->text();
        return out;
    }
    // Item texts of the file combo in list order, so a test can check how stored names are sorted.
    QStringList listed() {
        QStringList out;
        for (int i = 0; i < fileBox()->count(); ++i) out << fileBox()->itemText(i);
        return out;
    }
    void typeFile(const std::string& name) { qv::console::testing::typeFile(fileBox(), name); }
    void tab() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); }
    // A typed layout row as the form stores it; a type it never stores is
    // set afterwards.
    void storeRow(const std::string& file, const char* type, std::map<std::string, int> numbers) {
        auto db = qv::db::Database::open("mailsort.mdb");
        std::array<std::string, typed::BoxCount> boxes;
        for (const auto& [name, v] : numbers) {  // field names in any case
            std::string field = name;
            // Goes through unsigned char because std::tolower on a negative char is undefined. For
            // example, Namefrom becomes namefrom and then matches the field list.
            for (char& ch : field) ch = char(std::tolower(static_cast<unsigned char>(ch)));
            const auto& names = typed::boxFields();
            const auto at = std::find(names.begin(), names.end(), field);
            // The slot is the position of the matching name in typed::boxFields(), so the third
            // listed name fills boxes[2]. Names that match nothing are dropped, and boxes not
            // named stay empty strings.
            if (at != names.end()) boxes[std::size_t(at - names.begin())] = std::to_string(v);
        }
        typed::store(*db, file, typed::kindOf(type), boxes);
        // When the letter asked for is not the code its kind is stored under, the row just written
        // is found again by its File index and its type is overwritten with the raw letter. The
        // test that stores type X relies on this.
        if (typed::typeCode(typed::kindOf(type)) != type) {
            auto rs = db->openTable("data");
            rs->setIndex("File");
            rs->seek("=", qv::db::Value(file));
            rs->edit();
            rs->set("type", type);
            rs->update();
        }
        db->close();
    }
    // What OK tells for a file that is not the job's, the job's file being the shipped one.
    static QString notTheJobsFile(const std::string& file) {
        // QString::arg replaces every %1, so the file name appears in both places in the message.
        return QStringLiteral("The layout of the file %1 has been saved, but it is not this job's file: the next "
                              "Apply Mailsort Codes imports CUSTQUOTED.CSV. To import %1, lay it out in the layout "
                              "designer (Utilities > \"Extract File Layout\" in the main window): saving it there "
                              "makes it the job's file.")
            .arg(QString::fromStdString(file));
    }
    // type is the raw type text. fields maps each requested column to its text, and a null column
    // is written as the word Null so it can be told apart from an empty or zero value.
    struct Row {
        std::string type;
        std::map<std::string, std::string> fields;
    };
    // Seeks an exact match on the File index. std::nullopt means there is no row, which tests
    // assert with EXPECT_FALSE to prove nothing was stored. Column names are passed as spelled in
    // the table, for example SkipFirst.
    std::optional<Row> row(const std::string& file, std::vector<std::string> fields) {
        auto db = qv::db::Database::open("mailsort.mdb");
        auto rs = db->openTable("data");
        rs->setIndex("File");
        rs->seek("=", qv::db::Value(file));
        if (rs->noMatch()) return std::nullopt;
        Row r{rs->get("type").toString(), {}};
        for (const std::string& f : fields) r.fields[f] = rs->get(f).isNull() ? "Null" : rs->get(f).toString();
        return r;
    }
    // The form has closed (it deletes itself).
    bool closed() {
        // Polls for up to 2000 ms while processing events, so a deferred deletion also completes.
        // form_ becomes null only once the form object is destroyed.
        return QTest::qWaitFor([this] { return form_.isNull(); }, 2000);
    }
    QPointer<TypedLayoutWindow> form_;
};

// Captions the sixteen labels show for Fixed Format, in kLabels order.
const QStringList kFixedCaptions{
    "Name start position",     "Name length",     "Address1 start position", "Address1 length",
    "Address2 start position", "Address2 length", "Address3 start position", "Address3 length",
    "Town start position",     "Town length",     "County start position",   "County length",
    "Postcode start position", "Postcode length", "Ref start position",      "Ref length"};
// Captions for both delimited types. Town's second label reads "Town number of fields", while
// every other second label reads "Number of fields", and the test expects exactly that.
const QStringList kFieldCaptions{
    "Name field number",     "Number of fields",      "Address1 field number", "Number of fields",
    "Address2 field number", "Number of fields",      "Address3 field number", "Number of fields",
    "Town field number",     "Town number of fields", "County field number",   "Number of fields",
    "Postcode field number", "Number of fields",      "Ref field number",      "Number of fields"};

TEST_F(LayoutForms, OpensEmptyWithFixedFormatAndTheStoredFiles) {
    // Stored in the reverse of the expected list order, so the list check at the end proves the
    // names are sorted and not kept in storage order.
    storeRow("/zz/last.txt", "A", {});
    storeRow("/aa/first.txt", "C", {});
    open();
    EXPECT_EQ(form_->windowTitle(), "Layout of Extract File");
    EXPECT_EQ(ctl<QLabel>(form_, "Label1")->text(), "File:");
    EXPECT_EQ(ctl<QWidget>(form_, "Frame1")->property("title").toString(), "Layout Type");
    EXPECT_EQ(ctl<QRadioButton>(form_, "optAscii")->text(), "Fixed Format");
    EXPECT_EQ(ctl<QRadioButton>(form_, "optComma")->text(), "Comma Delimited");
    EXPECT_EQ(ctl<QRadioButton>(form_, "optNoquotes")->text(), "No Quotes");
    EXPECT_EQ(ctl<QPushButton>(form_, "cmdOK")->text(), "OK");
    EXPECT_EQ(ctl<QPushButton>(form_, "cmdCancel")->text(), "Cancel");
    EXPECT_EQ(ctl<QAction>(form_, "mnuDelete")->text(), "Delete Layout");
    EXPECT_EQ(ctl<QAction>(form_, "mnuDelete")->shortcut(), QKeySequence("Ctrl+D"));
    EXPECT_EQ(ctl<QAction>(form_, "mnuCorvath")->text(), "Layout Wizard");
    EXPECT_EQ(ctl<QAction>(form_, "mnuCorvath")->shortcut(), QKeySequence("Ctrl+L"));
    EXPECT_EQ(ctl<QWidget>(form_, "mnuEdit")->property("title").toString(), "Edit");
    EXPECT_EQ(ctl<QWidget>(form_, "mnuOptions")->property("title").toString(), "Options");

    EXPECT_TRUE(ctl<QRadioButton>(form_, "optAscii")->isChecked());
    EXPECT_EQ(labelTexts(), kFixedCaptions);
    EXPECT_EQ(fileBox()->currentText(), "");
    EXPECT_EQ(boxTexts(), QStringList(16, QString()));
    // '/' sorts before letters, so both path names come ahead of CUSTQUOTED.CSV, whose row the
    // test did not store itself.
    EXPECT_EQ(listed(), (QStringList{"/aa/first.txt", "/zz/last.txt", "CUSTQUOTED.CSV"}));
    EXPECT_TRUE(fileBox()->hasFocus());
}

TEST_F(LayoutForms, ADatabaseThatCannotBeOpenedIsToldAndTheFormDoesNotOpen) {
    {
        // OtherProgram holds the database exclusively until the end of the block, so the form's
        // own open fails with the busy message and the form holds nothing.
        qv::console::testing::OtherProgram other(qv::db::OpenMode::Exclusive);
        ASSERT_TRUE(other.holding());
        scriptedMessages().answer(Answer::Ok,
                                  "Another option is currently running, wait until it has finished then try again.");
        auto* f = new TypedLayoutWindow;
        EXPECT_FALSE(f->Form_Load());
        EXPECT_FALSE(f->holdsDatabase());
        delete f;
    }
    // With the database file removed, the open fails in a different way. The messages are not
    // cleared in between, so this failure's text is the second entry, and only its fixed prefix is
    // checked.
    fs::remove(dir() / "mailsort.mdb");
    scriptedMessages().answer(Answer::Ok);
    auto* f = new TypedLayoutWindow;
    EXPECT_FALSE(f->Form_Load());
    delete f;
    ASSERT_EQ(scriptedMessages().texts().size(), 2);
    EXPECT_TRUE(scriptedMessages().texts()[1].startsWith(
        "An unexpected error has occurred.  Please make a note of the following error details and contact "
        "Brackwith Mailing Services.  Error number: 3024  Description: "))
        << scriptedMessages().texts()[1].toStdString();
}

// A database file the program may not write, or a folder where its lock
// file cannot be made: the plain refusal, and the form does not open (the
// program ends with status 1).
TEST_F(LayoutForms, ADatabaseThatCannotBeWrittenIsToldPlainly) {
    // Two ways to refuse writing: the database file itself read-only, or its folder read-only so
    // the lock file beside it cannot be created. Each case carries the exact message expected.
    const struct {
        fs::path readOnly;
        QString message;
    } cases[] = {
        {dir() / "mailsort.mdb", "The database mailsort.mdb is read-only."},
        {dir(), "Cannot create the lock file '" + QString::fromStdString((dir() / "mailsort.mdb.lock").string()) +
                    "': Permission denied."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.readOnly);
        // Cleared for each case so the counts below cover this case's messages only.
        scriptedMessages().clear();
        scriptedMessages().answer(Answer::Ok, c.message);
        auto* f = new TypedLayoutWindow;
        {
            // ReadOnly applies only inside this block, so the next case and the teardown can write
            // again.
            const qv::testkit::ReadOnly readOnly(c.readOnly);
            EXPECT_FALSE(f->Form_Load());
        }
        EXPECT_FALSE(f->holdsDatabase());
        delete f;
        // No pending answer proves the scripted message was actually shown, and a text count of
        // one proves no second message followed it.
        EXPECT_EQ(scriptedMessages().pendingAnswers(), 0u);
        EXPECT_EQ(scriptedMessages().texts().size(), 1);
        // The program around the form: the same message, then status 1.
        scriptedMessages().clear();
        scriptedMessages().answer(Answer::Ok, c.message);
        {
            const qv::testkit::ReadOnly readOnly(c.readOnly);
            // Runs the program entry around the form; the same refusal must end it with status 1.
            EXPECT_EQ(qv::console::runCorvath(), 1);
        }
        EXPECT_EQ(scriptedMessages().pendingAnswers(), 0u);
        EXPECT_EQ(scriptedMessages().texts().size(), 1);
    }
}

TEST_F(LayoutForms, AnEmptyTableGivesAnEmptyList) {
    {
        auto db = qv::db::Database::open("mailsort.mdb");
        auto rs = db->openTable("data");
        // Walks the recordset and deletes every row, including the one for CUSTQUOTED.CSV. The
        // block then ends before the form opens the database.
        for (rs->moveFirst(); !rs->eof(); rs->moveNext()) rs->deleteCurrent();
    }
    open();
    EXPECT_EQ(fileBox()->count(), 0);
}

TEST_F(LayoutForms, TabOrder) {
    open();
    QStringList expected{"TxtFile", "cmdSelFile", "optAscii", "optComma", "optNoquotes"};
    for (const char* b : kBoxes) expected << b;
    expected << "cmdOK" << "cmdCancel";
    QStringList order;
    // Starts at the file combo and follows the focus chain for as many steps as names are
    // expected.
    QWidget* w = fileBox();
    for (int i = 0; i < expected.size(); ++i) {
        order << w->objectName();
        w = w->nextInFocusChain();
        // Skips widgets that take no focus, widgets without a name, and children of the file combo
        // such as its line edit, so only the named controls are recorded.
        while (w->focusPolicy() == Qt::NoFocus || w->objectName().isEmpty() || w->parentWidget() == fileBox())
            w = w->nextInFocusChain();
    }
    EXPECT_EQ(order, expected);
}

TEST_F(LayoutForms, ChoosingATypeChangesTheCaptionsOnly) {
    // The stored numbers give box 0 the value 5 and box 1 the value 7. The checks below then show
    // that switching the type keeps the numbers and changes only the captions.
    storeRow(path("new.txt"), "A", {{"namefrom", 5}, {"namelength", 7}});
    open();
    typeFile(path("new.txt"));
    ASSERT_EQ(box(0)->text(), "5");
    for (const char* option : {"optComma", "optNoquotes"}) {
        qv::console::testing::clickIndicator(ctl<QRadioButton>(form_, option));
        EXPECT_EQ(labelTexts(), kFieldCaptions) << option;
        EXPECT_EQ(box(0)->text(), "5");
        EXPECT_EQ(box(1)->text(), "7");
    }
    qv::console::testing::clickIndicator(ctl<QRadioButton>(form_, "optAscii"));
    EXPECT_EQ(labelTexts(), kFixedCaptions);
}

TEST_F(LayoutForms, AStoredRowIsLoadedByItsType) {
    struct Case {
        const char* type;
        const char* option;
        const QStringList* captions;
    };
    const Case cases[] = {{"A", "optAscii", &kFixedCaptions},
                          {"C", "optComma", &kFieldCaptions},
                          {"N", "optNoquotes", &kFieldCaptions},
                          {"X", "optNoquotes", &kFieldCaptions}};
    int n = 0;
    for (const Case& c : cases) {
        // Builds names such as /data/A1.csv. n is reset before the second loop so the same names
        // are rebuilt there.
        const std::string file = "/data/" + std::string(c.type) + std::to_string(++n) + ".csv";
        std::map<std::string, int> numbers;
        for (int i = 0; i < 16; ++i) {
            // Drops the first three characters of each kBoxes name to get a field name that
            // storeRow matches regardless of case. Box i gets the value i+1, so after loading box
            // 0 shows 1 and box 15 shows 16.
            const std::string field = std::string(kBoxes[i]).substr(3);
            numbers[field] = i + 1;
        }
        storeRow(file, c.type, numbers);
    }
    open();
    n = 0;
    for (const Case& c : cases) {
        const std::string file = "/data/" + std::string(c.type) + std::to_string(++n) + ".csv";
        // Chosen from the list.
        fileBox()->setCurrentIndex(fileBox()->findText(QString::fromStdString(file)));
        EXPECT_TRUE(ctl<QRadioButton>(form_, c.option)->isChecked()) << c.type;
        EXPECT_EQ(labelTexts(), *c.captions) << c.type;
        QStringList expected;
        for (int i = 0; i < 16; ++i) expected << QString::number(i + 1);
        EXPECT_EQ(boxTexts(), expected) << c.type;
    }
    // A name without a row: every box "0", the option kept.
    typeFile("/data/none.csv");
    EXPECT_TRUE(ctl<QRadioButton>(form_, "optNoquotes")->isChecked());
    EXPECT_EQ(boxTexts(), QStringList(16, "0"));
    EXPECT_EQ(labelTexts(), kFieldCaptions);
}

TEST_F(LayoutForms, OkStoresANewFileAndCloses) {
    // N keeps the hint window from opening while focus moves across the boxes below.
    setParm("LayWin", "N");
    open();
    typeFile(path("new.txt"));
    qv::console::testing::clickIndicator(ctl<QRadioButton>(form_, "optComma"));
    // Name from field 1 across 3 fields, Town from field 3 across 1 field, and Postcode from field
    // 4 with its count left at 0 once box 13 is cleared.
    typeInto(box(0), "1");
    typeInto(box(1), "3");
    typeInto(box(8), "3");
    typeInto(box(9), "1");
    typeInto(box(12), "4");
    box(13)->clear();  // an empty box stores 0
    // Queued before the click because the message appears while OK is handled. new.txt is not the
    // job's file, so OK reports that and MailFile stays CUSTQUOTED.CSV.
    scriptedMessages().answer(Answer::Ok, notTheJobsFile(path("new.txt")));
    QTest::mouseClick(ctl<QPushButton>(form_, "cmdOK"), Qt::LeftButton);
    EXPECT_TRUE(closed());
    const auto r = row(path("new.txt"), {"namefrom", "namelength", "townfrom", "townlength", "postcodefrom",
                                         "postcodelength", "reffrom", "SkipFirst", "name1from", "name3from",
                                         "address11from", "postcode1from", "postcode2from"});
    ASSERT_TRUE(r);
    // Comma Delimited is stored as type C.
    EXPECT_EQ(r->type, "C");
    EXPECT_EQ(r->fields.at("namefrom"), "1");
    EXPECT_EQ(r->fields.at("namelength"), "3");
    EXPECT_EQ(r->fields.at("townfrom"), "3");
    EXPECT_EQ(r->fields.at("postcodefrom"), "4");
    EXPECT_EQ(r->fields.at("postcodelength"), "0");
    EXPECT_EQ(r->fields.at("reffrom"), "0");
    // The fields the import reads hold the same layout: the name's three
    // fields, a field number without a number of fields as that one field.
    EXPECT_EQ(r->fields.at("name1from"), "1");
    // Name from field 1 across 3 fields gives name1from 1 and name3from 3, that is fields 1 to 3.
    // Postcode field 4 with a count of 0 gives postcode1from 4 and postcode2from 0, and Address1,
    // never typed, stays 0.
    EXPECT_EQ(r->fields.at("name3from"), "3");
    EXPECT_EQ(r->fields.at("address11from"), "0");
    EXPECT_EQ(r->fields.at("postcode1from"), "4");
    EXPECT_EQ(r->fields.at("postcode2from"), "0");
    // A row stored for a new file gets SkipFirst N.
    EXPECT_EQ(r->fields.at("SkipFirst"), "N");
    EXPECT_EQ(parmText("MailFile"), "CUSTQUOTED.CSV");
}

TEST_F(LayoutForms, AFailedCheckStoresNothingAndKeepsTheForm) {
    setParm("LayWin", "N");
    open();
    typeFile(path("new.txt"));
    typeInto(box(2), "1");
    typeInto(box(3), "50");
    // Address1 length 50 is over the limit of 45 named in the message, so OK stores nothing.
    scriptedMessages().answer(Answer::Ok, "Address 1 length cannot be greater than 45");
    QTest::mouseClick(ctl<QPushButton>(form_, "cmdOK"), Qt::LeftButton);
    ASSERT_FALSE(form_.isNull());
    EXPECT_TRUE(form_->checkFailed());
    EXPECT_FALSE(row(path("new.txt"), {}));
    // After the refusal the focus goes to the offending length box, and its text is kept for
    // correcting.
    EXPECT_TRUE(box(3)->hasFocus());
    EXPECT_EQ(box(3)->text(), "50");

    // Corrected, the next press stores.
    box(3)->setText("45");
    scriptedMessages().answer(Answer::Ok, notTheJobsFile(path("new.txt")));
    QTest::mouseClick(ctl<QPushButton>(form_, "cmdOK"), Qt::LeftButton);
    EXPECT_TRUE(closed());
    EXPECT_TRUE(row(path("new.txt"), {}));
}

TEST_F(LayoutForms, OkForAMissingFileAsksForAValidOne) {
    open();
    typeFile(path("none.txt"));
    // The file check comes first, so only the missing-file message is queued.
    box(0)->setText("5");  // a fault of its own, not reported
    scriptedMessages().answer(Answer::Ok, "A valid file must be entered");
    QTest::mouseClick(ctl<QPushButton>(form_, "cmdOK"), Qt::LeftButton);
    ASSERT_FALSE(form_.isNull());
    EXPECT_TRUE(fileBox()->hasFocus());
}

TEST_F(LayoutForms, StoringOverAStoredRowRewritesItsLayoutAndKeepsTheRest) {
    setParm("LayWin", "N");
    open();
    // CUSTQUOTED.CSV's stored row gives box 1, the name length or field count, the value 3.
    typeFile("CUSTQUOTED.CSV");
    ASSERT_EQ(box(1)->text(), "3");
    box(1)->setText("2");
    // No message is queued: for the job's own file OK stores and closes without the
    // not-the-job's-file notice.
    QTest::mouseClick(ctl<QPushButton>(form_, "cmdOK"), Qt::LeftButton);
    EXPECT_TRUE(closed());
    const auto r = row("CUSTQUOTED.CSV", {"namelength", "SkipFirst", "name2from", "name3from", "postcode1from"});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->type, "C");
    EXPECT_EQ(r->fields.at("namelength"), "2");
    // The import reads the name from its two fields now; the heading line and
    // the parts not changed stay as they were.
    EXPECT_EQ(r->fields.at("name2from"), "2");
    // Cutting the name from 3 fields to 2 gives name2from 2 and clears name3from to 0.
    EXPECT_EQ(r->fields.at("name3from"), "0");
    EXPECT_EQ(r->fields.at("SkipFirst"), "Y");
    EXPECT_EQ(r->fields.at("postcode1from"), "8");
}

TEST_F(LayoutForms, FiveDigitPositionsAreLoadedAndStoredWhole) {
    setParm("LayWin", "N");
    // 12009 and 32767 have five digits. The checks show they load and store without being cut;
    // 32767 is the last column the refusal message in the next test allows.
    storeRow(path("new.txt"), "A", {{"townfrom", 12009}, {"townlength", 20}, {"reffrom", 32767}, {"reflength", 9}});
    open();
    typeFile(path("new.txt"));
    EXPECT_EQ(box(8)->text(), "12009");
    EXPECT_EQ(box(14)->text(), "32767");
    scriptedMessages().answer(Answer::Ok, notTheJobsFile(path("new.txt")));
    QTest::mouseClick(ctl<QPushButton>(form_, "cmdOK"), Qt::LeftButton);
    EXPECT_TRUE(closed());
    const auto r = row(path("new.txt"), {"townfrom", "townlength", "reffrom"});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->fields.at("townfrom"), "12009");
    EXPECT_EQ(r->fields.at("townlength"), "20");
    EXPECT_EQ(r->fields.at("reffrom"), "32767");
}

TEST_F(LayoutForms, APositionTheRowCannotHoldIsRefused) {
    setParm("LayWin", "N");
    open();
    typeFile(path("new.txt"));
    // The box takes only five characters here, so the sixth keystroke is dropped and 400001
    // becomes 40000.
    typeInto(box(8), "400001");
    EXPECT_EQ(box(8)->text(), "40000");
    typeInto(box(9), "20");
    // 40000 fits in the box but is beyond 32767, so OK refuses it, keeps the form and puts the
    // focus on Town's start box.
    scriptedMessages().answer(Answer::Ok,
                              "The start of Town (40000) is beyond column 32767, the last a layout can hold.");
    QTest::mouseClick(ctl<QPushButton>(form_, "cmdOK"), Qt::LeftButton);
    ASSERT_FALSE(form_.isNull());
    EXPECT_TRUE(form_->checkFailed());
    EXPECT_TRUE(box(8)->hasFocus());
    EXPECT_FALSE(row(path("new.txt"), {}));
}

TEST_F(LayoutForms, ATypedNameIsTakenLetterForLetter) {
    setParm("LayWin", "N");
    open();
    // The lower-case name does not match the stored CUSTQUOTED.CSV, so the boxes show 0 as for a
    // file without a row.
    typeFile("custquoted.csv");
    EXPECT_EQ(boxTexts(), QStringList(16, "0"));
    // Neither Return nor leaving the box changes the typed name to the stored spelling or loads
    // that row.
    QTest::keyClick(fileBox()->lineEdit(), Qt::Key_Return);
    QTest::keyClick(fileBox()->lineEdit(), Qt::Key_Tab);
    EXPECT_EQ(fileBox()->currentText(), "custquoted.csv");
    EXPECT_EQ(boxTexts(), QStringList(16, "0"));
    // Leaving the box after the full name of a stored file keeps what is typed.
    typeFile("CUSTQUOTED.CSV");
    // Leaving the box after the stored name does not reload the row over the edited value.
    box(1)->setText("2");
    QTest::keyClick(fileBox()->lineEdit(), Qt::Key_Tab);
    EXPECT_EQ(box(1)->text(), "2");
}

TEST_F(LayoutForms, CancelAndEscapeStoreNothing) {
    open();
    typeFile(path("new.txt"));
    // Escape on the file box closes the form; the check that follows shows no row was written.
    QTest::keyClick(fileBox(), Qt::Key_Escape);
    EXPECT_TRUE(closed());
    EXPECT_FALSE(row(path("new.txt"), {}));
}

TEST_F(LayoutForms, DeleteLayout) {
    storeRow("/data/a.csv", "C", {{"namefrom", 1}});
    open();
    // An empty file box.
    scriptedMessages().answer(Answer::Ok, "Must select which file layout you would like to delete");
    // Called directly; the empty-box message is queued above, and the focus returns to the file
    // box.
    form_->mnuDelete_Click();
    EXPECT_TRUE(fileBox()->hasFocus());
    EXPECT_TRUE(row("/data/a.csv", {}));

    // A name without a row: nothing, no message.
    typeFile("/data/none.csv");
    form_->mnuDelete_Click();
    EXPECT_EQ(fileBox()->currentText(), "/data/none.csv");

    // A stored file, by its shortcut: deleted at once, the list rebuilt.
    typeFile("/data/a.csv");
    ASSERT_EQ(box(0)->text(), "1");
    // Reaches the same handler through the form's Ctrl+D shortcut.
    QTest::keySequence(form_, QKeySequence("Ctrl+D"));
    EXPECT_FALSE(row("/data/a.csv", {}));
    EXPECT_EQ(fileBox()->currentText(), "");
    EXPECT_EQ(boxTexts(), QStringList(16, "0"));
    EXPECT_EQ(listed(), QStringList{"CUSTQUOTED.CSV"});

    typeFile("CUSTQUOTED.CSV");
    // No message is queued: a stored file is deleted at once, here leaving the list empty.
    form_->mnuDelete_Click();
    EXPECT_EQ(fileBox()->count(), 0);
}

TEST_F(LayoutForms, TheWizardMenu) {
    open();
    scriptedMessages().answer(Answer::Ok, "Please select file before running the layout wizard");
    // Each call below is refused in turn, for an empty name, a missing file and then a folder, and
    // no wizard opens. Only an existing regular file opens it.
    form_->mnuCorvath_Click();
    EXPECT_TRUE(fileBox()->hasFocus());
    EXPECT_EQ(openWindow("frmCorvath"), nullptr);

    typeFile(path("none.txt"));
    scriptedMessages().answer(Answer::Ok, "A valid file must be entered");
    form_->mnuCorvath_Click();
    EXPECT_EQ(openWindow("frmCorvath"), nullptr);

    fs::create_directory(dir() / "folder");
    typeFile(path("folder"));
    scriptedMessages().answer(Answer::Ok,
                              QString::fromStdString("File " + path("folder") + " is not a regular file."));
    form_->mnuCorvath_Click();
    EXPECT_EQ(openWindow("frmCorvath"), nullptr);

    typeFile(path("new.txt"));
    QTest::keySequence(form_, QKeySequence("Ctrl+L"));
    QWidget* wizard = openWindow("frmCorvath");
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(ctl<QLabel>(wizard, "lblSelFile")->text(), QString::fromStdString(path("new.txt")));
    // The form stays open next to the wizard and keeps the typed name.
    EXPECT_TRUE(form_->isVisible());
    EXPECT_EQ(fileBox()->currentText(), QString::fromStdString(path("new.txt")));
}

TEST_F(LayoutForms, TheSelectFileButtonLeadsToTheWizard) {
    open();
    typeFile("CUSTQUOTED.CSV");
    QTest::mouseClick(ctl<QPushButton>(form_, "cmdSelFile"), Qt::LeftButton);
    auto* chooser = form_->chooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->windowTitle(), "Select file to convert");
    EXPECT_EQ(chooser->variant(), qv::filesel::Variant::Console);
    // The bare name is looked up in the chooser's current folder, which holds the fixture's files.
    ASSERT_TRUE(chooser->selectFile("new.txt"));
    chooser->cmdOK_Click();
    QWidget* wizard = openWindow("frmCorvath");
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(ctl<QLabel>(wizard, "lblSelFile")->text(), QString::fromStdString(path("new.txt")));
    // The chooser closes after the event loop runs, so QTRY_VERIFY polls for it.
    QTRY_VERIFY(form_->chooser() == nullptr);
    // A file picked in the chooser goes to the wizard only; the form's typed name is unchanged.
    EXPECT_EQ(fileBox()->currentText(), "CUSTQUOTED.CSV");
}

// Of two files whose names show alike but for case, the wizard lays out the
// one chosen, and stores its name only once that name fits it alone.
TEST_F(LayoutForms, OfTwoFilesNamedAlikeTheWizardReadsTheOneChosenAndStoresItsNameOnlyWhenItFitsItAlone) {
    writeFile(dir() / "ZO\xCB.TXT", "Windows Name     1 Street     LEEDS     LS1 4AB\r\n");
    writeFile(dir() / "zo\xC3\xAB.txt", "Other Customer     2 Road     YORK     YO1 1AA\r\n");
    // The name the chooser lists and the wizard's label shows. The text of the first file written
    // is what the wizard must read.
    const std::string shown = path("ZOË.TXT");
    open();
    QTest::mouseClick(ctl<QPushButton>(form_, "cmdSelFile"), Qt::LeftButton);
    auto* chooser = form_->chooser();
    ASSERT_NE(chooser, nullptr);
    ASSERT_TRUE(chooser->selectFile("ZOË.TXT"));
    chooser->cmdOK_Click();
    QWidget* wizard = openWindow("frmCorvath");
    ASSERT_NE(wizard, nullptr);
    // Tracks the wizard so the test can tell when it deletes itself after storing.
    QPointer<QWidget> alive(wizard);
    EXPECT_EQ(ctl<QLabel>(wizard, "lblSelFile")->text().toStdString(), shown);
    // The name box holds text from the first file's line, proving the wizard read the chosen file.
    EXPECT_EQ(ctl<QLineEdit>(wizard, "txtName")->text(), "Windows Name ");

    // Both files still fit the shown name, so Apply Layout is refused, the wizard stays open and
    // neither a row nor MailFile changes.
    scriptedMessages().answer(Answer::Ok, QString::fromStdString("The name " + shown +
                                                                 " fits more than one file in its folder (capitals "
                                                                 "and small letters count alike). Rename one of the "
                                                                 "files, then press Apply Layout again."));
    QTest::mouseClick(ctl<QPushButton>(wizard, "cmdOK"), Qt::LeftButton);
    EXPECT_FALSE(alive.isNull());
    EXPECT_FALSE(row(shown, {}));
    EXPECT_EQ(parmText("MailFile"), "CUSTQUOTED.CSV");

    // Once the other file is renamed away, only one file fits. The same press then stores a row
    // under the shown name, makes it the job's MailFile and closes the wizard.
    fs::rename(dir() / "zo\xC3\xAB.txt", dir() / "other customer.txt");
    QTest::mouseClick(ctl<QPushButton>(wizard, "cmdOK"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 2000));
    EXPECT_TRUE(row(shown, {}));
    EXPECT_EQ(parmText("MailFile"), shown);
}

// A typed name that two files fit is refused where it would choose the file:
// the wizard it opens, and the typed layout's OK.
TEST_F(LayoutForms, ATypedNameThatTwoFilesFitIsRefused) {
    writeFile(dir() / "two.txt", "a\r\n");
    writeFile(dir() / "TWO.TXT", "b\r\n");
    // The wording differs from the wizard's refusal above: it ends with choosing the file again
    // instead of pressing Apply Layout again.
    const QString refusal = QString::fromStdString("The name " + path("two.txt") +
                                                   " fits more than one file in its folder (capitals and small "
                                                   "letters count alike). Rename one of the files, then choose the "
                                                   "file again.");
    setParm("LayWin", "N");
    open();
    typeFile(path("two.txt"));
    scriptedMessages().answer(Answer::Ok, refusal);
    form_->mnuCorvath_Click();
    EXPECT_EQ(openWindow("frmCorvath"), nullptr);

    box(0)->setText("1");
    box(1)->setText("5");
    scriptedMessages().answer(Answer::Ok, refusal);
    QTest::mouseClick(ctl<QPushButton>(form_, "cmdOK"), Qt::LeftButton);
    ASSERT_FALSE(form_.isNull());
    EXPECT_TRUE(fileBox()->hasFocus());
    EXPECT_FALSE(row(path("two.txt"), {}));

    scriptedMessages().answer(Answer::Ok, refusal);
    // Opening the wizard directly by that name is refused the same way and returns nullptr.
    EXPECT_EQ(LayoutWizardWindow::open(QString::fromStdString(path("two.txt"))), nullptr);
}

TEST_F(LayoutForms, ClosingTakesTheChooserAndTheHintAlongButNotAWizard) {
    open();
    typeFile(path("new.txt"));
    QTest::keySequence(form_, QKeySequence("Ctrl+L"));
    ASSERT_NE(openWindow("frmCorvath"), nullptr);
    form_->activateWindow();
    ASSERT_TRUE(waitActive(form_));
    QTest::mouseClick(ctl<QPushButton>(form_, "cmdSelFile"), Qt::LeftButton);
    QPointer<QWidget> chooser = form_->chooser();
    ASSERT_FALSE(chooser.isNull());
    form_->activateWindow();
    ASSERT_TRUE(waitActive(form_));
    // Arriving on an option by tab, with LayWin left as set by the base, raises the hint for
    // new.txt.
    ctl<QRadioButton>(form_, "optAscii")->setFocus(Qt::TabFocusReason);
    QPointer<QWidget> hint = form_->hintWindow();
    ASSERT_FALSE(hint.isNull());

    form_->close();
    EXPECT_TRUE(closed());
    EXPECT_TRUE(QTest::qWaitFor([&] { return chooser.isNull() && hint.isNull(); }, 2000));
    // The wizard outlives the form that opened it.
    EXPECT_NE(openWindow("frmCorvath"), nullptr);
}

// ---- the focus handlers and the hint window ------------------------------------------

class HintWindow : public LayoutForms {
protected:
    // Tabs from the file box to "Fixed Format", through the select-file button.
    void tabToTheOptions() {
        // The focus is set on the combo first so the Tab key starts from it.
        fileBox()->setFocus();
        QTest::keyClick(fileBox()->lineEdit(), Qt::Key_Tab);
        // An ASSERT inside a void helper returns only from the helper, so a test calling it goes
        // on to its own checks.
        ASSERT_TRUE(ctl<QPushButton>(form_, "cmdSelFile")->hasFocus());
        QTest::keyClick(ctl<QPushButton>(form_, "cmdSelFile"), Qt::Key_Tab);
    }
    void backToTheForm() {
        // The hint window took the activation, so the form is activated again before keys are sent
        // to it.
        form_->activateWindow();
        ASSERT_TRUE(waitActive(form_));
    }
    NewFileHint* hint() { return form_->hintWindow(); }
};

TEST_F(HintWindow, ShownOnceForANewFile) {
    open();
    typeFile(path("new.txt"));
    tabToTheOptions();
    ASSERT_NE(hint(), nullptr);
    EXPECT_TRUE(hint()->isVisible());
    EXPECT_EQ(hint()->windowTitle(), "New File");
    EXPECT_EQ(ctl<QLabel>(hint(), "Label1")->text(),
              "You have selected a file that a layout definition does not exist for.  The layout wizard will help "
              "you to define the layout of your file.  You can access it by taking the \"Layout Wizard\" option on "
              "the \"Options\" menu.");
    EXPECT_EQ(ctl<QCheckBox>(hint(), "Check1")->text(), "Do not display this window again.");
    EXPECT_EQ(ctl<QPushButton>(hint(), "cmdTake")->text(), "Take Me There Now!");
    EXPECT_EQ(ctl<QPushButton>(hint(), "cmdOK")->text(), "OK");
    // lastfile records the name the hint was raised for.
    EXPECT_EQ(form_->lastfile(), QString::fromStdString(path("new.txt")));

    // Closed, the focus back on the option, and tabbing on into the name box
    // show nothing more; the name box's text is selected.
    QTest::mouseClick(ctl<QPushButton>(hint(), "cmdOK"), Qt::LeftButton);
    // The hint deletes itself after the event loop runs, so the check polls.
    QTRY_VERIFY(hint() == nullptr);
    backToTheForm();
    ASSERT_TRUE(ctl<QRadioButton>(form_, "optAscii")->hasFocus());
    box(0)->setText("12");
    // Tabbing into a position box selects its whole text, and showing the hint once for this name
    // means it does not come back.
    QTest::keyClick(ctl<QRadioButton>(form_, "optAscii"), Qt::Key_Tab);
    EXPECT_TRUE(box(0)->hasFocus());
    EXPECT_EQ(box(0)->selectedText(), "12");
    EXPECT_EQ(hint(), nullptr);
    // No window with that object name remains open.
    EXPECT_EQ(openWindows("frmLayWin"), 0);
}

TEST_F(HintWindow, AStoredFileRaisesNoneButIsRemembered) {
    storeRow(path("other.txt"), "A", {});
    open();
    typeFile(path("other.txt"));
    tabToTheOptions();
    EXPECT_EQ(hint(), nullptr);
    // Even without a hint, the stored file's name is remembered as lastfile.
    EXPECT_EQ(form_->lastfile(), QString::fromStdString(path("other.txt")));
    // Then a new name shows it at the next focus on a name box.
    typeFile(path("new.txt"));
    // The name differs from lastfile, so focus arriving on a name box raises the hint.
    box(0)->setFocus(Qt::TabFocusReason);
    EXPECT_NE(hint(), nullptr);
}

TEST_F(HintWindow, ReturningToAnEarlierNameShowsItAgain) {
    open();
    typeFile(path("new.txt"));
    tabToTheOptions();
    ASSERT_NE(hint(), nullptr);
    QTest::mouseClick(ctl<QPushButton>(hint(), "cmdOK"), Qt::LeftButton);
    QTRY_VERIFY(hint() == nullptr);
    backToTheForm();

    typeFile(path("other.txt"));
    tabToTheOptions();
    ASSERT_NE(hint(), nullptr);
    QTest::mouseClick(ctl<QPushButton>(hint(), "cmdOK"), Qt::LeftButton);
    QTRY_VERIFY(hint() == nullptr);
    backToTheForm();

    // Back to new.txt after other.txt: lastfile differs again, so the hint shows again.
    typeFile(path("new.txt"));
    tabToTheOptions();
    EXPECT_NE(hint(), nullptr);
    EXPECT_EQ(parmText("LayWin"), "Y");  // OK without the tick
}

TEST_F(HintWindow, TheTickBoxSwitchesItOffForGood) {
    open();
    typeFile(path("new.txt"));
    tabToTheOptions();
    ASSERT_NE(hint(), nullptr);
    // Ticking and then pressing OK writes LayWin N, so no later name raises the hint.
    qv::console::testing::clickIndicator(ctl<QCheckBox>(hint(), "Check1"));
    QTest::mouseClick(ctl<QPushButton>(hint(), "cmdOK"), Qt::LeftButton);
    QTRY_VERIFY(hint() == nullptr);
    EXPECT_EQ(parmText("LayWin"), "N");
    backToTheForm();

    typeFile(path("other.txt"));
    tabToTheOptions();
    box(0)->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(hint(), nullptr);
    EXPECT_EQ(openWindows("frmLayWin"), 0);
}

TEST_F(HintWindow, TakeMeThereOpensTheWizardOnTheFile) {
    open();
    typeFile(path("new.txt"));
    tabToTheOptions();
    ASSERT_NE(hint(), nullptr);
    qv::console::testing::clickIndicator(ctl<QCheckBox>(hint(), "Check1"));
    // Take Me There closes the hint, keeps the tick's effect on LayWin and opens the wizard on the
    // typed file.
    QTest::mouseClick(ctl<QPushButton>(hint(), "cmdTake"), Qt::LeftButton);
    QTRY_VERIFY(hint() == nullptr);
    EXPECT_EQ(parmText("LayWin"), "N");
    QWidget* wizard = openWindow("frmCorvath");
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(ctl<QLabel>(wizard, "lblSelFile")->text(), QString::fromStdString(path("new.txt")));
}

TEST_F(HintWindow, NeverShownUnlessLayWinIsY) {
    // Only the exact value Y enables the hint: N, lower-case y and an empty value all keep it off.
    for (const char* value : {"N", "y", ""}) {
        setParm("LayWin", value);
        open();
        typeFile(path("new.txt"));
        tabToTheOptions();
        box(0)->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(hint(), nullptr) << value;
        // Deleting the form nulls the QPointer, and the next pass creates a fresh one.
        delete form_;
    }
}

TEST_F(HintWindow, AMissingFileIsReportedOnEveryFocus) {
    setParm("LayWin", "N");  // the file test still runs
    open();
    typeFile(path("none.txt"));
    // The first answer is used when the tab arrives on the option in tabToTheOptions; the focus is
    // then sent back to the file box.
    scriptedMessages().answer(Answer::Ok, "A valid file must be entered");
    tabToTheOptions();
    EXPECT_TRUE(fileBox()->hasFocus());
    // Each of the first two boxes repeats the file check on every arrival.
    for (int b : {0, 1}) {
        scriptedMessages().answer(Answer::Ok, "A valid file must be entered");
        box(b)->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(fileBox()->hasFocus()) << b;
    }
    // The other boxes run no test.
    box(2)->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(box(2)->hasFocus());
}

TEST_F(HintWindow, AFileThatCannotBeOpenedIsToldOncePerArrival) {
    fs::create_directory(dir() / "folder");
    open();
    typeFile(path("folder"));
    const QString message =
        QString::fromStdString("File " + path("folder") + " is not a regular file.");
    // Arriving by tab on an option or a box with a folder named shows the message once, and the
    // focus stays where it arrived.
    for (QWidget* w : {static_cast<QWidget*>(ctl<QRadioButton>(form_, "optComma")), static_cast<QWidget*>(box(0))}) {
        scriptedMessages().answer(Answer::Ok, message);
        w->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(w->hasFocus());  // the focus stays
        // The window active again after the box: no second message.
        QFocusEvent back(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(w, &back);
        EXPECT_EQ(scriptedMessages().pendingAnswers(), 0u);
        // Moving away to the file box makes the next widget's focus a fresh arrival.
        fileBox()->setFocus(Qt::TabFocusReason);
    }
    // Exactly one message for each of the two arrivals.
    EXPECT_EQ(scriptedMessages().messages().size(), 2u);
}

// ---- the position boxes ------------------------------------------------------------------

TEST_F(LayoutForms, PositionBoxesTakeDigitsAndLeaveZeroWhenEmpty) {
    setParm("LayWin", "N");
    open();
    typeFile(path("new.txt"));
    NumericBox* b = box(4);
    b->setText("12");
    b->setFocus(Qt::TabFocusReason);
    // Arriving by tab selects the whole text.
    EXPECT_EQ(b->selectedText(), "12");
    QTest::keyClick(b, Qt::Key_End);
    // A letter, a minus sign, a point and a space are all rejected, so the text stays 12.
    for (const char* key : {"a", "-", ".", " "}) QTest::keyClicks(b, key);
    QTest::keyClick(b, Qt::Key_Return);
    EXPECT_EQ(b->text(), "12");
    QTest::keyClick(b, Qt::Key_Backspace);
    EXPECT_EQ(b->text(), "1");
    QTest::keyClick(b, Qt::Key_Backspace);
    // A box left empty shows 0 once the focus moves on.
    QTest::keyClick(b, Qt::Key_Tab);
    EXPECT_EQ(b->text(), "0");
}

}  // namespace
