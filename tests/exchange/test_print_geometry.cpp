// The arithmetic of printing: margins in inches and centimetres, the margin
// floors of a printer with unprintable strips, the zoom to printing width, and
// how the List view table is cut into pages of row blocks and column groups.

#include "TestSupport.h"

#include "exchange/PrintGeometry.h"
#include "exchange/TablePrintView.h"

#include <QTest>

using printing::PrintValues;

namespace {

// Builds a table's field list from one flag per field, with identifiers F0, F1 and so on. Only a
// hidden field gets a "Show" entry, so a shown field is one where the key is absent: "101" gives
// three dictionaries, and just the middle one carries Show = false.
plist::ArrayPtr fieldList(const QString &shownFlags)
{
    auto fields = plist::Array::make();
    for (qsizetype i = 0; i < shownFlags.size(); ++i) {
        auto d = plist::Dictionary::make();
        d->insert(QStringLiteral("Identifier"), plist::Value(QStringLiteral("F%1").arg(i)));
        d->insert(QStringLiteral("Name"), plist::Value(QStringLiteral("Field %1").arg(i)));
        if (shownFlags.at(i) == QLatin1Char('0'))
            d->insert(QStringLiteral("Show"), plist::Value(false));
        fields->append(plist::Value(d));
    }
    return fields;
}

// An empty list gives an empty string, which is why a page without columns reads "0-0:/" in the
// expected texts.
QString numbers(const QList<quint64> &list)
{
    QStringList parts;
    for (quint64 n : list)
        parts.append(QString::number(n));
    return parts.join(QLatin1Char(','));
}

// Each page as "first-last:fields/columns", in print order.
QStringList pageTexts(const QList<TablePageDescriptor> &pages)
{
    QStringList texts;
    for (const TablePageDescriptor &p : pages)
        texts.append(QStringLiteral("%1-%2:%3/%4")
                         .arg(p.firstRow)
                         .arg(p.lastRow)
                         .arg(numbers(p.visibleFields), numbers(p.visibleColumns)));
    return texts;
}

}  // namespace

