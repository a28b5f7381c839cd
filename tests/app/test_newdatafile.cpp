// New datafiles: File > New with the New Datafile sheet worked through its
// widgets and the Save panel answered, Cancel at either step, and the untitled
// datafile an import fills.

#include "AppTestSupport.h"
#include "TestDriver.h"

#include "app/CommandFolders.h"
#include "app/MainController.h"
#include "app/MainMenu.h"
#include "app/NewDatafileSheetController.h"
#include "editor/EditorStatusBar.h"
#include "editor/EditorTableController.h"
#include "editor/EditorWindowController.h"
#include "editor/FreeformTextView.h"
#include "model/DatafileSettingsData.h"
#include "model/SubsetSortedData.h"
#include "operations/ModifyFieldsTableModel.h"
#include "platform/widgets/MenuItem.h"
#include "platform/widgets/WindowTracker.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>

#include <memory>

namespace {

// Goes from the dialog widget the driver hands over to the controller behind it. Any other kind of
// sheet gives null, which tells a wrong sheet from the right one.
NewDatafileSheetController *sheetOf(QWidget *dialog)
{
    return qobject_cast<NewDatafileSheetController *>(WindowController::controllerForWidget(dialog));
}

// Reads the names from the table's model in row order, so what is compared is what the sheet holds
// and not what an open cell editor happens to show.
QStringList namesInSheet(NewDatafileSheetController *sheet)
{
    QStringList names;
    QAbstractItemModel *model = sheet->fieldTableView()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        names.append(model->index(row, ModifyFieldsTableModel::FieldsColumn).data().toString());
    return names;
}

// Clicks Insert and types the new field's name over "New Field", as a person does.
void insertNamedField(NewDatafileSheetController *sheet, const QString &name)
{
    // Insert has to make the new row current and open its editor at once; the editor is looked up
    // at the view's current index, so either one missing shows up as a null editor.
    QTest::mouseClick(sheet->insertFieldButton(), Qt::LeftButton);
    QTableView *view = sheet->fieldTableView();
    auto *editor = qobject_cast<QLineEdit *>(view->indexWidget(view->currentIndex()));
    QVERIFY2(editor, "the new field's name is in editing");
    QCOMPARE(editor->text(), QStringLiteral("New Field"));
    // Typing replaces "New Field" only while that text is selected. Were it not, the name would be
    // added to it and the later comparison of names would fail.
    QTest::keyClicks(editor, name);
    QTest::keyClick(editor, Qt::Key_Return);
    // Events that Return left in the queue are handled here, before the next Insert or before the
    // names are read.
    QCoreApplication::processEvents();
}

// The button is clicked with the mouse, so a disabled OK leaves the sheet up, as it would for a
// person.
void clickOK(NewDatafileSheetController *sheet)
{
    QTest::mouseClick(sheet->okayButton(), Qt::LeftButton);
}

// Null stands for three cases: no document, a document without windows, and a first window
// controller of another kind. Callers check the result once for all of them.
EditorWindowController *editorOf(Document *document)
{
    if (!document || document->windowControllers().isEmpty())
        return nullptr;
    return qobject_cast<EditorWindowController *>(document->windowControllers().first());
}

QList<Document *> openDocuments()
{
    return DocumentController::sharedDocumentController().documents();
}

// The names come in stored order, so a comparison also covers the order of the fields. A field
// without a name would appear as an empty string and not be skipped.
QStringList fieldNamesOf(const plist::ArrayPtr &fields)
{
    QStringList names;
    for (const plist::Value &v : fields->items())
        names.append(v.toDictionary()->value(QStringLiteral("Name")).toString());
    return names;
}

// Python's plistlib reads the written datafile: its fields, records and catalog.
QJsonObject peerReading(const QString &path)
{
    const QString script = QStringLiteral(
        "import plistlib, json, sys\n"
        "d = plistlib.load(open(sys.argv[1], 'rb'))\n"
        "fields = [{'name': f['Name'], 'id': f['Identifier'], 'width': f['Width'],\n"
        "           'widthIsReal': isinstance(f['Width'], float), 'keys': sorted(f.keys())}\n"
        "          for f in d['Settings']['Fields']]\n"
        "records = [{'id': k, 'fields': v.get('Fields', {}), 'text': v.get('TextString', '')}\n"
        "           for k, v in d['Records'].items()]\n"
        "catalog = [c['Identifier'] for c in d['Catalog']]\n"
        "print(json.dumps({'fields': fields, 'records': records, 'catalog': catalog}))\n");
    QByteArray out, err;
    // A failed script is only a warning here. Without output the returned object is empty, and the
    // callers' counts catch it: even the datafile without fields expects one record.
    if (testsupport::runPython(script, {path}, &out, &err) != 0)
        qWarning("python: %s", err.constData());
    return QJsonDocument::fromJson(out).object();
}

// Anchored at both ends and upper case only, so lower-case digits, braces or surrounding text do
// not match.
const QRegularExpression kUuid(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));

}  // namespace

