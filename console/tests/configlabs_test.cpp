/*
 * Drives the label-configuration dialog through its widgets as a user would, and checks what it
 * shows and what it writes to the parameter store. Each test opens the dialog through
 * ConfigLabsTest::open, which loads it and makes it the active window. It then types, clicks and
 * presses keys by widget name, and reads the boxes back or reads the stored parameters with
 * parmText. Messages the dialog raises are answered from scriptedMessages, so an expected message
 * must be scripted before the action that shows it, and pendingAnswers confirms it was used. The
 * printer parameter picks the laser or dot-matrix layout, and the loops set the stored values each
 * case depends on before or after it.
 */
#include "console_fixture.h"

#include "console/configlabs.h"
#include "platform/forms.h"
#include "platform/messages.h"
#include "platform/numericbox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <array>
#include <vector>

using namespace qv::console;
using namespace qv::console::testing;
using qv::db::OpenMode;
using qv::platform::Answer;
using qv::platform::Icon;
using qv::platform::child;
using qv::platform::testing::scriptedMessages;
namespace key = qv::parm::key;

namespace {

// The eight measure boxes with their keys, in tab order.
const std::array<std::pair<const char*, const char*>, 8> kMeasures{{
    {"txtLabelHeight", key::LabelHeight},
    {"txtLabelWidth", key::LabelWidth},
    {"txtVertGap", key::VertGap},
    {"txtHorGap", key::HorGap},
    {"txtTopMarg", key::TopMarg},
    {"txtLeftMarg", key::LeftMarg},
    {"txtAddOffset", key::AddOffset},
    {"txtLabAcross", key::LabAcross},
}};

// Helpers reach the dialog's widgets by object name through child. open and storedMeasures are not
// static because they call the fixture's showActive and parmText.
class ConfigLabsTest : public ConsoleTest {
protected:
    // Returns the dialog loaded and shown. The checks are EXPECTs because gtest's ASSERT macros
    // only work in functions returning void, so a failed load is reported and the test goes on
    // with the dialog.
    std::unique_ptr<ConfigLabsDialog> open() {
        auto d = std::make_unique<ConfigLabsDialog>();
        EXPECT_TRUE(d->Form_Load());
        EXPECT_TRUE(showActive(d.get()));
        return d;
    }
    static QString box(QWidget* d, const char* name) { return child<QLineEdit>(d, name)->text(); }
    // Reads the eight measure boxes in kMeasures order, so the list lines up with kShippedMeasures
    // and with storedMeasures for a direct comparison.
    static QStringList measures(QWidget* d) {
        QStringList out;
        for (auto [name, k] : kMeasures) out << box(d, name);
        return out;
    }
    // Reads the same eight keys from the parameter store, letting a test tell what OK wrote apart
    // from what the boxes show.
    QStringList storedMeasures() {
        QStringList out;
        for (auto [name, k] : kMeasures) out << QString::fromStdString(parmText(k));
        return out;
    }
    // Returns the size of the first checked font option, or 0 when none is checked, so a dialog
    // with no font chosen fails any check expecting 8, 10 or 12.
    static int checkedFont(QWidget* d) {
        for (int size : {8, 10, 12})
            if (child<QRadioButton>(d, QStringLiteral("optFontSize%1").arg(size).toLatin1())->isChecked())
                return size;
        return 0;
    }
    static void click(QWidget* d, const char* name) { clickIndicator(child<QWidget>(d, name)); }
    static void press(QWidget* d, const char* name) {
        QTest::mouseClick(child<QPushButton>(d, name), Qt::LeftButton);
    }
    // Replaces a box's text the way a user does: into the box, select, type.
    static void type(QWidget* d, const char* name, const char* text) {
        auto* b = child<QLineEdit>(d, name);
        // Key events rather than setText make the box's validator and length limit apply to what
        // is typed, which NumericBoxesTakeDigitsAndPointsWhereAllowed and BoxesStopAtTheirLength
        // rely on; the focus given here is also what lets a later Tab leave the box.
        b->setFocus();
        b->selectAll();
        // Backspace on the full selection empties the box first, so an empty text to type leaves
        // it empty, as LeavingANumericBox needs.
        QTest::keyClick(b, Qt::Key_Backspace);
        QTest::keyClicks(b, text);
    }
    static const QStringList kShippedMeasures;
};

// The eight measures the fixture's parameters start with, in kMeasures order: label height 38.1,
// width 63.5, vertical gap 0, horizontal gap 2.5, top margin 19, left margin 8, address offset 2
// and 3 across.
const QStringList ConfigLabsTest::kShippedMeasures{"38.1", "63.5", "0", "2.5", "19", "8", "2", "3"};

}  // namespace

