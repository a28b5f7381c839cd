/*
 * Computes print margins and text widths in points and converts margins to and from inch or
 * centimetre text. The printer's unprintable margins become floors, the floors raise the user's
 * margins, and what is left of the paper gives the printable size and the text width. The
 * replaceable margins provider is the one shared state.
 */
#include "PrintGeometry.h"

#include "DatafileSettingsData.h"

#include <QLocale>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <cmath>

namespace printing {

namespace {

constexpr double kPointsPerInch = 72.0;
constexpr double kCentimetresPerInch = 2.54;
constexpr double kHeaderHeight = 18.0;
constexpr double kBasicViewZoomExtra = 16.0;

UnprintableMarginsProvider &provider()
{
    static UnprintableMarginsProvider p;
    return p;
}

}  // namespace

double pixelsAsUnits(double points, bool useInches)
{
    return useInches ? points / kPointsPerInch : points / kPointsPerInch * kCentimetresPerInch;
}

double unitsAsPixels(double units, bool useInches)
{
    return useInches ? units * kPointsPerInch : units * kPointsPerInch / kCentimetresPerInch;
}

// Rounding to four decimals keeps the text short: 28 points are 0.98777... centimetres, shown as
// "0.9878". The C locale writes the decimal point as a dot, as pixelsFromText() reads it.
QString unitsText(double points, bool useInches)
{
    const double units = std::round(pixelsAsUnits(points, useInches) * 10000.0) / 10000.0;
    return QLocale::c().toString(units, 'g', 12);
}

std::optional<double> pixelsFromText(const QString &text, bool useInches)
{
    bool ok = false;
    const double units = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(units) || units < 0.0)
        return std::nullopt;
    return unitsAsPixels(units, useInches);
}

PrintValues viewValues(const DatafileSettingsData &s, bool listView)
{
    PrintValues v;
    if (listView) {
        v.topMargin = s.listViewPrintTopMargin();
        v.bottomMargin = s.listViewPrintBottomMargin();
        v.leftMargin = s.listViewPrintLeftMargin();
        v.rightMargin = s.listViewPrintRightMargin();
        v.useInches = s.listViewPrintUseInches();
        v.printHeader = s.listViewPrintHeader();
    } else {
        v.topMargin = s.basicViewPrintTopMargin();
        v.bottomMargin = s.basicViewPrintBottomMargin();
        v.leftMargin = s.basicViewPrintLeftMargin();
        v.rightMargin = s.basicViewPrintRightMargin();
        v.useInches = s.basicViewPrintUseInches();
        v.printHeader = s.basicViewPrintHeader();
    }
    v.hideMargins = s.hideMargins();
    v.dontPrintEmptyFields = s.basicViewDontPrintEmptyFields();
    v.printBoldFieldNames = s.basicViewPrintBoldFieldNames();
    v.printRecordNumbers = s.basicViewPrintRecordNumbers();
    return v;
}

// Writing either view's values also writes hideMargins and the three basic-view options, which
// both views share. Start from viewValues() and change what is needed; a fresh PrintValues with
// just the margins filled in would overwrite those options.
void storeViewValues(DatafileSettingsData &s, const PrintValues &v, bool listView)
{
    s.setHideMargins(v.hideMargins);
    if (listView) {
        s.setListViewPrintTopMargin(v.topMargin);
        s.setListViewPrintBottomMargin(v.bottomMargin);
        s.setListViewPrintLeftMargin(v.leftMargin);
        s.setListViewPrintRightMargin(v.rightMargin);
        s.setListViewPrintUseInches(v.useInches);
        s.setListViewPrintHeader(v.printHeader);
    } else {
        s.setBasicViewPrintTopMargin(v.topMargin);
        s.setBasicViewPrintBottomMargin(v.bottomMargin);
        s.setBasicViewPrintLeftMargin(v.leftMargin);
        s.setBasicViewPrintRightMargin(v.rightMargin);
        s.setBasicViewPrintUseInches(v.useInches);
        s.setBasicViewPrintHeader(v.printHeader);
    }
    s.setBasicViewDontPrintEmptyFields(v.dontPrintEmptyFields);
    s.setBasicViewPrintBoldFieldNames(v.printBoldFieldNames);
    s.setBasicViewPrintRecordNumbers(v.printRecordNumbers);
}

