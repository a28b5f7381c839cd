// New datafiles: File > New with its New Datafile sheet, and the new datafile
// an import fills.
//
// The editor window prepares itself from the datafile's settings as soon as it
// is made, so what a new datafile starts with (its fields, draft name, text
// name) goes into the settings before its window is made.

#include "MainController.h"

#include "NewDatafileSheetController.h"

#include "editor/EditorTableController.h"
#include "editor/EditorWindowController.h"
#include "editor/FreeformTextView.h"
#include "framework/QKArrayCategories.h"
#include "framework/QKStringCategories.h"
#include "model/DatafileDocument.h"
#include "model/DatafileSettingsData.h"
#include "operations/EditorWindowRecordsController.h"
#include "platform/DocumentController.h"
#include "platform/NotificationCenter.h"
#include "platform/widgets/WindowController.h"

#include <QPointer>
#include <QTextCursor>

#include <memory>

namespace {

const QString kFieldFormatChanged = QStringLiteral("DatafileFieldFormatChangedNotification");
const QString kDidEndSheet = QStringLiteral("NSWindowDidEndSheetNotification");

EditorWindowController *editorOf(Document *document)
{
    const auto controllers = document ? document->windowControllers() : QList<WindowController *>();
    return controllers.isEmpty() ? nullptr : qobject_cast<EditorWindowController *>(controllers.first());
}

// The freeform text ready for typing at its end.
void activateFreeformTextAtEnd(EditorWindowController *editor)
{
    FreeformTextView *view = editor->freeformTextView();
    if (!view)
        return;
    view->setFocus(Qt::OtherFocusReason);
    QTextCursor cursor = view->textCursor();
    cursor.movePosition(QTextCursor::End);
    view->setTextCursor(cursor);
    view->ensureCursorVisible();
}

// The first field of the first row of the current table in editing, its caret at the start.
void activateFirstField(EditorWindowController *editor)
{
    EditorTableController *tables = editor->editorTableController();
    if (!tables)
        return;
    tables->selectRangeInFieldColumnRowForRangeHighlightFindField(tables->currentTableView(), 0, 0, text::TextRange{0, 0},
                                                                  false);
    tables->activateCurrentTable();
    tables->tableViewHit(editor);
}

}  // namespace

DatafileDocument *MainController::makeUntitledDatafile(const std::function<void(DatafileDocument *)> &beforeWindow)
{
    DocumentController &controller = DocumentController::sharedDocumentController();
    QString error;
    Document *made = controller.makeUntitledDocumentOfTypeError(DatafileDocument::desktopTypeName, &error);
    auto *document = qobject_cast<DatafileDocument *>(made);
    if (!document || !document->datafileSettings()) {
        delete made;
        return nullptr;
    }
    controller.addDocument(document);
    if (beforeWindow)
        beforeWindow(document);
    document->makeWindowControllers();
    return document;
}

plist::ArrayPtr MainController::arrayForFieldNames(const QStringList &names)
{
    auto fields = plist::Array::make();
    for (const QString &name : names) {
        auto definition = plist::Dictionary::make();
        definition->insert(DatafileFieldKey::identifier, plist::Value(QKStringCategories::universallyUniqueIdentifier()));
        definition->insert(DatafileFieldKey::name, plist::Value(name));
        definition->insert(DatafileFieldKey::width, plist::Value(150.0));
        fields->append(plist::Value(definition));
    }
    return fields;
}

// ---- File > New