// With no parameter changed, the fixture's printer gives the laser layout, Other is the selected
// option, and the boxes show the stored values.
TEST_F(ConfigLabsTest, LaserLayoutShowsTheStoredValues) {
    auto d = open();
    EXPECT_EQ(d->windowTitle(), "Configure Labels - Laser");
    for (int i = 1; i <= 7; ++i) EXPECT_TRUE(child<QLabel>(d.get(), QStringLiteral("mm%1").arg(i).toLatin1())->isVisible());
    EXPECT_TRUE(child<QGroupBox>(d.get(), "frameFont")->isVisible());
    EXPECT_TRUE(child<QGroupBox>(d.get(), "frameLaser")->isVisible());
    // The laser layout has three options, so the fourth is hidden and Other is optSet3.
    EXPECT_FALSE(child<QRadioButton>(d.get(), "optSet4")->isVisible());
    EXPECT_TRUE(child<QRadioButton>(d.get(), "optSet3")->isChecked());
    EXPECT_EQ(child<QRadioButton>(d.get(), "optSet1")->text(), "Avery L7160.  63.5 x 38.1mm, 21 Labels.");
    EXPECT_EQ(child<QRadioButton>(d.get(), "optSet2")->text(), "Avery L7163.  99.1 x 38.1mm, 14 Labels.");
    EXPECT_EQ(child<QRadioButton>(d.get(), "optSet3")->text(), "Other");
    EXPECT_EQ(box(d.get(), "txtCompName"), "Quorvel Demo Company");
    EXPECT_EQ(measures(d.get()), kShippedMeasures);
    EXPECT_EQ(box(d.get(), "txtNumLabels"), "7");
    EXPECT_EQ(checkedFont(d.get()), 8);
    // The company box takes the focus on opening, which TabGoesThroughTheBoxesThenTheButtons
    // starts from.
    EXPECT_EQ(QApplication::focusWidget(), child<QWidget>(d.get(), "txtCompName"));
    // The dialog keeps the database while open; OK, Cancel and the close box release it, as later
    // tests check.
    EXPECT_TRUE(d->holdsDatabase());
}

TEST_F(ConfigLabsTest, EveryCaptionOfBothLayouts) {
    struct Layout {
        const char* printer;
        const char* title;
        std::vector<std::pair<const char*, const char*>> captions;  // control, caption
    };
    // optSet1 and optSet2 exist in both layouts but with different captions, so a null caption
    // here skips them and each layout's own list checks them.
    const std::vector<std::pair<const char*, const char*>> common{
        {"Label1", "Company:"},     {"Frame3", "Common Labels"}, {"Frame1", "Label Dimensions"},
        {"lbl7", "Address Offset:"}, {"lbl8", "Labels Across:"}, {"cmdOK", "OK"},
        {"cmdCancel", "Cancel"},     {"optSet1", nullptr},       {"optSet2", nullptr}};
    const Layout layouts[] = {
        {"L",
         "Configure Labels - Laser",
         {{"lbl1", "Label Height:"}, {"lbl2", "Label Width:"}, {"lbl3", "Vertical Gap:"},
          {"lbl4", "Horizontal Gap:"}, {"lbl5", "Top Margin:"}, {"lbl6", "Left Margin:"},
          {"mm1", "mm"}, {"mm2", "mm"}, {"mm3", "mm"}, {"mm4", "mm"}, {"mm5", "mm"}, {"mm6", "mm"}, {"mm7", "mm"},
          {"frameFont", "Font Size"}, {"optFontSize8", "Font Size 8"}, {"optFontSize10", "Font Size 10"},
          {"optFontSize12", "Font Size 12"}, {"frameLaser", "Laser Labels"}, {"Label9", "Labels/Page:"},
          {"optSet1", "Avery L7160.  63.5 x 38.1mm, 21 Labels."}, {"optSet2", "Avery L7163.  99.1 x 38.1mm, 14 Labels."},
          {"optSet3", "Other"}}},
        {"E",
         "Configure Labels - Dot Matrix",
         {{"lbl1", "Label Lines:"}, {"lbl2", "Characters Across:"}, {"lbl3", "Label Print Lines"},
          {"lbl4", "Label Offset:"}, {"lbl5", "Initial Blank Lines:"}, {"lbl6", "Initial Offset:"},
          {"optSet1", "89 x 36mm, 8 Labels."}, {"optSet2", "89 x 36mm, 16 Labels."},
          {"optSet3", "89 x 36mm, 24 Labels."}, {"optSet4", "Other"}}},
    };
    // Reads the caption from whichever property the widget's type shows it in; any other type
    // yields a text no expected caption equals, so the check fails.
    auto captionOf = [](QWidget* w) -> QString {
        if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
        if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
        if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
        return QStringLiteral("<no caption>");
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.printer);
        // The printer is set before open, since loading is what picks the layout.
        setParm(key::Printer, l.printer);
        auto d = open();
        EXPECT_EQ(d->windowTitle().toStdString(), l.title);
        // Common captions are checked first, then the layout's own; the streamed name tells which
        // control failed.
        for (const auto& list : {common, l.captions})
            for (const auto& [name, caption] : list)
                if (caption) {
                    EXPECT_EQ(captionOf(child<QWidget>(d.get(), name)).toStdString(), caption) << name;
                }
    }
}

