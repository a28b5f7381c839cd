// The editor window driven as a person drives it: open a datafile, type into a
// field and into the freeform text, move to another record and back, save and
// reopen (the file read back by Python's plistlib), close and reopen, and a
// mobile datafile.

#include "test_editorwindow_support.h"

#include "ActionRouter.h"
#include "EditorTableController.h"
#include "EditorTableView.h"
#include "FieldEditor.h"
#include "FreeformTextView.h"
#include "text/Rtfd.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QStackedWidget>
#include <QTextCursor>

using namespace editortest;

namespace {

// These must match the identifiers in the three-records fixtures. The first three are the keys of
// a record's fields; kR1 is Ann's record and kR2 is Ben's.
const QString kName = QStringLiteral("0B7E5C10-1111-4A00-8000-00000000F001");
const QString kCity = QStringLiteral("0B7E5C10-1111-4A00-8000-00000000F002");
const QString kPhone = QStringLiteral("0B7E5C10-1111-4A00-8000-00000000F003");
const QString kR1 = QStringLiteral("5A0D1E20-2222-4B00-9000-000000000001");
const QString kR2 = QStringLiteral("5A0D1E20-2222-4B00-9000-000000000002");

QAbstractItemView *basicTable(EditorWindowController *wc)
{
    return wc->editorTableController()->basicTableView();
}

// Reads the model, not the painted cell. In the Basic view column 0 holds the field names and
// column 1 the values of the shown record.
QString cell(QAbstractItemView *table, int row, int column)
{
    return table->model()->index(row, column).data(Qt::DisplayRole).toString();
}

// visualRect() is in viewport coordinates, so the click has to go to the viewport and not to the
// table around it.
void clickCell(QAbstractItemView *table, int row, int column)
{
    const QRect rect = table->visualRect(table->model()->index(row, column));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
}

// Joins two buttons into one string, such as "#1|3 of 3 selected", so a single comparison covers
// the record's number and the selection.
QString statusLine(EditorWindowController *wc)
{
    return wc->recordNumberButton()->text() + QLatin1Char('|') + wc->selectionButton()->text();
}

// Python's plistlib reads the file: each record's fields, text and whether it has RTFD.
QString peerReading(const QString &path)
{
    // The first line is the most recent record, then comes one line per catalog entry: field
    // values in the order of the settings, the text with "/" for line breaks, and "rtfd" or
    // "none". With repr() the first line has quotes even when the value is empty; otherwise
    // trimmed() could remove it and shift the lines after it.
    const QString script = QStringLiteral(
        "import plistlib, sys\n"
        "d = plistlib.load(open(sys.argv[1], 'rb'))\n"
        "out = []\n"
        "for e in d['Catalog']:\n"
        "    r = d['Records'][e['Identifier']]\n"
        "    f = r.get('Fields', {})\n"
        "    names = [x['Identifier'] for x in d['Settings']['Fields']]\n"
        "    out.append('|'.join(f.get(n, '') for n in names) + '|' + r.get('TextString', '').replace('\\n', '/') + "
        "'|' + ('rtfd' if len(r.get('TextRTFD', b'')) > 0 else 'none'))\n"
        "print(repr(d['Settings'].get('MostRecentRecord', '')))\n"
        "print('\\n'.join(out))\n");
    QByteArray out, err;
    // An error is returned as the reading itself, so the test that compares it fails and shows
    // Python's message.
    const int rc = testsupport::runPython(script, {path}, &out, &err);
    if (rc != 0)
        return QStringLiteral("python failed: ") + QString::fromUtf8(err);
    // Without the trim, print's last line break would add an empty line when a caller splits the
    // text.
    return QString::fromUtf8(out).trimmed();
}

}  // namespace

