// The freeform text's lines moved into the fields, in the shown record and in
// every selected record: which field gets which line, what stays of the text,
// the questions before each command, and where the window ends.

#include "records_test_support.h"

#include "FreeformTextView.h"
#include "text/AttributedString.h"
#include "text/Rtfd.h"

#include <QTextCursor>

using namespace recordstest;

namespace {

// The action names handed to perform(). kAll is also compared against in the tests below, because
// that command is expected to ask first even when no field holds anything.
const QString kCurrent = QStringLiteral("moveCurrentFreeformTextIntoFields:");
const QString kAll = QStringLiteral("moveAllFreeformTextIntoFields:");

// Fields F1... of the first record, joined by "|".
QString fieldsOf(EditorWindowController *wc, const RecordDataPtr &record)
{
    // Walks the session's fields and not the record's own values, so an empty field still gets its
    // place between the bars: three fields holding a, b and nothing give "a|b|". Field indexes
    // start at 0, the identifiers at 1.
    QStringList values;
    for (qint64 f = 0; f < wc->session().fieldCount(); ++f)
        values.append(valueOf(record, fieldId(int(f) + 1)));
    return values.join(QLatin1Char('|'));
}

// One record with fields F1 to Fn. The values may be fewer than the fields, or missing altogether;
// tests that need more records append them to the spec.
DatafileSpec withFields(int count, const QString &text, const QStringList &values = {})
{
    DatafileSpec spec;
    for (int f = 0; f < count; ++f)
        spec.fieldNames.append(QStringLiteral("F%1").arg(f + 1));
    spec.records.append(RecordSpec{values, text});
    return spec;
}

}  // namespace

// Each test opens a datafile of its own, queues the answer to the question it expects, performs
// the command by its action name and waits for the driver to be idle before it looks at the
// records. The answer has to be queued first, since the question comes up while the command runs.
class TestFreeformLines : public QObject {
    Q_OBJECT

    DatafileFolder m_files{QStringLiteral("lines")};

    EditorWindowController *open(const DatafileSpec &spec, QString *path = nullptr) { return m_files.open(spec, path); }

private Q_SLOTS:
    void initTestCase() { registerEditor(); }
    void cleanup()
    {
        // The test's own driver went out of scope when the test function returned, so closing the
        // documents needs a new one.
        TestDriver driver;
        closeAllDocuments(driver);
    }

    // Several texts appear under both commands because the results differ or must agree. With
    // "a\nb\n" and F3 holding "old", the current command leaves F3 as it is, while the command for
    // all records takes the empty piece after the last line feed as a third line and empties F3.
    void lines_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("fields");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("before");  // field values, "|" between them
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("rest");    // the freeform text afterwards