TEST_F(ConfigLabsTest, AnyPrinterButLaserGivesTheDotMatrixLayout) {
    // An empty printer value is treated like E, as not laser.
    for (const char* printer : {"E", ""}) {
        SCOPED_TRACE(printer);
        setParm(key::Printer, printer);
        auto d = open();
        EXPECT_EQ(d->windowTitle(), "Configure Labels - Dot Matrix");
        const char* const captions[] = {"Label Lines:",         "Characters Across:", "Label Print Lines",
                                        "Label Offset:",        "Initial Blank Lines:", "Initial Offset:",
                                        "Address Offset:",      "Labels Across:"};
        // lbl7 and lbl8 keep their captions in both layouts, while lbl1 to lbl6 are renamed for
        // lines and characters.
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(child<QLabel>(d.get(), QStringLiteral("lbl%1").arg(i + 1).toLatin1())->text(), captions[i]);
        for (int i = 1; i <= 7; ++i)
            EXPECT_FALSE(child<QLabel>(d.get(), QStringLiteral("mm%1").arg(i).toLatin1())->isVisible());
        EXPECT_FALSE(child<QGroupBox>(d.get(), "frameFont")->isVisible());
        EXPECT_FALSE(child<QGroupBox>(d.get(), "frameLaser")->isVisible());
        // The labels-per-page box is hidden along with the laser frame.
        EXPECT_FALSE(child<QWidget>(d.get(), "txtNumLabels")->isVisible());
        auto* other = child<QRadioButton>(d.get(), "optSet4");
        // optSet4 is Other here because the dot-matrix layout has three presets before it.
        EXPECT_TRUE(other->isVisible());
        EXPECT_TRUE(other->isChecked());
        EXPECT_EQ(other->text(), "Other");
        EXPECT_EQ(child<QRadioButton>(d.get(), "optSet1")->text(), "89 x 36mm, 8 Labels.");
        EXPECT_EQ(child<QRadioButton>(d.get(), "optSet2")->text(), "89 x 36mm, 16 Labels.");
        EXPECT_EQ(child<QRadioButton>(d.get(), "optSet3")->text(), "89 x 36mm, 24 Labels.");
        // The stored values, not the 24-label preset Load passed through.
        EXPECT_EQ(measures(d.get()), kShippedMeasures);
    }
}

