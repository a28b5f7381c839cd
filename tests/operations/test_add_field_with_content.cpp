// Add Field with Content worked as a person works its sheet: the boxes and
// what they enable, the values it writes (prefix, numbers, zeros, suffix) into
// the selected records, the records it adds for the numbers, the auto-add
// settings, its bounds, the question about unsaved changes, Cancel, and where
// the command is refused.

#include "records_test_support.h"
#include "sheet_controls_test_support.h"

#include "AddFieldWithContentSheetController.h"
#include "NotificationCenter.h"
#include "QKKeyedRecordData.h"
#include "WriteQueue.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

using namespace recordstest;
using sheettest::click;
using sheettest::typeInto;

namespace {

using Sheet = AddFieldWithContentSheetController;

// The command goes to the window by its action name, as a menu would send it, so perform() also
// reports whether the window accepted it.
const QString kAction = QStringLiteral("addFieldWithContent:");

// Works the sheet from a script of steps separated by "|": "name=Text",
// "prefix=Text", "suffix=Text", "seq=Start", "add=End", "zeros=Digits" tick the
// box (when off) and type the text; "auto" ticks the auto-add box; "-prefix",
// "-suffix", "-zeros", "-seq", "-add" untick.
void work(Sheet *sheet, const QString &script)
{
    // A box that is already on is left alone, because a second click would turn it off. Empty text
    // still ticks the box, which is how "prefix=" gets a ticked box with nothing in its field.
    // QVERIFY2 returns from the lambda alone, so after a failure the remaining steps still run.
    const auto tickAndType = [](QCheckBox *box, QLineEdit *field, const QString &text) {
        if (!box->isChecked())
            QVERIFY2(click(box), qPrintable(box->objectName()));
        QVERIFY2(typeInto(field, text), qPrintable(field->objectName()));
    };
    // Steps run from left to right and the order matters: the boxes for adding records and for
    // zeros are disabled until "seq" has been ticked, and click() fails on a disabled box. An
    // empty script does nothing.
    for (const QString &step : script.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const QString key = step.section(QLatin1Char('='), 0, 0);
        // Takes the whole rest after the first "=", so the text may itself contain "=" and keeps
        // its spaces: "name= Code " types " Code ". A step without "=", such as "auto", gets empty
        // text.
        const QString text = step.section(QLatin1Char('='), 1);
        if (key == QLatin1String("name"))
            QVERIFY(typeInto(sheet->fieldNameField(), text));
        else if (key == QLatin1String("prefix"))
            tickAndType(sheet->staticPrefixCheck(), sheet->staticPrefixField(), text);
        else if (key == QLatin1String("suffix"))
            tickAndType(sheet->staticSuffixCheck(), sheet->staticSuffixField(), text);
        else if (key == QLatin1String("seq"))
            tickAndType(sheet->sequentialNumbersCheck(), sheet->startingNumberField(), text);
        else if (key == QLatin1String("add"))
            tickAndType(sheet->addRecordsCheck(), sheet->endingNumberField(), text);
        else if (key == QLatin1String("zeros"))
            tickAndType(sheet->leadingZeroesCheck(), sheet->digitCountField(), text);
        else if (key == QLatin1String("auto"))
            QVERIFY(click(sheet->autoAddContentCheck()));
        else if (key == QLatin1String("-prefix"))
            QVERIFY(click(sheet->staticPrefixCheck()));
        else if (key == QLatin1String("-suffix"))
            QVERIFY(click(sheet->staticSuffixCheck()));
        else if (key == QLatin1String("-zeros"))
            QVERIFY(click(sheet->leadingZeroesCheck()));
        else if (key == QLatin1String("-seq"))
            QVERIFY(click(sheet->sequentialNumbersCheck()));
        else if (key == QLatin1String("-add"))
            QVERIFY(click(sheet->addRecordsCheck()));
        else
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
}

// Which controls take input now, and OK: "start end zeros digits prefix suffix auto ok" as 0/1.
QString enabledState(Sheet *sheet)
{
    // The position in the string identifies the control, so the list below and the expected
    // strings in the tests must change together. For example "10100011" means that the start
    // field, the zeros box, the auto-add box and OK are enabled and the other four are not. The
    // box for adding records has no place in it and is checked separately.
    QString state;
    for (QWidget *w : std::initializer_list<QWidget *>{
             sheet->startingNumberField(), sheet->endingNumberField(), sheet->leadingZeroesCheck(),
             sheet->digitCountField(), sheet->staticPrefixField(), sheet->staticSuffixField(),
             sheet->autoAddContentCheck(), sheet->okayButton()})
        state += w->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return state;
}

// The command puts its field in front, so after a run this is the identifier of the new field.
// Before a run it would be that of the old first field, so tests have to call it afterwards. The
// datafile must have at least one field.
QString firstFieldIdentifier(EditorWindowController *wc)
{
    return wc->settings()->fields()->at(0).toDictionary()->value(QStringLiteral("Identifier")).toString();
}

}  // namespace

// The tests share one pattern: build a small datafile from a spec, open it, register the answers
// to the coming sheet or alert with a TestDriver, perform the command, wait for idle, then check
// the window, the settings and sometimes the saved file. Tests that expect the command to go
// through use run(); those that look at the sheet while it is up register their own handler.
class TestAddFieldWithContent : public QObject {
    Q_OBJECT

