// Total Field Contents worked through its sheet: the fields ticked in its
// table, the money box; the summary record it adds after the last selected
// record (its totals, flag, text and stamp), earlier summary records left out,
// the alerts for values that are no numbers, and the locale's separator.

#include "records_test_support.h"
#include "sheet_controls_test_support.h"

#include "FreeformTextView.h"
#include "TotalFieldContentsSheetController.h"

#include <QCheckBox>
#include <QLocale>
#include <QPushButton>
#include <QTableView>

using namespace recordstest;
using sheettest::click;

namespace {

using Sheet = TotalFieldContentsSheetController;

// The name under which perform() starts the command; run() is the one place that uses it.
const QString kAction = QStringLiteral("totalFieldContents:");

// Records of two fields, Amount and Count, from "amount/count" strings; a
// leading "=" marks an earlier summary record.
DatafileSpec amounts(const QStringList &rows)
{
    // Builds the file from short strings: "1.5/" is Amount 1.5 with an empty Count, "/6" the
    // reverse, and "=100/" an earlier summary holding 100.
    DatafileSpec spec;
    spec.fieldNames = {QStringLiteral("Amount"), QStringLiteral("Count")};
    for (QString row : rows) {
        RecordSpec r;
        if (row.startsWith(QLatin1Char('='))) {
            r.isSum = true;
            // The mark has to go before the string is cut at the slash, or it would end up in the
            // Amount.
            row.remove(0, 1);
        }
        r.values = {row.section(QLatin1Char('/'), 0, 0), row.section(QLatin1Char('/'), 1, 1)};
        // Some text keeps a record from being empty even when both values are. The test of a
        // single empty record clears it, because there the command reuses the record instead of
        // adding one.
        r.text = QStringLiteral("row");
        spec.records.append(r);
    }
    return spec;
}

}  // namespace

// Drives the command from an opened datafile to the record it leaves shown. A slot builds a file
// with amounts(), opens it and may narrow the selection; run() then queues the sheet's answer,
// starts the command and waits until it has finished, after which the summary is read as the
// session's shown record. Two things outlast a single run and can affect the next: the
// application's default locale, which cleanup() resets, and the sheet's money box, which run()
// sets explicitly.
class TestTotalFieldContents : public QObject {
    Q_OBJECT

    DatafileFolder m_files{QStringLiteral("totals")};

    EditorWindowController *open(const DatafileSpec &spec, QString *path = nullptr) { return m_files.open(spec, path); }

    // Ticks the fields of the rows given ("0", "1", "01"), sets the money box, OK.
    static void run(TestDriver &driver, EditorWindowController *wc, const QString &rows, bool money)
    {
        // Capturing by reference works here because the sheet is opened, answered and closed
        // before this function returns.
        driver.answerSheet([&](QWidget *dialog) {
            Sheet *sheet = sheettest::sheetOf<Sheet>(dialog);
            QVERIFY(sheet);
            QVERIFY(!sheet->okayButton()->isEnabled());
            // Each character is a row number of the table, so "01" ticks the first two fields. The
            // count checked after the loop shows that every click took effect.
            for (const QChar row : rows)
                sheettest::clickCheckBox(sheet->fieldTableView(), row.digitValue(), TotalFieldsTableModel::AddColumn);
            QCOMPARE(sheet->enabledCount(), rows.size());
            // The sheet opens with the money box as it was last left, so it is clicked only when
            // it differs; a plain click would make the result depend on the tests run before.
            if (sheet->treatAsMoneyCheck()->isChecked() != money)
                QVERIFY(click(sheet->treatAsMoneyCheck()));
            QVERIFY(sheet->okayButton()->isEnabled());
            sheet->okayButton()->click();
        });
        QVERIFY(perform(wc, kAction));
        QVERIFY(driver.waitForIdle());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Fixes the point as decimal separator and the comma for thousands, whatever the machine
        // is set to; the expected sums are written that way.
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        registerEditor();
    }
    void cleanup()
    {
        TestDriver driver;
        closeAllDocuments(driver);
        // Undoes the German locale of one test. It stands here and not in that test so that it
        // also happens when a check there fails and returns early.
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    }

