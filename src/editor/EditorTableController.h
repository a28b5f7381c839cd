#pragma once

// The data source and delegate of both tables of an editor window: the Basic
// view (one row per field of the shown record: the field name and its value)
// and the List view (one row per selected record, one column per shown field
// and the freeform text's first line). One per window, reached through
// EditorWindowController::editorTableController().
//
// Editing is one cell at a time, always in the window's one field editor (a
// FieldEditor the tables' delegate hands out and takes back): starting,
// committing and ending go through this class. Typed text is cleaned as it is
// typed (line breaks and tabs become spaces), the shown record is stamped
// modified and the document counts as edited at every change. The value reaches
// the record when the cell's editing ends.
//
// Columns of both tables are QKTableColumns of the table's model (an
// EditorTableModel); a column's identifier ties it to the data: "Field" and
// "Value" in the Basic table, field identifiers and "Text" in the List table.
//
// Definitions by concern:
//   EditorTableController.cpp          set-up, mode, reload, data source
//   EditorTableControllerEditing.cpp   starting and ending editing, clicks, text movements, typing
//   EditorTableControllerHeights.cpp   row height, field font, wrapped row heights
//   EditorTableControllerList.cpp      the List table: showing the selected record, fitting and storing widths
//   EditorTableControllerDrops.cpp     plain text dropped on a cell

#include "EditorTableView.h"
#include "FieldEditor.h"
#include "RecordData.h"
#include "TableContextMenu.h"
#include "framework/widgets/QKTableViewCategories.h"
#include "text/TextAttributes.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStackedWidget>
#include <QString>
#include <QVariant>

#include <memory>

class EditorTableModel;
class EditorWindowController;
class FieldTableDelegate;
class QMenu;
class QTextDocument;

class EditorTableController : public QObject, public TableViewMenuDelegate {
    Q_OBJECT
public:
    // currentField when no cell has been edited yet.
    static constexpr quint64 NoField = ~quint64(0);
    // Identifiers of the Basic table's columns, and of the List table's text column.
    static const QString FieldColumnIdentifier;  // "Field"
    static const QString ValueColumnIdentifier;  // "Value"
    static const QString TextColumnIdentifier;   // "Text"
    // The identifiers of the mode tab items.
    static const QString BasicMode;  // "Basic"
    static const QString ListMode;   // "List"
    // The tables' space between cells, as the measuring of wrapped values counts it.
    static constexpr int IntercellWidth = 3;
    static constexpr int IntercellHeight = 2;

    // The tables and the field editor are made as children of tablesParent (the
    // window's pane that shows them), so the window owns them from the start.
    EditorTableController(EditorWindowController *windowController, QWidget *tablesParent);
    ~EditorTableController() override;

    // ---- set-up and access
    // Row height, field font, measuring view, the List columns, the Basic name
    // column; then reloads both tables.
    void setupTables();
    void setupListTable();
    // Reloads both tables (once they are set up) and selects the shown record's row in
    // the List table. The cell being edited stays in editing with its text.
    void reload();
    // "Basic" or "List".
    void changeMode(const QString &identifier);
    QString currentTableViewName() const;
    ZVTableView *currentTableView() const;
    // Basic: selects the field's row and makes it the current field; List: the record's row.
    void selectRow(qint64 index);
    // The record at that position of the selection.
    RecordDataPtr recordForRow(qint64 row) const;
    // Whether a record stands behind the cell.
    bool zvTableViewShouldEditTableColumnRow(const ZVTableView *table, int column, qint64 row) const;

    ZVTableView *basicTableView() const { return m_basicTableView.data(); }
    ZVTableView *listTableView() const { return m_listTableView.data(); }
    EditorWindowController *theEditorWindowController() const;
    // The tab view whose pages are the two tables (page object names "Basic" and "List").
    QStackedWidget *modeTabView() const { return m_modeTabView.data(); }
    float listViewRowHeight() const { return m_listViewRowHeight; }
    // Recomputes the row height from the settings' fields font.
    void setListViewRowHeight();
    QFont fieldFont() const { return m_fieldFont; }
    // The List table's context menu of its cells (the quick sort commands).
    QMenu *sortMenu() const;
    void setSortMenu(QMenu *menu);

