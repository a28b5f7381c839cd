/*
 * Ties the find commands to editor windows and to the menu bar through action names.
 * registerSearch runs once and hands over a factory, installers and menu specifications; a chosen
 * item then reaches its window by its action string, and the lambda stored under that string calls
 * the window's EditorSearchController. The strings in installActions and findMenuItems must
 * therefore match exactly, colon included. The find actions and their validators hold the window
 * through a QPointer, so they do nothing once it is gone, and findMenuKey reads the same
 * specifications the menu is built from.
 */
#include "SearchRegistration.h"

#include "EditorSearchController.h"
#include "EditorWindowController.h"
#include "MenuBuilder.h"
#include "MenuItem.h"
#include "QKSharedController.h"
#include "SelectionSortCommands.h"
#include "Strings.h"

#include <QLineEdit>
#include <QPointer>

namespace {

// The find box's commands of the menus: the window's typing is written back
// first, so that the search sees it. Nothing happens while synchronising.
void searchFromMenu(EditorWindowController *w, bool reverse, bool stayAtHit)
{
    // The search controller is tested first, so the session is asked about synchronising only when
    // there is something to run.
    EditorSearchController *search = EditorSearchController::of(w);
    if (!search || w->session().nowSyncing())
        return;
    // Both calls come before the search starts: the record being edited is updated, then changes
    // are saved, and only then are records looked at.
    w->updateCurrentRecord();
    w->session().autoSaveChanges(false);
    // The search calls take no argument for staying at the hit, so the simulated key has to be set
    // on the controller before one of them runs.
    if (stayAtHit)
        search->setSimulatedControlKeyDown(true);
    if (reverse)
        search->reverseSearch(w);
    else
        search->forwardSearch(w);
}

// Moves one record in the direction of the search and then starts the skip variant, so the session
// has already left the old record when the search begins. Backward pairs the previous record with
// the reverse search, forward the next record with the forward one.
void skipThenSearch(EditorWindowController *w, bool reverse)
{
    EditorSearchController *search = EditorSearchController::of(w);
    if (!search)
        return;
    if (reverse) {
        w->session().goToPreviousRecord();
        search->reverseSearchSkip();
    } else {
        w->session().goToNextRecord();
        search->forwardSearchSkip();
    }
}

void installActions(EditorWindowController *controller)
{
    // The closures below outlive this call, so they copy this QPointer instead of the raw pointer;
    // it turns null when the window is destroyed.
    const QPointer<EditorWindowController> w(controller);
    const Responder::Validator available = [w](ValidatedItem &) { return w && !w->session().nowSyncing(); };
    // Stores an action that runs only while its window lives, with the shared validator that
    // refuses it while the session synchronises.
    const auto add = [&](const char *action, std::function<void(EditorWindowController *)> run) {
        controller->addWindowAction(
            QString::fromLatin1(action),
            [w, run](QObject *) {
                if (w)
                    run(w);
            },
            available);
    };
    // The two flags are reverse and stayAtHit: (false, false) is Find Next, (true, true) is Find
    // Previous and Stay at the Hit.
    add("forwardSearchForFindBoxText:", [](EditorWindowController *c) { searchFromMenu(c, false, false); });
    add("reverseSearchForFindBoxText:", [](EditorWindowController *c) { searchFromMenu(c, true, false); });
    add("forwardSearchHighlight:", [](EditorWindowController *c) { searchFromMenu(c, false, true); });
    add("reverseSearchHighlight:", [](EditorWindowController *c) { searchFromMenu(c, true, true); });
    add("skipThenSearchForward:", [](EditorWindowController *c) { skipThenSearch(c, false); });
    add("skipThenReverseSearch:", [](EditorWindowController *c) { skipThenSearch(c, true); });
    add("selectFindBox:", [](EditorWindowController *c) {
        // A window may have no search field; the command then does nothing. Selecting all the text
        // lets the next typing replace the old search.
        if (QLineEdit *box = c->searchField()) {
            box->setFocus(Qt::ShortcutFocusReason);
            box->selectAll();
        }
    });
    // The search options of the option button's menu and of Edit > Find.
    const Responder::Validator option = [w](ValidatedItem &item) {
        // A null window gives a null search, and the && chain then stops before w->session() is
        // reached.
        EditorSearchController *search = w ? EditorSearchController::of(w) : nullptr;
        return search && !w->session().nowSyncing() && search->validateOptionItem(item);
    };
    const auto addOption = [&](const char *action, std::function<void(EditorSearchController *, int tag)> run) {
        controller->addWindowAction(
            QString::fromLatin1(action),
            [w, run](QObject *sender) {
                // The chosen mode or style travels as the item's tag. A sender that is not a
                // MenuItem gives a null cast and tag 0.
                const auto *item = qobject_cast<const MenuItem *>(sender);
                if (EditorSearchController *search = w ? EditorSearchController::of(w) : nullptr)
                    run(search, item ? item->tag() : 0);
            },
            option);
    };
    addOption("chooseFindMode:", [](EditorSearchController *search, int tag) { search->chooseFindMode(tag); });
    addOption("chooseFindEntryStyle:",
              [](EditorSearchController *search, int tag) { search->chooseFindEntryStyle(tag); });
    addOption("toggleCaseSensitiveSearches:",
              [](EditorSearchController *search, int) { search->toggleCaseSensitiveSearches(); });
}

QList<MenuItemSpec> findMenuItems()
{
    using S = MenuItemSpec;
    // Built afresh on each call, so the titles are localised when the list is asked for.
    QList<MenuItemSpec> items{
        S::item(localizedString(QStringLiteral("Go to Find Box")), QStringLiteral("selectFindBox:"), QStringLiteral("f")),
        S::separator(),
        S::item(localizedString(QStringLiteral("Find Next")), QStringLiteral("forwardSearchForFindBoxText:"),
                QStringLiteral("g")),
        S::item(localizedString(QStringLiteral("Find Previous")), QStringLiteral("reverseSearchForFindBoxText:"),
                QStringLiteral("G")),
        S::item(localizedString(QStringLiteral("Find Next and Stay at the Hit")),
                QStringLiteral("forwardSearchHighlight:")),
        S::item(localizedString(QStringLiteral("Find Previous and Stay at the Hit")),
                QStringLiteral("reverseSearchHighlight:")),
        S::separator(),
        S::item(localizedString(QStringLiteral("Skip to Next Record and Find")),
                QStringLiteral("skipThenSearchForward:")),
        S::item(localizedString(QStringLiteral("Skip to Previous Record and Find")),
                QStringLiteral("skipThenReverseSearch:")),
        S::separator(),
        S::item(localizedString(QStringLiteral("Find and Replace...")), QStringLiteral("startFindAndReplace:")),
        S::item(localizedString(QStringLiteral("Multi-File Find...")), QStringLiteral("startMultiFileFind:")),
        S::separator()};
    items += EditorSearchController::optionMenuItems();
    // Last, where the locked option button's tooltip sends a person.
    items << S::separator()
          << S::item(localizedString(QStringLiteral("Disable Search Option Button")),
                     QStringLiteral("toggleSearchOptionLock:"));
    // The Find submenu is wrapped in a list behind a separator, which sets it off from the items
    // already in the Edit menu.
    MenuItemSpec find = S::menu(localizedString(QStringLiteral("Find")), items);
    find.objectName = QStringLiteral("FindMenu");
    return {S::separator(), find};
}

}  // namespace

