// Every recognised telephone number of the selected records made a link,
// through the menu command: the fields and texts linked, the total told, the
// window afterwards, and a long run against the same work done record by
// record.

#include "records_test_support.h"

#include "EditorProgressSheet.h"
#include "EditorWindowLinksController.h"
#include "FreeformTextView.h"
#include "operations/TelephoneDefaults.h"
#include "text/AttributedString.h"
#include "text/Rtfd.h"

using namespace recordstest;

namespace {

const QString kCommand = QStringLiteral("createLinksForAllTelephoneNumbers:");

QByteArray rtfdOf(const QString &text)
{
    // The text is written without a link, so whatever linksOf finds later was put there by the
    // command.
    return text::writeRtfd(text::AttributedString(text));
}

// "text->address" for each link of a record's styled text.
QString linksOf(const RecordDataPtr &record)
{
    // Unreadable or absent styled text gives its own words, so a comparison can tell it from
    // styled text that has no links, which gives an empty string.
    const auto styled = text::attributedStringFromRtfd(record->textRTFD());
    if (!styled)
        return QStringLiteral("(no styled text)");
    QStringList links;
    for (const text::LinkRun &link : styled->links())
        links.append(styled->substring(link.range) + QStringLiteral("->") + link.address);
    return links.join(QLatin1Char(' '));
}

// Takes one template a line, as the user default stores them.
void setTemplates(const QString &templates)
{
    UserDefaults::standardUserDefaults().setObjectForKey(plist::Value(templates), QStringLiteral("PhoneNumberTemplates"));
}

}  // namespace

// The tests set templates, open a datafile and go through run(), which sends the command and waits
// for its total. The links are then read back from the records and, where it matters, from the
// view.
class TestTelephoneLinks : public QObject {
    Q_OBJECT

    DatafileFolder m_files{QStringLiteral("tel")};

