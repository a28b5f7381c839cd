// Fill Empty Fields, Replace Field Contents and Transfer Field Contents worked
// through their sheets: the field chosen from the pop-up (hidden fields too),
// the text typed, the transfer method and placement; what lands in the
// selected records (locked ones too), what is stamped, what the window shows
// afterwards, Cancel, and where the bulk field commands are refused.

#include "records_test_support.h"
#include "sheet_controls_test_support.h"

#include "FieldContentsSheets.h"
#include "FreeformTextView.h"
#include "text/AttributedString.h"
#include "text/Rtfd.h"

#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCursor>

using namespace recordstest;
using sheettest::choose;
using sheettest::click;
using sheettest::typeInto;

namespace {

// A name's position here plus one is the number passed to fieldId, so City at index 1 is read back
// as fieldId(2). Reordering the names would break the checks that use fixed numbers, and
// hideNotes, which expects Notes at index 2.
const QStringList kFieldNames{"Name", "City", "Notes"};

// Four records; City is empty in the second and third, Notes (hidden) everywhere but the first.
DatafileSpec citiesSpec()
{
    // The expected lists in the data tables below all follow from these four records. The third is
    // the odd one out: it has no freeform text and carries the extra flag that the row about
    // locked records depends on. Changing a value here means working through the tables again.
    DatafileSpec spec;
    spec.fieldNames = kFieldNames;
    spec.records.append(RecordSpec{{"Ann", "Rome", "n1"}, QStringLiteral("Visit")});
    spec.records.append(RecordSpec{{"Bob", "", ""}, QStringLiteral("Call")});
    spec.records.append(RecordSpec{{"Cy", "", ""}, QString(), {}, true});
    spec.records.append(RecordSpec{{"Di", "Oslo", ""}, QStringLiteral("Write")});
    return spec;
}

// "0110": whether each record of the catalog waits for the next synchronisation.
QString syncFlags(EditorWindowController *wc)
{
    // The string has one digit per record in catalog order, so it can be read against a selection
    // string such as "1101" position by position. A record the command visited but left with the
    // same value shows as 0, which is how the tests tell visited from changed.
    QString flags;
    for (qint64 i = 0; i < wc->session().catalog()->count(); ++i)
        flags += wc->session().recordAtCatalogIndex(i)->needsSync() ? QLatin1Char('1') : QLatin1Char('0');
    return flags;
}

// The texts come from the session's records, not from the text view. A change that exists only in
// the view does not appear here until it has been written back.
QStringList freeformTexts(EditorWindowController *wc)
{
    QStringList all;
    for (qint64 i = 0; i < wc->session().catalog()->count(); ++i)
        all.append(wc->session().recordAtCatalogIndex(i)->textString());
    return all;
}

// This reads the list's own model rather than the record, so a list that was not refreshed after a
// command gives a different answer from valueOf.
QString listCell(EditorWindowController *wc, int row, int column)
{
    QAbstractItemView *list = wc->editorTableController()->listTableView();
    return list->model()->index(row, column).data(Qt::DisplayRole).toString();
}

}  // namespace

class TestFieldContents : public QObject {
    Q_OBJECT

    DatafileFolder m_files{QStringLiteral("contents")};

    // Hiding Notes for each opened datafile lets the pop-up checks prove that hidden fields are
    // offered too. The result is null when opening fails, and the documents are closed by cleanup,
    // not by the tests.
    EditorWindowController *open(const DatafileSpec &spec)
    {
        EditorWindowController *wc = m_files.open(spec);
        if (wc)
            hideNotes(wc);
        return wc;
    }

    // The setting is changed in place in the field's dictionary, which does not mark the document
    // as edited. The tests rely on that when they later expect an unedited document.
    static void hideNotes(EditorWindowController *wc)
    {
        const plist::ArrayPtr fields = wc->settings()->fields();
        // The refusals test opens a datafile without fields. Without this check, asking for the
        // third field would reach past the end of the array.
        if (fields->size() == 3)
            fields->at(2).toDictionary()->insert(QStringLiteral("Show"), plist::Value(false));
        // The tables are set up again so that they take in the changed setting, and then the first
        // record is shown, so a test starts from a known record.
        wc->setupTables();
        wc->session().showRecordAtIndex(0);
    }

private Q_SLOTS:
    void initTestCase() { registerEditor(); }
    void cleanup()
    {
        TestDriver driver;
        closeAllDocuments(driver);
    }