// In the slots that work a sheet, the answers to it and to the Save panel are queued on the driver
// first, then the command is chosen, and waitForIdle() lets the answers play out; results are
// compared after that. The import slot calls the controller directly and uses the driver only for
// the later save. unexpected() has to be empty in every slot.
class NewDatafileTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Members are destroyed in reverse order of declaration, which is the order cleanup() resets
    // them in: controller, driver, then the folder with the files.
    std::unique_ptr<TestDriver> m_driver;
    std::unique_ptr<MainController> m_controller;

    // Everything a slot saves lies in its own temporary folder, so the same file name can be used
    // again in another slot.
    QString pathFor(const QString &name) const { return m_dir->filePath(name); }

    // File > New, as the File menu sends it.
    void chooseFileNew()
    {
        QMenu *file = m_controller->mainMenu()->menuNamed(QStringLiteral("File"));
        MenuItem *item = nullptr;
        // The item is found by its action name and not by its title or place in the menu. Actions
        // that are no MenuItem, such as separators, give null in the cast and are passed over.
        for (QAction *action : file->actions()) {
            auto *candidate = qobject_cast<MenuItem *>(action);
            if (candidate && candidate->actionName() == QLatin1String("newDatafile:"))
                item = candidate;
        }
        QVERIFY2(item, "File > New is in the File menu");
        // The command has to be available before it is sent, so a disabled File > New fails here
        // and not later as a sheet that never came.
        QVERIFY(item->validate());
        item->trigger();
    }

