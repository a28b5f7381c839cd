/*
 * Changes the field list kept in a datafile's settings, resets the split between two panes, and
 * tells whether records hold any text in their fields. The list is edited either through a sheet,
 * whose end handler stores the result, has deleted fields removed and posts a notification, or
 * directly by the two calls that add one field and return its identifier. Those two calls neither
 * post the notification nor switch the view. Field definitions and record values meet only through
 * the identifier: a record keeps its values under it, so the content checks go from the
 * definitions to the values.
 */
#include "EditorWindowFieldsController.h"

#include "DatafileDocument.h"
#include "DatafileSettingsData.h"
#include "EditorSplitter.h"
#include "EditorTableController.h"
#include "EditorWindowController.h"
#include "ModalPresenter.h"
#include "ModifyFieldsSheetController.h"
#include "NotificationCenter.h"
#include "QKStringCategories.h"
#include "Strings.h"
#include "SubsetSortedData.h"

#include <QPointer>

namespace {

const QString kFieldFormatChanged = QStringLiteral("DatafileFieldFormatChangedNotification");
const QString kIdentifier = QStringLiteral("Identifier");
const QString kBasic = QStringLiteral("Basic");
const QString kList = QStringLiteral("List");

// Each call makes a fresh identifier, so two fields given the same name stay separate and their
// values in a record do not mix.
plist::DictionaryPtr newFieldDefinition(const QString &name)
{
    auto definition = plist::Dictionary::make();
    definition->insert(kIdentifier, plist::Value(QKStringCategories::universallyUniqueIdentifier()));
    definition->insert(QStringLiteral("Name"), plist::Value(name));
    definition->insert(QStringLiteral("Width"), plist::Value(150.0));
    return definition;
}

// The stored field list itself, made first when the settings have none.
plist::ArrayPtr storedFieldList(const std::shared_ptr<DatafileSettingsData> &settings)
{
    // An entry of another type counts as no list and is replaced too. The list is then read back
    // from the settings, because callers insert straight into what is returned.
    if (!settings->mutableDictionary()->value(DatafileSettingsKey::fields).isArray())
        settings->setFields(plist::Array::make());
    return settings->fields();
}

// A datafile without fields always shows its records as a list.
void switchToListView(EditorWindowController *w)
{
    auto settings = w->settings();
    settings->setMode(kList);
    // The mode changes in every case, but a clone, or settings that ask for no update on view
    // changes, are not marked as changed by it.
    if (!w->session().isClone() && !settings->noUpdateForViewChanges())
        settings->setDatafileSettingsDidChange(true);
    if (EditorTableController *table = w->editorTableController())
        table->changeMode(kList);
    w->setupSplitterView();
}

}  // namespace

// ---- Modify Fields

void EditorWindowFieldsController::modifyFields(EditorWindowController *w)
{
    if (!w || w->session().nowSyncing())
        return;
    if (w->session().isClone()) {
        Workspace::beep();
        return;
    }
    // Editing ends before the settings are read and the sheet opens over the window.
    w->endEditing();
    auto settings = w->settings();
    auto input = plist::Dictionary::make();
    input->insert(QStringLiteral("Fields"), plist::Value(settings->fields()));
    input->insert(QStringLiteral("SyncID"), plist::Value(settings->syncID()));
    ModifyFieldsSheetController *sheet = QKSheetController::controller<ModifyFieldsSheetController>();
    // The window or the sheet may be gone when the callback runs. Without the window nothing is
    // done; without the sheet the handler still runs, but stores no list.
    const QPointer<EditorWindowController> guard(w);
    const QPointer<ModifyFieldsSheetController> sheetGuard(sheet);
    sheet->beginModifyFieldsForWindow(w->window(), input, w, [guard, sheetGuard](QWidget *, int code, const QVariant &) {
        if (guard)
            modifyFieldsDidEnd(guard, sheetGuard, code);
    });
}