    // Basic view: the field's row; List view: the List column. NoField before any editing.
    quint64 currentField() const { return m_currentField; }
    void setCurrentField(quint64 field) { m_currentField = field; }
    // The range last selected in a cell by selectRangeInField...
    text::TextRange tableTextSelectedRange() const { return m_currentSelection; }

    // ---- the tables' data source and delegate
    qint64 numberOfRowsInTableView(const ZVTableView *table) const;
    // The cell's value (a string, or nothing).
    QVariant tableViewObjectValueForTableColumnRow(const ZVTableView *table, const QKTableColumnPtr &column,
                                                   qint64 row) const;
    void tableViewSetObjectValueForTableColumnRow(const ZVTableView *table, const QString &value,
                                                  const QKTableColumnPtr &column, qint64 row);
    bool tableViewShouldEditTableColumnRow(const ZVTableView *table, const QKTableColumnPtr &column,
                                           qint64 row) const;
    // In pixels; Basic rows grow with wrapped values when the datafile asks for it.
    int tableViewHeightOfRow(const ZVTableView *table, qint64 row) const;
    // No typing in a clone window, while synchronising, where edits cannot be saved, or
    // into a locked record.
    bool controlTextShouldBeginEditing() const;
    // The field editor's text changed by the user: clean it, re-wrap, mark the record.
    void controlTextDidChange(FieldEditor *fieldEditor);
    void tableViewSelectionDidChange(ZVTableView *table);
    // Editing of a cell ended with that text movement (FieldEditor::TextMovement).
    void textDidEndEditing(int movement);
    QMenu *tableViewMenuForTableColumnRow(QAbstractItemView *table, int column, int row) override;

    // ---- the List table's column widths
    // A click on a column header: the modifier keys held decide which widths are fitted.
    void tableViewMouseDownInHeaderOfTableColumn(ZVTableView *table, const QKTableColumnPtr &column);
    // The column as wide as its header text (nothing with fewer than two columns).
    void adjustColumnWidthToHeaderContent(ZVTableView *table, const QKTableColumnPtr &column);
    // The column as wide as its widest cell (nothing with fewer than two columns).
    void adjustColumnWidthToFieldContent(ZVTableView *table, const QKTableColumnPtr &column);
    // A field column widened to its header text when narrower; the text column becomes 300 wide.
    void adjustColumnWidthToLargerOfFieldOrHeaderContent(ZVTableView *table, const QKTableColumnPtr &column);
    void adjustAllColumnsToMaximumContent();
    void adjustAllColumnsToLargerOfFieldOrHeaderContent();
    // A List column's width changed: it is stored in the settings (in List view only).
    void tableViewColumnDidResize(const QKTableColumnPtr &column);

    // ---- actions
    // Starts editing the selected row of the current table (after a selection, a
    // search hit or a record command).
    void tableViewHit(QObject *sender = nullptr);
    void singleClicked();
    void doubleClicked();
    // Reloads the Basic table's row heights, keeping the cell being edited and its selection.
    void updateLineWrapping(QObject *sender = nullptr);
    void useAlternatingColorChanged();

    // ---- the field editor
    // The window's one field editor (it exists for the window's life).
    FieldEditor *fieldEditor() const { return m_fieldEditor.data(); }
    bool isEditing() const;
    // The table whose cell is in editing, or null.
    ZVTableView *editingTable() const;
    // Commits the cell being edited and ends its editing (no text movement).
    void endEditing();
    // Gives the current table the focus.
    void activateCurrentTable();
    // Starts editing a cell (the one in editing stays when it is that cell), with its
    // whole text selected or the caret placed.
    void editColumnRow(ZVTableView *table, int column, int row, bool select);
    // Puts one cell into editing and selects the range in it: Basic table, column is
    // the field index (row unused); List table, the List column and row. Highlight
    // sends the focus to the find box afterwards (Basic table only).
    void selectRangeInFieldColumnRowForRangeHighlightFindField(ZVTableView *table, quint64 column, quint64 row,
                                                               text::TextRange range, bool highlight);
    // Colours the whole text of the cell being edited (a search hit); shown only, never stored.
    void setFieldFoundTextColor(const QColor &color);
    // Marks the links in the cell being edited.
    void activateURLInField();

