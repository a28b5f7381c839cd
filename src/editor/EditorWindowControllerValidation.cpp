// The window's part in validating menu and toolbar items (the chain itself is
// EditorValidation), the toolbar's view switch and the toolbar commands.

#include "EditorWindowController.h"

#include "DatafileDocument.h"
#include "DatafileSettingsData.h"
#include "EditorToolbarController.h"
#include "EditorValidation.h"
#include "QKImageCategories.h"
#include "FreeformTextView.h"
#include "ModalPresenter.h"
#include "QKSharedController.h"
#include "QKToolbarCategories.h"
#include "SubsetSortedData.h"
#include "Toolbar.h"
#include "UserDefaults.h"

namespace {

// Answers whether a command is enabled and carries out the toolbar's own commands. For each
// question validationState gathers the window's, the session's and the settings' state afresh, and
// EditorValidation decides from that snapshot and the action's name alone, so nothing has to be
// kept up to date between calls. Menu items, toolbar items and other senders all come in through
// allowsAction and end in the same test. The toolbar half changes the view button's image, the
// stored toolbar format and the customization.
const QString kList = QStringLiteral("List");
const QString kToolbarFormat = QStringLiteral("GeneralToolbarFormat");

}  // namespace

EditorValidationState EditorWindowController::validationState() const
{
    EditorValidationState s;
    s.clone = m_session->isClone();
    s.syncing = m_session->nowSyncing();
    s.editsCanBeSaved = m_session->editsCanBeSaved();
    s.maySave = m_session->canSaveChanges();
    s.findBoxActive = searchFieldAreaActive();
    s.textAreaActive = freeformTextAreaActive();
    s.tableActive = tableViewActive();
    // Uses textAreaActive from the line above, so the order matters. A selection left in the text
    // while the table or find box is active does not count.
    s.textSelection = s.textAreaActive && m_freeformTextView && m_freeformTextView->textCursor().hasSelection();
    s.mobile = isMobile();
    const auto st = settings();
    s.hasSyncID = !st->syncID().isEmpty();
    s.fieldWrapping = st->fieldWrapping();
    // Every mode other than "List" counts as basic, an empty or unknown one too.
    s.basicMode = st->mode() != kList;
    s.findEntryMode = st->findEntryMode();
    s.fieldCount = m_session->fieldCount();
    // Without a catalog both counts are 0, so they are equal, just as when all records are
    // selected.
    s.catalogCount = m_session->catalog() ? m_session->catalog()->count() : 0;
    s.selectedCount = m_session->catalog() ? m_session->catalog()->countSelected() : 0;
    s.shownRecord = m_session->shownRecord() != nullptr;
    // The lock is asked for only when a record is shown; with none this is false, and shownRecord
    // tells the two cases apart.
    s.shownRecordLocked = m_session->shownRecord() && m_session->shownRecord()->recordLocked();
    s.historyCount = m_session->viewedRecordList().size();
    s.historyIndex = m_session->currentRecordInList();
    const DatafileDocument *doc = document();
    // Without a document the window counts as the only one.
    s.windowControllerCount = doc ? doc->windowControllers().size() : 1;
    return s;
}

bool EditorWindowController::validateAction(const QString &action) const
{
    return EditorValidation::validateAction(action, validationState());
}

bool EditorWindowController::validateMenuItem(ValidatedItem &item) const
{
    // A mobile datafile's Format menu enables its items by itself on the other
    // platform; Qt menus have no such mode, so every item comes here alike.
    return validateAction(item.action());
}

bool EditorWindowController::validateToolbarItem(ValidatedItem &item) const
{
    return validateAction(item.action());
}

bool EditorWindowController::allowsAction(ValidatedItem &item)
{
    // The three branches give the same answer today; they are separate so that menu and toolbar
    // items can each have a rule of their own in validateMenuItem or validateToolbarItem.
    if (item.isMenuItem())
        return validateMenuItem(item);
    if (item.isToolbarItem())
        return validateToolbarItem(item);
    return validateAction(item.action());
}

// ---- the toolbar

void EditorWindowController::registerToolbarActions()
{
    addWindowAction(QStringLiteral("toggleToolbarStyle:"), [this](QObject *s) { toggleToolbarStyle(s); });
    addWindowAction(QStringLiteral("customizeToolbar:"), [this](QObject *s) { customizeToolbar(s); },
                    [this](ValidatedItem &) {
                        // Looked up at each validation, not captured, since the toolbar controller
                        // may not exist yet or may have no toolbar. The command is off while the
                        // customization palette is open.
                        const Toolbar *toolbar = m_editorToolbarController ? m_editorToolbarController->toolbar() : nullptr;
                        return toolbar && !toolbar->customizationPaletteIsRunning();
                    });
}

void EditorWindowController::setToolbarViewButton(const QString &mode)
{
    if (!m_editorToolbarController)
        return;
    const ToolbarItemPtr item =
        QKToolbarCategories::toolbarItemForIdentifier(m_editorToolbarController->toolbarItems(), QStringLiteral("SwitchView"));
    // Nothing to change when the toolbar has no SwitchView item.
    if (!item)
        return;
    // The image of the other view: the one the button switches to.
    const bool list = mode == kList;
    QString name;
    // In List mode format 5 gives TB_C_basicView, and any other format gives TB_M_basicView.
    if (EditorToolbarController::toolbarFormat() == 5)
        name = list ? QStringLiteral("TB_C_basicView") : QStringLiteral("TB_C_listView");
    else
        name = list ? QStringLiteral("TB_M_basicView") : QStringLiteral("TB_M_listView");
    item->setImageName(name);
    item->setImage(QKImageCategories::imageNamed(name));
}

void EditorWindowController::toggleToolbarStyle(QObject *)
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // Switches between 5 and 6: a stored 5 becomes 6, and anything else, not just 6, becomes 5.
    // The value comes first and the key second.
    defaults.setIntegerForKey(defaults.integerForKey(kToolbarFormat) == 5 ? 6 : 5, kToolbarFormat);
    // The format is one setting for all windows, so the application updates every toolbar. Without
    // an application controller only this window's toolbar follows. Either way the new value has
    // to be stored first.
    if (QKSharedController *app = QKSharedController::mainController())
        app->updateAllToolbars();
    else if (m_editorToolbarController)
        m_editorToolbarController->showChangedStyle();
}

void EditorWindowController::customizeToolbar(QObject *sender)
{
    if (!m_editorToolbarController || !m_editorToolbarController->toolbar())
        return;
    // Customization is allowed before it is started, so the command does not depend on how the
    // toolbar was set up.
    m_editorToolbarController->toolbar()->setAllowsUserCustomization(true);
    m_editorToolbarController->customizeToolbar(sender);
}