    DatafileFolder m_files{QStringLiteral("addfield")};

    // With a path argument the caller learns where the datafile lies, which the tests that read
    // the saved file need.
    EditorWindowController *open(const DatafileSpec &spec, QString *path = nullptr) { return m_files.open(spec, path); }

    // Runs the command with the script worked into the sheet, then OK (or Cancel).
    static void run(TestDriver &driver, EditorWindowController *wc, const QString &script, bool ok = true)
    {
        // The handler has to be registered before the command is performed, since the command is
        // what brings up the sheet. It captures the arguments by reference, so run() waits for
        // idle before it returns.
        driver.answerSheet([&](QWidget *dialog) {
            Sheet *sheet = sheettest::sheetOf<Sheet>(dialog);
            QVERIFY(sheet);
            work(sheet, script);
            (ok ? sheet->okayButton() : sheet->cancelButton())->click();
        });
        QVERIFY(perform(wc, kAction));
        QVERIFY(driver.waitForIdle());
        // Anything the driver met without a prepared answer fails here. A test whose command first
        // raises an alert must therefore register that answer before calling run().
        QCOMPARE(driver.unexpected(), QStringList());
    }

private Q_SLOTS:
    void initTestCase() { registerEditor(); }
    // Qt Test calls this after every data row as well as after every plain test, so no document,
    // edited or not, carries over into the next one. The test's own driver is gone by then, hence
    // a new one.
    void cleanup()
    {
        TestDriver driver;
        closeAllDocuments(driver);
    }