        // F1 takes a and F2 takes b. No field is left for c, so it stays in the text, without the
        // line feed that stood before it.
        QTest::newRow("current: three lines into two fields") << kCurrent << 2 << "a\nb\nc" << "" << "a|b" << "c";
        QTest::newRow("current: three lines into four fields")
            << kCurrent << 4 << "a\nb\nc" << "|||old" << "a|b|c|old" << "";
        QTest::newRow("current: a closing line feed leaves the next field alone")
            << kCurrent << 3 << "a\nb\n" << "||old" << "a|b|old" << "";
        // The empty second line counts as a line: y is replaced by nothing and c still lands in
        // F3, not in F2.
        QTest::newRow("current: an empty line empties its field") << kCurrent << 3 << "a\n\nc" << "x|y|z" << "a||c" << "";
        // Counted as two breaks, the pair would put an empty line into F2 and b into F3, giving
        // "a||b".
        QTest::newRow("current: a carriage return and line feed are one line break")
            << kCurrent << 3 << "a\r\nb" << "" << "a|b|" << "";
        QTest::newRow("all: three lines into two fields") << kAll << 2 << "a\nb\nc" << "" << "a|b" << "c";
        QTest::newRow("all: a closing line feed empties the next field")
            << kAll << 3 << "a\nb\n" << "||old" << "a|b|" << "";
        QTest::newRow("all: a carriage return and line feed are one line break")
            << kAll << 3 << "a\r\nb" << "" << "a|b|" << "";
        QTest::newRow("all: a carriage return alone breaks the line too") << kAll << 2 << "a\rb\rc" << "" << "a|b" << "c";
        QTest::newRow("all: tabs in a line become spaces") << kAll << 1 << "a\tb\nrest" << "" << "a b" << "rest";
        // The question is still expected here, but nothing may change, so lines() skips its checks
        // for an edited document in this row.
        QTest::newRow("all: no text leaves the fields") << kAll << 2 << "" << "x|y" << "x|y" << "";
    }
    void lines()
    {
        QFETCH(QString, action);
        QFETCH(int, fields);
        QFETCH(QString, text);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, rest);
        TestDriver driver;
        // Splitting an empty string gives one empty value, so rows with an empty "before" start
        // with empty fields.
        EditorWindowController *wc = open(withFields(fields, text, before.split(QLatin1Char('|'))));
        QVERIFY(wc);
        // The current command asks only when some field holds data. Taking the bars out of
        // "|||old" leaves "old", so it asks; an empty "before" leaves nothing, so it does not.
        const bool asks = action == kAll || !QString(before).remove(QLatin1Char('|')).isEmpty();
        if (asks)
            driver.answerAlertButton(QStringLiteral("OK"));
        QVERIFY(perform(wc, action));
        QVERIFY(driver.waitForIdle());
        QCOMPARE(driver.unexpected(), QStringList());
        // Checks both directions: a question that should come does, and an empty record is moved
        // without one.
        QCOMPARE(driver.alerts().size(), asks ? 1 : 0);
        const RecordDataPtr record = wc->session().recordForIdentifier(recordId(1));
        QCOMPARE(fieldsOf(wc, record), after);
        QCOMPARE(record->textString(), rest);
        // The record is the one shown, so the text view must have followed the change as well as
        // the record itself.
        QCOMPARE(wc->freeformTextView()->rawString(), rest);
        if (!text.isEmpty()) {
            QVERIFY(wc->document()->isDocumentEdited());
            QVERIFY(record->needsSync());
        }
        // After the command no field counts as the last one hit, whichever row ran.
        QCOMPARE(wc->session().lastHitField(), DatafileSession::NoHitField);
    }

    // There is no row for the current command with empty fields, since it asks nothing then;
    // lines() covers that case. In "x|" one filled field out of two is enough for the longer
    // warning.
    void theQuestions_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("values");  // of the shown record's fields
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("informative");
        QTest::addColumn<bool>("sheet");
        const QString replaced = QStringLiteral(
            "Current field data may be replaced by data from the Freeform Text Area.\n\n"
            "This change will become permanent the next time you save changes to the datafile.");
        QTest::newRow("current with field data")
            << kCurrent << "x|"
            << "Some records have fields that already contain data. Are you sure that you want to move Freeform Text Area "
               "data into fields?"
            << replaced << false;
        QTest::newRow("all with field data")
            << kAll << "x|"
            << "Some records have fields that already contain data. Are you sure that you want to move Freeform Text Area "
               "data into fields in all records?"
            << replaced << true;
        // With empty fields the command for all records still asks, but the message drops the
        // sentence about existing data and the informative text keeps only its last sentence.
        QTest::newRow("all without field data")
            << kAll << "|" << "Are you sure that you want to move Freeform Text Area data into fields in all records?"
            << "This change will become permanent the next time you save changes to the datafile." << true;
    }
    void theQuestions()
    {
        QFETCH(QString, action);
        QFETCH(QString, values);
        QFETCH(QString, message);
        QFETCH(QString, informative);
        QFETCH(bool, sheet);
        TestDriver driver;
        // Two lines for two fields: had the command gone ahead in spite of Cancel, the text would
        // be empty afterwards.
        EditorWindowController *wc = open(withFields(2, QStringLiteral("one\ntwo"), values.split(QLatin1Char('|'))));
        driver.answerAlertButton(QStringLiteral("Cancel"));
        QVERIFY(perform(wc, action));
        QVERIFY(driver.waitForIdle());
        QCOMPARE(driver.alerts().size(), 1);
        const TestDriver::ShownAlert &alert = driver.alerts().first();
        QCOMPARE(alert.message, message);
        QCOMPARE(alert.informative, informative);
        QCOMPARE(alert.buttons, (QStringList{"OK", "Cancel"}));
        // The question for all records hangs on the window as a sheet; the one for the current
        // record does not.
        QCOMPARE(alert.sheet, sheet);
        // Cancelled: nothing moved.
        QCOMPARE(wc->session().recordForIdentifier(recordId(1))->textString(), QStringLiteral("one\ntwo"));
        QVERIFY(!wc->document()->isDocumentEdited());
    }

    // Every selected record, omitted ones left alone; the last selected is shown afterwards.
    void allSelectedRecords()
    {
        TestDriver driver;
        // Record 1 has one line more than there are fields, record 2 is the one left out, record 3
        // has fewer lines than fields, and record 4 comes out even.
        DatafileSpec spec = withFields(2, QStringLiteral("a1\nb1\nc1"));
        spec.records.append(RecordSpec{{"kept", "kept"}, QStringLiteral("a2\nb2")});
        spec.records.append(RecordSpec{{"x", "y"}, QStringLiteral("a3"), {}, true});
        spec.records.append(RecordSpec{{}, QStringLiteral("a4\nb4")});
        EditorWindowController *wc = open(spec);
        // One digit a record, in order: 1, 3 and 4 are selected and 2 is not.
        selectOnly(wc, QStringLiteral("1011"));
        driver.answerAlertButton(QStringLiteral("OK"));
        QVERIFY(perform(wc, kAll));
        QVERIFY(driver.waitForIdle());
        QStringList fields, rests;
        for (int i = 1; i <= 4; ++i) {
            fields.append(fieldsOf(wc, wc->session().recordForIdentifier(recordId(i))));
            rests.append(wc->session().recordForIdentifier(recordId(i))->textString());
        }
        // Record 3 has only the line a3, which replaces x in F1; no line reaches F2, so y stays.
        // Record 2 keeps both its fields and its text.
        QCOMPARE(fields, (QStringList{"a1|b1", "kept|kept", "a3|y", "a4|b4"}));
        QCOMPARE(rests, (QStringList{"c1", "a2\nb2", "", ""}));
        QCOMPARE(wc->session().shownRecord(), wc->session().recordForIdentifier(recordId(4)));
        // The table must show the new value of F1 for record 4, which tells that the window was
        // brought up to date and not just the record.
        QCOMPARE(wc->editorTableController()->basicTableView()->model()->index(0, 1).data().toString(),
                 QStringLiteral("a4"));
        // Leaving the shown record keeps what the command did.
        wc->session().goToFirstRecord();
        QCOMPARE(wc->session().recordForIdentifier(recordId(4))->textString(), QString());
    }

    // A long selection is cut on several threads: every record gets its own lines.
    void aLongSelection()
    {
        TestDriver driver;
        DatafileSpec spec = withFields(2, QString());
        // withFields() has already put in one record, which would shift the numbering below.
        spec.records.clear();
        const int count = 6000;
        for (int i = 0; i < count; ++i) {
            RecordSpec r{{}, QStringLiteral("a%1\nb%1\nc%1").arg(i)};
            // Every 97th record, beginning with the first, also carries rich text, so both kinds
            // are mixed throughout the selection.
            if (i % 97 == 0)
                r.rtfd = text::writeRtfd(text::AttributedString(r.text));
            spec.records.append(r);
        }
        EditorWindowController *wc = open(spec);
        driver.answerAlertButton(QStringLiteral("OK"));
        QVERIFY(perform(wc, kAll));
        QVERIFY(driver.waitForIdle());
        // The same step as above, so the records looked at are the 62 with rich text, from 0 to
        // 5917. The number in each line shows whether a record got its own lines or another's.
        for (int i = 0; i < count; i += 97) {
            const RecordDataPtr record = wc->session().recordForIdentifier(recordId(i + 1));
            QCOMPARE(fieldsOf(wc, record), QStringLiteral("a%1|b%1").arg(i));
            QCOMPARE(record->textString(), QStringLiteral("c%1").arg(i));
            QVERIFY(record->needsSync());
        }
        // Identifiers start at 1, so record 98 was made with i = 97. Its rich text must have been
        // cut along with the plain text.
        const RecordDataPtr rich = wc->session().recordForIdentifier(recordId(98));
        QCOMPARE(text::attributedStringFromRtfd(rich->textRTFD())->string(), QStringLiteral("c97"));
    }

    // Rich text: the lines are cut from it, the rest keeps its style.
    void richTextKeepsItsStyle_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("current") << kCurrent;
        QTest::newRow("all") << kAll;
    }
    void richTextKeepsItsStyle()
    {
        QFETCH(QString, action);
        TestDriver driver;
        DatafileSpec spec = withFields(1, QStringLiteral("head\nbody"));
        QTextCharFormat italic;
        italic.setFontItalic(true);
        italic.setFontPointSize(12);
        // Only "body" is italic. Once the first line is cut off, that run has to begin at index 0
        // of what is left.
        text::AttributedString styled(QStringLiteral("head\n"));
        styled.appendString(QStringLiteral("body"), italic);
        spec.records[0].rtfd = text::writeRtfd(styled);
        EditorWindowController *wc = open(spec);
        // The only field is empty, so the current command asks nothing and an answer is queued
        // just for the other.
        if (action == kAll)
            driver.answerAlertButton(QStringLiteral("OK"));
        QVERIFY(perform(wc, action));
        QVERIFY(driver.waitForIdle());
        const RecordDataPtr record = wc->session().recordForIdentifier(recordId(1));
        QCOMPARE(valueOf(record, fieldId(1)), QStringLiteral("head"));
        QCOMPARE(record->textString(), QStringLiteral("body"));
        const std::optional<text::AttributedString> rich = text::attributedStringFromRtfd(record->textRTFD());
        QVERIFY(rich.has_value());
        QCOMPARE(rich->string(), QStringLiteral("body"));
        QVERIFY(rich->attributesAtIndex(0).fontItalic());
    }
};

NORVANE_TEST_MAIN(TestFreeformLines)
#include "test_freeform_lines.moc"
