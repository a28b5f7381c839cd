// Address blocks cut from the freeform text or built from fields, and the
// lookup of a field's content by name.

#include "TestSupport.h"

#include "AddressLayout.h"
#include "DatafileAddressBlocks.h"
#include "DatafileSettingsData.h"
#include "RecordData.h"
#include "plist/PropertyList.h"

// How a failed comparison prints layouts: text "..." and field Name (F1) runs.
static QString describe(const AddressLayoutRun &run)
{
    if (run.isField())
        return QStringLiteral("field %1 (%2)").arg(run.fieldName, run.fieldIdentifier);
    // The line break is written out as a backslash and an n so that a layout with several lines
    // still prints on one line. QString(run.text) makes a temporary copy because replace() changes
    // the string it is called on.
    return QStringLiteral("text \"%1\"").arg(QString(run.text).replace(QLatin1Char('\n'), QLatin1String("\\n")));
}
// QCOMPARE finds this overload and the one for whole layouts by argument-dependent lookup, so they
// stay outside the unnamed namespace below.
static char *toString(const AddressLayoutRun &run)
{
    // qPrintable points into a temporary that dies at the end of the statement, hence the copy.
    // QtTest frees the result with delete[], which matches qstrdup.
    return qstrdup(qPrintable(describe(run)));
}
// The runs are listed in order with commas between them. The pattern "[City], x" prints as: field
// City (ID-City), text ", x".
static char *toString(const AddressLayout &layout)
{
    QStringList runs;
    for (const AddressLayoutRun &run : layout.runs())
        runs.append(describe(run));
    return qstrdup(qPrintable(runs.join(QStringLiteral(", "))));
}

namespace {

std::shared_ptr<RecordData> recordWithText(const QString &text)
{
    auto record = RecordData::record();
    record->setTextString(text);
    return record;
}

// Field definitions by name, identifiers F1, F2, ... in order.
plist::ArrayPtr fieldList(const QStringList &names)
{
    auto fields = plist::Array::make();
    for (qsizetype i = 0; i < names.size(); ++i) {
        auto definition = plist::Dictionary::make();
        // Numbering starts at 1 and follows the position in the list, so two definitions with the
        // same name still get different identifiers.
        definition->insert(DatafileFieldKey::identifier, QStringLiteral("F%1").arg(i + 1));
        definition->insert(DatafileFieldKey::name, names.at(i));
        definition->insert(DatafileFieldKey::width, 150.0);
        fields->append(definition);
    }
    return fields;
}

// "[Name]\n[City], [State]": bracketed names are field chips, the rest literal text.
AddressLayout layoutFrom(const QString &pattern)
{
    // Splits the pattern from left to right. "[Name]\n[City], [State]" becomes five runs: Name, a
    // line break, City, ", " and State.
    AddressLayout layout;
    qsizetype i = 0;
    while (i < pattern.size()) {
        if (pattern.at(i) == u'[') {
            // A bracket that is opened must be closed in the same pattern, since the scan resumes
            // one character past the "]". An empty pair "[]" gives a field with an empty name.
            const qsizetype end = pattern.indexOf(u']', i);
            const QString name = pattern.mid(i + 1, end - i - 1);
            // The identifier is "ID-Name", not the "F1" that fieldList() gives the same field. The
            // field tests still expect the record's values, which shows that a block looks up its
            // fields by name and not by the stored identifier.
            layout.appendField(name, "ID-" + name);
            i = end + 1;
        } else {
            // Literal text runs to the next bracket or to the end of the pattern. It holds at
            // least one character here, so the scan always moves on.
            const qsizetype next = pattern.indexOf(u'[', i);
            const qsizetype end = next < 0 ? pattern.size() : next;
            layout.appendText(pattern.mid(i, end - i));
            i = end;
        }
    }
    return layout;
}

// City is listed twice on purpose, as F2 and F4, so that the rows can tell the first definition of
// a name from a later one.
const QStringList kFieldNames = {"Name", "City", "State", "City"};

// Values by field name for F1.. of kFieldNames; "" leaves the field without a value.
std::shared_ptr<RecordData> recordWithFields(const QStringList &values)
{
    auto record = RecordData::record();
    for (qsizetype i = 0; i < values.size(); ++i) {
        // An empty value adds no entry at all instead of an empty string. A short list leaves the
        // remaining fields unset too: {"Jane", "", "CA"} stores only F1 and F3.
        if (!values.at(i).isEmpty())
            record->fields()->insert(QStringLiteral("F%1").arg(i + 1), values.at(i));
    }
    return record;
}

}  // namespace