    void totals_data()
    {
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QString>("ticked");
        QTest::addColumn<bool>("money");
        QTest::addColumn<QString>("sums");     // Amount/Count of the summary record
        QTest::addColumn<QStringList>("data"); // the values the alerts name, in order

        const QStringList none;
        // With money the sum has two decimals: 1.5 + 2.25 = 3.75, and the empty third value
        // neither changes it nor brings up an alert.
        QTest::newRow("money: an empty value adds nothing") << QStringList{"1.5/", "2.25/", "/"} << "111" << "0" << true
                                                            << "3.75/" << none;
        // Without money 1.5 + 2.5 gives 4 and not 4. or 4.0.
        QTest::newRow("plain: no fraction left, no separator") << QStringList{"1.5/", "2.5/"} << "11" << "0" << false
                                                               << "4/" << none;
        QTest::newRow("two fields at once") << QStringList{"1/2", "3/4"} << "11" << "01" << false << "4/6" << none;
        QTest::newRow("only the ticked field") << QStringList{"1/2", "3/4"} << "11" << "1" << false << "/6" << none;
        // 1234.50 - 0.50 - 4 = 1230.00. The minus counts even with a space behind it, and the
        // result carries neither currency sign nor thousands separator.
        QTest::newRow("thousands separators, currency and signs")
            << QStringList{"$1,234.50/", "-0.50/", "- 4/"} << "111" << "0" << true << "1230.00/" << none;
        QTest::newRow("an earlier summary record is left out")
            << QStringList{"1/", "=100/", "2/"} << "111" << "0" << false << "3/" << none;
        QTest::newRow("omitted records are left out") << QStringList{"1/", "10/", "2/"} << "101" << "0" << false << "3/"
                                                      << none;
        // 3000000001 is above 2147483647, the largest signed 32-bit value, so a sum kept in an int
        // would come out wrong.
        QTest::newRow("beyond 32 bits") << QStringList{"3000000000/", "1/"} << "11" << "0" << false << "3000000001/"
                                        << none;
        // When no record is left to add, the result is 0.0 and not the 0.00 that two decimals
        // would give.
        QTest::newRow("every other record a summary: 0.0") << QStringList{"=5/", "=6/"} << "11" << "0" << true << "0.0/"
                                                           << none;
        QTest::newRow("a datafile without records gets the summary alone") << QStringList{} << "" << "0" << true << "0.0/"
                                                                            << none;
        // The leading digits of 12abc count as 12 and x as nothing: 12 + 1 = 13. Both values bring
        // up an alert, yet the sum is still made.
        QTest::newRow("values that are no numbers are named and added as read")
            << QStringList{"12abc/", "1/", "x/"} << "111" << "0" << false << "13/" << QStringList{"12abc", "x"};
    }
    void totals()
    {
        QFETCH(QStringList, records);
        QFETCH(QString, selection);
        QFETCH(QString, ticked);
        QFETCH(bool, money);
        QFETCH(QString, sums);
        QFETCH(QStringList, data);
        TestDriver driver;
        // One OK is queued for each value expected to be named, before the command runs, since the
        // alerts wait for an answer.
        for (qsizetype i = 0; i < data.size(); ++i)
            driver.answerAlertButton(QStringLiteral("OK"), QStringLiteral("Non-numeric data found in:"));
        EditorWindowController *wc = open(amounts(records));
        QVERIFY(wc);
        selectOnly(wc, selection);
        run(driver, wc, ticked, money);
        QCOMPARE(driver.unexpected(), QStringList());

        const RecordDataPtr summary = wc->session().shownRecord();
        QVERIFY(summary);
        QVERIFY(summary->isSum());
        QCOMPARE(valueOf(summary, fieldId(1)) + QLatin1Char('/') + valueOf(summary, fieldId(2)), sums);
        QCOMPARE(wc->session().catalog()->count(), records.size() + 1);
        // In every row that has records the last one is selected, so the summary has to be the
        // last record too.
        QCOMPARE(wc->session().indexOfShownRecord(), wc->session().lastIndex());
        QStringList named;
        for (const TestDriver::ShownAlert &alert : driver.alerts()) {
            QVERIFY(alert.sheet);
            QCOMPARE(alert.informative, QString());
            // Keeps what follows "Data: ", the offending value itself. Comparing the whole list
            // checks the number and order of the alerts as well.
            named.append(alert.message.section(QStringLiteral("Data: "), 1));
        }
        QCOMPARE(named, data);
    }