    // Runs the command as its menu item does and answers the total.
    bool run(TestDriver &driver, EditorWindowController *wc, const QString &total)
    {
        // This and the answer below are set before the command is sent, because the sheet and the
        // alert may come up before perform returns.
        driver.leaveSheetOpen();  // the progress sheet, until the run ends it
        driver.answerAlertButton(QStringLiteral("OK"), total);
        if (!perform(wc, kCommand))
            return false;
        // The total appears when the work is done, which can be after perform has returned. A run
        // that shows none within 20 seconds counts as failed.
        if (!QTest::qWaitFor([&] { return !driver.alerts().isEmpty(); }, 20000))
            return false;
        // Exactly one alert with exactly this wording is accepted. A second run in the same test
        // therefore has to clear the driver's records first.
        return driver.waitForIdle() && driver.alertMessages() == QStringList{total} && driver.unexpected().isEmpty();
    }

private Q_SLOTS:
    void initTestCase() { registerEditor(); }
    // Set again before each test and row. The second template is written with digits and still has
    // to find 555 9876, so it stands for the pattern and not for that one number.
    void init() { setTemplates(QStringLiteral("nnn-nnnn\n555 1234")); }
    void cleanup()
    {
        TestDriver driver;
        closeAllDocuments(driver);
        UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("PhoneNumberTemplates"));
    }

    void linksFieldsAndTexts()
    {
        TestDriver driver;
        DatafileSpec spec = namedRecords({"A", "B", "C", "D"}, {"Name", "Phone"});
        // This record gives all three links of the first run: one for the whole Phone field and
        // two in the styled text.
        spec.records[0].values = QStringList{"A", "555-1234"};
        spec.records[0].text = QStringLiteral("home 555-1234, work 555 9876.");
        spec.records[0].rtfd = rtfdOf(spec.records[0].text);
        spec.records[1].values = QStringList{"B", "555-1234 home"};  // a field is linked only as a whole
        spec.records[2].text = QStringLiteral("555-1234");            // no styled text: only its fields
        spec.records[3].values = QStringList{"D", "555-1234"};        // not selected
        EditorWindowController *wc = m_files.open(spec);
        QVERIFY(wc);
        // One character for each record in order, so A, B and C are selected and D is not.
        selectOnly(wc, QStringLiteral("1110"));
        // B is shown at the start, so finding A shown afterwards proves that the command changed
        // the record.
        wc->session().showRecordAtIndex(1);
        QVERIFY(run(driver, wc, QStringLiteral("3 Links Added")));

        const RecordDataPtr a = wc->session().recordForIdentifier(recordId(1));
        QCOMPARE(valueOf(a, fieldId(2)), QStringLiteral("tel://555-1234"));
        // The space in 555 9876 is written as %20 in the address, while the linked text keeps it
        // as typed.
        QCOMPARE(linksOf(a), QStringLiteral("555-1234->tel://555-1234 555 9876->tel://555%209876"));
        // Making links changes the styled text only; the characters stay the same.
        QCOMPARE(a->textString(), spec.records[0].text);
        QVERIFY(!a->needsSync());  // links stamp nothing
        QCOMPARE(valueOf(wc->session().recordForIdentifier(recordId(2)), fieldId(2)), QStringLiteral("555-1234 home"));
        QCOMPARE(valueOf(wc->session().recordForIdentifier(recordId(4)), fieldId(2)), QStringLiteral("555-1234"));
        // The first selected record is shown, with its links.
        QCOMPARE(wc->session().shownRecord(), a);
        QCOMPARE(wc->freeformTextView()->rawString(), spec.records[0].text);
        QCOMPARE(text::TextStorage(wc->freeformTextView()->document()).links().size(), size_t(2));
        QVERIFY(wc->document()->isDocumentEdited());

        // Again: the linked field no longer matches; the text is linked and counted again.
        driver.clearRecords();
        QVERIFY(run(driver, wc, QStringLiteral("2 Links Added")));
        QCOMPARE(valueOf(a, fieldId(2)), QStringLiteral("tel://555-1234"));
        QCOMPARE(linksOf(a), QStringLiteral("555-1234->tel://555-1234 555 9876->tel://555%209876"));
    }

    void totals_data()
    {
        QTest::addColumn<QString>("templates");
        QTest::addColumn<bool>("mobile");
        QTest::addColumn<QString>("total");
        // The alert is compared word for word, so a total of one needs the singular.
        QTest::newRow("one link") << "nnn-nnnn" << false << "1 Link Added";
        QTest::newRow("no templates") << "" << false << "0 Links Added";
        // The same record and template as in the first row give 0 here. The run must still end
        // with its alert and with the progress sheet gone.
        QTest::newRow("a mobile datafile ends its sheet") << "nnn-nnnn" << true << "0 Links Added";
    }
    void totals()
    {
        QFETCH(QString, templates);
        QFETCH(bool, mobile);
        QFETCH(QString, total);
        // Replaces the templates init() has set, and must come before the command runs.
        setTemplates(templates);
        TestDriver driver;
        DatafileSpec spec = namedRecords({"A"}, {"Name", "Phone"});
        spec.records[0].text = QStringLiteral("call 555-1234");
        spec.records[0].rtfd = rtfdOf(spec.records[0].text);
        QString path;
        EditorWindowController *wc = nullptr;
        if (mobile) {
            // The mobile row differs in its extension, .nvm, and is written and opened in two
            // steps.
            path = m_files.filePath(QStringLiteral("phones.nvm"));
            wc = openEditor(writeDatafile(path, spec));
        } else {
            wc = m_files.open(spec, &path);
        }
        QVERIFY(wc);
        QVERIFY(run(driver, wc, total));
        QVERIFY(!wc->progressPanel() || !wc->progressPanel()->isVisible());
        // A run that adds no link must leave the document unedited.
        QCOMPARE(wc->document()->isDocumentEdited(), total != QLatin1String("0 Links Added"));
    }

    // The record shown and being edited when the command starts keeps the edit and gets its links.
    void theShownRecordKeepsItsEditAndLinks()
    {
        TestDriver driver;
        DatafileSpec spec = namedRecords({"A"}, {"Name", "Phone"});
        // The stored text has no number. A total of 1 can only come from what is typed below, so
        // the command must have taken the edit in before it looked for numbers.
        spec.records[0].text = QStringLiteral("call");
        spec.records[0].rtfd = rtfdOf(spec.records[0].text);
        EditorWindowController *wc = m_files.open(spec);
        QVERIFY(wc);
        FreeformTextView *view = wc->freeformTextView();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(3, 3));
        // The click puts the caret near the start; Ctrl+End moves it behind "call", so that the
        // typed text is appended.
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(view, QStringLiteral(" 555-1234"));
        QVERIFY(run(driver, wc, QStringLiteral("1 Link Added")));
        const RecordDataPtr a = wc->session().shownRecord();
        QCOMPARE(a->textString(), QStringLiteral("call 555-1234"));
        QCOMPARE(linksOf(a), QStringLiteral("555-1234->tel://555-1234"));
        // The view has to show the link as well as the record. If it did not, the write back below
        // would store the text without it.
        QCOMPARE(text::TextStorage(view->document()).links().size(), size_t(1));
        wc->updateCurrentRecord();  // what the window writes back keeps the link
        QCOMPARE(linksOf(a), QStringLiteral("555-1234->tel://555-1234"));
    }

    // A thousand records: the same links as the work done one record at a time.
    void aLongRunMatchesTheWorkDoneRecordByRecord()
    {
        setTemplates(QStringLiteral("nnn-nnnn\n(nnn) nnn-nnnn\nnnn nnnn"));
        TestDriver driver;
        DatafileSpec spec;
        spec.fieldNames = QStringList{"Name", "Phone"};
        for (int i = 0; i < 1000; ++i) {
            RecordSpec r;
            // Two of three records get a number that fits, such as 555-1001 for i = 1. The others,
            // such as "no 0", must stay as they are.
            r.values = QStringList{QStringLiteral("R%1").arg(i), i % 3 ? QStringLiteral("555-%1").arg(1000 + i)
                                                                       : QStringLiteral("no %1").arg(i)};
            // The three arg() calls fill %1 to %3, so the %20 in the last number stays in the text
            // as written. The remainders keep the home number at three and four digits: i = 0
            // gives 100 1000, i = 900 gives 100 1900.
            r.text = QStringLiteral("office (212) 555-%1, home %2 %3\nfax 55-12 or 555%204321")
                         .arg(1000 + i)
                         .arg(100 + i % 900)
                         .arg(1000 + i % 9000);
            // Every fifth record goes without styled text, so the run also meets records where
            // only the fields can be linked.
            if (i % 5)
                r.rtfd = rtfdOf(r.text);
            spec.records.append(r);
        }
        EditorWindowController *wc = m_files.open(spec);
        QVERIFY(wc);
        // The shown record as the command writes it back first.
        wc->updateCurrentRecord();
        const QStringList formats = telephone::telephoneNumberFormatsList();
        QList<EditorWindowLinksController::TelephoneLinks> expected;
        qint64 total = 0;
        for (int i = 0; i < 1000; ++i) {
            const RecordDataPtr r = wc->session().recordForIdentifier(recordId(i + 1));
            // The values stand in field order, Name then Phone, so positions in the result count
            // from 0 while fieldId counts from 1.
            EditorWindowLinksController::TelephoneRecord copy{r->identifier(),
                                                              {valueOf(r, fieldId(1)), valueOf(r, fieldId(2))},
                                                              r->textRTFD()};
            // The expected links are worked out before the command runs, because afterwards the
            // fields would already hold addresses and no longer match.
            expected.append(EditorWindowLinksController::linkTelephoneNumbers(copy, formats));
            total += expected.last().count;
        }
        // Guards against a comparison that passes because hardly anything was linked.
        QVERIFY(total > 1000);
        QVERIFY(run(driver, wc, QStringLiteral("%1 Links Added").arg(total)));
        for (int i = 0; i < 1000; ++i) {
            const RecordDataPtr r = wc->session().recordForIdentifier(recordId(i + 1));
            const EditorWindowLinksController::TelephoneLinks &e = expected.at(i);
            QString field = valueOf(r, fieldId(2));
            // Position 1 is Phone, the second field. A record with no entry for it has no new
            // value to compare.
            for (const auto &[position, value] : e.fields)
                if (position == 1)
                    QCOMPARE(field, value);
            // Where there is new styled text it must match byte for byte, not just in its links.
            if (e.rtfd)
                QCOMPARE(r->textRTFD(), *e.rtfd);
        }
    }

    void notInACloneWindow()
    {
        TestDriver driver;
        EditorWindowController *wc = m_files.open(namedRecords({"A"}));
        QVERIFY(wc);
        EditorWindowController *clone = openClone(wc);
        QVERIFY(!perform(clone, kCommand));
        // The first window allows the command, so the refusal above comes from the clone and not
        // from the datafile or the selection.
        QVERIFY(EditorWindowLinksController::validateAction(wc, kCommand));
    }
};

NORVANE_TEST_MAIN(TestTelephoneLinks)
#include "test_telephone_links.moc"