// Qt Test runs a slot once per row of the table that the slot of the same name plus "_data" fills.
// Column names and types given to addColumn must match the QFETCH lines; a mismatch shows only at
// run time. viewValuesRoundTrip has no table and runs once.
class PrintGeometryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The texts follow from 72 points to the inch and 2.54 centimetres to the inch, with no more
    // than four decimals and no trailing zeros. 36 points are 36 / 72 = 0.5 inch, or 0.5 * 2.54 =
    // 1.27 cm; one centimetre is 1 / 2.54 = 0.3937 inch.
    void units_data()
    {
        QTest::addColumn<double>("points");
        QTest::addColumn<QString>("inches");
        QTest::addColumn<QString>("centimetres");

        QTest::newRow("a Basic view margin of an inch") << 72.0 << "1" << "2.54";
        QTest::newRow("a List view top margin of half an inch") << 36.0 << "0.5" << "1.27";
        QTest::newRow("one centimetre") << 72.0 / 2.54 << "0.3937" << "1";
        QTest::newRow("no margin") << 0.0 << "0" << "0";
    }
    // The way back from text to points is compared in thousandths of a point, because a text with
    // few decimals cannot hold every value exactly.
    void units()
    {
        QFETCH(double, points);
        QFETCH(QString, inches);
        QFETCH(QString, centimetres);
        QCOMPARE(printing::unitsText(points, true), inches);
        QCOMPARE(printing::unitsText(points, false), centimetres);
        // What a field shows reads back as the same points.
        QCOMPARE(qRound(*printing::pixelsFromText(centimetres, false) * 1000), qRound(points * 1000));
    }

    // A negative point count marks a text that must be refused. It cannot clash with a valid
    // result, since negative margins are themselves refused, and 0 stays free as a real margin.
    void enteredText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("inches");
        QTest::addColumn<double>("points");  // -1: refused

        // 28.3465 is itself rounded, so the test compares ten-thousandths: 72 / 2.54 = 28.34646
        // and 28.3465 both come to 283465.
        QTest::newRow("1 in centimetres is 72 / 2.54 points") << "1" << false << 28.3465;
        // Spaces around the number do not matter: 1.5 * 72 = 108.
        QTest::newRow("1.5 inches") << " 1.5 " << true << 108.0;
        QTest::newRow("a negative margin is refused") << "-1" << true << -1.0;
        QTest::newRow("no number is refused") << "one" << true << -1.0;
        QTest::newRow("an empty field is refused") << "" << false << -1.0;
    }
    void enteredText()
    {
        QFETCH(QString, text);
        QFETCH(bool, inches);
        QFETCH(double, points);
        const std::optional<double> read = printing::pixelsFromText(text, inches);
        QCOMPARE(read.has_value(), points >= 0.0);
        // A refused text leaves the optional empty, and reading it then would be undefined, so the
        // value is compared only when there is one.
        if (read)
            QCOMPARE(qRound(*read * 10000), qRound(points * 10000));
    }

    // The floor of a side is its unprintable strip plus 1 point, and the header adds 18 more at
    // the top. A 30-point strip gives 31 without the header and 49 with it; a margin above its
    // floor stays as entered.
    void marginFloors_data()
    {
        QTest::addColumn<double>("unprintableTop");
        QTest::addColumn<double>("topMargin");
        QTest::addColumn<bool>("header");
        QTest::addColumn<double>("printedTop");

        QTest::newRow("20 points below a 30-point strip, no header") << 30.0 << 20.0 << false << 31.0;
        QTest::newRow("20 points below a 30-point strip, with the header") << 30.0 << 20.0 << true << 49.0;
        QTest::newRow("an inch stays an inch without the header") << 30.0 << 72.0 << false << 72.0;
        QTest::newRow("an inch stays an inch with the header") << 30.0 << 72.0 << true << 72.0;
        QTest::newRow("a PDF file's floor is 1 point") << 0.0 << 0.0 << false << 1.0;
        QTest::newRow("a PDF file's floor with the header is 19 points") << 0.0 << 0.0 << true << 19.0;
    }
    void marginFloors()
    {
        QFETCH(double, unprintableTop);
        QFETCH(double, topMargin);
        QFETCH(bool, header);
        QFETCH(double, printedTop);
        const QMarginsF floors = printing::marginFloors(QMarginsF(12, unprintableTop, 12, 12), header);
        // QMarginsF takes left, top, right, bottom. The bottom margin of 12.5 clears the 12-point
        // strip but not the floor of 13, so this side fails if the extra point is dropped; the
        // right margin of 72 must pass through unchanged.
        const QMarginsF printed = printing::flooredMargins(QMarginsF(5, topMargin, 72, 12.5), floors);
        QCOMPARE(printed.top(), printedTop);
        // The other sides follow their own floors: 13 points.
        QCOMPARE(printed.left(), 13.0);
        QCOMPARE(printed.right(), 72.0);
        QCOMPARE(printed.bottom(), 13.0);
    }

    void printableArea_data()
    {
        QTest::addColumn<QMarginsF>("margins");
        QTest::addColumn<QSizeF>("printable");

        QTest::newRow("inch margins on US Letter") << QMarginsF(72, 72, 72, 72) << QSizeF(468, 648);
        // 306 + 306 uses up the full paper width of 612. The expected value is a default QSizeF,
        // which is -1 by -1, so a result of 0 by 648 would not match.
        QTest::newRow("margins as wide as the paper leave nothing") << QMarginsF(306, 72, 306, 72) << QSizeF();
        // The width is fine here, but 500 + 400 = 900 exceeds the height of 792; one side without
        // room is enough to leave nothing.
        QTest::newRow("margins taller than the paper leave nothing") << QMarginsF(72, 500, 72, 400) << QSizeF();
    }
    void printableArea()
    {
        QFETCH(QMarginsF, margins);
        QFETCH(QSizeF, printable);
        QCOMPARE(printing::printableSize(QSizeF(612, 792), margins), printable);
        // A default QSizeF counts as empty, so the same column also gives the yes-or-no answer,
        // and the two functions have to agree.
        QCOMPARE(printing::hasPrintableArea(QSizeF(612, 792), margins), !printable.isEmpty());
    }

    void zoomWidth_data()
    {
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("right");
        QTest::addColumn<bool>("basic");
        QTest::addColumn<double>("width");

        // US Letter whose printable area starts 18 points from the left and is 576 points wide.
        QTest::newRow("Basic view with inch margins") << 72.0 << 72.0 << true << 484.0;
        // 612 - 72 - 72 = 468. The Basic view gets 16 points more for the same margins, hence 484
        // in the row above.
        QTest::newRow("List view with inch margins") << 72.0 << 72.0 << false << 468.0;
        // Each margin of 10 is raised to 18 + 1 = 19, which leaves 612 - 38 = 574.
        QTest::newRow("margins below the printer's are raised to its floor") << 10.0 << 10.0 << false << 574.0;
        // With the 16 points of the Basic view, 574 would become 590, so the printable width of
        // 612 - 36 = 576 caps it.
        QTest::newRow("never wider than the printable width") << 10.0 << 10.0 << true << 576.0;
    }
    void zoomWidth()
    {
        QFETCH(double, left);
        QFETCH(double, right);
        QFETCH(bool, basic);
        QFETCH(double, width);
        QCOMPARE(printing::zoomWidth(QSizeF(612, 792), QMarginsF(18, 18, 18, 18), float(left), float(right), basic),
                 width);
    }

    // Stores print values for the List view alone, then reads both views back from the same
    // settings object, so a key shared by mistake between the views' margins, unit or header
    // switch shows up.
    void viewValuesRoundTrip()
    {
        auto settings = DatafileSettingsData::settings();
        // The defaults have to be read before the store below changes the settings. The two views
        // differ in them: the List view has 36 points at top and bottom where the Basic view has
        // 72.
        QCOMPARE(printing::viewValues(*settings, false).margins(), QMarginsF(72, 72, 72, 72));
        QCOMPARE(printing::viewValues(*settings, true).margins(), QMarginsF(72, 36, 72, 36));
        PrintValues v;
        // Four different margins make a swap of two sides visible. They come back below as left
        // 11, top 10, right 13, bottom 12, the order of QMarginsF.
        v.topMargin = 10;
        v.leftMargin = 11;
        v.bottomMargin = 12;
        v.rightMargin = 13;
        v.useInches = false;
        v.printHeader = false;
        v.hideMargins = true;
        v.printBoldFieldNames = true;
        printing::storeViewValues(*settings, v, true);
        const PrintValues list = printing::viewValues(*settings, true);
        QCOMPARE(list.margins(), QMarginsF(11, 10, 13, 12));
        QCOMPARE(list.useInches, false);
        QCOMPARE(list.printHeader, false);
        QCOMPARE(list.hideMargins, true);
        QCOMPARE(list.printBoldFieldNames, true);
        // The Basic view keeps its own margins, unit and header switch.
        const PrintValues basic = printing::viewValues(*settings, false);
        QCOMPARE(basic.margins(), QMarginsF(72, 72, 72, 72));
        QCOMPARE(basic.useInches, true);
        QCOMPARE(basic.printHeader, true);
    }

    // The counts are the whole rows that fit, less one for the table's header row, and at least
    // one. 684 / 18 = 38 gives 37; 720 / 22 = 32.7 gives 32 whole rows and so 31.
    void rowsPerPage_data()
    {
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("rowHeight");
        QTest::addColumn<bool>("header");
        QTest::addColumn<quint64>("rows");

        QTest::newRow("660 points of 18-point rows with the header") << 660.0 << 18.0 << true << quint64(35);
        // 36 rows and the header row would need 666 points.
        QTest::newRow("660 points of 18-point rows without it: what fits whole")
            << 660.0 << 18.0 << false << quint64(35);
        QTest::newRow("684 points of 18-point rows without it") << 684.0 << 18.0 << false << quint64(37);
        QTest::newRow("720 points of 22-point rows without it: what fits whole")
            << 720.0 << 22.0 << false << quint64(31);
        QTest::newRow("718 points of 20-point rows with it: what fits whole") << 718.0 << 20.0 << true << quint64(34);
        QTest::newRow("a row taller than the page still prints") << 100.0 << 400.0 << true << quint64(1);
        // A height of 0 gives no usable quotient, so the expected result is the same minimum of
        // one row as for an oversized row.
        QTest::newRow("a row height of 0 counts as one row") << 100.0 << 0.0 << false << quint64(1);
    }
    void rowsPerPage()
    {
        QFETCH(double, height);
        QFETCH(double, rowHeight);
        QFETCH(bool, header);
        QFETCH(quint64, rows);
        QCOMPARE(TablePrintView::rowsPerPageFor(height, rowHeight, header), rows);
    }

    // Rows are numbered from 0 and the last row is included. A page's fields are positions in the
    // full field list, while its columns are positions among the shown fields only; the widths
    // follow the columns, so a hidden field has none.
    void pagesArray_data()
    {
        QTest::addColumn<QString>("shown");  // one flag per field: 1 shown, 0 hidden
        QTest::addColumn<QList<double>>("widths");
        QTest::addColumn<double>("pageWidth");
        QTest::addColumn<quint64>("records");
        QTest::addColumn<quint64>("rowsPerPage");
        QTest::addColumn<QStringList>("pages");

        QTest::newRow("25 records, 10 rows a page: blocks of 10, 10 and 5")
            << "11" << QList<double>{100, 100} << 450.0 << quint64(25) << quint64(10)
            << QStringList{"0-9:0,1/0,1", "10-19:0,1/0,1", "20-24:0,1/0,1"};
        // 200 + 200 = 400 fits on 450, but 300 more would make 700, so the third column starts a
        // new group. All groups of a row block come before the next block.
        QTest::newRow("200, 200 and 300 points on 450 make two groups, block by block")
            << "111" << QList<double>{200, 200, 300} << 450.0 << quint64(25) << quint64(10)
            << QStringList{"0-9:0,1/0,1", "0-9:2/2", "10-19:0,1/0,1", "10-19:2/2", "20-24:0,1/0,1", "20-24:2/2"};
        // The wide column must not leave an empty group in front of it, which would add a page
        // without columns to each block.
        QTest::newRow("a first column wider than the page has a group of its own")
            << "11" << QList<double>{500, 100} << 450.0 << quint64(3) << quint64(10)
            << QStringList{"0-2:0/0", "0-2:1/1"};
        // 100 + 300 = 400 fits in one group. Field 2 is column 1 because field 1 is hidden, so the
        // two lists differ.
        QTest::newRow("hidden fields print no column; the next take the table's order")
            << "101" << QList<double>{100, 300} << 450.0 << quint64(2) << quint64(10)
            << QStringList{"0-1:0,2/0,1"};
        QTest::newRow("no selected record makes no page")
            << "1" << QList<double>{100} << 450.0 << quint64(0) << quint64(10) << QStringList{};
        // Without columns there is still one empty group, so the record's block yields a page with
        // both lists empty.
        QTest::newRow("no shown field still makes a page per block")
            << "0" << QList<double>{} << 450.0 << quint64(1) << quint64(10) << QStringList{"0-0:/"};
    }
    void pagesArray()
    {
        QFETCH(QString, shown);
        QFETCH(QList<double>, widths);
        QFETCH(double, pageWidth);
        QFETCH(quint64, records);
        QFETCH(quint64, rowsPerPage);
        QFETCH(QStringList, pages);
        QCOMPARE(pageTexts(TablePrintView::buildPagesArray(fieldList(shown), widths, pageWidth, records, rowsPerPage)),
                 pages);
    }
};

NORVANE_TEST_MAIN(PrintGeometryTest)
#include "test_print_geometry.moc"