// Walks the submenu of each top entry and returns the key of the first item with this action. An
// unknown action gives an empty string.
QString findMenuKey(const QString &action)
{
    const QList<MenuItemSpec> menus = findMenuItems();
    for (const MenuItemSpec &menu : menus) {
        for (const MenuItemSpec &item : menu.submenu) {
            if (item.action == action)
                return MenuItem::keySequenceFor(item.keyEquivalent, item.modifierMask).toString(QKeySequence::NativeText);
        }
    }
    return QString();
}

void registerSearch()
{
    // A second call returns here; without the guard the installers and menu items would be added
    // twice.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // The factory returns a unique_ptr, so each controller is owned by whoever called the factory,
    // not by this code.
    EditorWindowController::setSearchControllerFactory(
        [](EditorWindowController *window) { return std::make_unique<EditorSearchController>(window); });
    EditorWindowController::addActionInstaller(installActions);
    QKSharedController::addMainMenuItems(QStringLiteral("Edit"), findMenuItems());
    EditorWindowController::addActionInstaller(SelectionSortCommands::installActions);
    QKSharedController::addMainMenuItems(QStringLiteral("Select"), SelectionSortCommands::selectMenuItems());
    QKSharedController::addMainMenuItems(QStringLiteral("Sort"), SelectionSortCommands::sortMenuItems());
}
