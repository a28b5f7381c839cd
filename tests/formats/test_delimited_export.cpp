// The text of the delimited exports: values cleaned of line ends and tabs,
// CSV quoted as RFC 4180 writes it (and read back by the CSV import to the
// same values), the header line, the freeform text, the line ends and the
// two encodings.

#include "formats/DelimitedExport.h"
#include "formats/DelimitedText.h"

#include "TestSupport.h"

#include <QStringDecoder>

#include <QTest>

using namespace DelimitedExport;

namespace {

// Checks the export at three levels: single values through cleanValue, whole exports through
// exportText, and the bytes that encode returns. exportOf turns lists held in memory into the
// callback that exportText asks for each record by its index. One test hands the CSV text to
// DelimitedText::arrayOfRecords, so a change in quoting on one side must be matched on the other.
QString exportOf(Format format, const QStringList &names, const QList<QStringList> &records, const QStringList &texts,
                 const Options &options)
{
    return exportText(format, names, QStringLiteral("Notes"), records.size(),
                      [&](qint64 i, QStringList &values, QString &text) {
                          values = records.at(i);
                          // A record with no text of its own gets an empty one, because value
                          // returns an empty string past the end of the list. records.at has no
                          // such allowance, so the count passed above must be the size of records.
                          text = texts.value(i);
                      },
                      options);
}

}  // namespace

class DelimitedExportTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleaning_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("csv");
        QTest::addColumn<QString>("tab");
        QTest::newRow("a comma encloses") << "Smith, John" << "\"Smith, John\"" << "Smith, John";
        QTest::newRow("quotes are doubled and enclosed") << "He said \"hi\"" << "\"He said \"\"hi\"\"\"" << "He said \"hi\"";
        QTest::newRow("quotes and a comma") << "a \"b\", c" << "\"a \"\"b\"\", c\"" << "a \"b\", c";
        // The replacement goes by character, not by line end, so CR LF leaves two spaces between
        // l2 and l3. With the breaks gone, nothing in this value calls for quotes in the CSV.
        QTest::newRow("line ends and tabs are spaces, one each")
            << "l1\nl2\r\nl3\tx\u2028y\u2029z" << "l1 l2  l3 x y z" << "l1 l2  l3 x y z";
        QTest::newRow("spaces alone do not enclose") << " padded " << " padded " << " padded ";
        // The emoji is two UTF-16 units, which must stay together; only the comma brings the
        // quotes.
        QTest::newRow("beyond the BMP as it is") << "\U0001F600, ok" << "\"\U0001F600, ok\"" << "\U0001F600, ok";
        QTest::newRow("empty") << "" << "" << "";
    }
    void cleaning()
    {
        QFETCH(QString, value);
        QFETCH(QString, csv);
        QFETCH(QString, tab);
        QCOMPARE(cleanValue(value, Format::CSV), csv);
        QCOMPARE(cleanValue(value, Format::Tab), tab);
    }

    void lines_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("header");
        QTest::addColumn<bool>("fieldsOnly");
        QTest::addColumn<QString>("lineEnd");
        QTest::addColumn<QString>("text");
        const QStringList two{"Name", "City"};
        QTest::newRow("CSV with the header and the text")
            << int(Format::CSV) << two << true << false << "\n" << "Name,City,Notes\n\"Smith, John\",Paris,Line1 Line2\n";
        QTest::newRow("tab, CR LF, no header")
            << int(Format::Tab) << two << false << false << "\r\n" << "Smith, John\tParis\tLine1 Line2\r\n";
        // Both the Notes title and the record's text are left out, together with the separator
        // that would stand before them.
        QTest::newRow("field content only: the header ends with the last name")
            << int(Format::CSV) << two << true << true << "\r" << "Name,City\r\"Smith, John\",Paris\r";
        QTest::newRow("a name with a comma is quoted like a value")
            << int(Format::CSV) << QStringList{"Last, First", "City"} << true << true << "\n"
            << "\"Last, First\",City\n\"Smith, John\",Paris\n";
        // The separator before the text is written even with no values ahead of it, so header and
        // record both begin with a tab.
        QTest::newRow("no fields: the separator, then the text")
            << int(Format::Tab) << QStringList() << true << false << "\n" << "\tNotes\n\tLine1 Line2\n";
    }
    void lines()
    {
        QFETCH(int, format);
        QFETCH(QStringList, names);
        QFETCH(bool, header);
        QFETCH(bool, fieldsOnly);
        QFETCH(QString, lineEnd);
        QFETCH(QString, text);
        Options options;
        options.includingFieldNames = header;
        options.fieldContentOnly = fieldsOnly;
        options.lineEnd = lineEnd;
        // The record has as many values as there are names, so the row without names gets a record
        // without values.
        const QList<QStringList> records{names.isEmpty() ? QStringList() : QStringList{"Smith, John", "Paris"}};
        // The text goes in with a line break and is expected back as Line1 Line2, so it is cleaned
        // as the values are.
        QCOMPARE(exportOf(Format(format), names, records, {"Line1\nLine2"}, options), text);
    }

    void noRecordsGiveTheHeaderAlone()
    {
        Options options;
        // Untouched options write the header, include the text column and end lines with LF.
        QCOMPARE(exportOf(Format::CSV, {"A"}, {}, {}, options), QStringLiteral("A,Notes\n"));
        options.includingFieldNames = false;
        // With no header and no records there is not even a line end.
        QCOMPARE(exportOf(Format::CSV, {"A"}, {}, {}, options), QString());
    }

    void theCsvImportReadsItBack()
    {
        // These values need the quoting most: the last one, two quote marks, is written as six,
        // each mark doubled and the pair enclosed.
        const QList<QStringList> records{{"Smith, John", "say \"hi\"", "plain"},
                                         {"\"quoted\"", "a \"b\", c", "\U0001F600"},
                                         {"", "x,y", "\"\""}};
        Options options;
        options.includingFieldNames = false;
        options.fieldContentOnly = true;
        // The header and the text column are both switched off, as either would come back as an
        // extra record or an extra fourth value.
        const DelimitedText::Records read =
            DelimitedText::arrayOfRecords(exportOf(Format::CSV, {"A", "B", "C"}, records, {}, options), QLatin1Char(','));
        QCOMPARE(read.records, records);
        QCOMPARE(read.malformedCount, quint64(0));
    }

    void encodings()
    {
        QCOMPARE(encode(QStringLiteral("\u00e9\n"), false), QByteArray("\xC3\xA9\n"));
        const QByteArray utf16 = encode(QStringLiteral("A\U0001F600"), true);
        // The byte-order mark, then the text in the machine's order.
        QCOMPARE(utf16.size(), 8);
        QCOMPARE(QStringDecoder(QStringConverter::Utf16).decode(utf16), QStringLiteral("A\U0001F600"));
        // The literal is split because A is a hex digit and would be taken into the escape before
        // it. The length is given because the bytes include a zero.
        if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian)
            QCOMPARE(utf16.left(4), QByteArray("\xFF\xFE" "A\0", 4));
    }
};

NORVANE_TEST_MAIN(DelimitedExportTest)
#include "test_delimited_export.moc"