TEST_F(ConfigLabsTest, PresetsThenOkStoreTheirValues) {
    struct Case {
        const char* printer;
        const char* option;
        QStringList measures;
        const char* labelsPage;
        int storedFont;  // FontSize before the dialog opens
        int fontSize;    // selected after the preset, and stored by OK
    };
    // labelsPage is what OK stores for labels per page, and fontSize is the font checked after the
    // preset and stored by OK.
    const Case cases[] = {
        {"L", "optSet1", {"38.1", "63.5", "0", "2.5", "19", "8", "2", "3"}, "7", 12, 8},
        {"L", "optSet2", {"38.1", "99.1", "0", "2.5", "19", "4", "2", "2"}, "7", 12, 10},
        // The dot-matrix presets leave the hidden labels-per-page and font
        // alone. Stored 8 and 10 are not the fallback, and differ from what a
        // laser preset would select, so a wrong font change shows.
        {"E", "optSet1", {"9", "32", "8", "0", "0", "0", "1", "1"}, "5", 10, 10},
        {"E", "optSet2", {"9", "32", "8", "5", "0", "0", "1", "2"}, "5", 8, 8},
        {"E", "optSet3", {"9", "32", "8", "5", "0", "0", "1", "3"}, "5", 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.printer) + " " + c.option);
        setParm(key::Printer, c.printer);
        // Stored as 5, so a laser preset's 7 shows that it set the value, while the dot-matrix
        // presets keep the 5.
        setParm(key::LabelsPage, "5");
        // Laser cases store 12 while their presets select 8 or 10, so the stored font cannot pass
        // for the preset's choice.
        setParm(key::FontSize, c.storedFont);
        // A company name unlike the fixture's shows that OK stores the box's text and that a
        // preset leaves it alone.
        setParm(key::CompanyName, "Acme Mailing");
        auto d = open();
        click(d.get(), c.option);
        EXPECT_EQ(measures(d.get()), c.measures);
        EXPECT_EQ(checkedFont(d.get()), c.fontSize);
        EXPECT_EQ(storedMeasures(), kShippedMeasures);  // nothing stored before OK
        press(d.get(), "cmdOK");
        // OK hides the dialog and gives up the database.
        EXPECT_FALSE(d->isVisible());
        EXPECT_FALSE(d->holdsDatabase());
        EXPECT_EQ(storedMeasures(), c.measures);
        EXPECT_EQ(parmText(key::LabelsPage), c.labelsPage);
        EXPECT_EQ(parmText(key::FontSize), std::to_string(c.fontSize));
        EXPECT_EQ(parmText(key::CompanyName), "Acme Mailing");
        EXPECT_EQ(parmText(key::Printer), c.printer);
        // Back to the shipped values for the next case.
        setParm(key::LabelHeight, "38.1");
        setParm(key::LabelWidth, "63.5");
        setParm(key::VertGap, "0");
        setParm(key::HorGap, "2.5");
        setParm(key::TopMarg, "19");
        setParm(key::LeftMarg, "8");
        setParm(key::AddOffset, "2");
        setParm(key::LabAcross, "3");
    }
}