    // ---- dropped text
    // Plain text dropped on the cell at row and column (Basic: the row is the field):
    // stored as that field's value, cleaned of line breaks and tabs, then put into
    // editing with the text selected. A value is replaced only with Command held;
    // text dragged out of the cell being edited moves unless Option is held. True
    // when the text was stored; a refusal beeps, except where the window takes no
    // edits at all (a clone, a synchronisation, a datafile that cannot be saved).
    bool tableViewAcceptDropRowColumn(ZVTableView *table, const QString &text, int row, int column,
                                      Qt::KeyboardModifiers modifiers, const QObject *source);

    // A table is being destroyed (its window goes): the controller lets go of every widget.
    void tablesGoingAway();

    // Line feed, carriage return, tab, U+2028 and U+2029 become spaces (same length).
    static QString cleanedTypedText(const QString &text);
    // The larger of the height of "Tg" and size x 0.25 + the font's full height + 0.5 (truncated).
    static float rowHeightForFont(const QFont &font);
    // A wrapped Basic row: the lines the value's width asks for (criterion 1), grown a
    // row at a time until the laid-out height fits (otherwise).
    static int wrappedRowHeight(float rowHeight, float columnWidth, float valueWidth, qint64 criterion,
                                float laidOutHeight);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class FieldTableDelegate;
    void buildTables(QWidget *tablesParent);
    ZVTableView *makeTable(const QString &name, bool basic);
    EditorTableModel *modelOf(const ZVTableView *table) const;
    void setupBasicTable();
    void refreshRowHeights(ZVTableView *table);
    int basicRowHeightFor(const QString &value) const;
    int valueColumnWidth() const;
    QString editedValueOfRow(qint64 row) const;
    bool hasTables() const { return m_basicTableView && m_listTableView && m_modeTabView; }
    bool isBasic(const ZVTableView *table) const { return table && table == m_basicTableView; }
    bool isBasicModeSelected() const;
    QKTableColumnPtr columnAt(const ZVTableView *table, int column) const;
    // The delegate's hooks around the field editor.
    void editorOpened(ZVTableView *table, int column, int row);
    void editorClosed();
    void commitAndClose(int movement);
    void applyPendingEditorState();
    // The List table's share of selection changes: the selected row's record is shown.
    void listTableSelectionDidChange();
    QList<QKTableColumnPtr> listColumns() const;
    double fittedMinimumWidth() const;
    double fittedPadding() const;
    void setListColumnWidth(const QKTableColumnPtr &column, double width);
    // The field definition's "Width"; false when no definition has that identifier.
    bool setFieldDefinitionWidth(const QString &identifier, double width);
    void storeFieldWidth(const QString &identifier, double width);
    void markViewSettingsChanged();

    QPointer<EditorWindowController> m_editorWindowController;
    quint64 m_currentField = NoField;
    text::TextRange m_currentSelection;
    float m_listViewRowHeight = 17.0f;
    QFont m_fieldFont;
    std::unique_ptr<QTextDocument> m_fakeColumn;

    // Widgets of the window; the pointers clear when they go.
    QPointer<QStackedWidget> m_modeTabView;
    QPointer<ZVTableView> m_basicTableView;
    QPointer<ZVTableView> m_listTableView;
    QPointer<FieldEditor> m_fieldEditor;
    QPointer<QMenu> m_sortMenu;
    bool m_observingAlternatingColor = false;
    int m_wrappedWidth = -1;

    // The cell in editing and the record it belongs to (its value is stored there).
    QPointer<ZVTableView> m_editingTable;
    int m_editingColumn = -1;
    int m_editingRow = -1;
    RecordDataPtr m_editingRecord;
    bool m_editorChanged = false;
    bool m_ending = false;
    bool m_inSelectionChange = false;
    // While the List columns are rebuilt their widths come from the settings: nothing is stored.
    bool m_buildingListColumns = false;
    // The modifier keys of the last press on the List table's header.
    Qt::KeyboardModifiers m_headerPressModifiers;
    // What the next opened editor selects: -1 the caret at the click (or the end), 1 all, 0 keep.
    int m_pendingSelect = 0;
    QPoint m_pendingClick{-1, -1};
};
