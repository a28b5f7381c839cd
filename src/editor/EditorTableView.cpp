/*
 * Turns mouse clicks, text drops and link clicks on a table into signals and controller calls. The
 * mouse handlers record the cell under the pointer, emit their signal and then forget the cell, so
 * a slot must read the clicked row and column while it runs; a queued one would find -1. Drops and
 * links go straight to the controllers, which are held by guarded pointers and checked before use.
 * Selection and editing are started from outside through selectRowIndex() and editCell().
 */
#include "EditorTableView.h"

#include "EditorTableController.h"
#include "EditorWindowController.h"
#include "FreeformLinks.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QMouseEvent>

ZVTableView::ZVTableView(QWidget *parent) : QTableView(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(false);
    setCornerButtonEnabled(false);
    verticalHeader()->hide();
    setAcceptDrops(true);
    // Drag events in a scroll area arrive at its viewport, so that has to accept drops as well.
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
}

ZVTableView::~ZVTableView()
{
    // The window is going: its controller lets go of the tables before they come apart.
    if (m_tableController)
        m_tableController->tablesGoingAway();
}

// The window controller and the Basic flag are read once, here. If either changes in the
// controller later, this view does not notice. Passing null clears both.
void ZVTableView::setTableViewController(EditorTableController *controller)
{
    m_tableController = controller;
    m_windowController = controller ? controller->theEditorWindowController() : nullptr;
    m_isBasicView = controller && controller->currentTableViewName() == EditorTableController::BasicMode;
}

EditorTableController *ZVTableView::tableController() const
{
    return m_tableController.data();
}

EditorWindowController *ZVTableView::windowController() const
{
    return m_windowController.data();
}

// Without a window controller the link counts as handled, though nothing is opened.
bool ZVTableView::textViewClickedOnLinkAtIndex(FieldEditor *textView, const QString &link, int index)
{
    Q_UNUSED(textView);
    // A link in a cell is followed as one in the freeform text is.
    return m_windowController ? FreeformLinks::textViewClickedOnLinkAtIndex(m_windowController, link, index) : true;
}

int ZVTableView::selectedRow() const
{
    const QItemSelectionModel *selection = selectionModel();
    if (!selection)
        return -1;
    // The current index can be valid while its row is not selected, so it counts only when both
    // hold. Otherwise the first selected row is taken.
    const QModelIndex current = selection->currentIndex();
    if (current.isValid() && selection->isRowSelected(current.row(), QModelIndex()))
        return current.row();
    const QModelIndexList rows = selection->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// Rows outside the model are ignored. Current index and selection change in one call, so
// selectedRow() finds the same row afterwards.
void ZVTableView::selectRowIndex(int row)
{
    QItemSelectionModel *selection = selectionModel();
    if (!selection || !model() || row < 0 || row >= model()->rowCount())
        return;
    const QModelIndex index = model()->index(row, 0);
    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

bool ZVTableView::editCell(int column, int row)
{
    if (!model())
        return false;
    const QModelIndex index = model()->index(row, column);
    if (!index.isValid())
        return false;
    // AllEditTriggers makes Qt open the editor in spite of the NoEditTriggers set in the
    // constructor. The model's flags still apply, so a cell the controller declares not editable
    // stays closed and this returns false.
    return edit(index, QAbstractItemView::AllEditTriggers, nullptr);
}

void ZVTableView::setClicked(const QPoint &position)
{
    // Empty space below or beside the cells gives an invalid index and so -1 for both.
    const QModelIndex index = indexAt(position);
    m_clickedRow = index.isValid() ? index.row() : -1;
    m_clickedColumn = index.isValid() ? index.column() : -1;
    m_clickedPosition = position;
}

void ZVTableView::clearClicked()
{
    m_clickedRow = -1;
    m_clickedColumn = -1;
    m_clickedPosition = QPoint(-1, -1);
}

void ZVTableView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QTableView::mousePressEvent(event);
        return;
    }
    // Set before the base class handles the press, because that can change the selection, and
    // slots running then may ask for the clicked cell.
    setClicked(event->position().toPoint());
    m_pressedOnCell = m_clickedRow >= 0;
    QTableView::mousePressEvent(event);
    // The clicked cell stays known until the click's action has run on release.
}

void ZVTableView::mouseReleaseEvent(QMouseEvent *event)
{
    QTableView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // The flag is copied and cleared before the signal, so a slot that lets further mouse events
    // in does not meet a leftover press.
    const bool onCell = m_pressedOnCell;
    m_pressedOnCell = false;
    if (onCell) {
        // The cell is taken anew where the button is released: pressing on row 3 and releasing on
        // row 5 reports row 5. A press on empty space reports nothing, wherever it ends.
        setClicked(event->position().toPoint());
        if (m_clickedRow >= 0)
            Q_EMIT singleClicked();
    }
    clearClicked();
}

void ZVTableView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt sends the second press of a double click here instead of to mousePressEvent(). This
    // handler does not set m_pressedOnCell itself, which the release after it would need to emit
    // singleClicked().
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    setClicked(event->position().toPoint());
    if (m_clickedRow >= 0)
        Q_EMIT doubleClickedCell();
    clearClicked();
}

void ZVTableView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    Q_UNUSED(hint);
    // The hint is dropped because Qt would otherwise open the neighbouring cell after Tab.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void ZVTableView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void ZVTableView::dragMoveEvent(QDragMoveEvent *event)
{
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void ZVTableView::dropEvent(QDropEvent *event)
{
    // A null string stands for "no text"; an empty but present text is still offered to the
    // controller.
    const QString text = event->mimeData()->hasText() ? event->mimeData()->text() : QString();
    const QPoint at = event->position().toPoint();
    // A drop outside the cells passes -1 as row or column, and the controller's answer decides
    // whether the drop is taken.
    const bool stored = !text.isNull() && m_tableController &&
                        m_tableController->tableViewAcceptDropRowColumn(this, text, rowAt(at.y()), columnAt(at.x()),
                                                                        event->modifiers(), event->source());
    if (!stored) {
        event->ignore();
        return;
    }
    // The table does the moving itself: the text's source must not delete it again.
    event->setDropAction(Qt::CopyAction);
    // accept() keeps the copy action just set, whereas acceptProposedAction() would put the
    // proposed one, perhaps a move, back.
    event->accept();
}