Document *MainController::makeSheetHostDatafile()
{
    DatafileDocument *host = makeUntitledDatafile();
    if (!host)
        return nullptr;
    WindowController *hostController = host->windowControllers().isEmpty() ? nullptr : host->windowControllers().first();
    QWidget *hostWindow = hostController ? hostController->window() : nullptr;
    if (!hostWindow) {
        closeSheetHostDatafile(host);
        return nullptr;
    }
    // The host only carries the sheet. Once the sheet has ended (OK or Cancel)
    // it goes: left open unshown it would count as an open datafile window for
    // the rest of the run.
    QPointer<MainController> self(this);
    QPointer<DatafileDocument> guard(host);
    auto observer = std::make_shared<NotificationCenter::ObserverId>(0);
    *observer = NotificationCenter::defaultCenter().addObserver(
        host, kDidEndSheet, hostWindow, [self, guard, observer](const Notification &) {
            NotificationCenter::defaultCenter().removeObserver(*observer);
            if (self)
                self->closeSheetHostDatafile(guard);
        });
    return host;
}

void MainController::closeSheetHostDatafile(Document *host)
{
    if (!host || host->isClosed())
        return;
    // The host was never one of the user's datafiles: its closing is no closing
    // of the last datafile (which may quit the application).
    const bool wasClosing = lastDatafileClosing();
    host->close();
    setLastDatafileClosing(wasClosing);
}

// ---- File > New

void MainController::newDatafile(QObject *)
{
    Document *host = makeSheetHostDatafile();
    if (!host)
        return;
    auto *sheet = QKSheetController::controller<NewDatafileSheetController>();
    m_newDatafileHost = host;
    sheet->beginNewDatafileForWindow(host->windowControllers().first()->window(), nullptr, this);
    if (!sheet->isInUse())
        closeSheetHostDatafile(host);
}

void MainController::newDatafileDidEnd(QWidget *sheetWindow, int returnCode, const QVariant &)
{
    if (returnCode != QKSheetController::NSModalResponseOK)
        return;
    auto *sheet = qobject_cast<ModifyFieldsSheetController *>(WindowController::controllerForWidget(sheetWindow));
    const plist::ArrayPtr sheetFields = sheet ? sheet->fields() : nullptr;
    if (!sheetFields)
        return;
    // The sheet is reused: the datafile gets definitions of its own.
    const plist::ArrayPtr fields = QKArrayCategories::deepCopy(*sheetFields);
    // The host goes first, so that the new datafile is the first untitled one, not the second.
    closeSheetHostDatafile(m_newDatafileHost);

    DatafileDocument *document =
        makeUntitledDatafile([fields](DatafileDocument *d) { d->datafileSettings()->setFields(fields); });
    if (!document)
        return;
    EditorWindowController *editor = editorOf(document);
    if (!editor) {
        document->close();
        return;
    }
    editor->setTextFontToDefault();
    NotificationCenter::defaultCenter().post(kFieldFormatChanged, document);
    EditorWindowRecordsController::addRecord(editor);
    centreWindowOnScreen(editor->window());
    document->showWindows();

    if (fields->isEmpty()) {
        activateFreeformTextAtEnd(editor);
    } else {
        editor->changeSplitViewForNewFBDatafile();
        activateFirstField(editor);
    }

    document->setOpenedReadOnly(false);
    // A new datafile has no password; without the gate having run the window
    // could not save, and the Save panel would never come.
    editor->setCanSaveChanges();
    document->saveDocument(nullptr);
}

// ---- the datafile of an import

Document *MainController::createNewImportedDatafile(const QStringList &fieldNames, const QString &textName,
                                                    const QString &draftName)
{
    DatafileDocument *document = makeUntitledDatafile([&](DatafileDocument *d) {
        d->setDefaultDraftName(draftName);
        auto settings = d->datafileSettings();
        if (!fieldNames.isEmpty())
            settings->setFields(arrayForFieldNames(fieldNames));
        if (!textName.isEmpty())
            settings->setTextName(textName);
    });
    if (!document)
        return nullptr;
    EditorWindowController *editor = editorOf(document);
    if (!editor) {
        document->close();
        return nullptr;
    }
    editor->setTextFontToDefault();
    editor->changeSplitViewForNewFBDatafile();
    NotificationCenter::defaultCenter().post(kFieldFormatChanged, document);
    EditorWindowRecordsController::addRecord(editor);
    document->showWindows();
    document->setOpenedReadOnly(false);
    return document;
}
