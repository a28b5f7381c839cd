/*
 * Commits unfinished editing, sets a window's opacity and resizes a window around one of its
 * views. Callers may pass a widget inside the window, since the top-level window is looked up from
 * it. When editing is ended, open cell editors hand over their values first and the keyboard focus
 * moves afterwards.
 */
#include "QKWindowCategories.h"

#include <QAbstractItemView>
#include <QMetaObject>
#include <QWidget>

#include <algorithm>

namespace {

// The view's editing state is protected; reach it through a member pointer.
struct ItemViewAccess : QAbstractItemView {
    using QAbstractItemView::State;
    using QAbstractItemView::state;
    static constexpr State editing = EditingState;
};

bool isEditing(const QAbstractItemView *itemView)
{
    // The using declaration only widens access, so this is still a pointer to a QAbstractItemView
    // member and works on a view that is not an ItemViewAccess.
    const auto stateOf = &ItemViewAccess::state;
    return (itemView->*stateOf)() == ItemViewAccess::editing;
}

// commitData is a protected slot, so it is reached by name; the direct connection runs it before
// the call returns.
void commitOpenEditor(QAbstractItemView *itemView)
{
    if (!isEditing(itemView))
        return;
    QWidget *editor = itemView->indexWidget(itemView->currentIndex());
    if (!editor)
        return;
    // Offscreen and in inactive windows no focus-out arrives to do this for us.
    QMetaObject::invokeMethod(itemView, "commitData", Qt::DirectConnection, Q_ARG(QWidget *, editor));
    QMetaObject::invokeMethod(itemView, "closeEditor", Qt::DirectConnection, Q_ARG(QWidget *, editor));
}

}  // namespace

namespace QKWindowCategories {

void forceEndEditingForView(QWidget *window, QWidget *view)
{
    QWidget *root = view ? view : (window ? window->window() : nullptr);
    if (!root)
        return;
    // findChildren below leaves out root itself.
    if (auto *itemView = qobject_cast<QAbstractItemView *>(root))
        commitOpenEditor(itemView);
    const auto views = root->findChildren<QAbstractItemView *>();
    for (QAbstractItemView *v : views)
        commitOpenEditor(v);
    if (QWidget *focus = root->window()->focusWidget())
        focus->clearFocus();
    root->setFocus(Qt::OtherFocusReason);
}

void fadeTo(QWidget *window, int percent)
{
    if (!window)
        return;
    const int p = std::clamp(percent, 0, 100);
    // 35 gives 0.35; dividing by an integer 100 would give 0.
    window->window()->setWindowOpacity(p / 100.0);
    window->window()->update();
}

void setFrameSoViewHasSizeCenterHorizontalPostion(QWidget *window, QWidget *view, const QSize &size, bool center)
{
    if (!view)
        return;
    QWidget *w = window ? window->window() : view->window();
    const int dw = size.width() - view->width();
    const int dh = size.height() - view->height();
    QRect r = w->geometry();
    // Qt's origin is the top-left corner: growing downwards keeps the top edge.
    r.setWidth(r.width() + dw);
    r.setHeight(r.height() + dh);
    // A view going from 300 to 400 wide has dw = 100: the window grows by 100 and its left edge
    // moves 50 to the left. An odd dw leaves the centre half a pixel off.
    if (center)
        r.moveLeft(r.left() - dw / 2);
    w->setGeometry(r);
}

}  // namespace QKWindowCategories