// QtTest runs a slot once for each row that the slot of the same name ending in _data supplies.
// Slots without such a partner run once.
class TestAddressBlocks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void freeformBlock_data();
    void freeformBlock();
    void freeformBlockWithoutText();

    void lineFollowingLine_data();
    void lineFollowingLine();

    void fieldBasedBlock_data();
    void fieldBasedBlock();
    void fieldBasedBlockWithUnreadableLayout_data();
    void fieldBasedBlockWithUnreadableLayout();

    void contentOfField_data();
    void contentOfField();

    void addressBlockFollowsTheSetting();

    void layoutStoredForm_data();
    void layoutStoredForm();
    void layoutFromAPeer();
};

void TestAddressBlocks::freeformBlock_data()
{
    // QFETCH looks columns up at run time by name and exact type, so both must agree with
    // freeformBlock(). This is why the numbers in the rows are wrapped in qint64().
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("byLineNumber");
    QTest::addColumn<qint64>("startLine");
    QTest::addColumn<bool>("fixedCount");
    QTest::addColumn<qint64>("lineCount");
    QTest::addColumn<QString>("expect");

    const QString jane = "Jane\nMain St 5\n\nnotes";
    // The line count is 0 in this row and has no effect, because it is read only when a fixed
    // count is asked for.
    QTest::newRow("defaults: up to the empty line") << jane << true << qint64(1) << false << qint64(0)
                                                    << "Jane\nMain St 5";
    QTest::newRow("start line 2") << jane << true << qint64(2) << false << qint64(0) << "Main St 5";
    QTest::newRow("start line 0 counts as 1") << jane << true << qint64(0) << false << qint64(0) << "Jane\nMain St 5";
    QTest::newRow("negative start line") << jane << true << qint64(-3) << false << qint64(0) << "Jane\nMain St 5";
    // The empty line itself starts the block; the next "\n\n" is what ends one.
    QTest::newRow("start at the empty line") << jane << true << qint64(3) << false << qint64(0) << "\nnotes";
    QTest::newRow("start after the empty line") << jane << true << qint64(4) << false << qint64(0) << "notes";
    QTest::newRow("start beyond the end") << "A\nB" << true << qint64(5) << false << qint64(0) << "";
    // The largest signed 32-bit value as a start line must give an empty block and not wrap around
    // into the text.
    QTest::newRow("start line far beyond the end") << "A\nB" << true << qint64(2147483647) << false << qint64(2) << "";
    // The test does not set a marker, so "~%" has to be the one that new settings come with. The
    // block starts on the line after it.
    QTest::newRow("by marker") << "~%\nA\nB\n\nC" << false << qint64(1) << false << qint64(0) << "A\nB";
    QTest::newRow("marker in the middle of a line") << "Notes ~% here\nA\nB" << false << qint64(1) << false
                                                    << qint64(0) << "A\nB";
    QTest::newRow("marker missing: from line 1") << "A\nB\n\nC" << false << qint64(1) << false << qint64(0)
                                                 << "A\nB";
    // There is no line after the marker, so the whole text counts, marker included. This agrees
    // with lineFollowingLineWithStringInText() giving 0 for such a text and a start line of 0
    // counting as 1.
    QTest::newRow("marker on the last line: from line 1") << "X\nY ~%" << false << qint64(1) << false << qint64(0)
                                                          << "X\nY ~%";
    QTest::newRow("fixed count 2") << "A\nB\nC" << true << qint64(1) << true << qint64(2) << "A\nB";
    QTest::newRow("fixed count past the end") << "A\nB\nC" << true << qint64(2) << true << qint64(5) << "B\nC";
    // With a fixed count an empty line is counted like any other and does not end the block: "A",
    // "" and "B" are the three lines.
    QTest::newRow("fixed count ignores empty lines") << "A\n\nB\nC" << true << qint64(1) << true << qint64(3)
                                                     << "A\n\nB";
    QTest::newRow("fixed count huge") << "A\nB\n" << true << qint64(1) << true << qint64(2147483647) << "A\nB";
    QTest::newRow("fixed count 0") << "A\nB\nC" << true << qint64(1) << true << qint64(0) << "";
    QTest::newRow("fixed count negative") << "A\nB\nC" << true << qint64(1) << true << qint64(-1) << "";
    QTest::newRow("fixed count with marker") << "head ~%\nA\nB\nC" << false << qint64(1) << true << qint64(2)
                                             << "A\nB";
    // A text of a single UTF-16 unit gives no block, while one of two units does.
    QTest::newRow("one character") << "A" << true << qint64(1) << false << qint64(0) << "";
    QTest::newRow("two characters") << "AB" << true << qint64(1) << false << qint64(0) << "AB";
    // This character is one symbol but a surrogate pair of two UTF-16 units, so it passes the
    // length limit that stops "A".
    QTest::newRow("one character outside the BMP") << QString::fromUtf8("\xF0\x9F\x98\x80") << true << qint64(1)
                                                   << false << qint64(0) << QString::fromUtf8("\xF0\x9F\x98\x80");
    QTest::newRow("final line break dropped") << "A\nB\n" << true << qint64(1) << false << qint64(0) << "A\nB";
    // The text opens with the two line breaks that end a block, so the block is over before it
    // holds anything.
    QTest::newRow("starts with an empty line") << "\n\nA" << true << qint64(1) << false << qint64(0) << "";
    // CR LF pairs come out as single line feeds, and the pair of them still counts as the empty
    // line that ends the block.
    QTest::newRow("CR LF line ends") << "Jane\r\nMain St 5\r\n\r\nnotes" << true << qint64(1) << false << qint64(0)
                                     << "Jane\nMain St 5";
    QTest::newRow("CR line ends") << "Jane\rMain St 5\r\rnotes" << true << qint64(2) << false << qint64(0)
                                  << "Main St 5";
    // U+2028 is treated as a line break and is replaced by a line feed in the result, as CR is.
    QTest::newRow("line separators") << QString("Jane\u2028Main St 5\u2028\u2028notes") << true << qint64(1) << false
                                     << qint64(0) << "Jane\nMain St 5";
    QTest::newRow("paragraph separators end lines") << QString("A\u2029B\u2029C") << true << qint64(2) << false
                                                    << qint64(0) << QString("B\u2029C");
    // A line feed after the last counted line is dropped, as "fixed count 2" shows, but a
    // paragraph separator in that place stays.
    QTest::newRow("fixed count keeps a paragraph separator") << QString("A\u2029B\u2029C") << true << qint64(1)
                                                             << true << qint64(2) << QString("A\u2029B\u2029");
}

