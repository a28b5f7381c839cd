// Edits are never lost without a word: a window that cannot save refuses them
// in every editor and says why; every command that sorts, reselects or shows
// the record again writes the shown record back first; Save As saves as the
// datafile's own type under its own title; and the window's widgets are never
// reached once the window is gone.

#include "test_fieldtable_support.h"

#include "ActionRouter.h"
#include "EditorStatusBar.h"
#include "EditorTableView.h"
#include "FieldEditor.h"
#include "FreeformTextView.h"
#include "MenuItem.h"
#include "NotificationCenter.h"
#include "QKSharedController.h"
#include "WindowTracker.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>

using namespace tabletest;

namespace {

// Compared whole with both the status line's label and the lock button's tooltip, so a change of
// wording in the window has to be made here too.
const QString kPasswordReason = QStringLiteral("This datafile has a password: changes to it cannot be saved.");

// The application's shared menus the window uses: Sort Tasks, the Save As item
// and the item of the copy as the other type, which the window retitles.
class EditsApplication : public QKSharedController {
public:
    // Registers itself as the application delegate, so a test creates it before opening a window
    // that is to find these menus.
    EditsApplication()
        : saveAs(new MenuItem(QStringLiteral("Save As..."), QStringLiteral("saveDocumentAs:"), QStringLiteral("S"),
                              &fileMenu)),
          saveAsOther(new MenuItem(QStringLiteral("Save As Other"), QStringLiteral("saveAsOtherFormatDatafile:"),
                                   QString(), &fileMenu))
    {
        fileMenu.addAction(saveAs);
        fileMenu.addAction(saveAsOther);
        setApplicationDelegate(this);
    }
    // cleanup() closes the windows only after the test function's locals are gone, so without this
    // reset the delegate would still point at a destroyed object while they close.
    ~EditsApplication() override { setApplicationDelegate(nullptr); }
    // The override is const but has to hand out a menu that can be changed, hence the cast.
    QMenu *sortTasksMenu() const override { return const_cast<QMenu *>(&sortTasks); }
    // Hands out the item of the other type, not "Save As...". The title test relies on the two
    // being distinct: this one is retitled, the other must stay as it was.
    MenuItem *saveAsMenuItem() const override { return saveAsOther; }

    QMenu sortTasks;
    // Has to be declared before the two items: members are constructed in this order, and the
    // items' constructors are given its address.
    QMenu fileMenu;
    MenuItem *saveAs;
    MenuItem *saveAsOther;
};

// Sorts by the first field, A to Z.
plist::DictionaryPtr byNameTask()
{
    auto task = plist::Dictionary::make();
    // fieldId() counts from one, while fieldValue() takes an index from zero: fieldId(1) here and
    // fieldValue(record, 0) in the tests are both the Name field.
    task->insert(QStringLiteral("SortPrimaryFieldIdentifier"), plist::Value(fieldId(1)));
    task->insert(QStringLiteral("SortCompareSelector"), plist::Value(qint64(1)));
    task->insert(QStringLiteral("DataFormat"), plist::Value(qint64(1)));
    return task;
}

// Two fields, three records in the order B, A, C; the sort task "By Name" sorts them A, B, C.
Datafile lettered()
{
    Datafile d;
    d.fields = {{QStringLiteral("Name")}, {QStringLiteral("Note")}};
    // The first two records are swapped against the sorted order, so a sort shows: the record at
    // index 0 (B) goes to 1, the one at index 1 (A) goes to 0, and C stays.
    d.records = {{{QStringLiteral("B"), QStringLiteral("b note")}, QStringLiteral("text of B")},
                 {{QStringLiteral("A"), QStringLiteral("a note")}, QStringLiteral("text of A")},
                 {{QStringLiteral("C"), QStringLiteral("c note")}, QStringLiteral("text of C")}};
    auto tasks = plist::Dictionary::make();
    tasks->insert(QStringLiteral("By Name"), plist::Value(byNameTask()));
    // Keyed by the task's name. It is the only entry, which is why the sort test expects exactly
    // one action in the menu.
    d.settings->insert(QStringLiteral("SortTaskDict"), plist::Value(tasks));
    return d;
}

// A file that cannot be opened yields a text with its path instead of empty bytes, so a failed
// comparison shows which file was the trouble.
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable: ") + path.toUtf8() + ")";
}

