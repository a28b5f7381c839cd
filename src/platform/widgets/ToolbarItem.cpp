/*
 * Holds what one toolbar entry shows and carries its click to a responder. The setters for label,
 * tool tip, image, view and enabled state emit changed(), so a listener knows when to redraw.
 * perform() runs validate() first, which asks the responder and stores the answer through
 * setEnabled(), and only then sends the action.
 */
#include "ToolbarItem.h"

#include "ActionRouter.h"

#include <QAction>
#include <QWidget>

ToolbarItem::ToolbarItem(const QString &itemIdentifier) : m_identifier(itemIdentifier) {}

ToolbarItem::~ToolbarItem()
{
    // A view that is not on a toolbar at the moment belongs to the item alone.
    if (m_view && !m_view->parentWidget())
        delete m_view.data();
    // An action with a parent is left to that parent; one already destroyed elsewhere reads as
    // null through the QPointer.
    if (m_menuForm && !m_menuForm->parent())
        delete m_menuForm.data();
}

void ToolbarItem::setLabel(const QString &label)
{
    // A validator that sets the same title on every pass therefore causes no signal.
    if (m_label == label)
        return;
    m_label = label;
    Q_EMIT changed();
}

void ToolbarItem::setPaletteLabel(const QString &label)
{
    m_paletteLabel = label;
}

void ToolbarItem::setToolTip(const QString &toolTip)
{
    m_toolTip = toolTip;
    Q_EMIT changed();
}

void ToolbarItem::setImage(const QIcon &image)
{
    m_image = image;
    Q_EMIT changed();
}

void ToolbarItem::setView(QWidget *view)
{
    if (m_view == view)
        return;
    if (m_view && !m_view->parentWidget())
        delete m_view.data();
    m_view = view;
    Q_EMIT changed();
}

void ToolbarItem::setMenuFormRepresentation(QAction *action)
{
    m_menuForm = action;
}

void ToolbarItem::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    Q_EMIT changed();
}

bool ToolbarItem::isSpace() const
{
    return m_identifier == NSToolbarFlexibleSpaceItemIdentifier || m_identifier == NSToolbarSpaceItemIdentifier;
}

bool ToolbarItem::perform(QWidget *window)
{
    // A stale enabled state never lets an action through that its validation refuses.
    if (m_action.isEmpty() || !validate(window))
        return false;
    return ActionRouter::sendAction(m_action, this, window, m_target.data());
}

bool ToolbarItem::validate(QWidget *window)
{
    // With no action there is no responder to ask, so the stored state stands.
    if (m_action.isEmpty())
        return m_enabled;
    ToolbarItemValidation item(this);
    const bool enabled = ActionRouter::validateItem(item, window, m_target.data());
    setEnabled(enabled);
    return enabled;
}

void ToolbarItemGroup::setSubitems(const ToolbarItemArray &items)
{
    m_subitems = items;
    // Passes a sub-item's change on as the group's own, so listening to the group is enough.
    for (const ToolbarItemPtr &sub : items)
        connect(sub.get(), &ToolbarItem::changed, this, &ToolbarItem::changed);
    Q_EMIT changed();
}
