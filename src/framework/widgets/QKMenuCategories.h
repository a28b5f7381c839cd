#pragma once

// Building menus item by item.

#include "platform/widgets/MenuItem.h"

#include <QIcon>
#include <QString>
#include <QVariant>

class QMenu;
class QObject;

namespace QKMenuCategories {

// A menu item with the title, action and key equivalent ("" for none), appended
// to menu. A modifier mask of 0 keeps the default (Command); a null target sends
// the action along the responder chain.
MenuItem *addItemWithTitle(QMenu *menu, const QString &title, QObject *target, const QString &action,
                           const QString &keyEquivalent, unsigned modifierMask, const QIcon &icon,
                           const QVariant &representedObject);
MenuItem *addItemWithTitle(QMenu *menu, const QString &title, QObject *target, const QString &action,
                           const QString &keyEquivalent, const QIcon &icon, const QVariant &representedObject);
MenuItem *addItemWithTitle(QMenu *menu, const QString &title, QObject *target, const QString &action,
                           const QString &keyEquivalent, const QIcon &icon);
MenuItem *addItemWithTitle(QMenu *menu, const QString &title, QObject *target, const QString &action,
                           const QString &keyEquivalent);

}  // namespace QKMenuCategories