// Laser labels that run off what the printer can print (2 mm in from the A4
// sheet's edges), or too low for eight lines of their font, are not stored:
// OK says why and by how much, as the label program would at print time, and
// keeps the dialog. Labels that end exactly on an edge, and dot-matrix
// measures (lines and characters), are stored.
TEST_F(ConfigLabsTest, OkRefusesLaserLabelsThatRunOffTheSheet) {
    struct Case {
        const char* name;
        const char* printer;
        const char* box;
        const char* value;
        const char* message;  // empty: stored
        const char* focus;
    };
    // An empty message marks a case expected to be stored; focus names the box that holds the
    // focus after a refusal. Worked for the first case: the 200 mm margin plus 3 labels of 63.5 mm
    // and 2 gaps of 2.5 mm end at 200 + 190.5 + 5 = 395.5 mm, which is 187.5 mm past 208.
    const Case cases[] = {
        {"a left margin of 200 mm", "L", "txtLeftMarg", "200",
         "The labels across run 187.5 mm past the right edge of what the printer can print: a row's 3 labels end "
         "395.5 mm from the sheet's left edge, and the printer prints no further than 208 mm from it. Change the "
         "label sizes, then click OK again.",
         "txtLabAcross"},
        {"eight rows a page", "L", "txtNumLabels", "8",
         "The labels down run 28.8 mm past the bottom edge of what the printer can print: a page's 8 rows end "
         "323.8 mm from the sheet's top edge, and the printer prints no further than 295 mm from it. Change the "
         "label sizes, then click OK again.",
         "txtNumLabels"},
        {"the last label on the printable area's right edge", "L", "txtLeftMarg", "12.5", "", ""},
        {"the last label on the sheet's right edge", "L", "txtLeftMarg", "14.5",
         "The labels across run 2 mm past the right edge of what the printer can print: a row's 3 labels end "
         "210 mm from the sheet's left edge, and the printer prints no further than 208 mm from it. Change the "
         "label sizes, then click OK again.",
         "txtLabAcross"},
        // Eight lines of 8 points need 24.2 mm on the test printer.
        {"labels 24.1 mm high", "L", "txtLabelHeight", "24.1",
         "Eight lines of 8-point type need labels at least 24.2 mm high, and these are 24.1 mm high: their lines "
         "would print over one another. Change the label sizes, then click OK again.",
         "txtLabelHeight"},
        {"labels 24.2 mm high", "L", "txtLabelHeight", "24.2", "", ""},
        {"dot-matrix labels 9 lines high", "E", "txtLabelHeight", "9", "", ""},
        {"the dot matrix", "E", "txtLeftMarg", "200", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Worked for eight rows: the 19 mm top margin plus 8 rows of 38.1 mm with no vertical gap
        // end at 323.8 mm, 28.8 mm past 295. A 12.5 mm left margin ends the third label at 12.5 +
        // 190.5 + 5 = 208 mm, exactly on the edge, and is stored, while 14.5 mm ends at 210.
        setParm(key::Printer, c.printer);
        // The values the cases type into are set again before each case, because a stored case
        // changes one of them.
        setParm(key::LabelsPage, "7");
        setParm(key::LeftMarg, "8");
        setParm(key::LabelHeight, "38.1");
        auto d = open();
        type(d.get(), c.box, c.value);
        // A non-empty message means a refusal: its answer, with the text the message must carry,
        // is scripted before OK so the message is answered rather than waited on.
        if (*c.message) {
            scriptedMessages().answer(Answer::Ok, c.message);
            press(d.get(), "cmdOK");
            // The ASSERT stops the case if no message or more than one came, before the first is
            // indexed.
            ASSERT_EQ(scriptedMessages().messages().size(), 1u);
            EXPECT_EQ(scriptedMessages().messages()[0].icon, Icon::Exclamation);
            EXPECT_TRUE(d->isVisible());
            // A refusal moves the focus to the box to change: Lab Across for a row too wide,
            // otherwise the box that was typed in.
            EXPECT_EQ(QApplication::focusWidget(), child<QWidget>(d.get(), c.focus));
            // None of the three stored values moved, whichever box was typed in.
            EXPECT_EQ(parmText(key::LeftMarg), "8");
            EXPECT_EQ(parmText(key::LabelsPage), "7");
            EXPECT_EQ(parmText(key::LabelHeight), "38.1");
        } else {
            press(d.get(), "cmdOK");
            EXPECT_TRUE(scriptedMessages().messages().empty());
            EXPECT_FALSE(d->isVisible());
            // Stored cases type only into the left margin or the label height, so the key is one
            // of the two.
            const std::string boxKey = std::string(c.box) == "txtLeftMarg" ? key::LeftMarg : key::LabelHeight;
            EXPECT_EQ(parmText(boxKey), c.value);
        }
        // Cleared so the next case counts its own messages from zero.
        scriptedMessages().clear();
    }
}

// OK reads Lab Across as the labels read it: above 4 prints 4 across, so 7
// labels 45 mm wide fit (4 of them) and 50 mm wide are refused as 4; a
// fraction prints none and is not measured, so 2.5 labels 100 mm wide (2
// would run off) are stored for the label program to refuse, as is a text
// that holds no number.
TEST_F(ConfigLabsTest, OkMeasuresTheLabelsAcrossTheLabelsPrint) {
    struct Case {
        const char* across;
        const char* width;
        const char* message;  // empty: stored
    };
    // Worked: 7 across is measured as 4, so with the 8 mm left margin 4 × 50 + 3 × 2.5 = 207.5 mm
    // of labels end at 215.5 mm, 7.5 past 208, while 45 mm labels end at 195.5 mm. The values 2.5
    // and abc can reach the box only through the store.
    const Case cases[] = {
        {"7", "45", ""},
        {"7", "50",
         "The labels across run 7.5 mm past the right edge of what the printer can print: a row's 4 labels end "
         "215.5 mm from the sheet's left edge, and the printer prints no further than 208 mm from it. Change the "
         "label sizes, then click OK again."},
        {"2.5", "100", ""},
        {"abc", "100", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.across) + " across, " + c.width + " mm wide");
        setParm(key::Printer, "L");
        setParm(key::LabAcross, c.across);  // as stored: the box takes digits only
        setParm(key::LabelWidth, "63.5");
        auto d = open();
        // The ASSERT first confirms that the box shows the stored text unfiltered, or the case
        // would not test what it names.
        ASSERT_EQ(box(d.get(), "txtLabAcross"), c.across);
        type(d.get(), "txtLabelWidth", c.width);
        if (*c.message) {
            scriptedMessages().answer(Answer::Ok, c.message);
            press(d.get(), "cmdOK");
            ASSERT_EQ(scriptedMessages().messages().size(), 1u);
            EXPECT_TRUE(d->isVisible());
            // The refused width is not stored.
            EXPECT_EQ(parmText(key::LabelWidth), "63.5");
        } else {
            press(d.get(), "cmdOK");
            EXPECT_TRUE(scriptedMessages().messages().empty());
            EXPECT_FALSE(d->isVisible());
            EXPECT_EQ(parmText(key::LabelWidth), c.width);
            // A Lab Across that is not measured is stored as it was.
            EXPECT_EQ(parmText(key::LabAcross), c.across);
        }
        scriptedMessages().clear();
    }
}

