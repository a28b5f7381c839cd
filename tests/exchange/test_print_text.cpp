// The record print text of Basic view printing: the lines of field names and
// values, the record number, the freeform text's label and the text itself,
// what is bold, the separator of a continuous run and the field-name tab stops.

#include "TestSupport.h"

#include "exchange/BasicPrintView.h"
#include "model/RecordData.h"
#include "text/PointLayout.h"
#include "text/Rtfd.h"

#include <QFontMetricsF>
#include <QTest>

namespace {

// The identifiers F0, F1 and so on are the keys under which record() stores its values; the two
// helpers must keep the same numbering or the names would print without values.
plist::ArrayPtr fields(const QStringList &names)
{
    auto list = plist::Array::make();
    for (int i = 0; i < names.size(); ++i) {
        auto d = plist::Dictionary::make();
        d->insert(QStringLiteral("Identifier"), plist::Value(QStringLiteral("F%1").arg(i)));
        d->insert(QStringLiteral("Name"), plist::Value(names.at(i)));
        list->append(plist::Value(d));
    }
    return list;
}

// An empty value is not stored at all, so an empty field in these tests means a missing key. The
// rich text stays empty unless a test passes RTFD bytes.
RecordDataPtr record(const QStringList &values, const QString &text, const QByteArray &rtfd = {})
{
    auto r = RecordData::record();
    for (int i = 0; i < values.size(); ++i)
        if (!values.at(i).isEmpty())
            r->fields()->insert(QStringLiteral("F%1").arg(i), plist::Value(values.at(i)));
    r->setTextString(text);
    r->setTextRTFD(rtfd);
    return r;
}

// The bold stretches of the text, in order.
QStringList boldParts(const text::AttributedString &text)
{
    QStringList parts;
    // Each bold run becomes its own entry, so a label split over two runs would no longer match
    // the expected list. Weight is checked both through the font and through the format's own
    // property.
    for (const text::AttributeRun &run : text.attributeRuns())
        if (run.format.font().bold() || run.format.fontWeight() >= QFont::Bold)
            parts.append(text.substring(run.range));
    return parts;
}

}  // namespace