    // The number of added records is end - start + 1 less the number of selected records, and
    // nothing is added when that is zero or negative. Added records go after the last selected one
    // and continue its numbering.
    void valuesAndAddedRecords_data()
    {
        QTest::addColumn<QStringList>("names");    // the first field of each record ("" for an empty record)
        QTest::addColumn<QString>("selection");    // one flag per record
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("catalog");  // the old first field, "+" for an added record
        QTest::addColumn<QStringList>("values");   // the new field, in catalog order

        const QStringList abcd{"A", "B", "C", "D"};
        // The range holds 10 - 1 + 1 = 10 numbers. Four go to A to D, so six records are added for
        // 5 to 10. They stand before E, which is not selected and stays without a value.
        QTest::newRow("1 to 10 with four selected adds six after the last selected")
            << QStringList{"A", "B", "C", "D", "E"} << "11110" << "name=No|seq=1|add=10"
            << QStringList{"A", "B", "C", "D", "+", "+", "+", "+", "+", "+", "E"}
            << QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", ""};
        // 3 numbers less 5 selected records gives -2, so nothing is added. The end number limits
        // the adding and not the numbering, which goes on to 5.
        QTest::newRow("1 to 3 with five selected adds none and numbers all five")
            << QStringList{"A", "B", "C", "D", "E"} << "11111" << "name=No|seq=1|add=3"
            << QStringList{"A", "B", "C", "D", "E"} << QStringList{"1", "2", "3", "4", "5"};
        QTest::newRow("an end below the start adds none")
            << abcd << "1111" << "name=No|seq=5|add=3" << abcd << QStringList{"5", "6", "7", "8"};
        // Zeros are applied to the number before the prefix and suffix are joined on, so the digit
        // count covers the number alone: 7 becomes 007 and 10 becomes 010.
        QTest::newRow("prefix, zeros and suffix") << abcd << "1111" << "name=Ref|prefix=A-|seq=7|zeros=3|suffix=/x" << abcd
                                                  << QStringList{"A-007/x", "A-008/x", "A-009/x", "A-010/x"};
        QTest::newRow("a number longer than the digit count stays whole")
            << abcd << "1111" << "name=No|seq=998|zeros=3" << abcd << QStringList{"998", "999", "1000", "1001"};
        // The sign counts towards the three characters: -2 gets one zero and becomes "-02", while
        // 0 gets two and becomes "000". The zeros go between the sign and the digits.
        QTest::newRow("a negative number is padded after its sign")
            << abcd << "1111" << "name=No|seq=-2|zeros=3" << abcd << QStringList{"-02", "-01", "000", "001"};
        QTest::newRow("the prefix alone is the same everywhere")
            << abcd << "1111" << "name=Kind|prefix=Ref" << abcd << QStringList{"Ref", "Ref", "Ref", "Ref"};
        // B is skipped without using up a number, so C follows A with 2 rather than 3.
        QTest::newRow("only selected records get values")
            << abcd << "1011" << "name=No|seq=1" << abcd << QStringList{"1", "", "2", "3"};
        // Counting has to continue above the largest signed 32-bit integer: the first record takes
        // 2147483647 and the second 2147483648, so the sum must not wrap to a negative number.
        QTest::newRow("a number past the 32-bit range is clamped")
            << QStringList{"A", "B"} << "11" << "name=No|seq=2147483647" << QStringList{"A", "B"}
            << QStringList{"2147483647", "2147483648"};
        // The last record is empty: the move to it deletes it, and the count of new records follows.
        QTest::newRow("the records to add are counted after an empty one is deleted")
            << QStringList{"A", "B", ""} << "111" << "name=No|seq=1|add=5"
            << QStringList{"A", "B", "+", "+", "+"} << QStringList{"1", "2", "3", "4", "5"};
        // With no selected record to subtract, the full 3 - 1 + 1 = 3 records are added, and there
        // is no last selected record to place them after.
        QTest::newRow("an empty datafile gets every record")
            << QStringList{} << "" << "name=No|seq=1|add=3" << QStringList{"+", "+", "+"} << QStringList{"1", "2", "3"};
    }
    void valuesAndAddedRecords()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, selection);
        QFETCH(QString, script);
        QFETCH(QStringList, catalog);
        QFETCH(QStringList, values);
        TestDriver driver;
        DatafileSpec spec = namedRecords(names);
        // A record counts as empty when both its fields and its text are empty, so a row with the
        // name "" must have its text cleared too. The others get text that tells them apart from
        // added records.
        for (RecordSpec &r : spec.records)
            r.text = r.values.first().isEmpty() ? QString() : QStringLiteral("text of ") + r.values.first();
        EditorWindowController *wc = open(spec);
        QVERIFY(wc);
        selectOnly(wc, selection);
        run(driver, wc, script);