void TestAddressBlocks::freeformBlock()
{
    QFETCH(QString, text);
    QFETCH(bool, byLineNumber);
    QFETCH(qint64, startLine);
    QFETCH(bool, fixedCount);
    QFETCH(qint64, lineCount);
    QFETCH(QString, expect);

    auto settings = DatafileSettingsData::settings();
    settings->setAddressStartsAtLineNumber(byLineNumber);
    settings->setAddressBlockStartingLine(startLine);
    settings->setAddressFixedLineCount(fixedCount);
    settings->setAddressBlockLineCount(lineCount);
    const auto record = recordWithText(text);
    QCOMPARE(freeformAddressBlockForRecord(*settings, record), expect);
    QCOMPARE(addressBlockForRecord(*settings, record), expect);  // "AddressInText" is on by default
}

void TestAddressBlocks::freeformBlockWithoutText()
{
    // Neither a record without text nor a null record may crash the lookups. QCOMPARE takes a null
    // and an empty string as equal, so these checks only say that the block is empty.
    auto settings = DatafileSettingsData::settings();
    QCOMPARE(freeformAddressBlockForRecord(*settings, RecordData::record()), QString());
    QCOMPARE(freeformAddressBlockForRecord(*settings, nullptr), QString());
    QCOMPARE(fieldBasedAddressBlockForRecord(*settings, nullptr), QString());
    QVERIFY(!contentOfFieldInRecord(*settings, "Name", nullptr));
}