private Q_SLOTS:
    // The order matters: defaults are reset first, document types and commands are registered
    // before the controller is made, and the driver exists before launch() so that it is there for
    // whatever launching brings up.
    void init()
    {
        apptest::resetDefaults();
        DatafileDocument::registerDocumentTypes();
        registerCommandFolders();
        m_dir = std::make_unique<QTemporaryDir>();
        m_driver = std::make_unique<TestDriver>();
        // Has to follow resetDefaults() and come before launch(), so that the value is already in
        // the defaults when the application starts.
        UserDefaults::standardUserDefaults().setObjectForKey(plist::Value("Seen"), QStringLiteral("TransitionGuideSeen"));
        m_controller = std::make_unique<MainController>();
        m_controller->launch();
        // Timers already due after launching fire now, so a slot does not begin with them still
        // waiting.
        m_driver->fireDueTimers();
    }
    // Documents are closed while the controller and driver still exist, and deletions put off by
    // the closing run before either goes. The folder goes last, after all that may hold its files.
    void cleanup()
    {
        apptest::closeAllDocuments();
        m_driver->processDeferredDeletes();
        m_controller.reset();
        m_driver.reset();
        m_dir.reset();
    }

    void threeFieldsMakeASavedDatafileWithOneRecord()
    {
        const QString path = pathFor(QStringLiteral("Addresses.nv3"));
        // The work on the sheet happens inside this function, called when the sheet appears. It
        // returns nothing because the QTest macros leave a function with a plain return when a
        // check fails.
        m_driver->answerSheet([this](QWidget *dialog) {
            NewDatafileSheetController *sheet = sheetOf(dialog);
            QVERIFY(sheet);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("New Datafile"));
            // A new datafile has no records to look at: no Highlight Empty Fields.
            QVERIFY(!sheet->highlightEmptyFIeldsButton()->isVisible());
            for (const char *name : {"A", "B", "C"})
                insertNamedField(sheet, QString::fromLatin1(name));
            QCOMPARE(namesInSheet(sheet), (QStringList{"A", "B", "C"}));
            clickOK(sheet);
        });
        m_driver->answerSavePanel(path);

        chooseFileNew();
        QVERIFY(m_driver->waitForIdle());
        QCOMPARE(m_driver->unexpected(), QStringList());

        // The Save panel came at once and proposed the usual name.
        QCOMPARE(m_driver->panels().size(), 1);
        QCOMPARE(m_driver->panels().first().name, QStringLiteral("New Datafile"));
        QVERIFY2(m_driver->logLines().contains(QStringLiteral("NSModalResponseOK")),
                 qPrintable(m_driver->logLines().join(QLatin1Char('\n'))));

        // On disk, read by an independent reader.
        QVERIFY(QFile::exists(path));
        const QJsonObject disk = peerReading(path);
        const QJsonArray fields = disk.value(QStringLiteral("fields")).toArray();
        QCOMPARE(fields.size(), 3);
        // Identifiers are gathered beside the names so that they can be compared with each other
        // once all the fields are read.
        QStringList names, identifiers;
        for (const QJsonValue &f : fields) {
            const QJsonObject field = f.toObject();
            names << field.value(QStringLiteral("name")).toString();
            identifiers << field.value(QStringLiteral("id")).toString();
            QVERIFY(kUuid.match(identifiers.last()).hasMatch());
            // The default width has to be 150 and also written as a real, which the next check
            // tells from an integer 150.
            QCOMPARE(field.value(QStringLiteral("width")).toDouble(), 150.0);
            QVERIFY(field.value(QStringLiteral("widthIsReal")).toBool());
            // Every field is shown: no "Show" key is written.
            QCOMPARE(field.value(QStringLiteral("keys")).toArray(),
                     (QJsonArray{QStringLiteral("Identifier"), QStringLiteral("Name"), QStringLiteral("Width")}));
        }
        QCOMPARE(names, (QStringList{"A", "B", "C"}));
        // Removing duplicates must leave all three: each identifier matching the pattern would not
        // prove that they differ.
        identifiers.removeDuplicates();
        QCOMPARE(identifiers.size(), 3);
        const QJsonArray records = disk.value(QStringLiteral("records")).toArray();
        QCOMPARE(records.size(), 1);
        const QString recordId = records.first().toObject().value(QStringLiteral("id")).toString();
        // The first record has no values at all, not three empty ones under the field identifiers.
        QCOMPARE(records.first().toObject().value(QStringLiteral("fields")).toObject(), QJsonObject());
        // Comparing whole arrays proves two things at once: the catalog has exactly one entry, and
        // that entry is the record in the file.
        QCOMPARE(disk.value(QStringLiteral("catalog")).toArray(), (QJsonArray{recordId}));

        // One datafile is open (the sheet's host went), shown in its window with its record.
        QCOMPARE(openDocuments().size(), 1);
        Document *document = openDocuments().first();
        // Both paths are resolved first, because a temporary folder may be reached through a
        // symbolic link and the same file would then have two spellings.
        QCOMPARE(QFileInfo(document->fileURL()).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
        QVERIFY(!document->isDocumentEdited());
        EditorWindowController *editor = editorOf(document);
        QVERIFY(editor);
        QVERIFY(editor->window()->isVisible());
        QVERIFY2(editor->window()->windowTitle().contains(QStringLiteral("Addresses")),
                 qPrintable(editor->window()->windowTitle()));
        QVERIFY(editor->session().shownRecord());
        // Ties the window to the file: the record shown is the one written, not another empty
        // record made on opening.
        QCOMPARE(editor->session().shownRecord()->identifier(), recordId);
        QCOMPARE(editor->recordNumberButton()->text(), QStringLiteral("#1"));
        EditorTableController *tables = editor->editorTableController();
        QCOMPARE(tables->currentTableView(), tables->basicTableView());
        QStringList shownRows;
        QAbstractItemModel *basic = tables->basicTableView()->model();
        for (int row = 0; row < basic->rowCount(); ++row)
            shownRows << basic->index(row, 0).data().toString();
        QCOMPARE(shownRows, (QStringList{"A", "B", "C"}));
        QCOMPARE(m_controller->openDatafileCount(), 1);
    }

    // By keyboard alone: Tab leaves the field list for Insert (it does not walk
    // the list's cells, where Space would untick Show and typing would go nowhere).
    void fieldsNamedByKeyboardAlone()
    {
        // The lists are declared outside the sheet function and captured by reference. They are
        // filled while the sheet is up and remain valid for the checks after waitForIdle().
        const QString path = pathFor(QStringLiteral("People.nv3"));
        QStringList named;
        QStringList shown;
        m_driver->answerSheet([&](QWidget *dialog) {
            NewDatafileSheetController *sheet = sheetOf(dialog);
            QVERIFY(sheet);
            // QApplication::focusWidget() is null while no window of the application is active, so
            // the keys would have no receiver before this.
            QVERIFY(QTest::qWaitFor([dialog] { return dialog->isActiveWindow(); }));
            sheet->fieldTableView()->setFocus();
            for (const char *name : {"Name", "Phone"}) {
                // Focus is put in the list only once, before the loop. The second pass therefore
                // also checks that Return, ending the first name, leaves the focus where a single
                // Tab reaches Insert.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QCOMPARE(QApplication::focusWidget(), sheet->insertFieldButton());
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
                QWidget *editor = QApplication::focusWidget();
                QVERIFY2(qobject_cast<QLineEdit *>(editor), "the new field's name is in editing");
                QTest::keyClicks(editor, QString::fromLatin1(name));
                QTest::keyClick(editor, Qt::Key_Return);
                QCoreApplication::processEvents();
            }
            // Read before the closing Return, while the sheet and its model are still there.
            named = namesInSheet(sheet);
            QAbstractItemModel *model = sheet->fieldTableView()->model();
            for (int row = 0; row < model->rowCount(); ++row) {
                if (model->index(row, ModifyFieldsTableModel::ShowColumn).data(Qt::CheckStateRole) == Qt::Checked)
                    shown << named.value(row);
            }
            // Return goes to whatever has the focus after the last name and must accept the sheet,
            // with no click on OK; the file read below exists only if it did.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        m_driver->answerSavePanel(path);
        chooseFileNew();
        QVERIFY(m_driver->waitForIdle());
        QCOMPARE(m_driver->unexpected(), QStringList());
        QCOMPARE(named, (QStringList{"Name", "Phone"}));
        QCOMPARE(shown, named);
        // The names are compared a second time from the file, so they must have passed from the
        // sheet into the saved datafile.
        QJsonArray fields = peerReading(path).value(QStringLiteral("fields")).toArray();
        QStringList written;
        for (const QJsonValue &f : fields)
            written << f.toObject().value(QStringLiteral("name")).toString();
        QCOMPARE(written, named);
    }

    void withoutFieldsTheFreeformTextIsReadyForTyping()
    {
        const QString path = pathFor(QStringLiteral("Notes.nv3"));
        // OK is clicked with no field inserted, so an empty list has to be accepted and still lead
        // to the Save panel.
        m_driver->answerSheet([](QWidget *dialog) { clickOK(sheetOf(dialog)); });
        m_driver->answerSavePanel(path);
        // Ctrl+N on the menu window, as a person presses it with no datafile open.
        MenuHostWindow *menuWindow = m_controller->menuHostWindow();
        QVERIFY(menuWindow && menuWindow->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(menuWindow));
        QTest::keyClick(menuWindow, Qt::Key_N, Qt::ControlModifier);
        QVERIFY(m_driver->waitForIdle());
        QCOMPARE(m_driver->unexpected(), QStringList());

        QCOMPARE(openDocuments().size(), 1);
        auto *document = qobject_cast<DatafileDocument *>(openDocuments().first());
        QVERIFY(document);
        // The fields have to be an empty array that can be read.
        QCOMPARE(*document->datafileSettings()->fields(), plist::Array());
        EditorWindowController *editor = editorOf(document);
        QVERIFY(editor && editor->session().shownRecord());
        // The window's own focusWidget() is asked, not the application's, so the check does not
        // depend on the window being active.
        QCOMPARE(editor->window()->focusWidget(), editor->freeformTextView());
        QVERIFY(editor->freeformTextView()->textCursor().atEnd());

        const QJsonObject disk = peerReading(path);
        QCOMPARE(disk.value(QStringLiteral("fields")).toArray().size(), 0);
        // Having no fields does not mean having no records: one is written, and the catalog lists
        // it.
        QCOMPARE(disk.value(QStringLiteral("records")).toArray().size(), 1);
        QCOMPARE(disk.value(QStringLiteral("catalog")).toArray().size(), 1);
    }

    void cancelInTheSheetMakesNoDatafile()
    {
        m_driver->answerSheet([](QWidget *dialog) {
            NewDatafileSheetController *sheet = sheetOf(dialog);
            // A field is entered first, so cancelling has something to throw away.
            insertNamedField(sheet, QStringLiteral("Unused"));
            QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        });
        chooseFileNew();
        QVERIFY(m_driver->waitForIdle());
        QCOMPARE(m_driver->unexpected(), QStringList());

        // No answer for a Save panel was queued; cancelling the sheet must end the command before
        // one is reached.
        QCOMPARE(m_driver->panels().size(), 0);
        QVERIFY2(m_driver->logLines().contains(QStringLiteral("NSModalResponseCancel")),
                 qPrintable(m_driver->logLines().join(QLatin1Char('\n'))));
        QCOMPARE(openDocuments(), QList<Document *>());
        // Nothing counts as open, so the menu window is back and a later last close may still quit.
        QCOMPARE(m_controller->openDatafileCount(), 0);
        QVERIFY(m_controller->menuHostWindow()->isVisible());
        QVERIFY(!m_controller->lastDatafileClosing());
    }

    void cancelledSavePanelLeavesItUntitledAndTheNextSheetStartsEmpty()
    {
        m_driver->answerSheet([](QWidget *dialog) {
            NewDatafileSheetController *sheet = sheetOf(dialog);
            insertNamedField(sheet, QStringLiteral("Title"));
            insertNamedField(sheet, QStringLiteral("Year"));
            clickOK(sheet);
        });
        // Only the Save panel is cancelled. The sheet was accepted, so the datafile exists by then
        // and stays open without a file.
        m_driver->cancelPanel();
        chooseFileNew();
        QVERIFY(m_driver->waitForIdle());

        QCOMPARE(openDocuments().size(), 1);
        auto *first = qobject_cast<DatafileDocument *>(openDocuments().first());
        QCOMPARE(first->fileURL(), QString());
        // An untitled datafile counts as edited, since nothing of it has been stored.
        QVERIFY(first->isDocumentEdited());
        QCOMPARE(fieldNamesOf(first->datafileSettings()->fields()), (QStringList{"Title", "Year"}));
        QVERIFY(editorOf(first)->window()->isVisible());

        // The reused sheet shows an empty list with only Insert enabled.
        QStringList seen;
        m_driver->answerSheet([&seen](QWidget *dialog) {
            NewDatafileSheetController *sheet = sheetOf(dialog);
            // Three facts go into one list, so a failure shows them together: the number of rows,
            // then whether Insert and Delete are enabled.
            seen << QString::number(sheet->fieldTableView()->model()->rowCount())
                 << (sheet->insertFieldButton()->isEnabled() ? "insert" : "-")
                 << (sheet->deleteFieldButton()->isEnabled() ? "delete" : "-");
            QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        });
        chooseFileNew();
        QVERIFY(m_driver->waitForIdle());
        QCOMPARE(seen, (QStringList{"0", "insert", "-"}));
        // Cancelling the second sheet adds no document and leaves the first one open.
        QCOMPARE(openDocuments(), QList<Document *>{first});
        // The first datafile's fields are its own: the sheet's next list did not touch them.
        QCOMPARE(fieldNamesOf(first->datafileSettings()->fields()), (QStringList{"Title", "Year"}));
        QCOMPARE(m_driver->unexpected(), QStringList());
    }

    // Two fallbacks are covered: an empty text name becomes "Freeform Text Area", and an empty
    // draft name makes the Save panel propose "New Datafile". The row without fields shows that
    // the names may be an empty list.
    void importedDatafile_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("textName");
        QTest::addColumn<QString>("draftName");
        QTest::addColumn<QString>("expectedTextName");
        QTest::addColumn<QString>("expectedProposal");

        QTest::newRow("two fields and a text name")
            << QStringList{"A", "B"} << "Notes" << "Import 1" << "Notes" << "Import 1";
        QTest::newRow("no fields") << QStringList{} << "" << "Custom-Delimited" << "Freeform Text Area"
                                   << "Custom-Delimited";
        QTest::newRow("no draft name") << QStringList{"Subject"} << "" << "" << "Freeform Text Area" << "New Datafile";
    }
    void importedDatafile()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, textName);
        QFETCH(QString, draftName);
        QFETCH(QString, expectedTextName);
        QFETCH(QString, expectedProposal);

        // Called directly, without a menu or sheet. The checks follow at once, so the document has
        // to be open when the call returns.
        m_controller->createNewImportedDatafile(names, textName, draftName);

        QCOMPARE(openDocuments().size(), 1);
        auto *document = qobject_cast<DatafileDocument *>(openDocuments().first());
        QVERIFY(document);
        QCOMPARE(document->fileURL(), QString());
        QCOMPARE(m_driver->panels().size(), 0);
        auto settings = document->datafileSettings();
        QCOMPARE(fieldNamesOf(settings->fields()), names);
        QStringList identifiers;
        const plist::ArrayPtr fields = settings->fields();
        for (const plist::Value &v : fields->items()) {
            const plist::DictionaryPtr field = v.toDictionary();
            identifiers << field->value(QStringLiteral("Identifier")).toString();
            QVERIFY(kUuid.match(identifiers.last()).hasMatch());
            // Compared as a plist value made from 150.0, so the width is checked in the form it is
            // stored in.
            QCOMPARE(field->value(QStringLiteral("Width")), plist::Value(150.0));
            QVERIFY(!field->contains(QStringLiteral("Show")));
        }
        identifiers.removeDuplicates();
        // Without fields this compares 0 with 0, so the same check serves all rows.
        QCOMPARE(identifiers.size(), names.size());
        QCOMPARE(settings->textName(), expectedTextName);

        // One empty record, shown in the window that is now the main window.
        EditorWindowController *editor = editorOf(document);
        QVERIFY(editor);
        QCOMPARE(editor->session().catalog()->count(), 1);
        QVERIFY(editor->session().shownRecord());
        QVERIFY(editor->session().isEmpty(editor->session().shownRecord()));
        QVERIFY(editor->window()->isVisible());
        QCOMPARE(WindowTracker::shared().mainWindow(), editor->window());
        QVERIFY(!document->openedReadOnly());

        // Saved later, it proposes the import's name.
        m_driver->advanceClock(1.1);  // the password gate of a window that became main
        // The panel is cancelled because only its proposed name matters; the driver records that
        // name even so.
        m_driver->cancelPanel();
        document->saveDocument(nullptr);
        QVERIFY(m_driver->waitForIdle());
        QCOMPARE(m_driver->panels().size(), 1);
        QCOMPARE(m_driver->panels().first().name, expectedProposal);
        QCOMPARE(m_driver->unexpected(), QStringList());
    }
};

NORVANE_TEST_MAIN(NewDatafileTest)
#include "test_newdatafile.moc"