    void theSummaryRecord()
    {
        TestDriver driver;
        QString path;
        // The last record is not selected: the summary goes after the last selected one.
        EditorWindowController *wc = open(amounts({"1/", "2/", "9/"}), &path);
        driver.advanceClock(1.1);
        selectOnly(wc, QStringLiteral("110"));
        // Taken before the command and set back one second, so a stamp that drops fractions of a
        // second still passes.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        run(driver, wc, QStringLiteral("0"), true);
        const RecordDataPtr summary = wc->session().shownRecord();
        QCOMPARE(wc->session().catalog()->count(), 4);
        // Catalog index 2 is the third place: right behind the two selected records and before the
        // 9, which is neither added nor moved in front.
        QCOMPARE(wc->session().recordAtCatalogIndex(2), summary);
        QCOMPARE(valueOf(summary, fieldId(1)), QStringLiteral("3.00"));
        const QString text = QStringLiteral(
            "This record contains the result of summing one or more columns in other records.\n"
            "Its contents will be ignored when summing columns in the future.");
        QCOMPARE(summary->textString(), text);
        QVERIFY(!summary->textRTFD().isEmpty());
        // The view is checked besides the record, because the new record must also be shown and
        // not just stored.
        QCOMPARE(wc->freeformTextView()->rawString(), text);
        QVERIFY(summary->needsSync());
        QVERIFY(summary->modifiedDate().toDateTime() >= before);
        QCOMPARE(wc->editorTableController()->basicTableView()->model()->index(0, 1).data().toString(),
                 QStringLiteral("3.00"));
        QVERIFY(wc->document()->isDocumentEdited());
        // The other records are not touched.
        QVERIFY(!wc->session().recordAtCatalogIndex(0)->needsSync());

        // A second total leaves the first summary out.
        run(driver, wc, QStringLiteral("0"), true);
        // Counting the first summary would give 1 + 2 + 3 = 6.00. Taking in the unselected 9 would
        // give 12.00.
        QCOMPARE(valueOf(wc->session().shownRecord(), fieldId(1)), QStringLiteral("3.00"));
        wc->document()->saveDocument(nullptr);
        QVERIFY(driver.waitForIdle());
        // Reads the flags from the saved file in catalog order; get() supplies False for a record
        // without the key.
        const QJsonDocument json = readWithPython(
            path, QStringLiteral("[[d['Records'][e['Identifier']].get('IsSum', False) for e in d['Catalog']]]"));
        // The two summaries stand next to each other behind the records 1 and 2, with the 9 still
        // last.
        QCOMPARE(json.array().at(0).toArray().toVariantList(), (QVariantList{false, false, true, true, false}));
    }

    // A single empty record is itself the summary record.
    void anEmptyDatafileRecordIsTheSummary()
    {
        TestDriver driver;
        DatafileSpec spec = amounts({"/"});
        // Empty values alone are not enough: the text that amounts() puts in has to go as well
        // before the record counts as empty.
        spec.records[0].text.clear();
        EditorWindowController *wc = open(spec);
        run(driver, wc, QStringLiteral("01"), true);
        // Still one record, so the existing one was turned into the summary. Both ticked fields
        // read 0.0, as there was nothing to add.
        QCOMPARE(wc->session().catalog()->count(), 1);
        QCOMPARE(valueOf(wc->session().shownRecord(), fieldId(1)), QStringLiteral("0.0"));
        QCOMPARE(valueOf(wc->session().shownRecord(), fieldId(2)), QStringLiteral("0.0"));
        QVERIFY(wc->session().shownRecord()->isSum());
    }