    void fillAndReplace_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");  // typed; "paste:" pastes the rest
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QStringList>("after");  // the field in catalog order
        QTest::addColumn<bool>("edited");
        QTest::addColumn<QString>("stamped");

        const QString fill = QStringLiteral("fillEmptyFields:");
        const QString replace = QStringLiteral("replaceFieldContents:");
        // Only Bob and Cy have an empty City, so only they receive "Paris", and the flags come out
        // as "0110" although all four records are selected.
        QTest::newRow("fill writes where the field is empty, locked records too")
            << fill << "City" << "Paris" << "1111" << QStringList{"Rome", "Paris", "Paris", "Oslo"} << true << "0110";
        QTest::newRow("fill: line breaks and tabs become spaces")
            << fill << "City" << "paste:a\nb\tc" << "1111" << QStringList{"Rome", "a b c", "a b c", "Oslo"} << true
            << "0110";
        QTest::newRow("fill where nothing is empty changes nothing")
            << fill << "Name" << "X" << "1111" << QStringList{"Ann", "Bob", "Cy", "Di"} << false << "0000";
        // Empty fields were found and given an empty text, so the datafile counts as edited, but
        // no record's value differs from before and none is stamped. Compare the row above, where
        // no empty field is found and the document stays unedited.
        QTest::newRow("fill with an empty text marks the datafile only")
            << fill << "City" << "" << "1111" << QStringList{"Rome", "", "", "Oslo"} << true << "0000";
        // The selected records hold Rome and Oslo, so there is nothing to fill in them. The two
        // empty cities lie outside the selection and stay empty, and the document is not marked.
        QTest::newRow("fill only touches selected records")
            << fill << "City" << "Paris" << "1001" << QStringList{"Rome", "", "", "Oslo"} << false << "0000";
        QTest::newRow("fill a hidden field") << fill << "Notes" << "none" << "0111" << QStringList{"n1", "none", "none", "none"}
                                             << true << "0111";
        // Cy is left out of the selection and keeps its empty City. The three selected values all
        // differ from "Paris", so here the flags equal the selection.
        QTest::newRow("replace writes everywhere selected")
            << replace << "City" << "Paris" << "1101" << QStringList{"Paris", "Paris", "", "Paris"} << true << "1101";
        // Bob and Cy were empty already, so replacing with an empty text changes nothing in them.
        // Just Rome and Oslo are really emptied, which gives "1001" instead of "1111".
        QTest::newRow("replace with an empty text empties the field")
            << replace << "City" << "" << "1111" << QStringList{"", "", "", ""} << true << "1001";
        // Replace marks the document even when no value changes, unlike Fill. The stamp on a
        // record still depends on a difference: "Rome" over "Rome" leaves it at 0.
        QTest::newRow("replace with the same value stamps nothing")
            << replace << "City" << "Rome" << "1000" << QStringList{"Rome", "", "", "Oslo"} << true << "0000";
    }
    void fillAndReplace()
    {
        QFETCH(QString, action);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, selection);
        QFETCH(QStringList, after);
        QFETCH(bool, edited);
        QFETCH(QString, stamped);
        TestDriver driver;
        EditorWindowController *wc = open(citiesSpec());
        QVERIFY(wc);
        selectOnly(wc, selection);
        // The answer is registered before the command runs and is called once the sheet is up. It
        // captures the test's locals by reference, so they must outlive the wait below. A failed
        // check inside it returns from the lambda alone, not from the test function.
        driver.answerSheet([&](QWidget *dialog) {
            auto *sheet = sheettest::sheetOf<FieldTextSheetController>(dialog);
            QVERIFY(sheet);
            // All three fields are offered although Notes is hidden in the window.
            QCOMPARE(sheet->fieldNamesPopup()->count(), 3);
            QCOMPARE(sheet->fieldNamesPopup()->currentText(), QStringLiteral("Name"));
            QCOMPARE(sheet->replacementTextField()->text(), QString());
            QVERIFY(sheet->okayButton()->isEnabled());
            QVERIFY(choose(sheet->fieldNamesPopup(), field));
            // A line edit cannot be given a line break by typing, so this row goes through the
            // clipboard. The number 6 is the length of "paste:". The sheet's text field still
            // holds "a\nb\tc" after the paste, so the spaces expected in the records must come
            // from the command, not from the text field.
            if (text.startsWith(QLatin1String("paste:"))) {
                QGuiApplication::clipboard()->setText(text.mid(6));
                sheet->replacementTextField()->setFocus();
                QTest::keyClick(sheet->replacementTextField(), Qt::Key_V, Qt::ControlModifier);
                QCOMPARE(sheet->replacementTextField()->text(), text.mid(6));
            } else if (!text.isEmpty()) {
                QVERIFY(typeInto(sheet->replacementTextField(), text));
            }
            sheet->okayButton()->click();
        });
        // The result of perform tells whether the command could be run, not whether its work is
        // done. The records may be read only after waitForIdle has returned.
        QVERIFY(perform(wc, action));
        QVERIFY(driver.waitForIdle());
        QCOMPARE(driver.unexpected(), QStringList());
        QCOMPARE(catalogNames(wc, fieldId(kFieldNames.indexOf(field) + 1)), after);
        QCOMPARE(wc->document()->isDocumentEdited(), edited);
        QCOMPARE(syncFlags(wc), stamped);
        // The window shows what the records hold, in both views.
        const qint64 shownRow = wc->session().indexOfShownRecord();
        // The list has no column for the hidden Notes, so it is compared just for Name and City,
        // at indexes 0 and 1. The field table has a row for each field, hidden or not, with the
        // value in its column 1, so it is compared in all cases.
        const int column = kFieldNames.indexOf(field);
        if (column < 2)
            QCOMPARE(listCell(wc, int(shownRow), column), valueOf(wc->session().shownRecord(), fieldId(column + 1)));
        QCOMPARE(wc->editorTableController()->basicTableView()->model()->index(column, 1).data().toString(),
                 valueOf(wc->session().shownRecord(), fieldId(column + 1)));
    }

    void cancelChangesNothing_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("helpPage");
        QTest::newRow("fill") << "fillEmptyFields:" << "EditFields.html#fill-empty";
        QTest::newRow("replace") << "replaceFieldContents:" << "EditFields.html#replace";
        QTest::newRow("transfer") << "transferFieldContents:" << "EditFields.html#transfer";
    }
    // The lambda works through the base class FieldChoiceSheetController, so one body serves all
    // three sheets. A field and, where possible, a text are entered first, so that Cancel has
    // something to throw away.
    void cancelChangesNothing()
    {
        QFETCH(QString, action);
        QFETCH(QString, helpPage);
        TestDriver driver;
        EditorWindowController *wc = open(citiesSpec());
        driver.answerSheet([&](QWidget *dialog) {
            auto *sheet = sheettest::sheetOf<FieldChoiceSheetController>(dialog);
            QVERIFY(sheet);
            QVERIFY(choose(sheet->fieldNamesPopup(), QStringLiteral("City")));
            // The transfer sheet has no text to type, so the lookup gives null there and the step
            // is skipped.
            if (auto *text = dialog->findChild<QLineEdit *>(QStringLiteral("replacementText")))
                QVERIFY(typeInto(text, QStringLiteral("Paris")));
            // Help is clicked first to show that it opens the right page and leaves the sheet up.
            // The Cancel button can then still be used to end it.
            sheet->helpButton()->click();
            QCOMPARE(driver.openedURLs(), QStringList{testsupport::guidePageURL(helpPage)});
            sheet->cancelButton()->click();
        });
        QVERIFY(perform(wc, action));
        QVERIFY(driver.waitForIdle());
        QCOMPARE(catalogNames(wc, fieldId(2)), (QStringList{"Rome", "", "", "Oslo"}));
        QCOMPARE(freeformTexts(wc), (QStringList{"Visit", "Call", "", "Write"}));
        QVERIFY(!wc->document()->isDocumentEdited());
        QVERIFY(driver.logLines().contains(QStringLiteral("NSModalResponseCancel")));
    }

    // A datafile without fields offers "<none>", which does nothing but beep.
    void noFieldIsChosenWithNone()
    {
        // No sheet is shown in this test. The controller is filled with an empty list of fields
        // and handed straight to the function that normally runs when the sheet ends.
        TestDriver driver;
        EditorWindowController *wc = open(citiesSpec());
        auto *sheet = QKSheetController::controller<FillEmptyFieldsSheetController>();
        sheet->addFieldsToPopup(plist::Array::make());
        QCOMPARE(sheet->fieldNamesPopup()->count(), 1);
        QCOMPARE(sheet->fieldNamesPopup()->currentText(), QStringLiteral("<none>"));
        // The entry carries NoFieldTag in its user data, which lets it be told apart from a field
        // whatever its title says. The identifier is then empty, and that is what the end handler
        // has to cope with.
        QCOMPARE(sheet->fieldNamesPopup()->itemData(0, Qt::UserRole).toInt(), FieldChoiceSheetController::NoFieldTag);
        QCOMPARE(sheet->selectedFieldIdentifier(), QString());
        EditorWindowFieldsController::fillEmptyFieldsDidEnd(wc, sheet);
        QCOMPARE(driver.beeps(), 1);
        QVERIFY(!wc->document()->isDocumentEdited());
    }

    void transfer_data()
    {
        QTest::addColumn<QString>("method");     // the radio button's name
        QTest::addColumn<QString>("placement");  // the radio button's name
        QTest::addColumn<QStringList>("texts");  // afterwards, in catalog order
        QTest::addColumn<QStringList>("cities");
        QTest::addColumn<QString>("stamped");
        // Copying leaves the cities as they were. Bob and Cy have no City, so in each row their
        // text stays as it is, without a stray separator, and they are not stamped. That gives
        // "1001" throughout.
        const QStringList kept{"Rome", "", "", "Oslo"};
        QTest::newRow("copy to the start with a space") << "copyMethod" << "startSpace"
                                                        << QStringList{"Rome Visit", "Call", "", "Oslo Write"} << kept << "1001";
        QTest::newRow("to the start with a line break") << "copyMethod" << "startLine"
                                                        << QStringList{"Rome\nVisit", "Call", "", "Oslo\nWrite"} << kept
                                                        << "1001";
        QTest::newRow("to the start with two line breaks")
            << "copyMethod" << "startTwoLines" << QStringList{"Rome\n\nVisit", "Call", "", "Oslo\n\nWrite"} << kept << "1001";
        QTest::newRow("to the end after a space") << "copyMethod" << "endSpace"
                                                  << QStringList{"Visit Rome", "Call", "", "Write Oslo"} << kept << "1001";
        QTest::newRow("to the end after a line break") << "copyMethod" << "endLine"
                                                       << QStringList{"Visit\nRome", "Call", "", "Write\nOslo"} << kept
                                                       << "1001";
        QTest::newRow("to the end after two line breaks")
            << "copyMethod" << "endTwoLines" << QStringList{"Visit\n\nRome", "Call", "", "Write\n\nOslo"} << kept << "1001";
        // Bob and Cy were empty before the move, so emptying the field does not count as a change
        // for them and the flags are the same as for a copy.
        QTest::newRow("move empties the field") << "moveMethod" << "startSpace"
                                                << QStringList{"Rome Visit", "Call", "", "Oslo Write"}
                                                << QStringList{"", "", "", ""} << "1001";
    }
    // No selection is made here, so the command works on the selection the datafile opens with,
    // which covers all four records.
    void transfer()
    {
        QFETCH(QString, method);
        QFETCH(QString, placement);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, cities);
        QFETCH(QString, stamped);
        TestDriver driver;
        EditorWindowController *wc = open(citiesSpec());
        // The third record is shown first, so that finding index 0 shown at the end proves the
        // command moved the window there.
        wc->session().showRecordAtIndex(2);
        driver.answerSheet([&](QWidget *dialog) {
            auto *sheet = sheettest::sheetOf<TransferFieldContentsSheetController>(dialog);
            QVERIFY(sheet);
            // Both choices start at 0, which stands for copying to the start with a space.
            // typingInProgressIsKept depends on these defaults, as it never touches the radio
            // buttons.
            QCOMPARE(sheet->transferMethod(), 0);
            QCOMPARE(sheet->placement(), 0);
            QVERIFY(choose(sheet->fieldNamesPopup(), QStringLiteral("City")));
            // The button is found by its object name, which the data rows spell out. A misspelt
            // name gives null, and the check around click is there to report it.
            QVERIFY(click(dialog->findChild<QAbstractButton *>(method)));
            QVERIFY(click(dialog->findChild<QAbstractButton *>(placement)));
            sheet->okayButton()->click();
        });
        QVERIFY(perform(wc, QStringLiteral("transferFieldContents:")));
        QVERIFY(driver.waitForIdle());
        QCOMPARE(driver.unexpected(), QStringList());
        QCOMPARE(freeformTexts(wc), texts);
        QCOMPARE(catalogNames(wc, fieldId(2)), cities);
        QCOMPARE(syncFlags(wc), stamped);
        // The first selected record is shown, with its new text.
        QCOMPARE(wc->session().indexOfShownRecord(), 0);
        QCOMPARE(wc->freeformTextView()->rawString(), texts.first());
        // And the next write-back keeps it.
        wc->session().goToNextRecord();
        // Moving on writes the shown text back into its record. Had the view kept the old "Visit",
        // this step would overwrite the new text, and the comparison would catch it.
        QCOMPARE(freeformTexts(wc), texts);
    }

    void transferIntoAnEmptyTextAndAnOmittedRecord()
    {
        TestDriver driver;
        DatafileSpec spec = citiesSpec();
        // Bob gets a City and loses his text, so he is the case of a value going into an empty
        // text. The change has to be made before the datafile is opened from the specification.
        spec.records[1].values[1] = QStringLiteral("Bonn");
        spec.records[1].text.clear();
        EditorWindowController *wc = open(spec);
        selectOnly(wc, QStringLiteral("0110"));
        driver.answerSheet([&](QWidget *dialog) {
            auto *sheet = sheettest::sheetOf<TransferFieldContentsSheetController>(dialog);
            QVERIFY(choose(sheet->fieldNamesPopup(), QStringLiteral("City")));
            QVERIFY(click(dialog->findChild<QAbstractButton *>(QStringLiteral("endTwoLines"))));
            sheet->okayButton()->click();
        });
        QVERIFY(perform(wc, QStringLiteral("transferFieldContents:")));
        QVERIFY(driver.waitForIdle());
        // The separator is added even when there is no text before it, so Bob's result is two line
        // breaks and then "Bonn". Cy is selected but has no City and stays empty. Di has a City
        // but is not selected, so "Write" is untouched.
        QCOMPARE(freeformTexts(wc), (QStringList{"Visit", "\n\nBonn", "", "Write"}));
    }

    // Into rich text the characters take the style where they go in.
    void transferIntoRichText()
    {
        TestDriver driver;
        DatafileSpec spec = citiesSpec();
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        bold.setFontPointSize(12);
        // The rich text holds the same characters as the record's plain text, "Visit", all in
        // bold. Any character in the result that is not bold must therefore have come in without
        // taking over the style.
        spec.records[0].rtfd = text::writeRtfd(text::AttributedString(QStringLiteral("Visit"), bold));
        EditorWindowController *wc = open(spec);
        selectOnly(wc, QStringLiteral("1000"));
        driver.answerSheet([&](QWidget *dialog) {
            auto *sheet = sheettest::sheetOf<TransferFieldContentsSheetController>(dialog);
            QVERIFY(choose(sheet->fieldNamesPopup(), QStringLiteral("City")));
            QVERIFY(click(dialog->findChild<QAbstractButton *>(QStringLiteral("endLine"))));
            sheet->okayButton()->click();
        });
        QVERIFY(perform(wc, QStringLiteral("transferFieldContents:")));
        QVERIFY(driver.waitForIdle());
        const RecordDataPtr record = wc->session().recordForIdentifier(recordId(1));
        QCOMPARE(record->textString(), QStringLiteral("Visit\nRome"));
        const std::optional<text::AttributedString> rich = text::attributedStringFromRtfd(record->textRTFD());
        QVERIFY(rich.has_value());
        QCOMPARE(rich->string(), QStringLiteral("Visit\nRome"));
        // In "Visit\nRome" the line break is at index 5 and "Rome" runs from 6 to 9, so index 8 is
        // the "m", well inside the transferred characters.
        QCOMPARE(rich->attributesAtIndex(8).fontWeight(), int(QFont::Bold));
        // The window shows it so.
        QTextCursor cursor(wc->freeformTextView()->document());
        // A cursor's charFormat describes the character before its position. Position 9 therefore
        // looks at the character with index 8, the same one checked in the stored text above.
        cursor.setPosition(9);
        QCOMPARE(cursor.charFormat().fontWeight(), int(QFont::Bold));
    }

    // A long selection is shared out to several threads: every record gets its own value.
    void aLongSelection()
    {
        TestDriver driver;
        DatafileSpec spec;
        spec.fieldNames = kFieldNames;
        const int count = 6000;
        for (int i = 0; i < count; ++i) {
            // Each value carries its record's number, so a value that ended up in the wrong record
            // is noticed. Records whose number divides by three have no City and must come through
            // unchanged.
            RecordSpec r{{QStringLiteral("N%1").arg(i), i % 3 ? QStringLiteral("C%1").arg(i) : QString(), ""},
                         QStringLiteral("text %1").arg(i)};
            // Rich text goes into a sample of the records, at steps of 101. The checks below use
            // the same step and read the rich text without testing that it exists, so the two
            // numbers must be kept equal.
            if (i % 101 == 0)
                r.rtfd = text::writeRtfd(text::AttributedString(r.text));
            spec.records.append(r);
        }
        EditorWindowController *wc = open(spec);
        driver.answerSheet([&](QWidget *dialog) {
            auto *sheet = sheettest::sheetOf<TransferFieldContentsSheetController>(dialog);
            QVERIFY(choose(sheet->fieldNamesPopup(), QStringLiteral("City")));
            QVERIFY(click(dialog->findChild<QAbstractButton *>(QStringLiteral("moveMethod"))));
            QVERIFY(click(dialog->findChild<QAbstractButton *>(QStringLiteral("endLine"))));
            sheet->okayButton()->click();
        });
        QVERIFY(perform(wc, QStringLiteral("transferFieldContents:")));
        QVERIFY(driver.waitForIdle());
        // Identifiers start at 1, hence the i + 1. For i = 101 the remainder by three is 2, so
        // "text 101" becomes "text 101\nC101" and the record is stamped. For i = 303 it is 0, so
        // "text 303" stays and no stamp is set.
        for (int i = 0; i < count; i += 101) {
            const RecordDataPtr record = wc->session().recordForIdentifier(recordId(i + 1));
            const QString expected = QStringLiteral("text %1").arg(i) + (i % 3 ? QStringLiteral("\nC%1").arg(i) : QString());
            QCOMPARE(record->textString(), expected);
            QCOMPARE(text::attributedStringFromRtfd(record->textRTFD())->string(), expected);
            QCOMPARE(valueOf(record, fieldId(2)), QString());
            QCOMPARE(record->needsSync(), i % 3 != 0);
        }
    }

    // What is typed into the shown record before the command is not lost.
    void typingInProgressIsKept()
    {
        TestDriver driver;
        EditorWindowController *wc = open(citiesSpec());
        EditorTableController *tables = wc->editorTableController();
        // Row 1 is City. The hit then opens the field editor on it, End puts the insertion point
        // behind "Rome", and the plus sign makes "Rome+", which so far exists in the editor alone.
        tables->selectRow(1);
        tables->tableViewHit(nullptr);
        QVERIFY(tables->isEditing());
        QTest::keyClick(tables->fieldEditor(), Qt::Key_End);
        QTest::keyClicks(tables->fieldEditor(), QStringLiteral("+"));
        driver.answerSheet([&](QWidget *dialog) {
            auto *sheet = sheettest::sheetOf<TransferFieldContentsSheetController>(dialog);
            QVERIFY(choose(sheet->fieldNamesPopup(), QStringLiteral("City")));
            sheet->okayButton()->click();
        });
        // The edit is never ended by the test, so the command itself has to store it before it
        // reads City. Otherwise the text would become "Rome Visit" and the plus sign would be
        // missing from it.
        QVERIFY(perform(wc, QStringLiteral("transferFieldContents:")));
        QVERIFY(driver.waitForIdle());
        QCOMPARE(valueOf(wc->session().recordForIdentifier(recordId(1)), fieldId(2)), QStringLiteral("Rome+"));
        QCOMPARE(wc->session().recordForIdentifier(recordId(1))->textString(), QStringLiteral("Rome+ Visit"));
    }

    // Nothing selected: the commands run and change nothing but the mark Replace always sets.
    void aDatafileWithoutRecords_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("edited");
        // Fill marks the document when it meets an empty field, and without records it meets none.
        // Transfer and the move of all lines set the mark even though they had no record to work
        // on.
        QTest::newRow("fill") << "fillEmptyFields:" << false;
        QTest::newRow("replace") << "replaceFieldContents:" << true;
        QTest::newRow("transfer") << "transferFieldContents:" << true;
        QTest::newRow("move all lines") << "moveAllFreeformTextIntoFields:" << true;
        QTest::newRow("move the shown record's lines") << "moveCurrentFreeformTextIntoFields:" << false;
    }
    void aDatafileWithoutRecords()
    {
        QFETCH(QString, action);
        QFETCH(bool, edited);
        TestDriver driver;
        DatafileSpec spec = citiesSpec();
        spec.records.clear();
        EditorWindowController *wc = open(spec);
        QCOMPARE(wc->session().selectedRecordCount(), 0);
        // The commands ask in different ways. Moving all lines wants a confirmation in an alert,
        // moving the shown record's lines asks nothing, and the other three bring up a sheet. An
        // answer is registered just where one is needed.
        if (action == QLatin1String("moveAllFreeformTextIntoFields:")) {
            driver.answerAlertButton(QStringLiteral("OK"), QStringLiteral("Are you sure"));
        } else if (action != QLatin1String("moveCurrentFreeformTextIntoFields:")) {
            driver.answerSheet([&](QWidget *dialog) {
                auto *sheet = sheettest::sheetOf<FieldChoiceSheetController>(dialog);
                QVERIFY(choose(sheet->fieldNamesPopup(), QStringLiteral("City")));
                sheet->okayButton()->click();
            });
        }
        QVERIFY(perform(wc, action));
        QVERIFY(driver.waitForIdle());
        QCOMPARE(driver.unexpected(), QStringList());
        QCOMPARE(wc->session().catalog()->count(), 0);
        QCOMPARE(wc->document()->isDocumentEdited(), edited);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("enabled");
        const QStringList actions{"fillEmptyFields:", "replaceFieldContents:", "transferFieldContents:",
                                  "moveCurrentFreeformTextIntoFields:", "moveAllFreeformTextIntoFields:",
                                  "totalFieldContents:"};
        // Each of the six commands is paired with the five states, which makes thirty rows. A Sync
        // ID is the one state in which these commands stay available.
        for (const QString &action : actions) {
            const QByteArray a = action.toLatin1();
            QTest::newRow(a + " without fields") << action << "no fields" << false;
            QTest::newRow(a + " in a clone window") << action << "clone" << false;
            QTest::newRow(a + " while synchronising") << action << "syncing" << false;
            QTest::newRow(a + " where edits cannot be saved") << action << "password" << false;
            QTest::newRow(a + " with a Sync ID") << action << "sync id" << true;
        }
        // Adding a field is the other way round: a Sync ID keeps the set of fields.
        const QString addField = QStringLiteral("addFieldWithContent:");
        QTest::newRow("addFieldWithContent: without fields") << addField << "no fields" << true;
        QTest::newRow("addFieldWithContent: in a clone window") << addField << "clone" << false;
        QTest::newRow("addFieldWithContent: while synchronising") << addField << "syncing" << false;
        QTest::newRow("addFieldWithContent: where edits cannot be saved") << addField << "password" << false;
        QTest::newRow("addFieldWithContent: with a Sync ID") << addField << "sync id" << false;
    }
    void refusals()
    {
        QFETCH(QString, action);
        QFETCH(QString, state);
        QFETCH(bool, enabled);
        TestDriver driver;
        DatafileSpec spec = citiesSpec();
        if (state == QLatin1String("no fields")) {
            // The values go together with the names, as a record's values are matched to fields by
            // position.
            spec.fieldNames.clear();
            for (RecordSpec &r : spec.records)
                r.values.clear();
        } else if (state == QLatin1String("password")) {
            spec.settings->insert(QStringLiteral("Munge"), plist::Value(QStringLiteral("secret")));
        } else if (state == QLatin1String("sync id")) {
            spec.settings->insert(QStringLiteral("SyncID"), plist::Value(QStringLiteral("5C1D0000-0000-4000-A000-1")));
        }
        EditorWindowController *wc = open(spec);
        EditorWindowController *target = wc;
        // The command is sent to the clone, while wc remains the window the datafile was opened
        // in. In the other states both names mean the same window.
        if (state == QLatin1String("clone")) {
            target = openClone(wc);
        } else if (state == QLatin1String("syncing")) {
            wc->setNowSyncing(true);
        } else if (state != QLatin1String("no fields") && state != QLatin1String("password") &&
                   state != QLatin1String("sync id")) {
            // A state misspelt in the data table would otherwise run as an ordinary open datafile
            // and fail with a misleading message.
            QFAIL("unknown state");
        }
        // The available commands differ in what they ask, so a cancelled sheet and a cancelled
        // alert are both prepared. An answer may be left over, and a question nobody prepared for
        // is tolerated here, since the test is about availability.
        if (enabled) {
            driver.answerSheetWithCode(QKSheetController::NSModalResponseCancel);
            driver.answerAlertButton(QStringLiteral("Cancel"));
            driver.setFailOnUnexpected(false);
        }
        QCOMPARE(perform(target, action), enabled);
        QVERIFY(driver.waitForIdle());
        if (!enabled) {
            QVERIFY(driver.sheets().isEmpty());
            // Reached all the same, past the menu's validation, the command refuses with a beep.
            bool found = false;
            // The handler is taken from the window's own table of actions and called directly, so
            // the check that disabled the command above is not involved. The found flag makes the
            // test fail if the name is missing from the table, instead of passing without calling
            // anything.
            for (const EditorWindowAction &a : EditorWindowFieldsController::actions(target)) {
                if (a.name == action) {
                    found = true;
                    a.handler(nullptr);
                }
            }
            QVERIFY2(found, qPrintable(action));
            QVERIFY(driver.waitForIdle());
            // The count covers the attempt through perform as well. Exactly one beep means that
            // the disabled command stayed silent and that the direct call made the sound.
            QCOMPARE(driver.beeps(), 1);
            QVERIFY(driver.sheets().isEmpty());
            QCOMPARE(driver.alerts().size(), 0);
        }
        // The state is switched off before cleanup closes the documents. Whether refused or
        // cancelled, the command must have left the document unedited.
        wc->setNowSyncing(false);
        QVERIFY(!wc->document()->isDocumentEdited());
    }
};

// The test class is declared in a source file, so the code that Qt's moc generates for it has to
// be included after the class. Without it the Q_OBJECT members would not be defined at link time.
NORVANE_TEST_MAIN(TestFieldContents)
#include "test_field_contents.moc"
