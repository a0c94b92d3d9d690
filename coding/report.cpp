/*
 * Builds the text lines of the coding report and prints them through the platform printer, keeping
 * a count of the lines on the current page. begin sets the font and, when printing all, the first
 * header; invalidPostcode and unmatchable add body lines and break pages by lineCount_; summary
 * then puts the totals on a page of its own and ends the document. When only the summary is
 * chosen, the body calls print nothing.
 */
#include "coding/report.h"

#include "common/text/chars.h"
#include "common/text/dates.h"
#include "common/text/numtext.h"
#include "platform/printer.h"

namespace qv::coding {

namespace {

// The same padded title is used by the page header and by the summary's first line.
const std::string kTitle = std::string(21, ' ') + ReportTitle + std::string(23, ' ');

// A value right-aligned in its 6 characters; a longer one is shown whole.
std::string field6(const std::string& s) { return s.size() >= 6 ? s : padLeft(s, 6); }

// Each label is padded to 42 columns and followed by 6 blanks, so for labels of that length or
// less the value starts at column 49, right-aligned by field6.
std::string summaryLine(const char* label, const std::string& value) {
    return padLeft(label, 42) + std::string(6, ' ') + value;
}

// An empty job gives 0 instead of dividing by zero.
double percent(double part, double whole) { return whole == 0 ? 0 : part / whole * 100; }

}  // namespace

std::string headerTitleLine(const std::string& date, int page) {
    return date + kTitle + "Page: " + std::to_string(page);
}

// The customer's fields print with their control characters as blanks: a CR
// kept inside one would break the report's line there and move every later
// line of the page down.
std::string invalidPostcodeLine(double record, const std::string& ref, const std::string& postcode) {
    return "Record " + numberText(record) + " Ref " + blankControls(ref) +
           " has an invalid postcode: " + blankControls(postcode);
}

std::vector<std::string> unmatchableBlock(double record, const AddressFields& a) {
    return {"Record " + numberText(record) + " has an unmatchable address:",
            blankControls(a.name), blankControls(a.address1), blankControls(a.address2), blankControls(a.address3),
            blankControls(a.address4), blankControls(a.town), blankControls(a.county), blankControls(a.postcode)};
}

std::vector<std::string> summaryLines(const std::string& date, const std::string& company, const Counters& c) {
    const double pc = percent(c.postcoded, c.processed);
    const double full = percent(c.fullyPostcoded, c.processed);
    // With 50 processed and 44 fully postcoded the value is 88 and the warning is added; 45 of 50
    // gives exactly 90 and no warning.
    std::string fullLine = summaryLine("Percent Fully Postcoded:", field6(formatNumber(full, ".0")));
    // An empty job has no percentage to fall short with.
    if (full < 90 && c.processed > 0) fullLine += "   ** Below P.O. Limit **";
    return {date + kTitle,
            company,
            " ",
            summaryLine("Records Processed:", field6(numberStr(c.processed))),
            " ",
            summaryLine("Records Postcoded:", field6(numberStr(c.postcoded))),
            " ",
            summaryLine("Percent Postcoded:", field6(formatNumber(pc, ".0"))),
            " ",
            fullLine,
            " ",
            summaryLine("Matched on address:", field6(numberStr(c.matched))),
            " ",
            summaryLine("Records in error:", field6(numberStr(c.inError)))};
}

void CodingReport::print(const std::string& line) { printer_.print(QString::fromStdString(line)); }

void CodingReport::pageHeader(bool blankBeforeCompany) {
    print(headerTitleLine(todayText(), printer_.page()));
    print(blankBeforeCompany ? " " + company_ : company_);
    print(" ");
    // The header's three lines start the page count, so body lines break the page at 60 lines in
    // all.
    lineCount_ = 3;
}

void CodingReport::pageBreak(bool blankBeforeCompany) {
    printer_.newPage();
    pageHeader(blankBeforeCompany);
}

void CodingReport::begin() {
    printer_.setDocumentTitle(QString::fromLatin1(ReportTitle));
    printer_.setFontName(QStringLiteral("Courier New"));
    printer_.setFontSize(11);
    if (printAll_) pageHeader(false);
}

void CodingReport::invalidPostcode(double record, const std::string& ref, const std::string& postcode) {
    if (!printAll_) return;
    print(invalidPostcodeLine(record, ref, postcode));
    ++lineCount_;
    if (lineCount_ >= 60) pageBreak(false);
}

void CodingReport::unmatchable(double record, const AddressFields& a) {
    if (!printAll_) return;
    // A 9-line block starts on a new page when 54 or more lines are used. From 50 lines a block
    // ends at 59; the next one breaks first and ends at 3 + 9 = 12. A block that reaches 60 breaks
    // after itself, and that header puts a blank before the company.
    if (lineCount_ >= 54) pageBreak(false);
    for (const auto& line : unmatchableBlock(record, a)) print(line);
    lineCount_ += 9;
    if (lineCount_ >= 60) pageBreak(true);
}

bool CodingReport::summary(const Counters& c) {
    // With nothing printed yet the summary is the document's first page.
    if (printer_.documentOpen()) printer_.newPage();
    for (const auto& line : summaryLines(todayText(), company_, c)) print(line);
    // A page refused on the way fails the end as well.
    return printer_.endDoc();
}

std::string CodingReport::printerError() const { return printer_.lastError().toStdString(); }

void CodingReport::end() {
    // Only an open document is sent; with nothing printed there is nothing to end.
    if (printer_.documentOpen()) printer_.endDoc();
}

void CodingReport::discard() {
    if (printer_.documentOpen()) printer_.killDoc();
}

}  // namespace qv::coding