// The expected number is the line after the one holding the marker, counted from 1, or 0 when
// there is no such line.
void TestAddressBlocks::lineFollowingLine_data()
{
    QTest::addColumn<QString>("marker");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("expect");

    QTest::newRow("line 3 of 5") << "~%" << "a\nb\nc ~%\nd\ne" << qint64(4);
    QTest::newRow("line 1") << "~%" << "~%\nA" << qint64(2);
    QTest::newRow("last line") << "~%" << "a\nb ~%" << qint64(0);
    QTest::newRow("last line ending in a line break") << "~%" << "a\nb ~%\n" << qint64(0);
    QTest::newRow("first occurrence counts") << "~%" << "x\n~%\n~%\ny" << qint64(3);
    QTest::newRow("not found") << "~%" << "a\nb\nc" << qint64(0);
    QTest::newRow("case matters") << "ab" << "AB\nx" << qint64(0);
    QTest::newRow("empty text") << "~%" << "" << qint64(0);
    // An empty marker counts as not found, although QString::indexOf() would report an empty
    // string at position 0.
    QTest::newRow("empty marker") << "" << "a\nb" << qint64(0);
    QTest::newRow("CR LF is one line break") << "~%" << "~%\r\n\r\nA" << qint64(2);
    QTest::newRow("CR LF ending the last line") << "~%" << "a\n~%\r\n" << qint64(0);
    QTest::newRow("CR") << "~%" << "a\r~%\rb" << qint64(3);
    QTest::newRow("next line character") << "~%" << QString("~%\u0085b") << qint64(2);
    QTest::newRow("marker holding a line break") << "~\n%" << "a~\n%\nb" << qint64(2);
}

void TestAddressBlocks::lineFollowingLine()
{
    QFETCH(QString, marker);
    QFETCH(QString, text);
    QFETCH(qint64, expect);
    QCOMPARE(lineFollowingLineWithStringInText(marker, text), expect);
}

void TestAddressBlocks::fieldBasedBlock_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QStringList>("values");  // Name, City, State, second City
    QTest::addColumn<QString>("expect");

    const QString usual = "[Name]\n[City], [State]";
    QTest::newRow("all fields") << usual << QStringList{"Jane", "Springfield", "CA"} << "Jane\nSpringfield, CA";
    // Without a city the second line would read ", CA"; the comma and the space at its start go
    // away with the missing value.
    QTest::newRow("city empty: leading comma removed") << usual << QStringList{"Jane", "", "CA"} << "Jane\nCA";
    QTest::newRow("name empty: no leading line break") << usual << QStringList{"", "Springfield", "CA"}
                                                       << "Springfield, CA";
    QTest::newRow("all empty") << usual << QStringList{} << "";
    // The middle line is left with ", " alone. Once that is removed the line is empty, and it is
    // dropped with its line break.
    QTest::newRow("only the comma left") << "[Name]\n[City], \n[State]" << QStringList{"Jane", "", "CA"}
                                         << "Jane\nCA";
    QTest::newRow("empty lines dropped") << "[Name]\n\n\n\n[State]" << QStringList{"Jane", "", "CA"}
                                         << "Jane\nCA";
    QTest::newRow("line of a space dropped") << "[Name]\n[City] \n[State]" << QStringList{"Jane", "", "CA"}
                                             << "Jane\nCA";
    QTest::newRow("unknown field contributes nothing") << "[Name]\n[Country]\n[State]"
                                                       << QStringList{"Jane", "", "CA"} << "Jane\nCA";
    QTest::newRow("names match exactly") << "[name]\n[State]" << QStringList{"Jane", "", "CA"} << "CA";
    // F2, the first City, has no value, and "Elsewhere" in F4 is not used in its place. The space
    // after the name stays, so line ends are not trimmed.
    QTest::newRow("first of two same names, even when empty") << "[Name] [City]"
                                                              << QStringList{"Jane", "", "", "Elsewhere"} << "Jane ";
    QTest::newRow("attachment characters in text dropped") << QString("[Name]\uFFFC\n[State]")
                                                           << QStringList{"Jane", "", "CA"} << "Jane\nCA";
    QTest::newRow("literal text only") << "Dear friend" << QStringList{} << "Dear friend";
    QTest::newRow("empty layout") << "" << QStringList{"Jane"} << "";
    // Lines are split at line feeds only, so the middle line still holds a CR. It is not empty and
    // is kept, unlike in the freeform block.
    QTest::newRow("CR is not a line break here") << "[Name]\r\n\r\n[State]" << QStringList{"Jane", "", "CA"}
                                                 << "Jane\r\n\r\nCA";
}