void EditorWindowFieldsController::modifyFieldsDidEnd(EditorWindowController *w, ModifyFieldsSheetController *sheet,
                                                     int returnCode)
{
    if (!w)
        return;
    // 1.
    if (returnCode > 1) {
        // A code above 1 drops the sheet's result. The flag is cleared as well, or the next
        // accepted sheet would remove fields on account of this one.
        w->session().setFieldsDeleted(false);
        return;
    }
    DatafileDocument *document = w->document();
    auto settings = w->settings();
    // 2.
    if (sheet && sheet->fields()) {
        // The new list is stored first, so the removal runs with settings that already lack the
        // deleted fields.
        settings->setFields(sheet->fields());
        if (w->session().fieldsDeleted()) {
            w->session().setFieldsDeleted(false);
            w->removeDeletedFields();
        }
    }
    // 3.
    if (w->session().fieldCount() == 0 && settings->mode() == kBasic)
        switchToListView(w);
    // 4.
    NotificationCenter::defaultCenter().post(kFieldFormatChanged, document);
}

// ---- fields without the sheet

QString EditorWindowFieldsController::addNewFieldWithName(EditorWindowController *w, const QString &name)
{
    if (!w)
        return QString();
    const plist::DictionaryPtr definition = newFieldDefinition(name);
    // Goes to the front, moving every existing field down by one position.
    storedFieldList(w->settings())->insert(0, plist::Value(definition));
    return definition->value(kIdentifier).toString();
}

QString EditorWindowFieldsController::appendNewFieldWithName(EditorWindowController *w, const QString &name)
{
    if (!w)
        return QString();
    const plist::DictionaryPtr definition = newFieldDefinition(name);
    // At the end, however long the list is.
    storedFieldList(w->settings())->append(plist::Value(definition));
    return definition->value(kIdentifier).toString();
}

// ---- the panes

void EditorWindowFieldsController::resetSpliterView(EditorWindowController *w)
{
    EditorSplitter *splitter = w ? w->splitterView() : nullptr;
    // Acts only when the upper pane is 12 high or less; a taller one keeps its height.
    if (!splitter || splitter->topHeight() > 12)
        return;
    const float H = float(splitter->totalHeight());
    const float D = float(splitter->dividerThickness());
    // The lower pane gets 12 more than the upper, and 12 stay unassigned. With H = 500 and D = 8,
    // upper is (500 - 8 - 24) / 2 = 234 and lower is 500 - 8 - 234 - 12 = 246.
    const float upper = (H - D - 24.0f) * 0.5f;
    const float lower = H - D - upper - 12.0f;
    splitter->setPaneHeights(int(upper), int(lower));
    if (QWidget *scroll = w->freeformScrollView())
        scroll->update();
    splitter->update();
    w->setCurrentSplitHeight(upper);
}

// ---- field content

bool EditorWindowFieldsController::datafileHasFieldContent(EditorWindowController *w)
{
    if (!w)
        return false;
    const plist::ArrayPtr definitions = w->settings()->fields();
    if (definitions->isEmpty())
        return false;
    const qint64 selected = w->session().selectedRecordCount();
    for (qint64 i = 0; i < selected; ++i) {
        const RecordDataPtr record = w->session().recordAtIndex(i);
        if (!record)
            continue;
        const plist::DictionaryPtr values = record->fields();
        // Only identifiers in the current definitions are looked up, so a value left under any
        // other identifier does not count. The first non-empty text ends the search.
        for (const plist::Value &definition : std::as_const(definitions->items())) {
            const plist::DictionaryPtr d = definition.toDictionary();
            if (!d)
                continue;
            if (!values->value(d->value(kIdentifier).toString()).toString().isEmpty())
                return true;
        }
    }
    return false;
}

// Asks the same of the shown record alone, reading through pointers; a record without a field
// dictionary, a definition without a string identifier and a value that is not a string all count
// as no content.
bool EditorWindowFieldsController::currentRecordHasFieldContent(EditorWindowController *w)
{
    const RecordDataPtr shown = w ? w->session().shownRecord() : nullptr;
    if (!shown)
        return false;
    const plist::Dictionary *values = shown->existingFields();
    if (!values)
        return false;
    for (const plist::Value &definition : std::as_const(w->settings()->fields()->items())) {
        const plist::Dictionary *d = definition.dictionaryIf();
        const plist::Value *identifier = d ? d->find_ptr(kIdentifier) : nullptr;
        const plist::Value *value = identifier && identifier->stringIf() ? values->find_ptr(*identifier->stringIf())
                                                                          : nullptr;
        if (value && value->stringIf() && !value->stringIf()->isEmpty())
            return true;
    }
    return false;
}