// Each test works on its own copy of a fixture, so saving never touches the original. Edits go in
// through mouse and keyboard, and are then looked for in up to three places: the view, the record
// in memory and the file as Python reads it. The tests depend on when a value passes from one to
// the next, so the order of their steps matters.
class TestEditorWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { registerEditor(); }
    // Runs after failed tests too, so that no document stays open for the next one.
    void cleanup()
    {
        TestDriver driver;
        closeAllDocuments(driver);
    }

    void opensAtItsFirstRecord()
    {
        TestDriver driver;
        QTemporaryDir dir;
        EditorWindowController *wc = openEditor(copyFixture(dir, QStringLiteral("three-records.nv3")));
        QVERIFY(wc);
        DatafileDocument *doc = wc->document();
        QVERIFY(wc->window()->isVisible());
        // "[*]" is Qt's placeholder for the mark of a modified window; windowTitle() returns it as
        // written.
        QCOMPARE(wc->window()->windowTitle().remove(QStringLiteral("[*]")), QStringLiteral("three-records"));

        QAbstractItemView *table = basicTable(wc);
        QVERIFY(table);
        QCOMPARE(table->model()->rowCount(), 3);
        // The field hidden in List view has its row in Basic view.
        QCOMPARE(cell(table, 0, 0), QStringLiteral("Name"));
        QCOMPARE(cell(table, 2, 0), QStringLiteral("Phone"));
        QCOMPARE(cell(table, 0, 1), QStringLiteral("Ann Archer"));
        QCOMPARE(cell(table, 2, 1), QStringLiteral("555-0101"));
        QCOMPARE(statusLine(wc), QStringLiteral("#1|3 of 3 selected"));
        QCOMPARE(wc->freeformTextView()->rawString(), QStringLiteral("Ann met us in May.\nShe likes tea."));

        auto settings = doc->datafileSettings();
        QVERIFY(settings->settingExistsForKey(QStringLiteral("OpenToRecord")));
        QCOMPARE(settings->openToRecord(), 3);
        // Opening must not count as an edit. The document and its window each keep their own mark,
        // so both are checked.
        QVERIFY(!doc->isDocumentEdited());
        QVERIFY(!wc->window()->isWindowModified());
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void typingIntoAFieldCell()
    {
        TestDriver driver;
        QTemporaryDir dir;
        EditorWindowController *wc = openEditor(copyFixture(dir, QStringLiteral("three-records.nv3")));
        QVERIFY(wc);
        DatafileDocument *doc = wc->document();
        QAbstractItemView *table = basicTable(wc);
        // The pointer is kept through the test, so later changes to the shown record are seen
        // through it.
        const RecordDataPtr ann = wc->session().shownRecord();
        const plist::Date before = ann->modifiedDate();

        clickCell(table, 1, 1);
        FieldEditor *editor = wc->editorTableController()->fieldEditor();
        // The editor may take a moment to appear and get the focus; keys sent before that would be
        // lost.
        QTRY_VERIFY(editor->isVisible() && editor->hasFocus());
        // Moves the caret behind "Oslo" and drops any selection, so the X is added and does not
        // replace the value.
        QTest::keyClick(editor, Qt::Key_End);
        QTest::keyClicks(editor, QStringLiteral("X"));
        // Stamped at the first keystroke, and the document counts as edited.
        QCOMPARE_NE(ann->modifiedDate(), before);
        QVERIFY(ann->needsSync());
        QVERIFY(doc->isDocumentEdited());
        QVERIFY(wc->session().shownRecordDirty());

        // The tab in front is there to be cleaned: pasted after "OsloX" it has to come out as one
        // space.
        QApplication::clipboard()->setText(QStringLiteral("\tnorth"));
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(editor->string(), QStringLiteral("OsloX north"));
        // Tab moves on to the next field and stores the value.
        QTest::keyClick(editor, Qt::Key_Tab);
        QCOMPARE(ann->fields()->value(kCity).toString(), QStringLiteral("OsloX north"));
        QCOMPARE(cell(table, 1, 1), QStringLiteral("OsloX north"));
        // Field 2 follows City, which is field 1: Tab has moved the editing on as well as storing
        // the value.
        QCOMPARE(wc->editorTableController()->currentField(), quint64(2));
        QCOMPARE(driver.unexpected(), QStringList());
    }

    // Unlike Tab, which moves on, a write-back during typing must not take the user out of the
    // cell.
    void writingBackInPlaceReturnsToTheCell()
    {
        TestDriver driver;
        QTemporaryDir dir;
        EditorWindowController *wc = openEditor(copyFixture(dir, QStringLiteral("three-records.nv3")));
        QVERIFY(wc);
        QAbstractItemView *table = basicTable(wc);
        clickCell(table, 0, 1);
        FieldEditor *editor = wc->editorTableController()->fieldEditor();
        QTRY_VERIFY(editor->hasFocus());
        QTest::keyClick(editor, Qt::Key_End);
        QTest::keyClicks(editor, QStringLiteral("s"));
        // Called in the middle of editing, with the "s" still only in the field editor.
        wc->saveIfDifferentRecord(nullptr);
        // The value is in the record, and the same cell is in editing again.
        QCOMPARE(wc->session().shownRecord()->fields()->value(kName).toString(), QStringLiteral("Ann Archers"));
        QVERIFY(wc->isEditingField());
        QCOMPARE(wc->editorTableController()->currentField(), quint64(0));
        QCOMPARE(editor->string(), QStringLiteral("Ann Archers"));
        QCOMPARE(statusLine(wc), QStringLiteral("#1|3 of 3 selected"));
    }

    // While the user types, the view is ahead of the record: the stamp changes at once, but the
    // text is copied only by a write-back.
    void typingIntoTheFreeformText()
    {
        TestDriver driver;
        QTemporaryDir dir;
        EditorWindowController *wc = openEditor(copyFixture(dir, QStringLiteral("three-records.nv3")));
        QVERIFY(wc);
        DatafileDocument *doc = wc->document();
        FreeformTextView *text = wc->freeformTextView();
        const RecordDataPtr ann = wc->session().shownRecord();
        const plist::Date before = ann->modifiedDate();

        QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
        QVERIFY(wc->freeformTextAreaActive());
        // The click lands near the top of the text, so Ctrl+End is needed to type after its last
        // line.
        QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(text, QStringLiteral(" Green."));
        QCOMPARE(text->rawString(), QStringLiteral("Ann met us in May.\nShe likes tea. Green."));
        QCOMPARE_NE(ann->modifiedDate(), before);
        QVERIFY(doc->isDocumentEdited());
        // The record gets the text when the window writes it back, not before.
        QCOMPARE(ann->textString(), QStringLiteral("Ann met us in May.\nShe likes tea."));
        // The explicit write-back, which brings the record level with the view.
        wc->updateCurrentRecord();
        QCOMPARE(ann->textString(), QStringLiteral("Ann met us in May.\nShe likes tea. Green."));
    }

    // Leaves two edits behind, one in a field and one in the text, then moves away without saving.
    // Both have to be in Ann's record afterwards, and come back from it when she is shown again.
    void movingAwayWritesTheRecordBack()
    {
        TestDriver driver;
        QTemporaryDir dir;
        EditorWindowController *wc = openEditor(copyFixture(dir, QStringLiteral("three-records.nv3")));
        QVERIFY(wc);
        FreeformTextView *text = wc->freeformTextView();
        QAbstractItemView *table = basicTable(wc);
        const RecordDataPtr ann = wc->session().shownRecord();

        clickCell(table, 0, 1);
        FieldEditor *editor = wc->editorTableController()->fieldEditor();
        QTRY_VERIFY(editor->hasFocus());
        QTest::keyClick(editor, Qt::Key_End);
        QTest::keyClicks(editor, QStringLiteral(" Jr"));
        // Clicking into the text takes the focus from the field editor; the name typed there must
        // not be lost by that.
        QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
        QTest::keyClick(text, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClicks(text, QStringLiteral("Note: "));

        // Command-Apostrophe: the next record.
        QVERIFY(ActionRouter::sendAction(QStringLiteral("goToNextRecord:"), nullptr, wc->window()));
        QCOMPARE(statusLine(wc), QStringLiteral("#2|3 of 3 selected"));
        QCOMPARE(cell(table, 0, 1), QStringLiteral("Ben Baker"));
        // The start of Ben's text is enough to show that the text area has changed records along
        // with the table.
        QVERIFY2(text->rawString().startsWith(QStringLiteral("Introduced by uuid://") + kR1),
                 qPrintable(text->rawString()));

        QCOMPARE(ann->fields()->value(kName).toString(), QStringLiteral("Ann Archer Jr"));
        QCOMPARE(ann->textString(), QStringLiteral("Note: Ann met us in May.\nShe likes tea."));
        // The rich text is stored beside the plain one. Decoding it and comparing the strings
        // shows that both were written from the same state.
        const auto rich = text::attributedStringFromRtfd(ann->textRTFD());
        QVERIFY(rich);
        QCOMPARE(rich->string(), ann->textString());

        // Going back fills the window from the record, so this proves that the values were stored
        // and not merely left in the view.
        QVERIFY(ActionRouter::sendAction(QStringLiteral("goToPreviousRecord:"), nullptr, wc->window()));
        QCOMPARE(statusLine(wc), QStringLiteral("#1|3 of 3 selected"));
        QCOMPARE(cell(table, 0, 1), QStringLiteral("Ann Archer Jr"));
        QCOMPARE(text->rawString(), QStringLiteral("Note: Ann met us in May.\nShe likes tea."));
        // The record link stays raw text in the record left.
        QCOMPARE(wc->session().recordForIdentifier(kR2)->textString(),
                 QStringLiteral("Introduced by uuid://") + kR1 + QStringLiteral(" last year."));
    }

    void savingAndReopening()
    {
        TestDriver driver;
        QTemporaryDir dir;
        const QString path = copyFixture(dir, QStringLiteral("three-records.nv3"));
        EditorWindowController *wc = openEditor(path);
        QVERIFY(wc);
        DatafileDocument *doc = wc->document();
        // Comes before the edits, and the next line confirms that changes can be saved; the checks
        // on the file below rest on that.
        passGate(driver);
        QVERIFY(wc->session().canSaveChanges());

        QAbstractItemView *table = basicTable(wc);
        clickCell(table, 2, 1);
        FieldEditor *editor = wc->editorTableController()->fieldEditor();
        QTRY_VERIFY(editor->hasFocus());
        // Selects the whole value, so the number typed next replaces it.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, QStringLiteral("555-9999"));
        FreeformTextView *text = wc->freeformTextView();
        QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
        QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(text, QStringLiteral("!"));

        // Command-S.
        QVERIFY(ActionRouter::sendAction(QStringLiteral("saveDocument:"), nullptr, wc->window()));
        // The write may end after the action returns, so the file is read only once the driver is
        // idle.
        QVERIFY(driver.waitForIdle());
        QVERIFY(!doc->isDocumentEdited());
        QVERIFY(!wc->session().shownRecordDirty());
        // Four lines: the most recent record, then three records, so record n is at index n.
        const QStringList peer = peerReading(path).split(QLatin1Char('\n'));
        QCOMPARE(peer.size(), 4);
        // The line break in Ann's text reads as "/", and the "!" typed at its end follows the full
        // stop.
        QCOMPARE(peer.at(1), QStringLiteral("Ann Archer|Oslo|555-9999|Ann met us in May./She likes tea.!|rtfd"));
        // Cy has no text, which leaves nothing between the last two bars, and no rich text either.
        QCOMPARE(peer.at(3), QStringLiteral("Cy Carter|Tromsø|555-0303||none"));

        // The old document has to be gone before the path is opened again, so that the values
        // checked next come from the file and not from memory.
        doc->close();
        driver.processDeferredDeletes();
        EditorWindowController *wc2 = openEditor(path);
        QVERIFY(wc2);
        DatafileDocument *again = wc2->document();
        QCOMPARE(cell(basicTable(wc2), 2, 1), QStringLiteral("555-9999"));
        QCOMPARE(wc2->freeformTextView()->rawString(), QStringLiteral("Ann met us in May.\nShe likes tea.!"));
        QVERIFY(!again->isDocumentEdited());
    }

    // Moving between records edits nothing, yet closing has to store which one was shown, and
    // reopening has to start there.
    void closingRemembersTheShownRecord()
    {
        TestDriver driver;
        QTemporaryDir dir;
        const QString path = copyFixture(dir, QStringLiteral("three-records.nv3"));
        EditorWindowController *wc = openEditor(path);
        QVERIFY(wc);
        passGate(driver);
        // Two steps, from #1 to #3: neither the first record nor its neighbour could pass by
        // accident.
        QVERIFY(ActionRouter::sendAction(QStringLiteral("goToNextRecord:"), nullptr, wc->window()));
        QVERIFY(ActionRouter::sendAction(QStringLiteral("goToNextRecord:"), nullptr, wc->window()));
        QCOMPARE(statusLine(wc), QStringLiteral("#3|3 of 3 selected"));

        // The close button: no record was edited, so no question. Its write ends
        // after the window; a reader sees the old file until then.
        wc->window()->close();
        QVERIFY(driver.waitForIdle());
        driver.processDeferredDeletes();
        QCOMPARE(DocumentController::sharedDocumentController().documents(), QList<Document *>());
        const QString peer = peerReading(path);
        // The single quotes come from repr() in the Python script and belong to the expected text.
        QVERIFY2(peer.startsWith(QStringLiteral("'5A0D1E20-2222-4B00-9000-000000000003'")), qPrintable(peer));

        EditorWindowController *again = openEditor(path);
        QVERIFY(again);
        QCOMPARE(statusLine(again), QStringLiteral("#3|3 of 3 selected"));
        QCOMPARE(cell(basicTable(again), 0, 1), QStringLiteral("Cy Carter"));
        QCOMPARE(driver.unexpected(), QStringList());
    }

    // Closing with "Don't Save" has to separate two things: the shown record is still stored,
    // while the edits are dropped.
    void closingWithoutSavingKeepsTheShownRecordOnly()
    {
        TestDriver driver;
        QTemporaryDir dir;
        const QString path = copyFixture(dir, QStringLiteral("three-records.nv3"));
        EditorWindowController *wc = openEditor(path);
        QVERIFY(wc);
        DatafileDocument *doc = wc->document();
        passGate(driver);
        QVERIFY(ActionRouter::sendAction(QStringLiteral("goToNextRecord:"), nullptr, wc->window()));
        FreeformTextView *text = wc->freeformTextView();
        QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
        QTest::keyClicks(text, QStringLiteral("discarded "));
        QVERIFY(doc->isDocumentEdited());

        // The answer is prepared before the close, which brings up the alert.
        driver.answerAlertButton(QStringLiteral("Don't Save"));
        wc->window()->close();
        driver.waitForIdle();
        driver.processDeferredDeletes();
        // Exactly one question, for one edited document.
        QCOMPARE(driver.alerts().size(), 1);
        const QStringList peer = peerReading(path).split(QLatin1Char('\n'));
        // The file names Ben's record as the most recent, so it was written at the close even
        // though the edits were refused.
        QCOMPARE(peer.at(0), QStringLiteral("'") + kR2 + QStringLiteral("'"));
        // Index 2 is Ben's line. Searching it for the typed word works wherever the click had put
        // the caret.
        QVERIFY(!peer.at(2).contains(QStringLiteral("discarded")));
    }

    // Types into the text of a mobile datafile and leaves the record, the same path by which a
    // desktop datafile gets its rich text.
    void aMobileDatafileKeepsPlainTextOnly()
    {
        TestDriver driver;
        QTemporaryDir dir;
        const QString path = copyFixture(dir, QStringLiteral("three-records.nvm"));
        EditorWindowController *wc = openEditor(path);
        QVERIFY(wc);
        QVERIFY(wc->document()->isMobile());
        passGate(driver);
        FreeformTextView *text = wc->freeformTextView();
        QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
        QTest::keyClick(text, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClicks(text, QStringLiteral("M "));
        // Moving on writes the text back; until then the record would still hold the old one.
        QVERIFY(ActionRouter::sendAction(QStringLiteral("goToNextRecord:"), nullptr, wc->window()));
        // Looked up by identifier, because the window shows Ben's record by now.
        const RecordDataPtr ann = wc->session().recordForIdentifier(kR1);
        QCOMPARE(ann->textString(), QStringLiteral("M Ann met us in May.\nShe likes tea."));
        QCOMPARE(ann->textRTFD(), QByteArray());
        // Save does nothing for a mobile datafile; its window still shows the edits.
        QVERIFY(ActionRouter::sendAction(QStringLiteral("saveDocument:"), nullptr, wc->window()));
        QVERIFY(driver.waitForIdle());
        // Covers all records at once: a single "rtfd" in the reading of the file would fail it.
        QVERIFY(!peerReading(path).contains(QStringLiteral("rtfd")));
    }
};

NORVANE_TEST_MAIN(TestEditorWindow)
#include "test_editorwindow.moc"