// A provider, when set, answers before the printer is looked at. Without a printer name, or for a
// printer that is not installed, the margins are zero.
QMarginsF unprintableMargins(const DatafilePrintInfo &info)
{
    if (provider())
        return provider()(info);
    if (info.printerName.isEmpty())
        return {};
    const QPrinterInfo installed = QPrinterInfo::printerInfo(info.printerName);
    if (installed.isNull())
        return {};
    QPrinter printer(installed, QPrinter::HighResolution);
    printer.setPageLayout(info.pageLayout());
    return printer.pageLayout().minimumMargins();
}

void setUnprintableMarginsProvider(UnprintableMarginsProvider p)
{
    provider() = std::move(p);
}

// With 18 points unprintable at the top, the top floor is 19, or 37 with a header; the header
// changes no other side.
QMarginsF marginFloors(const QMarginsF &unprintable, bool printHeader)
{
    return QMarginsF(unprintable.left() + 1.0, unprintable.top() + 1.0 + (printHeader ? kHeaderHeight : 0.0),
                     unprintable.right() + 1.0, unprintable.bottom() + 1.0);
}

QMarginsF flooredMargins(const QMarginsF &margins, const QMarginsF &floors)
{
    // Both values are compared as float, so a margin and a floor that differ just in digits float
    // drops count as equal. A NaN margin fails the comparison and passes through;
    // hasPrintableArea() then refuses it.
    const auto larger = [](double margin, double floor) {
        return float(margin) < float(floor) ? double(float(floor)) : double(float(margin));
    };
    return QMarginsF(larger(margins.left(), floors.left()), larger(margins.top(), floors.top()),
                     larger(margins.right(), floors.right()), larger(margins.bottom(), floors.bottom()));
}

QSizeF printableSize(const QSizeF &paper, const QMarginsF &m)
{
    // The refused case gives an invalid size, -1 by -1, and not a zero one; isValid() tells it
    // apart.
    if (!hasPrintableArea(paper, m))
        return QSizeF();
    return QSizeF(paper.width() - m.left() - m.right(), paper.height() - m.top() - m.bottom());
}

bool hasPrintableArea(const QSizeF &paper, const QMarginsF &m)
{
    const double w = paper.width() - m.left() - m.right();
    const double h = paper.height() - m.top() - m.bottom();
    // At least 1 point has to remain both ways: margins of 306 on both sides of a 612-point width
    // leave 0 and are refused.
    return std::isfinite(w) && std::isfinite(h) && w >= 1.0 && h >= 1.0;
}

double basicTextWidth(double printableWidth)
{
    // 540.7 becomes 540; negative, NaN and infinite widths become 0.
    return std::isfinite(printableWidth) ? std::max(0.0, std::floor(printableWidth)) : 0.0;
}

// Top and bottom play no part in a width, hence the zeros and the header left out. For paper 612
// wide, 18 unprintable on both sides and margins of 10 and 36, the left one is raised to 19: 612 -
// 19 - 36 = 557.
double basicTextWidth(const QSizeF &paper, const QMarginsF &unprintable, float leftMargin, float rightMargin)
{
    const QMarginsF margins =
        flooredMargins(QMarginsF(leftMargin, 0.0, rightMargin, 0.0), marginFloors(unprintable, false));
    return basicTextWidth(paper.width() - margins.left() - margins.right());
}

// For paper 612 wide with 18 unprintable on both sides, the imageable width is 576 and both floors
// are 19. Margins of 36 give 540, or 556 in the basic view. Margins of 10 are raised to 19 and
// give 574; the basic view's 590 is capped at 576.
double zoomWidth(const QSizeF &paper, const QMarginsF &unprintable, float leftMargin, float rightMargin, bool basicView)
{
    const double imageableWidth = std::max(0.0, paper.width() - unprintable.left() - unprintable.right());
    const float minLeft = float(unprintable.left() + 1.0);
    const float minRight = float(paper.width() - imageableWidth - minLeft + 2.0);
    const double left = std::max(minLeft, leftMargin);
    const double right = std::max(minRight, rightMargin);
    const double width = paper.width() - right - left + (basicView ? kBasicViewZoomExtra : 0.0);
    return std::min(width, imageableWidth);
}

}  // namespace printing
