/*
 * Fills a LaserSheet from a printer: the printable area's right and bottom edges, measured from
 * the sheet's edges, and a font callback that asks the printer for line and ink height at a point
 * size.
 */
#include "common/parm/labelprinting.h"

#include "common/text/lines.h"

namespace qv::parm {

platform::PrintFont labelFont(double points) { return {QStringLiteral("Courier New"), points, false}; }

namespace {

const QString& labelCharacters() {
    static const QString all = [] {
        QString s;
        for (int b = 0x20; b <= 0xFF; ++b) {
            const char c = char(b);
            const QString one = QString::fromStdString(windows1252ToUtf8(std::string_view(&c, 1)));
            if (one.size() == 1 && one.front().isPrint() && !one.front().isSpace()) s += one;
        }
        return s;
    }();
    return all;
}

}  // namespace

void measureOn(const platform::Printer& printer, LaserSheet& sheet) {
    const QSizeF area = printer.printableSizeMm();
    sheet.printableRightMm = PrintableLeftMm + area.width();
    sheet.printableBottomMm = PrintableTopMm + area.height();
    // The callback keeps a reference to the printer, which must outlive every later call to
    // sheet.font.
    sheet.font = [&printer](int points) {
        const platform::PrintFont f = labelFont(points);
        return LabelFont{printer.lineHeightMm(f), printer.inkHeightMm(labelCharacters(), f)};
    };
}

}  // namespace qv::parm
