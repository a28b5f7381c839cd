#pragma once

// The arithmetic of printing, kept apart from the runs so it can be checked on
// its own: margins shown in inches or centimetres, the printable area of a page
// setup, the smallest margins a printer allows (the margin floors) and the
// width of the zoom to printing width.
//
// Lengths are points (72 to the inch) measured from the paper's top-left
// corner. A printer's unprintable strips are margins too (left, top, right,
// bottom); a PDF file has none.

#include "DatafileSettingsData.h"

#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

class DatafileSettingsData;

namespace printing {

// A margin in points shown in the sheet's unit, and read back.
double pixelsAsUnits(double points, bool useInches);
double unitsAsPixels(double units, bool useInches);
// The text a margin field shows: at most four decimals, no trailing zeros ("1", "2.54", "0.3937").
QString unitsText(double points, bool useInches);
// A margin field's text in the unit: nothing when it is not a number of at least 0.
std::optional<double> pixelsFromText(const QString &text, bool useInches);

// The run's margins and options, as a view keeps them in the settings.
struct PrintValues {
    float topMargin = 72.0f, bottomMargin = 72.0f, leftMargin = 72.0f, rightMargin = 72.0f;
    bool useInches = true;
    bool printHeader = true;
    bool hideMargins = false;
    bool dontPrintEmptyFields = false;
    bool printBoldFieldNames = false;
    bool printRecordNumbers = false;

    QMarginsF margins() const { return QMarginsF(leftMargin, topMargin, rightMargin, bottomMargin); }
};
// The Basic or List view's values in the settings; and stored back ("HideMargins",
// the view's margins, unit and header switch, the three Basic options).
PrintValues viewValues(const DatafileSettingsData &settings, bool listView);
void storeViewValues(DatafileSettingsData &settings, const PrintValues &values, bool listView);

// The unprintable strips of the printer a page setup names: from the printer
// itself, none for a PDF file or a printer not installed here. Tests stand in
// for a printer with setUnprintableMarginsProvider (nothing puts the printers back).
QMarginsF unprintableMargins(const DatafilePrintInfo &info);
using UnprintableMarginsProvider = std::function<QMarginsF(const DatafilePrintInfo &info)>;
void setUnprintableMarginsProvider(UnprintableMarginsProvider provider);

// The smallest margins: 1 point inside the printable area, and room for the
// page header (18 points) at the top while it is printed.
QMarginsF marginFloors(const QMarginsF &unprintable, bool printHeader);
// Each margin raised to its floor (compared in single precision).
QMarginsF flooredMargins(const QMarginsF &margins, const QMarginsF &floors);
// The printable area of paper with these margins; empty when the margins leave
// no room.
QSizeF printableSize(const QSizeF &paper, const QMarginsF &margins);
bool hasPrintableArea(const QSizeF &paper, const QMarginsF &margins);

// The width a Basic view print lays its text out for: the printable width in
// whole points, so that a text view, which wraps at whole units, can lay the
// same text out alike.
double basicTextWidth(double printableWidth);
// That width for a page setup's paper, the left and right margins raised to
// the floors of its printer.
double basicTextWidth(const QSizeF &paper, const QMarginsF &unprintable, float leftMargin, float rightMargin);

// The window width of the zoom to printing width: the paper's width less the
// left and right margins (raised to the printer's floors), plus 16 points in
// Basic view, at most the printable width.
double zoomWidth(const QSizeF &paper, const QMarginsF &unprintable, float leftMargin, float rightMargin,
                 bool basicView);

}  // namespace printing
