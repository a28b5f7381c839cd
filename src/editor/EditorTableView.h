#pragma once

// ZVTableView: each of the editor window's two tables. It knows its table
// controller and window controller, reports single and double clicks with the
// clicked row and column (valid while the click is handled, -1 otherwise), and
// follows links clicked in the cell being edited as the window follows links
// (a record link shows that record; others go to the desktop).
//
// Editing is the controller's: the view starts no editing by itself. Plain
// text dropped on a cell goes to the controller.

#include <QPointer>
#include <QTableView>

class EditorTableController;
class EditorWindowController;
class FieldEditor;

class ZVTableView : public QTableView {
    Q_OBJECT
public:
    explicit ZVTableView(QWidget *parent = nullptr);
    ~ZVTableView() override;

    // The window controller becomes the controller's; the Basic flag follows the
    // controller's current mode until setIsBasicView corrects it.
    void setTableViewController(EditorTableController *controller);
    EditorTableController *tableController() const;
    EditorWindowController *windowController() const;
    void setIsBasicView(bool basic) { m_isBasicView = basic; }
    bool isBasicView() const { return m_isBasicView; }

    // A link clicked in the field editor; true when handled.
    bool textViewClickedOnLinkAtIndex(FieldEditor *textView, const QString &link, int index);

    int clickedRow() const { return m_clickedRow; }
    int clickedColumn() const { return m_clickedColumn; }
    // Where the click was, in the viewport.
    QPoint clickedPosition() const { return m_clickedPosition; }
    // The selected row (the current index's row when it is selected), or -1.
    int selectedRow() const;
    // Selects the row alone, making it current.
    void selectRowIndex(int row);
    bool editCell(int column, int row);
    // The cell editor of this view's cell, when one is open.
    bool hasOpenEditor() const { return state() == QAbstractItemView::EditingState; }

    // Qt's commit and close, reachable by the controller.
    void commitEditorData(QWidget *editor) { commitData(editor); }
    void closeCellEditor(QWidget *editor) { closeEditor(editor, QAbstractItemDelegate::NoHint); }
    void refreshEditorGeometry() { updateEditorGeometries(); }

Q_SIGNALS:
    void singleClicked();
    void doubleClickedCell();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    // Plain text may be dropped on any cell; the controller decides what it does.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    // Editing never moves to another cell by Qt's own hints.
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void setClicked(const QPoint &position);
    void clearClicked();

    QPointer<EditorTableController> m_tableController;
    QPointer<EditorWindowController> m_windowController;
    bool m_isBasicView = false;
    int m_clickedRow = -1;
    int m_clickedColumn = -1;
    QPoint m_clickedPosition{-1, -1};
    bool m_pressedOnCell = false;
};
