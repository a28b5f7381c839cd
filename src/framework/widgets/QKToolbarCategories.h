#pragma once

// Builders of toolbar items: each makes one item and appends it to the list
// (the toolbar controller's toolbarItems), plus lookups in such a list.

#include "platform/widgets/ToolbarItem.h"

#include <QString>
#include <QStringList>

class QAction;
class QMenu;
class QObject;
class QWidget;

namespace QKToolbarCategories {

// An image item with tag 0.
ToolbarItemPtr addToolbarItem(ToolbarItemArray &items, const QString &identifier, const QString &label,
                              const QString &paletteLabel, const QString &toolTip, const QString &imageNamed,
                              bool enabled, QObject *target, const QString &action);
// An image item: the image of that name (none when there is no such image).
ToolbarItemPtr addToolbarItem(ToolbarItemArray &items, const QString &identifier, const QString &label,
                              const QString &paletteLabel, const QString &toolTip, const QString &imageNamed,
                              bool enabled, QObject *target, const QString &action, int tag);
// A view item. The size limits are accepted and not applied. With a submenu and no
// menu representation, a menu item titled with the label is made; a submenu is
// attached to the representation, which becomes the item's menu form.
ToolbarItemPtr addToolbarItem(ToolbarItemArray &items, const QString &identifier, const QString &label,
                              const QString &paletteLabel, const QString &toolTip, QWidget *view, double minWidth,
                              double maxWidth, double minHeight, double maxHeight, QAction *menuRepresentation,
                              QMenu *submenu, bool enabled, QObject *target, const QString &action, int tag);

// A group of sub-items under one label (the size mode is accepted and not applied).
ToolbarItemPtr toolbarItemGroup(const QString &identifier, const QString &label, const QString &paletteLabel,
                                const ToolbarItemArray &subitems, int sizeMode);
// A sub-item of a group: image, tool tip as given, action, no target, tag 0,
// disabled until validated; it carries no label of its own.
ToolbarItemPtr toolbarItemForGroup(const QString &identifier, const QString &imageName, const QString &itemLabel,
                                   const QString &toolTip, const QString &action);

// The first item with the identifier; null when none.
ToolbarItemPtr toolbarItemForIdentifier(const ToolbarItemArray &items, const QString &identifier);
// The identifiers in order; with includingStandardItems, then the flexible space and the space.
QStringList toolbarItemIdentifiersIncludingStandardItems(const ToolbarItemArray &items, bool includingStandardItems);

// The height of the window's shown toolbar; 0 without one.
float toolbarHeightForWindow(const QWidget *window);

}  // namespace QKToolbarCategories