// Clicks the cell and types at the end of its value.
void typeIntoCell(EditorWindowController *wc, ZVTableView *table, int row, int column, const QString &typed)
{
    // The click starts the edit, and End puts the caret behind the value, so "Oslo" with " North"
    // typed becomes "Oslo North". The edit is left open: the caller reads the field editor first
    // and then calls endEditing().
    clickCell(table, row, column);
    FieldEditor *editor = wc->editorTableController()->fieldEditor();
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClicks(editor, typed);
}

}  // namespace

// Each test writes a datafile of its own, opens it in a real window and types through key events,
// then compares what the editor shows, what the record holds and, where saving matters, what is on
// disk. Windows may be left open at the end of a test, since cleanup() closes them.
class TestEditorWindowEdits : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Raised before each use, so the first file is "edits1" and no data row opens a file that an
    // earlier one wrote or changed.
    int m_files = 0;

    // Writes the datafile and opens it as File > Open does; a failure names the file.
    EditorWindowController *openSpec(const Datafile &spec, QString *path = nullptr,
                                     const QString &extension = QStringLiteral("nv3"))
    {
        const QString file = write(m_dir.filePath(QStringLiteral("edits%1.%2").arg(++m_files).arg(extension)), spec);
        if (path)
            *path = file;
        return open(file);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        registerEditor();
    }
    // Runs after every data row, also when a failed check returned early. The test's own driver is
    // gone by then, so closing gets a new one.
    void cleanup()
    {
        TestDriver driver;
        closeAll(driver);
    }

    void aWindowThatCannotSaveRefusesEdits_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<bool>("password");
        QTest::addColumn<bool>("gateRun");  // the password gate ran (a moment after the window opened)
        QTest::newRow("Basic cell, password") << "basic cell" << true << true;
        QTest::newRow("List cell, password") << "list cell" << true << true;
        QTest::newRow("freeform text, password") << "freeform text" << true << true;
        // Typing can come before the gate has run, so these rows leave the clock alone and expect
        // the same refusal and the same reason.
        QTest::newRow("Basic cell, password, right after opening") << "basic cell" << true << false;
        QTest::newRow("freeform text, password, right after opening") << "freeform text" << true << false;
        // The rows without a password prove that the typing does reach the editors; otherwise the
        // refusals could pass because the keys went nowhere.
        QTest::newRow("Basic cell, no password") << "basic cell" << false << true;
        QTest::newRow("freeform text, no password, right after opening") << "freeform text" << false << false;
    }
    void aWindowThatCannotSaveRefusesEdits()
    {
        QFETCH(QString, editor);
        QFETCH(bool, password);
        QFETCH(bool, gateRun);
        TestDriver driver;
        Datafile spec = people();
        // The password is part of the datafile's settings, so it has to be in place before the
        // file is written and opened.
        if (password)
            spec.settings->insert(QStringLiteral("Munge"), plist::Value(QStringLiteral("secret")));
        if (editor == QLatin1String("list cell"))
            spec.settings->insert(QStringLiteral("Mode"), plist::Value(QStringLiteral("List")));
        QString path;
        EditorWindowController *wc = openSpec(spec, &path);
        QVERIFY(wc);
        if (gateRun)
            driver.advanceClock(1.1);
        // Read after opening and after the gate, so the comparison at the end covers only what
        // typing and closing do to the file.
        const QByteArray before = contentsOf(path);
        EditorTableController *tc = wc->editorTableController();

        QString shown;
        QString stored;
        if (editor == QLatin1String("basic cell")) {
            // The Basic table has a row for each field and the List table a row for each record.
            // Row 1 here and row 0 in the List branch therefore meet at the same value, the second
            // field of the shown record, "Oslo".
            typeIntoCell(wc, tc->basicTableView(), 1, 1, QStringLiteral(" North"));
            // Read while the edit is still open: this is what the user sees, whereas the value
            // taken after endEditing() is what reached the record.
            shown = tc->fieldEditor()->string();
            tc->endEditing();
            stored = fieldValue(wc->session().shownRecord(), 1);
        } else if (editor == QLatin1String("list cell")) {
            typeIntoCell(wc, tc->listTableView(), 0, 1, QStringLiteral(" North"));
            shown = tc->fieldEditor()->string();
            tc->endEditing();
            stored = fieldValue(wc->session().shownRecord(), 1);
        } else if (editor == QLatin1String("freeform text")) {
            typeIntoFreeformText(wc, QStringLiteral("Hello "));
            // The text has two lines and the typing goes in at its start, so comparing the first
            // line is enough.
            shown = wc->freeformTextView()->rawString().section(QLatin1Char('\n'), 0, 0);
            wc->updateCurrentRecord();
            stored = wc->session().shownRecord()->textString().section(QLatin1Char('\n'), 0, 0);
        } else {
            QFAIL("unknown editor");
        }
        const QString unchanged = editor == QLatin1String("freeform text") ? QStringLiteral("Ann met us.")
                                                                           : QStringLiteral("Oslo");
        const QString typed = editor == QLatin1String("freeform text") ? QStringLiteral("Hello Ann met us.")
                                                                       : QStringLiteral("Oslo North");
        // One expectation serves both the editor and the record: a refused key must not even
        // appear on screen, not merely be dropped when the edit ends.
        const QString expected = password ? unchanged : typed;
        QCOMPARE(shown, expected);
        QCOMPARE(stored, expected);
        QCOMPARE(wc->document()->isDocumentEdited(), !password);

        // The status line says why, once; the lock button shows the window locked.
        QLabel *info = wc->statusBar()->editingRefusedInfo();
        // isVisibleTo() asks whether the label would show along with the window, so the answer
        // does not depend on the window being on screen.
        QCOMPARE(info->isVisibleTo(wc->window()), password);
        QCOMPARE(info->text(), password ? kPasswordReason : QString());
        QCOMPARE(wc->recordLockedButton()->toolTip(), password ? kPasswordReason : QString());
        QCOMPARE(wc->statusBar()->lockImage(),
                 password ? QStringLiteral("TB_C_recordlocked") : QStringLiteral("TB_C_recordunlocked"));
        if (!password) {
            QCOMPARE(driver.unexpected(), QStringList());
            return;
        }
        // Nothing was taken in, so closing asks nothing and the file is as it was.
        wc->window()->close();
        // Closing has to run to its end, deferred deletions included, before the documents are
        // counted and the file is read again.
        QVERIFY(driver.waitForIdle());
        driver.processDeferredDeletes();
        QCOMPARE(DocumentController::sharedDocumentController().documents().size(), 0);
        QCOMPARE(driver.alerts().size(), 0);
        QCOMPARE(driver.unexpected(), QStringList());
        QCOMPARE(contentsOf(path), before);
    }

    void givingThePasswordLetsEditsIn()
    {
        TestDriver driver;
        Datafile spec = people();
        spec.settings->insert(QStringLiteral("Munge"), plist::Value(QStringLiteral("secret")));
        EditorWindowController *wc = openSpec(spec);
        QVERIFY(wc);
        driver.advanceClock(1.1);
        // The reason has to be there first, or its absence after the password was given would
        // prove nothing.
        QCOMPARE(wc->statusBar()->editingRefusedInfo()->text(), kPasswordReason);
        // What the password prompt does once the right password was entered.
        wc->remoteSetCanSaveChanges(true);
        QCOMPARE(wc->statusBar()->editingRefusedInfo()->isVisibleTo(wc->window()), false);
        QCOMPARE(wc->statusBar()->lockImage(), QStringLiteral("TB_C_recordunlocked"));
        typeIntoFreeformText(wc, QStringLiteral("Hello "));
        QCOMPARE(wc->freeformTextView()->rawString(), QStringLiteral("Hello Ann met us.\nSecond line."));
        QVERIFY(wc->document()->isDocumentEdited());
    }

    void commandsThatShowTheRecordAgainKeepWhatWasTyped_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("shownRow");  // the record shown and typed into (B, A, C)
        QTest::addColumn<QString>("order");  // the records afterwards
        // The two sort rows move the shown record in opposite directions: A goes from index 1 to
        // 0, and B from 0 to 1.
        QTest::newRow("a sort task puts the shown record first") << "sort task" << 1 << "A,B,C";
        QTest::newRow("a sort task moves the shown record") << "sort task" << 0 << "A,B,C";
        QTest::newRow("the List row of the shown first record deselected") << "deselect row" << 0 << "B,A,C";
        QTest::newRow("a link in a cell to the shown record") << "record link" << 1 << "B,A,C";
    }
    void commandsThatShowTheRecordAgainKeepWhatWasTyped()
    {
        QFETCH(QString, command);
        QFETCH(int, shownRow);
        QFETCH(QString, order);
        TestDriver driver;
        EditsApplication application;
        Datafile spec = lettered();
        if (command == QLatin1String("deselect row"))
            spec.settings->insert(QStringLiteral("Mode"), plist::Value(QStringLiteral("List")));
        // recordId() counts from one, rows from zero: row 1 is recordId(2).
        const QString identifier = recordId(shownRow + 1);
        // The link sits in the Note field of the very record it points to, so following it shows
        // the same record again.
        if (command == QLatin1String("record link"))
            spec.records[shownRow].values[1] = QStringLiteral("see uuid://") + identifier;
        QString path;
        EditorWindowController *wc = openSpec(spec, &path);
        QVERIFY(wc);
        driver.advanceClock(1.1);
        wc->session().showRecordAtIndex(shownRow);
        // Held for the rest of the test, because the command may leave another record shown while
        // the typed text still has to be found in this one.
        const RecordDataPtr shown = wc->session().shownRecord();
        QCOMPARE(shown->identifier(), identifier);
        // Worked out before typing, while the record still has its stored text: "text of A" gives
        // "typed text of A".
        const QString typed = QStringLiteral("typed ") + shown->textString();
        typeIntoFreeformText(wc, QStringLiteral("typed "));
        QCOMPARE(wc->freeformTextView()->rawString(), typed);

        // Nothing has called updateCurrentRecord() since the typing, so writing the text back is
        // left to the command itself.
        if (command == QLatin1String("sort task")) {
            QCOMPARE(application.sortTasks.actions().size(), 1);
            application.sortTasks.actions().at(0)->trigger();
        } else if (command == QLatin1String("deselect row")) {
            ZVTableView *list = wc->editorTableController()->listTableView();
            // Command-click (Ctrl here) deselects the selected row: the first record is shown.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, cellCenter(list, shownRow, 0));
        } else if (command == QLatin1String("record link")) {
            EditorTableController *tc = wc->editorTableController();
            clickCell(tc->basicTableView(), 1, 1);
            // The link is reported in the middle of a cell edit, with the freeform text typed
            // before it still to be kept.
            QVERIFY(tc->isEditing());
            // The link as the field editor reports a click on it.
            Q_EMIT tc->fieldEditor()->linkClicked(QStringLiteral("uuid://") + identifier, 6);
        } else {
            QFAIL("unknown command");
        }
        QStringList now;
        // Walks the records in the order the session now has and joins their names, giving for
        // instance "A,B,C".
        for (qint64 i = 0; i < wc->session().selectedRecordCount(); ++i)
            now.append(fieldValue(wc->session().recordAtIndex(i), 0));
        QCOMPARE(now.join(QLatin1Char(',')), order);
        QCOMPARE(shown->textString(), typed);
        // If the command shows another record, the view rightly holds that record's text, so it is
        // compared only while the same one is shown.
        if (wc->session().shownRecord() == shown)
            QCOMPARE(wc->freeformTextView()->rawString(), typed);

        QVERIFY(wc->document()->isDocumentEdited());
        QVERIFY(ActionRouter::sendAction(QStringLiteral("saveDocument:"), nullptr, wc->window()));
        QVERIFY(driver.waitForIdle());
        // Looked up by identifier rather than position, since a sort may have moved the record.
        QCOMPARE(storedText(path, identifier), typed);
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void saveAsKeepsItsTitleAndSavesTheSameType_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("otherTitle");
        // The second title names the type the file is not: a desktop file offers the mobile copy,
        // and a mobile file the Pro one.
        QTest::newRow("desktop datafile") << "nv3" << "Save As Norvane Mobile Datafile...";
        QTest::newRow("mobile datafile") << "nvm" << "Save As Norvane Pro Datafile...";
    }
    void saveAsKeepsItsTitleAndSavesTheSameType()
    {
        QFETCH(QString, extension);
        QFETCH(QString, otherTitle);
        TestDriver driver;
        EditsApplication application;
        QString path;
        EditorWindowController *wc = openSpec(people(), &path, extension);
        QVERIFY(wc);
        QCOMPARE(WindowTracker::shared().mainWindow(), wc->window());
        wc->windowDidBecomeMain();
        QCOMPARE(application.saveAs->title(), QStringLiteral("Save As..."));
        QCOMPARE(application.saveAsOther->title(), otherTitle);
        // The mobile row covers the titles only; the saving below expects an nv3 file.
        if (extension == QLatin1String("nvm"))
            return;

        driver.advanceClock(1.1);
        // m_files still has the number openSpec() just used, so the copy is paired with its source
        // and does not meet one from another row.
        const QString copy = m_dir.filePath(QStringLiteral("copy-%1.nv3").arg(m_files));
        // The answer has to be ready before the item is triggered, because the panel asks for it
        // during the save.
        driver.answerSavePanel(copy);
        application.saveAs->trigger();
        QVERIFY(driver.waitForIdle());
        QCOMPARE(driver.panels().size(), 1);
        QCOMPARE(driver.panels().at(0).allowedFileTypes, QStringList{QStringLiteral("nv3")});
        // After Save As the open document stands for the copy, no longer for the file it was
        // opened from.
        QCOMPARE(wc->document()->fileURL(), copy);
        QCOMPARE(wc->document()->isMobile(), false);
        QCOMPARE(storedText(copy, recordId(1)), QStringLiteral("Ann met us.\nSecond line."));
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void theWindowsWidgetsAreNeverReachedOnceItIsGone()
    {
        TestDriver driver;
        EditorWindowController *wc = openSpec(people());
        QVERIFY(wc);
        DatafileDocument *doc = wc->document();
        // Deleted outright instead of closed, so the controller and its document live on without
        // their widgets, which is the state under test.
        delete wc->window();
        // The getters have to answer null here; a pointer kept from before would lead into freed
        // memory.
        QCOMPARE(wc->freeformTextView(), nullptr);
        QCOMPARE(wc->searchField(), nullptr);
        QCOMPARE(wc->statusBar(), nullptr);
        QCOMPARE(wc->splitterView(), nullptr);
        QCOMPARE(wc->scaleInfo(), nullptr);
        QCOMPARE(wc->progressPanel(), nullptr);
        QCOMPARE(wc->editorTableController()->basicTableView(), nullptr);
        QCOMPARE(wc->editorTableController()->fieldEditor(), nullptr);
        // What still reaches the controller finds no widget to work on.
        wc->session().showRecordAtIndex(1);
        // These calls have no result to compare. They pass by returning without a crash and
        // leaving the driver nothing unexpected to report.
        wc->updateCurrentRecord();
        wc->reloadStatusBar();
        wc->freshenWindowContentSettings();
        wc->startIndeterminateProgressPanel(QStringLiteral("busy"));
        wc->endIndeterminateProgressPanel();
        // Posted with the document as sender, as a late notification that can still arrive after
        // the window went.
        NotificationCenter::defaultCenter().post(QStringLiteral("DatafileFieldFormatChangedNotification"), doc);
        QCOMPARE(driver.unexpected(), QStringList());
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the moc output is included below it, where
// the class is complete.
NORVANE_TEST_MAIN(TestEditorWindowEdits)
#include "test_editorwindow_edits.moc"