void TestAddressBlocks::fieldBasedBlock()
{
    QFETCH(QString, layout);
    QFETCH(QStringList, values);
    QFETCH(QString, expect);

    auto settings = DatafileSettingsData::settings();
    settings->setFields(fieldList(kFieldNames));
    settings->setAddressBlockLayout(layoutFrom(layout).toData());
    const auto record = recordWithFields(values);
    const QString block = fieldBasedAddressBlockForRecord(*settings, record);
    QCOMPARE(block, expect);
    QVERIFY(!block.startsWith(u'\n'));

    // The layout is used by addressBlockForRecord() only after this switch, since the address
    // comes from the text by default.
    settings->setAddressInText(false);
    QCOMPARE(addressBlockForRecord(*settings, record), expect);
}

void TestAddressBlocks::fieldBasedBlockWithUnreadableLayout_data()
{
    QTest::addColumn<plist::Value>("stored");
    QTest::newRow("missing") << plist::Value();
    QTest::newRow("not a property list") << plist::Value(QByteArray("\x04\x0bstreamtyped\x81\xe8\x03"));
    // An empty byte array is a stored value, unlike the null value of the first row, which leaves
    // the key out.
    QTest::newRow("empty data") << plist::Value(QByteArray(""));
    QTest::newRow("a string") << plist::Value("[Name]");
    // These bytes can be read as a property list, but the root is an array and not a layout's
    // dictionary.
    QTest::newRow("a property list of another kind") << plist::Value(plist::writeBinary(plist::Array::make()));
}

void TestAddressBlocks::fieldBasedBlockWithUnreadableLayout()
{
    QFETCH(plist::Value, stored);
    auto settings = DatafileSettingsData::settings();
    settings->setFields(fieldList(kFieldNames));
    // The value goes into the dictionary under its key and not through the setter, so that values
    // of other kinds, such as a string, can be stored too.
    if (!stored.isNull())
        settings->mutableDictionary()->insert("AddressBlockLayout", stored);
    // The fields and their values are all in place, so an empty block can come only from the
    // layout.
    QCOMPARE(fieldBasedAddressBlockForRecord(*settings, recordWithFields({"Jane", "Springfield", "CA"})), QString());
}

void TestAddressBlocks::contentOfField_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("expect");  // null: nothing

    QTest::newRow("found") << "Name" << QStringList{"Jane"} << "Jane";
    QTest::newRow("case differs") << "name" << QStringList{"Jane"} << QString();
    QTest::newRow("no such field") << "Country" << QStringList{"Jane"} << QString();
    // The field is defined but the record has no entry for it, and the result is no content at all
    // instead of an empty string.
    QTest::newRow("empty value") << "State" << QStringList{"Jane"} << QString();
    QTest::newRow("first definition of the name") << "City" << QStringList{"", "First", "", "Second"} << "First";
    // The first City decides even when it has no value; "Second" in F4 is not a fallback.
    QTest::newRow("later definitions never consulted") << "City" << QStringList{"", "", "", "Second"} << QString();
}

void TestAddressBlocks::contentOfField()
{
    QFETCH(QString, name);
    QFETCH(QStringList, values);
    QFETCH(QString, expect);

    auto settings = DatafileSettingsData::settings();
    auto fields = fieldList(kFieldNames);
    // The extra entry moves each definition one place down but leaves the identifiers alone, so
    // the values must still be found under F1 to F4.
    fields->insert(0, plist::Value("not a definition"));  // damaged entries are passed over
    settings->setFields(fields);
    const std::optional<QString> content = contentOfFieldInRecord(*settings, name, recordWithFields(values));
    // A null expectation stands for no result. The check uses isNull() and not isEmpty() because
    // an empty string would be a result.
    QCOMPARE(bool(content), !expect.isNull());
    if (content)
        QCOMPARE(*content, expect);
}

