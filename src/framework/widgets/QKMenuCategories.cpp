/*
 * Makes a menu item, sets it up and appends it to a menu. The three shorter overloads only fill in
 * defaults (mask 0, no icon, no represented object) and end in the full one, so a change to the
 * setup belongs there.
 */
#include "QKMenuCategories.h"

#include <QMenu>

namespace QKMenuCategories {

MenuItem *addItemWithTitle(QMenu *menu, const QString &title, QObject *target, const QString &action,
                           const QString &keyEquivalent, unsigned modifierMask, const QIcon &icon,
                           const QVariant &representedObject)
{
    auto *item = new MenuItem(title, action, QString(), menu);
    if (modifierMask != 0)
        item->setKeyEquivalentModifierMask(modifierMask);
    // A null string is replaced by an empty one that isn't null, so an item made without a key
    // still gets an explicit "no key".
    item->setKeyEquivalent(keyEquivalent.isNull() ? QStringLiteral("") : keyEquivalent);
    item->setTarget(target);
    item->setIcon(icon);
    item->setRepresentedObject(representedObject);
    // addAction() shows the item but doesn't take ownership. With a null menu the item is returned
    // unattached, and the caller has to look after it.
    if (menu)
        menu->addAction(item);
    return item;
}

MenuItem *addItemWithTitle(QMenu *menu, const QString &title, QObject *target, const QString &action,
                           const QString &keyEquivalent, const QIcon &icon, const QVariant &representedObject)
{
    return addItemWithTitle(menu, title, target, action, keyEquivalent, 0, icon, representedObject);
}

MenuItem *addItemWithTitle(QMenu *menu, const QString &title, QObject *target, const QString &action,
                           const QString &keyEquivalent, const QIcon &icon)
{
    return addItemWithTitle(menu, title, target, action, keyEquivalent, 0, icon, QVariant());
}

MenuItem *addItemWithTitle(QMenu *menu, const QString &title, QObject *target, const QString &action,
                           const QString &keyEquivalent)
{
    return addItemWithTitle(menu, title, target, action, keyEquivalent, 0, QIcon(), QVariant());
}

}  // namespace QKMenuCategories
