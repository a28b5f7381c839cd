#include "SearchRegistration.h"

#include "EditorSearchController.h"
#include "EditorWindowController.h"
#include "MenuBuilder.h"
#include "MenuItem.h"
#include "QKSharedController.h"
#include "SelectionSortCommands.h"
#include "Strings.h"

#include <QPointer>

namespace {

// The find box's commands of the menus: the window's typing is written back
// first, so that the search sees it. Nothing happens while synchronising.
void searchFromMenu(EditorWindowController *w, bool reverse, bool stayAtHit)
{
    EditorSearchController *search = EditorSearchController::of(w);
    if (!search || w->nowSyncing())
        return;
    w->updateCurrentRecord();
    w->autoSaveChanges(false);
    if (stayAtHit)
        search->setSimulatedControlKeyDown(true);
    if (reverse)
        search->reverseSearch(w);
    else
        search->forwardSearch(w);
}

void skipThenSearch(EditorWindowController *w, bool reverse)
{
    EditorSearchController *search = EditorSearchController::of(w);
    if (!search)
        return;
    if (reverse) {
        w->goToPreviousRecord(nullptr);
        search->reverseSearchSkip();
    } else {
        w->goToNextRecord(nullptr);
        search->forwardSearchSkip();
    }
}

void installActions(EditorWindowController *controller)
{
    const QPointer<EditorWindowController> w(controller);
    const Responder::Validator available = [w](ValidatedItem &) { return w && !w->nowSyncing(); };
    const auto add = [&](const char *action, std::function<void(EditorWindowController *)> run) {
        controller->addWindowAction(
            QString::fromLatin1(action),
            [w, run](QObject *) {
                if (w)
                    run(w);
            },
            available);
    };
    add("forwardSearchForFindBoxText:", [](EditorWindowController *c) { searchFromMenu(c, false, false); });
    add("reverseSearchForFindBoxText:", [](EditorWindowController *c) { searchFromMenu(c, true, false); });
    add("forwardSearchHighlight:", [](EditorWindowController *c) { searchFromMenu(c, false, true); });
    add("reverseSearchHighlight:", [](EditorWindowController *c) { searchFromMenu(c, true, true); });
    add("skipThenSearchForward:", [](EditorWindowController *c) { skipThenSearch(c, false); });
    add("skipThenReverseSearch:", [](EditorWindowController *c) { skipThenSearch(c, true); });
}

QList<MenuItemSpec> findMenuItems()
{
    using S = MenuItemSpec;
    MenuItemSpec find = S::menu(
        localizedString(QStringLiteral("Find")),
        {S::item(localizedString(QStringLiteral("Find Next")), QStringLiteral("forwardSearchForFindBoxText:"),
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
         S::item(localizedString(QStringLiteral("Multi-File Find...")), QStringLiteral("startMultiFileFind:"))});
    find.objectName = QStringLiteral("FindMenu");
    return {S::separator(), find};
}

}  // namespace

void registerSearch()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    EditorWindowController::setSearchControllerFactory(
        [](EditorWindowController *window) { return std::make_unique<EditorSearchController>(window); });
    EditorWindowController::addActionInstaller(installActions);
    QKSharedController::addMainMenuItems(QStringLiteral("Edit"), findMenuItems());
    EditorWindowController::addActionInstaller(SelectionSortCommands::installActions);
    QKSharedController::addMainMenuItems(QStringLiteral("Select"), SelectionSortCommands::selectMenuItems());
    QKSharedController::addMainMenuItems(QStringLiteral("Sort"), SelectionSortCommands::sortMenuItems());
}
