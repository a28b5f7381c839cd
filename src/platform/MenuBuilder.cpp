/*
 * Builds menus and menu bars from nested lists of specs and finds items in them again by action
 * name or tag. Every menu made here, submenus included, comes from newMenu, so all share the same
 * handling of key text. Building and the search by action both recurse through submenus. A
 * separate event filter can be put on a menu to keep Alt keys from reaching it.
 */
#include "MenuBuilder.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QStyleOptionMenuItem>

namespace {

class OptionKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Returning true ends the event here, so the menu never sees the press or release and
            // cannot close on it.
            if (key == Qt::Key_Alt || key == Qt::Key_AltGr)
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

class KeyTextMenu : public QMenu {
public:
    using QMenu::QMenu;

protected:
    void initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const override
    {
        QMenu::initStyleOption(option, action);
        // Only the key text the menu appended: a title that brings its own tab keeps its markers.
        if (!action || action->text().contains(QLatin1Char('\t')))
            return;
        const qsizetype tab = option->text.indexOf(QLatin1Char('\t'));
        // A single & in menu text marks a mnemonic and is not drawn. Doubling it after the tab
        // keeps a key of that name visible: "Ctrl+&" becomes "Ctrl+&&" and is drawn as "Ctrl+&",
        // while the title's own markers before the tab stay.
        if (tab >= 0)
            option->text = option->text.left(tab + 1) +
                           option->text.mid(tab + 1).replace(QLatin1Char('&'), QStringLiteral("&&"));
    }
};

}  // namespace

namespace MenuBuilder {

QMenu *newMenu(const QString &title, QWidget *parent)
{
    return new KeyTextMenu(title, parent);
}

void addItems(QMenu *menu, const QList<MenuItemSpec> &items)
{
    for (const MenuItemSpec &spec : items) {
        // The order decides: a separator ignores all other fields, and a spec that names an action
        // becomes an item even if it also lists a submenu.
        if (spec.isSeparator) {
            menu->addSeparator();
        } else if (!spec.submenu.isEmpty() && spec.action.isEmpty()) {
            QMenu *sub = newMenu(spec.title, menu);
            menu->addMenu(sub);
            if (!spec.objectName.isEmpty())
                sub->setObjectName(spec.objectName);
            addItems(sub, spec.submenu);
        } else {
            // The menu is given as parent because addAction does not take ownership; the item is
            // deleted with the menu.
            auto *item = new MenuItem(spec.title, spec.action, QString(), menu);
            item->setKeyEquivalentModifierMask(spec.modifierMask);
            item->setKeyEquivalent(spec.keyEquivalent);
            item->setTag(spec.tag);
            if (!spec.objectName.isEmpty())
                item->setObjectName(spec.objectName);
            menu->addAction(item);
        }
    }
}

QMenu *buildMenu(const QString &title, const QList<MenuItemSpec> &items, QWidget *parent)
{
    QMenu *menu = newMenu(title, parent);
    addItems(menu, items);
    return menu;
}

void buildMenuBar(QMenuBar *bar, const QList<MenuItemSpec> &menus)
{
    // Each top-level spec becomes a menu, even with an empty submenu list; its action and
    // separator fields are not looked at.
    for (const MenuItemSpec &spec : menus) {
        QMenu *menu = newMenu(spec.title, bar);
        bar->addMenu(menu);
        if (!spec.objectName.isEmpty())
            menu->setObjectName(spec.objectName);
        addItems(menu, spec.submenu);
    }
}

// Searches depth first and returns the first match, testing an item before its own submenu. An
// action without a submenu passes null to the recursive call, which ends there.
MenuItem *itemWithAction(QMenu *menu, const QString &action)
{
    if (!menu)
        return nullptr;
    const auto actions = menu->actions();
    for (QAction *a : actions) {
        if (auto *item = qobject_cast<MenuItem *>(a)) {
            if (item->actionName() == action)
                return item;
        }
        if (MenuItem *found = itemWithAction(a->menu<QMenu *>(), action))
            return found;
    }
    return nullptr;
}

MenuItem *itemWithAction(QMenuBar *bar, const QString &action)
{
    if (!bar)
        return nullptr;
    const auto actions = bar->actions();
    for (QAction *a : actions) {
        if (MenuItem *found = itemWithAction(a->menu<QMenu *>(), action))
            return found;
    }
    return nullptr;
}

// Looks at this menu's own items only, unlike the search by action, so equal tags in submenus do
// not interfere.
MenuItem *itemWithTag(QMenu *menu, int tag)
{
    if (!menu)
        return nullptr;
    const auto actions = menu->actions();
    for (QAction *a : actions) {
        if (auto *item = qobject_cast<MenuItem *>(a); item && item->tag() == tag)
            return item;
    }
    return nullptr;
}

void keepOpenWhileOptionIsHeld(QMenu *menu)
{
    // The name marks a menu that already has its filter, so repeated calls install only one. The
    // filter is the menu's child and goes with it.
    static const QString name = QStringLiteral("OptionKeyFilter");
    if (!menu || menu->findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return;
    auto *filter = new OptionKeyFilter(menu);
    filter->setObjectName(name);
    menu->installEventFilter(filter);
}

}  // namespace MenuBuilder