// The tests append to an AttributedString and compare its plain text, with the styles looked up
// separately. That is how several records can build up in one text, as in the continuous run.
class PrintTextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every field line ends with a line break, and the label adds one before itself, which gives
    // the blank line above "Notes:". Without freeform text that extra break is absent too, so the
    // output ends right after the last field.
    void recordPrintText_data()
    {
        QTest::addColumn<QStringList>("fieldNames");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("freeform");
        QTest::addColumn<QString>("options");  // any of: empty (leave out empty fields), bold, numbers
        QTest::addColumn<QString>("printed");
        QTest::addColumn<QStringList>("bold");

        const QStringList namePhone{"Name", "Phone"};
        QTest::newRow("numbers on, empty fields left out")
            << namePhone << QStringList{"Ann", ""} << "Hi" << "empty numbers"
            << "Record number: 4\n\nName: Ann\n\nNotes:\nHi" << QStringList{};
        QTest::newRow("an empty field prints its name, a colon and a space")
            << namePhone << QStringList{"Ann", ""} << "Hi" << ""
            << "Name: Ann\nPhone: \n\nNotes:\nHi" << QStringList{};
        QTest::newRow("bold: the names with their colons and the labels, not the values or digits")
            << namePhone << QStringList{"Ann", "555"} << "Hi" << "bold numbers"
            << "Record number: 4\n\nName: Ann\nPhone: 555\n\nNotes:\nHi"
            << QStringList{"Record number:", "Name:", "Phone:", "Notes:"};
        QTest::newRow("no freeform text: no label")
            << namePhone << QStringList{"Ann", "555"} << "" << "" << "Name: Ann\nPhone: 555\n" << QStringList{};
        // Bold is switched on here, yet "Record number:" stays plain and the text has no label,
        // because both depend on there being fields.
        QTest::newRow("no fields: the number and the text only, nothing bold")
            << QStringList{} << QStringList{} << "Just text" << "bold numbers"
            << "Record number: 4\n\nJust text" << QStringList{};
    }
    void recordPrintText()
    {
        QFETCH(QStringList, fieldNames);
        QFETCH(QStringList, values);
        QFETCH(QString, freeform);
        QFETCH(QString, options);
        QFETCH(QString, printed);
        QFETCH(QStringList, bold);
        printing::RecordPrintOptions o;
        o.fields = fields(fieldNames);
        o.textName = QStringLiteral("Notes");
        // The options are found by substring, so no option word may contain another.
        o.dontPrintEmptyFields = options.contains(QStringLiteral("empty"));
        o.printBoldFieldNames = options.contains(QStringLiteral("bold"));
        o.printRecordNumbers = options.contains(QStringLiteral("numbers"));
        text::AttributedString out;
        printing::appendRecordPrintText(out, *record(values, freeform), 4, o);
        QCOMPARE(out.string(), printed);
        QCOMPARE(boldParts(out), bold);
    }

    void richTextKeepsItsStyles()
    {
        QTextCharFormat italic;
        italic.setFontItalic(true);
        const text::AttributedString rich(QStringLiteral("Styled"), italic);
        printing::RecordPrintOptions o;
        o.fields = fields({"Name"});
        o.textName = QStringLiteral("Notes");
        text::AttributedString out;
        // The record holds the same words as plain text and as RTFD. The italic check on the last
        // character shows that the printed text came from the RTFD, and the first character shows
        // that the style does not spread to the field names.
        printing::appendRecordPrintText(out, *record({"Ann"}, QStringLiteral("Styled"), text::writeRtfd(rich)), 1, o);
        QCOMPARE(out.string(), QStringLiteral("Name: Ann\n\nNotes:\nStyled"));
        QVERIFY(out.attributesAtIndex(out.length() - 1).fontItalic());
        QVERIFY(!out.attributesAtIndex(0).fontItalic());
    }

    // The label depends on the plain text, while the printed body comes from the RTFD. With only
    // the RTFD set, the body follows the field line directly, without label or blank line.
    void richTextWithoutPlainTextHasNoLabel()
    {
        const text::AttributedString rich(QStringLiteral("Only rich"));
        printing::RecordPrintOptions o;
        o.fields = fields({"Name"});
        o.textName = QStringLiteral("Notes");
        text::AttributedString out;
        printing::appendRecordPrintText(out, *record({"Ann"}, QString(), text::writeRtfd(rich)), 1, o);
        QCOMPARE(out.string(), QStringLiteral("Name: Ann\nOnly rich"));
    }

    void continuousRunSeparatesRecords()
    {
        printing::RecordPrintOptions o;
        o.fields = fields({"Name"});
        o.textName = QStringLiteral("Notes");
        text::AttributedString out;
        // The separator goes in front of a record, so the first gets an empty one and nothing
        // trails the last. Numbers are passed but do not appear, because their option is not set.
        for (int i = 0; i < 3; ++i)
            printing::appendRecordPrintText(out, *record({QStringLiteral("R%1").arg(i)}, QString()), i + 1, o,
                                            i > 0 ? printing::recordSeparator() : QString());
        const QString separator = QStringLiteral("\n\n") + QString(50, QLatin1Char('-')) + QStringLiteral("\n\n");
        QCOMPARE(printing::recordSeparator(), separator);
        QCOMPARE(out.string(), QStringLiteral("Name: R0\n") + separator + QStringLiteral("Name: R1\n") + separator
                                   + QStringLiteral("Name: R2\n"));
    }

    void tabStopsFollowTheWidestName()
    {
        QCOMPARE(printing::fieldNameTabStops(fields({})), QList<double>{});
        // The font and the layout device must be those the tab stops are measured with, otherwise
        // the widths differ.
        const QFontMetricsF metrics(text::AttributedString::defaultFont(), text::pointLayoutDevice());
        const double t = metrics.horizontalAdvance(QStringLiteral("A much longer name")) + 15.0;
        // The first stop lies 15 points past the widest name, wherever it stands in the list, and
        // four more follow at steps of 10. The parentheses keep the macro from splitting the
        // braced list at its commas.
        QCOMPARE(printing::fieldNameTabStops(fields({"Id", "A much longer name", "Zip"})),
                 (QList<double>{t, t + 10, t + 20, t + 30, t + 40}));
    }
};

NORVANE_TEST_MAIN(PrintTextTest)
#include "test_print_text.moc"