// OK measures the lines in the font size chosen in the dialog, not the one
// stored: labels 30 mm high hold eight lines of 8 points, not of 12.
TEST_F(ConfigLabsTest, OkMeasuresTheLinesInTheFontSizeChosen) {
    setParm(key::Printer, "L");
    setParm(key::FontSize, 8);
    setParm(key::LabelHeight, "30");
    auto d = open();
    // OK measures with the 12 points chosen here; the stored 8 stays untouched unless OK succeeds.
    click(d.get(), "optFontSize12");
    scriptedMessages().answer(Answer::Ok,
                              "Eight lines of 12-point type need labels at least 36.3 mm high, and these are 30 mm "
                              "high: their lines would print over one another. Font size 8 fits them. Change the "
                              "label sizes, then click OK again.");
    press(d.get(), "cmdOK");
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), child<QWidget>(d.get(), "txtLabelHeight"));
    // The refusal stores no font either.
    EXPECT_EQ(parmText(key::FontSize), "8");
    click(d.get(), "optFontSize8");
    press(d.get(), "cmdOK");
    // Still only the refusal's message: 30 mm holds eight lines of 8 points, so this OK shows none
    // and stores.
    EXPECT_EQ(scriptedMessages().messages().size(), 1u);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(parmText(key::FontSize), "8");
}

// Above the printable area the printer starts each row 2.1 mm from the
// sheet's top, 1.1 mm below labels from 1 mm: OK refuses labels whose eight
// lines do not fit below that, as the label program would, and stores them
// from a top margin of 2 mm.
TEST_F(ConfigLabsTest, OkRefusesLabelsTooLowForTheirLinesBelowATopMarginAboveThePrintableArea) {
    setParm(key::Printer, "L");
    setParm(key::FontSize, 8);
    // 24.2 mm is the least height that eight 8-point lines need, so only a row starting 1.1 mm
    // below the label's top makes it too low: 24.2 + 1.1 = 25.3 mm needed.
    setParm(key::LabelHeight, "24.2");
    setParm(key::TopMarg, "19");
    setParm(key::LabelsPage, "7");
    auto d = open();
    type(d.get(), "txtTopMarg", "1");
    scriptedMessages().answer(
        Answer::Ok,
        "With a top margin of 1 mm, above what the printer can print, each row starts 1.1 mm below the top edge of "
        "its labels, and eight lines of 8-point type below that need labels at least 25.3 mm high; these are 24.2 "
        "mm high: their last lines would print below the labels. A top margin of 2 mm lets them print. Change the "
        "label sizes, then click OK again.");
    press(d.get(), "cmdOK");
    ASSERT_EQ(scriptedMessages().messages().size(), 1u);
    EXPECT_EQ(scriptedMessages().messages()[0].icon, Icon::Exclamation);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), child<QWidget>(d.get(), "txtLabelHeight"));
    // The typed 1 mm margin was not stored.
    EXPECT_EQ(parmText(key::TopMarg), "19");
    type(d.get(), "txtTopMarg", "2");
    press(d.get(), "cmdOK");
    // No further message: with a 2 mm top margin the same labels are stored.
    EXPECT_EQ(scriptedMessages().messages().size(), 1u);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(parmText(key::TopMarg), "2");
}