void TestAddressBlocks::addressBlockFollowsTheSetting()
{
    auto settings = DatafileSettingsData::settings();
    settings->setFields(fieldList(kFieldNames));
    settings->setAddressBlockLayout(layoutFrom("[City]").toData());
    // The record has both fields and text, so the block shows which source the setting picked.
    auto record = recordWithFields({"Jane", "Springfield"});
    record->setTextString("From the text\nline 2");
    record->fields()->insert("F1", 42);  // a value of the wrong kind counts as empty
    QVERIFY(!contentOfFieldInRecord(*settings, "Name", record));

    QCOMPARE(addressBlockForRecord(*settings, record), QString("From the text\nline 2"));
    settings->setAddressInText(false);
    QCOMPARE(addressBlockForRecord(*settings, record), QString("Springfield"));
    // The sort terms take the freeform block whatever the setting says.
    QCOMPARE(freeformAddressBlockForRecord(*settings, record), QString("From the text\nline 2"));
}

void TestAddressBlocks::layoutStoredForm_data()
{
    QTest::addColumn<QString>("layout");
    QTest::newRow("usual") << "[Name]\n[City], [State]";
    // Two chips side by side must be read back as two runs with no text between them.
    QTest::newRow("chips only") << "[A][B]";
    QTest::newRow("text only") << "to whom it may concern";
    QTest::newRow("empty") << "";
    // Covers a letter outside ASCII, a character stored as a surrogate pair, a tab, markup
    // characters and a field with an empty name.
    QTest::newRow("unusual characters") << QString("[N\u00e4me] \U0001F600\t&<>\n[]");
}

void TestAddressBlocks::layoutStoredForm()
{
    QFETCH(QString, layout);
    const AddressLayout original = layoutFrom(layout);
    const std::optional<AddressLayout> read = AddressLayout::readFromData(original.toData());
    // readFromData() gives an empty optional for data it can't read, so this check has to come
    // before the value is used.
    QVERIFY(read);
    QCOMPARE(*read, original);
}

void TestAddressBlocks::layoutFromAPeer()
{
    // A layout written by Python's plistlib, with a run of a kind we do not know.
    QByteArray out, err;
    // The doubled backslash puts the two characters \n into the Python source, where they become a
    // real line break in the Text value.
    const int code = testsupport::runPython(
        "import plistlib, sys\n"
        "sys.stdout.buffer.write(plistlib.dumps({'QKArchiveKind': 'AddressLayout', 'Runs': ["
        "{'FieldName': 'Name', 'FieldIdentifier': 'F1'}, {'Text': '\\n'}, {'Picture': b'x'}, 'odd',"
        "{'FieldName': 'City'}, {'Text': ', '}, {'Text': 'USA'}]}, fmt=plistlib.FMT_BINARY))\n",
        {}, &out, &err);
    // The script's error output is used as the failure message, so a missing or failing Python
    // shows its reason.
    QVERIFY2(code == 0, err.constData());
    const std::optional<AddressLayout> layout = AddressLayout::readFromData(out);
    QVERIFY(layout);
    // Seven entries are stored and four runs remain: the Picture entry and the plain string 'odd'
    // are skipped, and the last two texts become one.
    QCOMPARE(layout->runs().size(), 4);
    QCOMPARE(layout->runs().at(0), AddressLayoutRun::field("Name", "F1"));
    QCOMPARE(layout->runs().at(1), AddressLayoutRun::literal("\n"));
    // The stored run has no FieldIdentifier; it is still a field, with an empty identifier.
    QCOMPARE(layout->runs().at(2), AddressLayoutRun::field("City", ""));
    // ", " and "USA" were stored apart and are joined on reading, so neighbouring text runs end up
    // as one.
    QCOMPARE(layout->runs().at(3), AddressLayoutRun::literal(", USA"));
}

NORVANE_TEST_MAIN(TestAddressBlocks)
#include "test_addressblocks.moc"