    void theLocaleSeparator()
    {
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        TestDriver driver;
        // Point and comma swap roles here: 1234.5 + 0.75 = 1235.25, written with a comma and
        // without a thousands point. No selection is made, so the opened file has both records
        // selected.
        EditorWindowController *wc = open(amounts({"1.234,5/", "0,75/"}));
        run(driver, wc, QStringLiteral("0"), true);
        QCOMPARE(valueOf(wc->session().shownRecord(), fieldId(1)), QStringLiteral("1235,25"));
    }

    void theSheet()
    {
        TestDriver driver;
        DatafileSpec spec = amounts({"1/2"});
        spec.fieldNames.append(QStringLiteral("Hidden"));
        EditorWindowController *wc = open(spec);
        // Hidden after opening and before the sheet is built, to show that the sheet lists hidden
        // fields too. Changing the dictionary directly does not mark the document as edited, which
        // the check after Cancel relies on.
        wc->settings()->fields()->at(2).toDictionary()->insert(QStringLiteral("Show"), plist::Value(false));
        // Lives outside both answers because the first stores the state that the second compares
        // with.
        bool money = false;
        driver.answerSheet([&](QWidget *dialog) {
            Sheet *sheet = sheettest::sheetOf<Sheet>(dialog);
            QAbstractItemModel *model = sheet->fieldTableView()->model();
            QCOMPARE(model->rowCount(), 3);
            QStringList names, states;
            for (int row = 0; row < 3; ++row) {
                names.append(model->index(row, TotalFieldsTableModel::FieldsColumn).data().toString());
                states.append(QString::number(model->index(row, TotalFieldsTableModel::AddColumn).data(Qt::CheckStateRole).toInt()));
            }
            QCOMPARE(names, (QStringList{"Amount", "Count", "Hidden"}));
            QCOMPARE(states, (QStringList{"0", "0", "0"}));
            QCOMPARE(model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Add"));
            // Ticked and unticked again: OK goes off again.
            sheettest::clickCheckBox(sheet->fieldTableView(), 1, TotalFieldsTableModel::AddColumn);
            QVERIFY(sheet->okayButton()->isEnabled());
            sheettest::clickCheckBox(sheet->fieldTableView(), 1, TotalFieldsTableModel::AddColumn);
            QVERIFY(!sheet->okayButton()->isEnabled());
            // Left ticked on purpose: the second opening looks at this same row to show that ticks
            // are not remembered.
            sheettest::clickCheckBox(sheet->fieldTableView(), 2, TotalFieldsTableModel::AddColumn);
            // Read before the click, so the negated value is the state the box has afterwards. The
            // click itself makes sure that the remembered state differs from the one found.
            money = !sheet->treatAsMoneyCheck()->isChecked();
            QVERIFY(click(sheet->treatAsMoneyCheck()));
            sheet->cancelButton()->click();
        });
        QVERIFY(perform(wc, kAction));
        QVERIFY(driver.waitForIdle());
        // Cancel must add no summary record and leave the document unedited, although the money
        // box keeps its new state.
        QCOMPARE(wc->session().catalog()->count(), 1);
        QVERIFY(!wc->document()->isDocumentEdited());
        // Opened again: the fields start unticked, the money box as it was left.
        driver.answerSheet([&](QWidget *dialog) {
            Sheet *sheet = sheettest::sheetOf<Sheet>(dialog);
            QCOMPARE(sheet->fieldTableView()->model()->index(2, 1).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
            QCOMPARE(sheet->treatAsMoneyCheck()->isChecked(), money);
            QVERIFY(!sheet->okayButton()->isEnabled());
            sheet->cancelButton()->click();
        });
        QVERIFY(perform(wc, kAction));
        QVERIFY(driver.waitForIdle());
    }
};

NORVANE_TEST_MAIN(TestTotalFieldContents)
#include "test_total_field_contents.moc"