// 9 is none of the three sizes, so the dialog selects 12 and OK stores 12 over it.
TEST_F(ConfigLabsTest, OtherFontSizesComeBackAsTwelve) {
    setParm(key::FontSize, 9);
    auto d = open();
    EXPECT_EQ(checkedFont(d.get()), 12);
    press(d.get(), "cmdOK");
    EXPECT_EQ(parmText(key::FontSize), "12");
}

TEST_F(ConfigLabsTest, CancelAndTheCloseBoxStoreNothing) {
    // Runs once with Escape and once with the close box, each on a fresh dialog after a preset and
    // a typed company that must both be thrown away.
    for (bool closeBox : {false, true}) {
        auto d = open();
        click(d.get(), "optSet2");
        type(d.get(), "txtCompName", "Typed Ltd");
        if (closeBox)
            d->close();
        else
            QTest::keyClick(d.get(), Qt::Key_Escape);  // Esc presses Cancel
        EXPECT_FALSE(d->isVisible());
        EXPECT_FALSE(d->holdsDatabase());
        EXPECT_EQ(storedMeasures(), kShippedMeasures);
        EXPECT_EQ(parmText(key::CompanyName), "Quorvel Demo Company");
        // The font stays 8 although the preset optSet2 selects 10 in the laser layout.
        EXPECT_EQ(parmText(key::FontSize), "8");
    }
    // A new dialog reads the stored values again, not what the closed one showed.
    auto again = open();
    EXPECT_EQ(measures(again.get()), kShippedMeasures);
}

TEST_F(ConfigLabsTest, OtherBringsBackTheStoredValuesButNotTheCompany) {
    for (const char* printer : {"L", "E"}) {
        SCOPED_TRACE(printer);
        setParm(key::Printer, printer);
        auto d = open();
        const char* other = *printer == 'L' ? "optSet3" : "optSet4";
        type(d.get(), "txtCompName", "Typed Ltd");
        type(d.get(), "txtLabelHeight", "50");
        type(d.get(), "txtHorGap", "7");
        click(d.get(), "optSet1");
        type(d.get(), "txtLabAcross", "4");
        click(d.get(), other);  // already the selected option before the preset in the laser case
        // Typed measures, the preset's values and the typed Lab Across are all replaced by the
        // stored ones, and the font and labels per page come back too, while the typed company
        // stays.
        EXPECT_EQ(measures(d.get()), kShippedMeasures);
        EXPECT_EQ(checkedFont(d.get()), 8);
        EXPECT_EQ(box(d.get(), "txtNumLabels"), "7");
        EXPECT_EQ(box(d.get(), "txtCompName"), "Typed Ltd");
    }
}

TEST_F(ConfigLabsTest, OtherCanBeChosenAgainWhileSelected) {
    auto d = open();
    type(d.get(), "txtTopMarg", "44");
    // optSet3 is already checked when the dialog opens, so this click changes no checked state;
    // the box returning to 19 shows that Other reloads on the click itself.
    click(d.get(), "optSet3");
    EXPECT_EQ(box(d.get(), "txtTopMarg"), "19");
}

TEST_F(ConfigLabsTest, LeavingANumericBox) {
    struct Case {
        const char* box;
        const char* typed;
        const char* after;    // the box's text once the focus has moved on
        const char* message;  // nullptr: the focus moves on
    };
    // The cases run in order on one dialog. An empty top margin, vertical gap or address offset
    // becomes 0 and the focus moves on, while label height, width and Lab Across refuse zero with
    // a message and keep the focus.
    const Case cases[] = {
        {"txtTopMarg", "", "0", nullptr},
        {"txtVertGap", "", "0", nullptr},
        {"txtAddOffset", "", "0", nullptr},
        {"txtLabelHeight", "", "", "Label height cannot be zero"},
        {"txtLabelHeight", "0", "0", "Label height cannot be zero"},
        {"txtLabelHeight", "0.0", "0.0", nullptr},  // the test is on the text
        {"txtLabelWidth", "", "", "Label width cannot be zero"},
        {"txtLabAcross", "0", "0", "Labels across cannot be zero"},
        {"txtLabAcross", "2", "2", nullptr},
    };
    auto d = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " '" + c.typed + "'");
        scriptedMessages().clear();
        // Scripted only when a message is expected, so pendingAnswers at the end shows that it was
        // shown.
        if (c.message) scriptedMessages().answer(Answer::Ok, QString::fromLatin1(c.message));
        type(d.get(), c.box, c.typed);
        auto* b = child<QLineEdit>(d.get(), c.box);
        QTest::keyClick(b, Qt::Key_Tab);
        if (c.message) {
            // The focus comes back to the box once the message is answered, so it is waited for,
            // up to two seconds, rather than read at once.
            EXPECT_TRUE(QTest::qWaitFor([&] { return b->hasFocus(); }, 2000));
            ASSERT_EQ(scriptedMessages().messages().size(), 1u);
            // These messages carry no icon, unlike OK's refusals, which show an exclamation.
            EXPECT_EQ(scriptedMessages().messages()[0].icon, Icon::None);
            // The whole text is selected, so the user can type over it.
            EXPECT_EQ(b->selectedText(), b->text());
            // The box keeps its text: an empty one does not become "0".
            EXPECT_EQ(b->text(), c.after);
            // Put right, so the next case can leave it.
            b->setText("5");
        } else {
            EXPECT_FALSE(b->hasFocus());
            EXPECT_TRUE(scriptedMessages().messages().empty());
            EXPECT_EQ(b->text(), c.after);
        }
        EXPECT_EQ(scriptedMessages().pendingAnswers(), 0u);
    }
}

