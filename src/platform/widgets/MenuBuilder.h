#pragma once

// Menus built from tables of items.

#include "MenuItem.h"

#include <QList>
#include <QString>

class QMenu;
class QMenuBar;

struct MenuItemSpec {
    QString title;
    QString action;          // selector string; empty for a submenu or a separator
    QString keyEquivalent;   // see MenuItem::setKeyEquivalent
    unsigned modifierMask = 0;
    int tag = 0;
    QList<MenuItemSpec> submenu;
    bool isSeparator = false;
    QString objectName;      // for finding the item or submenu later

    static MenuItemSpec separator()
    {
        MenuItemSpec s;
        s.isSeparator = true;
        return s;
    }
    static MenuItemSpec item(const QString &title, const QString &action, const QString &key = QString(),
                             unsigned mask = 0, int tag = 0)
    {
        MenuItemSpec s;
        s.title = title;
        s.action = action;
        s.keyEquivalent = key;
        s.modifierMask = mask;
        s.tag = tag;
        return s;
    }
    static MenuItemSpec menu(const QString &title, const QList<MenuItemSpec> &items)
    {
        MenuItemSpec s;
        s.title = title;
        s.submenu = items;
        return s;
    }
};

namespace MenuBuilder {

// An empty menu (owned by parent) that shows its items' keys as they are
// typed. The style takes "&" for a mnemonic marker in the key text after an
// item's title too, so a plain QMenu shows the key Ctrl+& as "Ctrl+".
QMenu *newMenu(const QString &title, QWidget *parent = nullptr);
// Appends the items to menu; submenus are new menus owned by menu.
void addItems(QMenu *menu, const QList<MenuItemSpec> &items);
// A new menu (owned by parent) with the items.
QMenu *buildMenu(const QString &title, const QList<MenuItemSpec> &items, QWidget *parent = nullptr);
// Appends one top-level menu per entry (each entry's submenu are its items).
void buildMenuBar(QMenuBar *bar, const QList<MenuItemSpec> &menus);

// The first menu item with the action in menu or its submenus (null when none).
MenuItem *itemWithAction(QMenu *menu, const QString &action);
MenuItem *itemWithAction(QMenuBar *bar, const QString &action);
// The first menu item of the bar's menus whose key equivalent is keys (null when none).
MenuItem *itemWithShortcut(QMenuBar *bar, const QKeySequence &keys);
// The first menu item with the tag directly in menu.
MenuItem *itemWithTag(QMenu *menu, int tag);

// The menu stays open while Option (Alt) goes down or up, so that an item can
// be chosen with Option held; the style would otherwise close it and hand the
// key to the menu bar. Calling it again changes nothing.
void keepOpenWhileOptionIsHeld(QMenu *menu);

}  // namespace MenuBuilder