        QCOMPARE(wc->settings()->fields()->size(), 2);
        // Read after the run, when the new field stands at index 0 and the old one has moved to
        // index 1.
        const QString added = firstFieldIdentifier(wc);
        QStringList oldNames = catalogNames(wc, fieldId(1));
        // Turns added records into "+" for the comparison. An added record has "" in the old
        // field, which is normally not among the original names. In the row that starts with an
        // empty record, "" is among them, so the second condition also accepts a record whose name
        // and text are both empty.
        for (qsizetype i = 0; i < oldNames.size(); ++i) {
            const RecordDataPtr r = wc->session().recordAtCatalogIndex(i);
            if (!names.contains(oldNames.at(i)) || (oldNames.at(i).isEmpty() && r->textString().isEmpty()))
                oldNames[i] = QStringLiteral("+");
        }
        QCOMPARE(oldNames, catalog);
        QCOMPARE(catalogNames(wc, added), values);
        QVERIFY(wc->document()->isDocumentEdited());
        // The shown record is one of the originals and shows its value.
        QVERIFY(wc->session().shownRecord());
        // Row 0 of the table is the new field, because it was put in front, and column 1 holds the
        // value. This catches a table that was not reloaded after the values were written.
        QCOMPARE(wc->editorTableController()->basicTableView()->model()->index(0, 1).data().toString(),
                 valueOf(wc->session().shownRecord(), added));
    }

    // In either view the window goes on showing the record it showed (the last
    // selected one, after the moves that adding records makes).
    void theShownRecordStays_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("shown");
        // The second record is shown at the start. Without added records the window stays on it,
        // "#2". Adding moves the window to the last selected record, the third of three, so the
        // last row expects "#3".
        QTest::newRow("Basic view") << "Basic" << "name=No|seq=1" << "#2";
        QTest::newRow("List view") << "List" << "name=No|seq=1" << "#2";
        QTest::newRow("List view, records added") << "List" << "name=No|seq=1|add=6" << "#3";
    }
    void theShownRecordStays()
    {
        QFETCH(QString, mode);
        QFETCH(QString, script);
        QFETCH(QString, shown);
        TestDriver driver;
        DatafileSpec spec = namedRecords({"A", "B", "C"});
        // The view is part of the datafile's settings, so it has to be in the spec before the
        // window opens.
        spec.settings->insert(QStringLiteral("Mode"), plist::Value(mode));
        EditorWindowController *wc = open(spec);
        wc->session().showRecordAtIndex(1);
        run(driver, wc, script);
        QCOMPARE(wc->recordNumberButton()->text(), shown);
        // The button counts from 1 and the session from 0: "#3" loses its sign, becomes 3 and is
        // looked up at index 2. This ties the number on the button to the record that is really
        // shown.
        QCOMPARE(wc->session().shownRecord(), wc->session().recordAtIndex(shown.mid(1).toInt() - 1));
    }

    // The command is run twice on the same window. The first sheet is filled in and cancelled so
    // that the second can show that nothing of it survives.
    void theSheetAsItOpens()
    {
        TestDriver driver;
        EditorWindowController *wc = open(namedRecords({"A"}));
        driver.answerSheet([&](QWidget *dialog) {
            Sheet *sheet = sheettest::sheetOf<Sheet>(dialog);
            QVERIFY(sheet);
            for (QCheckBox *box : {sheet->sequentialNumbersCheck(), sheet->addRecordsCheck(), sheet->leadingZeroesCheck(),
                                   sheet->staticPrefixCheck(), sheet->staticSuffixCheck(), sheet->autoAddContentCheck()})
                QVERIFY2(!box->isChecked(), qPrintable(box->objectName()));
            // At the start the auto-add box is the one enabled control of the eight. OK is off
            // because there is neither a name nor any content.
            QCOMPARE(enabledState(sheet), QStringLiteral("00000010"));
            QVERIFY(!sheet->addRecordsCheck()->isEnabled());
            QCOMPARE(dialog->focusWidget(), sheet->fieldNameField());
            sheet->helpButton()->click();
            QCOMPARE(driver.openedURLs(), QStringList{testsupport::guidePageURL(QStringLiteral("EditFields.html#add-field"))});
            // What the last use left is gone.
            work(sheet, QStringLiteral("name=Left|prefix=P|seq=3"));
            // Cancelled with a name, a prefix and a start number filled in, which would have been
            // enough for OK.
            sheet->cancelButton()->click();
        });
        QVERIFY(perform(wc, kAction));
        QVERIFY(driver.waitForIdle());
        driver.answerSheet([&](QWidget *dialog) {
            Sheet *sheet = sheettest::sheetOf<Sheet>(dialog);
            QCOMPARE(sheet->fieldNameField()->text(), QString());
            QCOMPARE(sheet->staticPrefixField()->text(), QString());
            QVERIFY(!sheet->sequentialNumbersCheck()->isChecked());
            QCOMPARE(enabledState(sheet), QStringLiteral("00000010"));
            sheet->cancelButton()->click();
        });
        QVERIFY(perform(wc, kAction));
        QVERIFY(driver.waitForIdle());
        // Two cancelled sheets must leave the single original field and an unedited document, and
        // each must have logged its own cancel response.
        QCOMPARE(wc->settings()->fields()->size(), 1);
        QVERIFY(!wc->document()->isDocumentEdited());
        QCOMPARE(driver.logLines().count(QStringLiteral("NSModalResponseCancel")), 2);
    }

    // OK needs a name, at least one ticked kind of content (prefix, suffix or numbers), and text
    // in the field of each ticked box that is in force. Each row takes away or adds one of these.
    void enablingRules_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("state");  // start end zeros digits prefix suffix auto ok
        QTest::newRow("a name alone is not enough") << "name=F" << "00000010";
        QTest::newRow("a prefix box needs its text") << "name=F|prefix=" << "00001010";
        QTest::newRow("a name and a prefix") << "name=F|prefix=P" << "00001011";
        QTest::newRow("no name") << "prefix=P" << "00001010";
        // Ticking the numbers box enables the start field and the zeros box, but the end field
        // waits for its own box. OK stays off while the start is empty.
        QTest::newRow("numbers need a start") << "name=F|seq=" << "10100010";
        QTest::newRow("numbers with a start") << "name=F|seq=1" << "10100011";
        QTest::newRow("adding records needs an end") << "name=F|seq=1|add=" << "11100010";
        QTest::newRow("adding records with an end") << "name=F|seq=1|add=9" << "11100011";
        QTest::newRow("zeros need a digit count") << "name=F|seq=1|zeros=" << "10110010";
        QTest::newRow("zeros with a digit count") << "name=F|seq=1|zeros=4" << "10110011";
        // The zeros box was ticked with no digit count, which alone would keep OK off. Once
        // numbers are off the count no longer matters, the start field and zeros box are disabled
        // again, and the suffix is enough for OK.
        QTest::newRow("numbers turned off again: the suffix counts") << "name=F|seq=1|zeros=|-seq|suffix=S" << "00000111";
        QTest::newRow("a box turned off asks for nothing") << "name=F|prefix=|-prefix|suffix=S" << "00000111";
    }
    void enablingRules()
    {
        QFETCH(QString, script);
        QFETCH(QString, state);
        TestDriver driver;
        EditorWindowController *wc = open(namedRecords({"A"}));
        driver.answerSheet([&](QWidget *dialog) {
            Sheet *sheet = sheettest::sheetOf<Sheet>(dialog);
            work(sheet, script);
            // The state has to be read inside the handler, while the sheet is up and before Cancel
            // closes it.
            QCOMPARE(enabledState(sheet), state);
            sheet->cancelButton()->click();
        });
        QVERIFY(perform(wc, kAction));
        QVERIFY(driver.waitForIdle());
    }

    void theBoxesPutTheFocusIntoTheirFields()
    {
        TestDriver driver;
        EditorWindowController *wc = open(namedRecords({"A"}));
        driver.answerSheet([&](QWidget *dialog) {
            Sheet *sheet = sheettest::sheetOf<Sheet>(dialog);
            // The numbers box comes first and stays ticked through the loop, because the next two
            // boxes can't be clicked until it is on. The prefix and suffix boxes don't depend on
            // it.
            const QList<std::pair<QCheckBox *, QLineEdit *>> pairs{
                {sheet->sequentialNumbersCheck(), sheet->startingNumberField()},
                {sheet->addRecordsCheck(), sheet->endingNumberField()},
                {sheet->leadingZeroesCheck(), sheet->digitCountField()},
                {sheet->staticPrefixCheck(), sheet->staticPrefixField()},
                {sheet->staticSuffixCheck(), sheet->staticSuffixField()}};
            for (const auto &[box, field] : pairs) {
                QVERIFY(click(box));
                QCOMPARE(dialog->focusWidget(), field);
            }
            sheet->cancelButton()->click();
        });
        QVERIFY(perform(wc, kAction));
        QVERIFY(driver.waitForIdle());
    }

    // Follows one new field from the sheet through the settings, the records and the notification
    // to the saved file.
    void theNewFieldComesFirstAndRecordsAreStamped()
    {
        TestDriver driver;
        QString path;
        DatafileSpec spec = namedRecords({"A", "B"}, {QStringLiteral("Name"), QStringLiteral("City")});
        // A locked record is put among the selected ones to show that the lock does not keep the
        // command from writing its value.
        spec.records[1].locked = true;
        EditorWindowController *wc = open(spec, &path);
        driver.advanceClock(1.1);
        int formatChanges = 0;
        QObject context;
        // Registered before the command runs, and for this document alone, so the count covers
        // just this command. The expected count of 1 means one notification for the whole command,
        // not one for each record or step.
        NotificationCenter::defaultCenter().addObserver(
            &context, QStringLiteral("DatafileFieldFormatChangedNotification"), wc->document(),
            [&formatChanges](const Notification &) { ++formatChanges; });
        // One second of slack lets a stamp that was cut to whole seconds still pass: a test begun
        // at 5.7 seconds may produce a stamp of 5, which is later than 4.7.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        // The spaces around the name are deliberate: the name must arrive in the settings and the
        // file untrimmed.
        run(driver, wc, QStringLiteral("name= Code |seq=1"));

        const plist::DictionaryPtr field = wc->settings()->fields()->at(0).toDictionary();
        // The exact list of keys also shows that the command writes no further entries into the
        // field's dictionary.
        QCOMPARE(field->keys(), (QStringList{"Identifier", "Name", "Width"}));
        QCOMPARE(field->value("Name").toString(), QStringLiteral(" Code "));
        // The kind is checked and not the number, since a width stored as an integer would be a
        // different type in the file.
        QCOMPARE(field->value("Width").kind(), plist::Kind::Real);
        QCOMPARE(field->value("Identifier").toString().size(), 36);
        QCOMPARE(formatChanges, 1);
        // The locked record gets its value like the other; both are stamped for the next sync.
        QCOMPARE(selectedNames(wc, firstFieldIdentifier(wc)), (QStringList{"1", "2"}));
        for (qint64 i = 0; i < 2; ++i) {
            QVERIFY(wc->session().recordAtIndex(i)->needsSync());
            QVERIFY(wc->session().recordAtIndex(i)->modifiedDate().toDateTime() >= before);
        }
        // Basic view: the last field row is chosen.
        QCOMPARE(wc->editorTableController()->basicTableView()->currentIndex().row(), 2);

        wc->document()->saveDocument(nullptr);
        // Save gives the window back at once; the file is read once it is written.
        QVERIFY(WriteQueue::waitForAll(10000));
        // The script returns two lists: the field names in their stored order, and the value of
        // the first field for each catalog entry. The second goes from the catalog entry to the
        // record by its identifier, so it also proves that the saved values are keyed by the new
        // field's identifier.
        const QJsonDocument json = readWithPython(
            path, QStringLiteral("[[f['Name'] for f in d['Settings']['Fields']], "
                                 "[d['Records'][e['Identifier']]['Fields'][d['Settings']['Fields'][0]['Identifier']] "
                                 "for e in d['Catalog']]]"));
        QCOMPARE(json.array().at(0).toArray().toVariantList(), (QVariantList{" Code ", "Name", "City"}));
        QCOMPARE(json.array().at(1).toArray().toVariantList(), (QVariantList{"1", "2"}));
    }

    void aDatafileWithoutFieldsGetsItsFirst()
    {
        TestDriver driver;
        DatafileSpec spec;
        spec.records.append(RecordSpec{{}, QStringLiteral("one")});
        EditorWindowController *wc = open(spec);
        // Removed after opening, so that the key is really missing when the command runs, whatever
        // loading has put there. The command must then create the array itself and not just insert
        // into one.
        wc->settings()->mutableDictionary()->remove(QStringLiteral("Fields"));
        run(driver, wc, QStringLiteral("name=Only|prefix=x"));
        QCOMPARE(wc->settings()->fields()->size(), 1);
        QVERIFY(wc->settings()->mutableDictionary()->value(QStringLiteral("Fields")).isArray());
        QCOMPARE(valueOf(wc->session().recordAtIndex(0), firstFieldIdentifier(wc)), QStringLiteral("x"));
    }

    void autoAddSettings_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("settings");  // prefix|suffix|digits|last|number
        QTest::addColumn<QString>("next");      // the new field of the next New Record
        // The settings column reads prefix, suffix, digit count, last number and number switch.
        // Here the five records took 1 to 5, so 5 is stored as the last number and New Record
        // writes 5 + 1.
        QTest::newRow("numbers from 1 in five records: the next is 6")
            << "name=No|seq=1|auto" << "||0|5|1" << "6";
        // Unticking the box leaves the typed "P-" in its field, and the auto-add settings take it
        // from there. The next record gets the prefix, then 6 padded to three digits.
        QTest::newRow("the prefix box off keeps the prefix text")
            << "name=No|prefix=P-|seq=1|zeros=3|-prefix|auto" << "P-||3|5|1" << "P-006";
        // No number was given out, so both the counter and the switch are 0, and New Record writes
        // the suffix alone.
        QTest::newRow("without numbers the counter is 0") << "name=K|suffix=!|auto" << "|!|0|0|0" << "!";
    }
    void autoAddSettings()
    {
        QFETCH(QString, script);
        QFETCH(QString, settings);
        QFETCH(QString, next);
        TestDriver driver;
        EditorWindowController *wc = open(namedRecords({"A", "B", "C", "D", "E"}));
        run(driver, wc, script);
        auto s = wc->settings();
        QCOMPARE(s->autoAddContentFieldID(), firstFieldIdentifier(wc));
        // Joined in the order of the column's comment, with the switch written as 0 or 1, so that
        // a failure shows all five settings in one line.
        QCOMPARE(QStringList({s->autoAddPrefix(), s->autoAddSuffix(), QString::number(s->autoAddDigitCount()),
                              QString::number(s->lastAutoAddInteger()), QString::number(int(s->autoAddNumber()))})
                     .join(QLatin1Char('|')),
                 settings);
        // Performing New Record shows that the stored settings work together and not just that
        // they were stored.
        QVERIFY(perform(wc, QStringLiteral("addRecord:")));
        QCOMPARE(valueOf(wc->session().shownRecord(), firstFieldIdentifier(wc)), next);
    }

    void anExistingAutoAddFieldDisablesTheBox()
    {
        TestDriver driver;
        DatafileSpec spec = namedRecords({"A"});
        // The datafile already has an auto-add field. It can have one at a time, so the sheet must
        // not offer to replace it.
        spec.settings->insert(QStringLiteral("AutoAddContentFieldID"), plist::Value(fieldId(1)));
        EditorWindowController *wc = open(spec);
        driver.answerSheet([&](QWidget *dialog) {
            Sheet *sheet = sheettest::sheetOf<Sheet>(dialog);
            QVERIFY(!sheet->autoAddContentCheck()->isEnabled());
            // click() returns false here because the box did not react, and the setting checked at
            // the end must still name the old field.
            QVERIFY(!click(sheet->autoAddContentCheck()));
            sheet->cancelButton()->click();
        });
        QVERIFY(perform(wc, kAction));
        QVERIFY(driver.waitForIdle());
        QCOMPARE(wc->settings()->autoAddContentFieldID(), fieldId(1));
    }

    void boundsAreRefusedWithAnAlert_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("message");
        QTest::newRow("a digit count above the bound") << "name=No|seq=1|zeros=101" << "The digit count is too large.";
        // The zeros box is off again, so no value would be padded with this count. The auto-add
        // settings keep the count's text even so, and the bound therefore has to be checked for
        // them too.
        QTest::newRow("a digit count for the auto-add settings")
            << "name=No|seq=1|zeros=1000000|-zeros|auto" << "The digit count is too large.";
        // The bound applies to the records to be added and not to the end number: 10003 numbers
        // less the 2 selected records leaves 10001 to add.
        QTest::newRow("more records than the bound") << "name=No|seq=1|add=10003" << "Too many records to add.";
    }
    void boundsAreRefusedWithAnAlert()
    {
        QFETCH(QString, script);
        QFETCH(QString, message);
        TestDriver driver;
        EditorWindowController *wc = open(namedRecords({"A", "B"}));
        // The alert comes up during the click on OK, inside the sheet's handler, so its answer has
        // to be ready beforehand.
        driver.answerAlertButton(QStringLiteral("OK"), message);
        driver.answerSheet([&](QWidget *dialog) {
            Sheet *sheet = sheettest::sheetOf<Sheet>(dialog);
            work(sheet, script);
            sheet->okayButton()->click();
            // Refused: the sheet stays up for the user to mend the numbers.
            QVERIFY(dialog->isVisible());
            QCOMPARE(driver.alerts().size(), 1);
            sheet->cancelButton()->click();
        });
        QVERIFY(perform(wc, kAction));
        QVERIFY(driver.waitForIdle());
        QCOMPARE(driver.unexpected(), QStringList());
        // The bounds are checked before anything is written: no field, no record and no edited
        // mark may remain after a refusal.
        QCOMPARE(wc->settings()->fields()->size(), 1);
        QCOMPARE(wc->session().catalog()->count(), 2);
        QVERIFY(!wc->document()->isDocumentEdited());
    }

    void theBoundHolds()
    {
        TestDriver driver;
        EditorWindowController *wc = open(namedRecords({"A", "B"}));
        // The two existing records take 1 and 2, so this end number adds exactly the maximum. It
        // is built from the constant and follows it if the bound changes.
        const QString end = QString::number(Sheet::maximumAddedRecords + 2);
        run(driver, wc, QStringLiteral("name=No|seq=1|add=") + end);
        QCOMPARE(wc->session().catalog()->count(), Sheet::maximumAddedRecords + 2);
        // Index maximum + 1 is the last of maximum + 2 records counted from 0, and it must carry
        // the end number itself.
        QCOMPARE(valueOf(wc->session().recordAtIndex(Sheet::maximumAddedRecords + 1), firstFieldIdentifier(wc)), end);
    }

    void unsavedChangesAreSavedOrRevertedFirst_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("sheet");
        QTest::addColumn<QString>("onDisk");  // the first record's name in the file afterwards
        QTest::addColumn<QString>("shown");   // the first record's name in the window before the sheet
        QTest::newRow("Save Changes saves, then asks") << "Save Changes" << true << "changed" << "changed";
        QTest::newRow("Revert goes back to the file, then asks") << "Revert" << true << "A" << "A";
        QTest::newRow("Cancel does nothing") << "Cancel" << false << "A" << "changed";
    }
    // The sheet is cancelled wherever it appears, so what is in the file afterwards comes from the
    // answer to the question and not from adding a field.
    void unsavedChangesAreSavedOrRevertedFirst()
    {
        QFETCH(QString, button);
        QFETCH(bool, sheet);
        QFETCH(QString, onDisk);
        QFETCH(QString, shown);
        TestDriver driver;
        QString path;
        EditorWindowController *wc = open(namedRecords({"A", "B"}), &path);
        driver.advanceClock(1.1);
        // Writing straight into the record's dictionary bypasses the editing code, so the document
        // has to be told of the change on the next line. Without that it would count as unedited
        // and the question would not come.
        wc->session().shownRecord()->fields()->insert(fieldId(1), plist::Value(QStringLiteral("changed")));
        wc->session().setDatafileChanged();
        driver.answerAlertButton(button, QStringLiteral("Save changes or Revert to previously saved state before proceeding?"));
        QString seen;
        // A handler is registered just for the rows in which the sheet should appear. In the
        // Cancel row a sheet would then count as unexpected.
        if (sheet) {
            driver.answerSheet([&](QWidget *dialog) {
                // Taken while the sheet is up, to show that saving or reverting was finished by
                // then. The record is looked up by identifier, so the check does not depend on a
                // pointer from before the revert.
                seen = valueOf(wc->session().recordForIdentifier(recordId(1)), fieldId(1));
                sheettest::sheetOf<Sheet>(dialog)->cancelButton()->click();
            });
        }
        QVERIFY(perform(wc, kAction));
        QVERIFY(driver.waitForIdle());
        QCOMPARE(driver.unexpected(), QStringList());
        QCOMPARE(driver.alerts().size(), 1);
        const TestDriver::ShownAlert &alert = driver.alerts().first();
        // The question stands as an alert of its own, not as a sheet on the window, which is where
        // the command's sheet goes next.
        QVERIFY(!alert.sheet);
        QCOMPARE(alert.informative, QStringLiteral("After the new field is added, it will be filled with the values "
                                                   "that you specify, which must then be saved."));
        QCOMPARE(alert.buttons, (QStringList{"Save Changes", "Cancel", "Revert"}));
        QCOMPARE(driver.sheets().size(), sheet ? 1 : 0);
        // Without a sheet the handler never ran and "seen" is empty, so the Cancel row reads the
        // window's value directly: the unsaved change must still be there.
        if (sheet)
            QCOMPARE(seen, shown);
        else
            QCOMPARE(valueOf(wc->session().recordForIdentifier(recordId(1)), fieldId(1)), shown);
        const QJsonDocument json =
            readWithPython(path, QStringLiteral("[d['Records']['%1']['Fields']['%2']]").arg(recordId(1), fieldId(1)));
        QCOMPARE(json.array().at(0).toString(), onDisk);
    }

    // What a person typed into the shown record is kept and numbered like the rest.
    void typingInProgressIsKept()
    {
        TestDriver driver;
        EditorWindowController *wc = open(namedRecords({"A", "B"}));
        driver.advanceClock(1.1);
        EditorTableController *tables = wc->editorTableController();
        tables->selectRow(0);
        tables->tableViewHit(nullptr);
        QVERIFY(tables->isEditing());
        // The caret stands after the existing "A", so the keys complete it to "Alpha". The editing
        // is left open on purpose: the command has to commit it.
        QTest::keyClicks(tables->fieldEditor(), QStringLiteral("lpha"));
        // The document counts as edited now: the question comes first.
        driver.answerAlertButton(QStringLiteral("Save Changes"));
        run(driver, wc, QStringLiteral("name=No|seq=1"));
        QCOMPARE(valueOf(wc->session().recordForIdentifier(recordId(1)), fieldId(1)), QStringLiteral("Alpha"));
        QCOMPARE(valueOf(wc->session().recordForIdentifier(recordId(1)), firstFieldIdentifier(wc)),
                 QStringLiteral("1"));
    }
};

// The moc file is included after the class because Q_OBJECT is used inside a .cpp file, and the
// generated code needs the full class definition.
NORVANE_TEST_MAIN(TestAddFieldWithContent)
#include "test_add_field_with_content.moc"
