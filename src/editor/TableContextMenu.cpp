/*
 * Offers a right click on an item view to the delegate registered for that view, before the view
 * sees the event. One filter on the application picks out context menu events on a viewport and
 * asks menuForEvent, which finds the delegate through a property of the view and the cell under
 * the point. When any step finds nothing, the event goes on to the view.
 */
#include "TableContextMenu.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>

namespace {

const char *const kDelegateProperty = "norvaneTableMenuDelegate";

// Sends right clicks on the viewport of every item view to its delegate first.
class ContextMenuFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // An application filter sees the events of all kinds of objects, so the cheap tests come
        // first; the widget test makes the cast below valid.
        if (event->type() != QEvent::ContextMenu || !watched->isWidgetType())
            return false;
        auto *viewport = static_cast<QWidget *>(watched);
        auto *table = qobject_cast<QAbstractItemView *>(viewport->parentWidget());
        if (!table || table->viewport() != viewport)
            return false;
        auto *contextEvent = static_cast<QContextMenuEvent *>(event);
        QMenu *menu = TableContextMenu::menuForEvent(table, contextEvent->pos());
        if (!menu)
            return false;
        // popup returns at once, so the menu must outlive this call.
        menu->popup(contextEvent->globalPos());
        contextEvent->accept();
        return true;
    }
};

}  // namespace

namespace TableContextMenu {

void install()
{
    // The application owns the filter. The QPointer turns null when the filter is deleted, so a
    // later application object gets a new one.
    static QPointer<ContextMenuFilter> filter;
    if (filter || !QCoreApplication::instance())
        return;
    filter = new ContextMenuFilter(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}

void setMenuDelegate(QAbstractItemView *table, TableViewMenuDelegate *delegate)
{
    // Just the address is stored: the delegate has to outlive its use by the table or be unset
    // with null. It must be read back as the same pointer type, since void * carries none.
    if (table)
        table->setProperty(kDelegateProperty, QVariant::fromValue(static_cast<void *>(delegate)));
}

TableViewMenuDelegate *menuDelegate(const QAbstractItemView *table)
{
    if (!table)
        return nullptr;
    return static_cast<TableViewMenuDelegate *>(table->property(kDelegateProperty).value<void *>());
}

QMenu *menuForEvent(QAbstractItemView *table, const QPoint &viewportPosition)
{
    TableViewMenuDelegate *delegate = menuDelegate(table);
    if (!delegate)
        return nullptr;
    const QModelIndex index = table->indexAt(viewportPosition);
    if (!index.isValid() || index.row() < 0 || index.column() < 0)
        return nullptr;
    // Column goes before row here, the reverse of QModelIndex.
    return delegate->tableViewMenuForTableColumnRow(table, index.column(), index.row());
}

}  // namespace TableContextMenu
