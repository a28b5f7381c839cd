/*
 * Makes toolbar items and looks them up in a list the caller owns. The add functions fill in an
 * item, append it to that list and return the same shared pointer, so later changes made through
 * it show in the list too. The group functions only return what they build and leave storing it to
 * the caller. Identifiers are the lookup key, and nothing here checks that they are unique.
 */
#include "QKToolbarCategories.h"

#include "QKImageCategories.h"

#include "platform/widgets/MenuItem.h"
#include "platform/widgets/Toolbar.h"

#include <QMenu>

namespace QKToolbarCategories {

ToolbarItemPtr addToolbarItem(ToolbarItemArray &items, const QString &identifier, const QString &label,
                              const QString &paletteLabel, const QString &toolTip, const QString &imageNamed,
                              bool enabled, QObject *target, const QString &action)
{
    return addToolbarItem(items, identifier, label, paletteLabel, toolTip, imageNamed, enabled, target, action, 0);
}

ToolbarItemPtr addToolbarItem(ToolbarItemArray &items, const QString &identifier, const QString &label,
                              const QString &paletteLabel, const QString &toolTip, const QString &imageNamed,
                              bool enabled, QObject *target, const QString &action, int tag)
{
    auto item = std::make_shared<ToolbarItem>(identifier);
    item->setLabel(label);
    item->setPaletteLabel(paletteLabel);
    item->setToolTip(toolTip);
    item->setImageName(imageNamed);
    item->setImage(QKImageCategories::imageNamed(imageNamed));
    item->setEnabled(enabled);
    item->setTarget(target);
    item->setAction(action);
    item->setTag(tag);
    items.append(item);
    return item;
}

ToolbarItemPtr addToolbarItem(ToolbarItemArray &items, const QString &identifier, const QString &label,
                              const QString &paletteLabel, const QString &toolTip, QWidget *view, double, double,
                              double, double, QAction *menuRepresentation, QMenu *submenu, bool enabled,
                              QObject *target, const QString &action, int tag)
{
    auto item = std::make_shared<ToolbarItem>(identifier);
    item->setLabel(label);
    item->setPaletteLabel(paletteLabel);
    item->setToolTip(toolTip);
    item->setView(view);
    QAction *form = menuRepresentation;
    // A representation given without a submenu is used as it is, and one given with a submenu has
    // its menu set to that submenu. A submenu alone, with the label "Style", gets a new menu item
    // "Style" that opens it. QAction::setMenu does not take ownership, so the submenu keeps the
    // owner it had.
    if (submenu && !form)
        form = new MenuItem(label);
    if (submenu && form)
        form->setMenu(submenu);
    if (form)
        item->setMenuFormRepresentation(form);
    item->setEnabled(enabled);
    item->setTarget(target);
    item->setAction(action);
    item->setTag(tag);
    items.append(item);
    return item;
}

// Nothing is appended here: until the caller adds the group to a list, toolbarItemForIdentifier
// cannot find it. That lookup compares top-level entries only, so it does not find the subitems
// through their group either.
ToolbarItemPtr toolbarItemGroup(const QString &identifier, const QString &label, const QString &paletteLabel,
                                const ToolbarItemArray &subitems, int)
{
    auto group = std::make_shared<ToolbarItemGroup>(identifier);
    group->setLabel(label);
    group->setPaletteLabel(paletteLabel);
    group->setSubitems(subitems);
    return group;
}

ToolbarItemPtr toolbarItemForGroup(const QString &identifier, const QString &imageName, const QString &,
                                   const QString &toolTip, const QString &action)
{
    auto item = std::make_shared<ToolbarItem>(identifier);
    item->setImageName(imageName);
    item->setImage(QKImageCategories::imageNamed(imageName));
    item->setToolTip(toolTip);
    item->setAction(action);
    item->setTag(0);
    item->setEnabled(false);
    return item;
}

ToolbarItemPtr toolbarItemForIdentifier(const ToolbarItemArray &items, const QString &identifier)
{
    // A scan in list order: of two items with the same identifier the earlier one hides the later.
    // Null entries are passed over.
    for (const ToolbarItemPtr &item : items) {
        if (item && item->itemIdentifier() == identifier)
            return item;
    }
    return nullptr;
}

QStringList toolbarItemIdentifiersIncludingStandardItems(const ToolbarItemArray &items, bool includingStandardItems)
{
    QStringList ids;
    for (const ToolbarItemPtr &item : items) {
        if (item)
            ids.append(item->itemIdentifier());
    }
    // The standard identifiers come without items: toolbarItemForIdentifier gives null for them
    // unless the caller's list holds such an item.
    if (includingStandardItems) {
        ids.append(NSToolbarFlexibleSpaceItemIdentifier);
        ids.append(NSToolbarSpaceItemIdentifier);
    }
    return ids;
}

float toolbarHeightForWindow(const QWidget *window)
{
    return Toolbar::toolbarHeightForWindow(window);
}

}  // namespace QKToolbarCategories