TEST_F(ConfigLabsTest, NumericBoxesTakeDigitsAndPointsWhereAllowed) {
    auto d = open();
    // Each measure box drops letters and the minus sign, and only Lab Across also drops the point,
    // so a-1.5 gives 15 there and 1.5 elsewhere.
    for (auto [name, k] : kMeasures) {
        type(d.get(), name, "a-1.5");
        EXPECT_EQ(box(d.get(), name), QString(name) == "txtLabAcross" ? "15" : "1.5") << name;
    }
    // Labels per page takes digits only, dropping the letter and the point.
    type(d.get(), "txtNumLabels", "x7.");
    EXPECT_EQ(box(d.get(), "txtNumLabels"), "7");
    // The company box takes any character.
    type(d.get(), "txtCompName", "A-Z. & Co");
    EXPECT_EQ(box(d.get(), "txtCompName"), "A-Z. & Co");
}

TEST_F(ConfigLabsTest, BoxesStopAtTheirLength) {
    auto d = open();
    // The company box holds 50 characters, the horizontal gap 6 and labels per page 3; extra keys
    // are dropped rather than replacing earlier ones.
    type(d.get(), "txtCompName", std::string(51, 'n').c_str());
    EXPECT_EQ(box(d.get(), "txtCompName").size(), 50);
    type(d.get(), "txtHorGap", "1234567");
    EXPECT_EQ(box(d.get(), "txtHorGap"), "123456");
    type(d.get(), "txtNumLabels", "1234");
    EXPECT_EQ(box(d.get(), "txtNumLabels"), "123");
}

TEST_F(ConfigLabsTest, TabGoesThroughTheBoxesThenTheButtons) {
    auto d = open();
    // Starts from the company box, which holds the focus on opening, and goes through every box
    // before OK and Cancel.
    const char* const order[] = {"txtLabelHeight", "txtLabelWidth", "txtVertGap",   "txtHorGap",
                                 "txtTopMarg",     "txtLeftMarg",   "txtAddOffset", "txtLabAcross",
                                 "txtNumLabels",   "cmdOK",         "cmdCancel"};
    for (const char* name : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), child<QWidget>(d.get(), name)) << name;
    }
    // Enter on OK's neighbour does not store: there is no default button.
    child<QWidget>(d.get(), "txtCompName")->setFocus();
    type(d.get(), "txtCompName", "Entered");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(parmText(key::CompanyName), "Quorvel Demo Company");
}

TEST_F(ConfigLabsTest, HeldDatabaseIsReportedAndTheDialogNotShown) {
    // Another program holding the database exclusively makes loading fail.
    OtherProgram labels(OpenMode::Exclusive);
    ASSERT_TRUE(labels.holding());
    ConfigLabsDialog d;
    scriptedMessages().answer(Answer::Ok,
                              "Another option is currently running, wait until it has finished then try again.");
    // Form_Load returns false after showing the busy message, whose scripted answer is then used
    // up, and the dialog is left without the database.
    EXPECT_FALSE(d.Form_Load());
    EXPECT_FALSE(d.holdsDatabase());
    EXPECT_EQ(scriptedMessages().pendingAnswers(), 0u);
}
