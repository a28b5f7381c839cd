// Editing the tables' cells: starting (hits, clicks), the field editor's life
// in a cell, typing, leaving a cell with Return, Tab or Shift-Tab, re-wrapping
// and selecting a range in a cell.

#include "EditorTableController.h"

#include "DatafileDocument.h"
#include "DatafileSettingsData.h"
#include "EditorTableModel.h"
#include "EditorWindowController.h"
#include "text/LinkDetection.h"
#include "UserDefaults.h"
#include "WindowTracker.h"
#include "platform/widgets/TextViewSupport.h"

#include <QScopedValueRollback>
#include <QTextCursor>
#include <QTextDocument>
#include <QUndoStack>

namespace {

// Read by tableViewHit after a click on the Basic view's name column. When true, the value opens
// with all its text selected; otherwise the caret goes to its end, as the click was not on the
// value itself.
const QString kHighlightFieldText = QStringLiteral("GeneralHighlightFieldText");

}  // namespace

// ---- the field editor in a cell

bool EditorTableController::isEditing() const
{
    // The table pointer alone is the editing flag. Being a QPointer, it clears itself when the
    // table is destroyed, so the answer then turns false without editorClosed having run.
    return !m_editingTable.isNull();
}

ZVTableView *EditorTableController::editingTable() const
{
    return m_editingTable.data();
}

// Records which cell the shared field editor now sits in. Every other method judges the state of
// editing from the members set here, until editorClosed resets them.
void EditorTableController::editorOpened(ZVTableView *table, int column, int row)
{
    m_editingTable = table;
    m_editingColumn = column;
    m_editingRow = row;
    // The record is held from the moment the cell opens, so a later change of the shown or
    // selected record does not alter which record the typed text belongs to.
    m_editingRecord = isBasic(table)
                          ? (m_editorWindowController ? m_editorWindowController->session().shownRecord() : nullptr)
                          : recordForRow(row);
    m_editorChanged = false;
    if (m_fieldEditor) {
        // The same field editor serves one cell after another, so colours from a search hit in the
        // previous cell must not carry over.
        m_fieldEditor->support()->clearTemporaryColors();
        // Nothing can be typed where editing is refused; the text can still be read and copied.
        const bool allowed = controlTextShouldBeginEditing();
        m_fieldEditor->setReadOnly(!allowed);
        // This has to follow setReadOnly, which resets the interaction flags itself; in the other
        // order, selecting with the keyboard could be lost.
        if (!allowed)
            m_fieldEditor->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
}

void EditorTableController::editorClosed()
{
    m_editingTable.clear();
    m_editingColumn = -1;
    m_editingRow = -1;
    m_editingRecord.reset();
    m_editorChanged = false;
    if (m_fieldEditor) {
        m_fieldEditor->support()->clearTemporaryColors();
        // Lifts the lock that editorOpened may have set, which also brings back the normal
        // interaction flags for the next cell.
        m_fieldEditor->setReadOnly(false);
    }
}

// Ends editing in a fixed order: store the value, close the editor, report the edit, then move on.
// A movement other than OtherTextMovement is handed to textDidEndEditing, which may open the next
// cell.
void EditorTableController::commitAndClose(int movement)
{
    // Committing or closing can lead back here, for instance through a focus change; the flag
    // keeps the same cell from being ended twice.
    if (m_ending)
        return;
    ZVTableView *table = editingTable();
    if (!table || !m_fieldEditor)
        return;
    m_ending = true;
    // Copied first because editorClosed resets m_editorChanged, and the edit is reported only
    // after the cell has closed.
    const bool edited = m_editorChanged;
    table->commitEditorData(m_fieldEditor);
    table->closeCellEditor(m_fieldEditor);
    // Covers the case where closing the editor did not run editorClosed, so that isEditing()
    // cannot stay true for a closed cell.
    if (isEditing())
        editorClosed();
    // Cleared before the calls below, since they can open another cell, and ending that one would
    // otherwise return at the guard above.
    m_ending = false;
    if (edited && m_editorWindowController)
        m_editorWindowController->shownRecordEdited();
    if (movement != FieldEditor::OtherTextMovement)
        textDidEndEditing(movement);
}

void EditorTableController::endEditing()
{
    commitAndClose(FieldEditor::OtherTextMovement);
}

void EditorTableController::activateCurrentTable()
{
    if (ZVTableView *table = currentTableView())
        table->setFocus(Qt::OtherFocusReason);
}

// Applies the selection that editColumnRow asked for, then resets the request so it serves one
// opening only. With m_pendingSelect at 0 the editor's selection is left alone.
void EditorTableController::applyPendingEditorState()
{
    if (!m_fieldEditor || !isEditing())
        return;
    if (m_pendingSelect > 0) {
        m_fieldEditor->selectAll();
    } else if (m_pendingSelect < 0) {
        QTextCursor caret = m_fieldEditor->textCursor();
        if (m_pendingClick.x() >= 0 && m_editingTable) {
            // The click was recorded in the table viewport's coordinates, while cursorForPosition
            // expects the field editor's own.
            const QPoint at = m_fieldEditor->mapFrom(m_editingTable->viewport(), m_pendingClick);
            caret = m_fieldEditor->cursorForPosition(at);
        } else {
            caret.movePosition(QTextCursor::End);
        }
        m_fieldEditor->setTextCursor(caret);
    }
    m_pendingSelect = 0;
    m_pendingClick = QPoint(-1, -1);
}

void EditorTableController::editColumnRow(ZVTableView *table, int column, int row, bool select)
{
    if (!table || !m_fieldEditor)
        return;
    // The cell already in editing is neither committed nor reopened. updateLineWrapping relies on
    // this: it can run at each typed character without storing the value or losing the undo steps.
    if (editingTable() == table && m_editingColumn == column && m_editingRow == row) {
        if (select)
            m_fieldEditor->selectAll();
        m_fieldEditor->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The old cell is committed before the new one is checked, so its text is stored even when the
    // new cell turns out not to be editable.
    endEditing();
    const QKTableColumnPtr c = columnAt(table, column);
    if (!c || !c->editable || !tableViewShouldEditTableColumnRow(table, c, row))
        return;
    // The request must be in place before editCell, which opens the editor. If that fails it is
    // withdrawn below, so that a later opening does not pick up an old selection or click
    // position.
    m_pendingSelect = select ? 1 : -1;
    // A click on the value itself puts the caret where it was clicked.
    if (!select && table->clickedRow() == row && table->clickedColumn() == column)
        m_pendingClick = table->clickedPosition();
    if (!table->editCell(column, row)) {
        m_pendingSelect = 0;
        m_pendingClick = QPoint(-1, -1);
        return;
    }
    applyPendingEditorState();
}

// ---- starting to edit

void EditorTableController::tableViewHit(QObject *sender)
{
    Q_UNUSED(sender);
    if (!m_editorWindowController || !hasTables())
        return;
    const bool basic = isBasicModeSelected();
    ZVTableView *table = basic ? m_basicTableView.data() : m_listTableView.data();
    if (!table)
        return;
    int column;
    bool select;
    const int clicked = table->clickedColumn();
    if (basic) {
        select = clicked == 0 && UserDefaults::standardUserDefaults().boolForKey(kHighlightFieldText);
        // The value column is always the one edited.
        column = clicked > 0 ? clicked : 1;
    } else {
        qint64 c = clicked;
        if (c == -1) {
            const quint64 hit = m_editorWindowController->session().lastHitField();
            // A value above INT_MAX, such as NoField, would not survive the conversion to int. It
            // becomes -1 here and then column 0 below, as does a column that no longer exists.
            c = hit > quint64(INT_MAX) ? -1 : qint64(hit);
        }
        if (c < 0 || c >= modelOf(table)->columnCount())
            c = 0;
        column = int(c);
        // A hit that did not come from a click on a row selects the whole text; a click leaves the
        // caret where it landed.
        select = table->clickedRow() == -1;
    }
    int row = table->selectedRow();
    if (row < 0) {
        // A window just opened has no row selected yet: the keys typed next go
        // into the current field (the first when none was edited) of the shown record.
        const int rows = modelOf(table)->rowCount();
        row = basic ? (m_currentField < quint64(rows) ? int(m_currentField) : 0)
                    : int(m_editorWindowController->session().indexOfShownRecord());
        if (row < 0 || row >= rows)
            return;
        // Selecting the row would otherwise come back through tableViewSelectionDidChange and
        // start this method again. The guard ends with this block, before editing starts.
        const QScopedValueRollback quiet(m_inSelectionChange, true);
        table->selectRowIndex(row);
    }
    const QKTableColumnPtr c = columnAt(table, column);
    if (c && c->editable) {
        if (!zvTableViewShouldEditTableColumnRow(table, column, row))
            return;
        if (DatafileDocument *doc = m_editorWindowController->document())
            doc->undoManager()->clear();
        editColumnRow(table, column, row, select);
        m_currentField = basic ? quint64(row) : quint64(column);
        const auto s = m_editorWindowController->settings();
        // With live wrapping off, controlTextDidChange does not re-wrap, so the row heights are
        // brought up to date here when editing starts.
        if (basic && s->fieldWrapping() && !s->liveFieldWrapping())
            updateLineWrapping(nullptr);
        m_editorWindowController->session().setLastHitField(m_currentField);
        activateURLInField();
    } else {
        // The List view's text column: the freeform text takes the typing.
        m_editorWindowController->activateFreeformText(nullptr);
    }
}

void EditorTableController::singleClicked()
{
    ZVTableView *table = currentTableView();
    if (!table || table->clickedRow() < 0 || table->clickedColumn() < 0)
        return;
    if (isBasic(table) && table->clickedColumn() == 0)
        editColumnRow(table, 1, table->clickedRow(), true);
    else
        editColumnRow(table, table->clickedColumn(), table->clickedRow(), false);
    // In List view the clicked column is the field that the field keys and the view switch start from.
    if (!isBasic(table) && isEditing())
        m_currentField = quint64(table->clickedColumn());
}

void EditorTableController::doubleClicked()
{
    ZVTableView *table = currentTableView();
    if (!table || table->clickedRow() < 0 || table->clickedColumn() < 0)
        return;
    const int column = isBasic(table) && table->clickedColumn() == 0 ? 1 : table->clickedColumn();
    editColumnRow(table, column, table->clickedRow(), true);
    activateURLInField();
}

void EditorTableController::tableViewSelectionDidChange(ZVTableView *table)
{
    if (m_inSelectionChange || !m_editorWindowController || !hasTables())
        return;
    if (isBasic(table)) {
        if (!isBasicModeSelected() || m_editorWindowController->session().fieldCount() == 0)
            return;
        // The hit comes first because it sets the current field, which updateLineWrapping then
        // uses to put the same cell back into editing.
        tableViewHit(nullptr);
        updateLineWrapping(nullptr);
        return;
    }
    listTableSelectionDidChange();
}

// ---- typing

void EditorTableController::controlTextDidChange(FieldEditor *fieldEditor)
{
    if (!fieldEditor || fieldEditor != m_fieldEditor || !isEditing() || !m_editorWindowController)
        return;
    // 1. and 2. Line breaks and tabs become spaces in place: the length stays, so does the selection.
    const text::TextRange range = fieldEditor->selectedRange();
    const QString raw = fieldEditor->document()->toRawText();
    const QString cleaned = cleanedTypedText(raw);
    if (cleaned != raw) {
        FieldEditor::ProgrammaticEdit guard(fieldEditor);
        QTextCursor c(fieldEditor->document());
        // Joins the replacement to the typing or paste that caused it, so one undo step takes back
        // both.
        c.joinPreviousEditBlock();
        for (qsizetype i = 0; i < raw.size(); ++i) {
            if (raw.at(i) == cleaned.at(i))
                continue;
            c.setPosition(int(i));
            c.setPosition(int(i) + 1, QTextCursor::KeepAnchor);
            // One character replaces one character, so the index stays valid for the rest of the
            // loop. In "a", tab, "b" only position 1 is replaced, and a caret at 2 is still right
            // afterwards.
            c.insertText(QStringLiteral(" "));
        }
        c.endEditBlock();
        fieldEditor->setSelectedRange(range);
    }
    m_editorChanged = true;
    // 3.
    if (isBasic(editingTable()) && m_editorWindowController->settings()->liveFieldWrapping())
        updateLineWrapping(nullptr);
    // 4.
    if (m_editorWindowController->session().isClone())
        return;
    m_editorWindowController->session().setShownRecordDirty(true);
    // The record captured when the cell opened gets the stamp, even if another record is shown by
    // now; the shown one is the fallback.
    if (const RecordDataPtr record =
            m_editingRecord ? m_editingRecord : m_editorWindowController->session().shownRecord())
        record->modified();
    // Typing counts as an edit of the document, at every change: a save in between
    // must not leave later typing unsaved.
    m_editorWindowController->session().setDatafileChanged();
}

// ---- leaving a cell

void EditorTableController::textDidEndEditing(int movement)
{
    if (!m_editorWindowController || !hasTables() || !isBasicModeSelected())
        return;
    QWidget *window = m_editorWindowController->windowIfLoaded();
    if (!window || WindowTracker::shared().mainWindow() != window)
        return;
    const qint64 n = m_editorWindowController->session().fieldCount();
    if (n <= 0)
        return;
    const quint64 c = m_currentField;
    const bool known = c < quint64(n);
    quint64 next;
    switch (movement) {
    case FieldEditor::ReturnTextMovement:
    case FieldEditor::TabTextMovement:
        // With three fields, Return in field 2 goes to 0 and Shift-Tab in field 0 goes to 2. From
        // NoField they go to 0 and 2 as well; checking known first keeps c + 1 from overflowing
        // there.
        next = known && c + 1 < quint64(n) ? c + 1 : 0;
        break;
    case FieldEditor::BacktabTextMovement:
        next = known && c > 0 ? c - 1 : quint64(n - 1);
        break;
    default:
        return;
    }
    m_currentField = next;
    m_basicTableView->selectRowIndex(int(next));
    // If selecting the row has already opened this cell, editColumnRow finds it in editing and
    // just selects its text.
    editColumnRow(m_basicTableView, 1, int(next), true);
}

// ---- re-wrapping and selecting in a cell

void EditorTableController::updateLineWrapping(QObject *sender)
{
    Q_UNUSED(sender);
    if (!hasTables() || !isBasicModeSelected())
        return;
    const quint64 field = m_currentField;
    // Saved beforehand because the call below opens or keeps the cell with its whole text
    // selected; without the saved range, the caret would be lost at each re-wrap.
    const text::TextRange range =
        (isBasic(editingTable()) && m_fieldEditor) ? m_fieldEditor->selectedRange() : text::TextRange{};
    refreshRowHeights(m_basicTableView);
    // A current field outside the table, such as NoField, opens no cell; only the heights are
    // refreshed then.
    selectRangeInFieldColumnRowForRangeHighlightFindField(m_basicTableView, field, 0, range, false);
}

void EditorTableController::selectRangeInFieldColumnRowForRangeHighlightFindField(ZVTableView *table, quint64 column,
                                                                                  quint64 row, text::TextRange range,
                                                                                  bool highlight)
{
    if (!m_editorWindowController || !hasTables() || modelOf(m_listTableView)->columnCount() == 0)
        return;
    if (isBasic(table)) {
        const qint64 n = numberOfRowsInTableView(table);
        if (column < quint64(n) && zvTableViewShouldEditTableColumnRow(table, 1, qint64(column))) {
            const int field = int(column);
            m_currentField = column;
            table->selectRowIndex(field);
            editColumnRow(table, 1, field, true);
            if (isEditing() && m_fieldEditor) {
                m_fieldEditor->setFocus(Qt::OtherFocusReason);
                m_fieldEditor->setSelectedRange(range);
                // Read back from the editor rather than copied from the argument, so it holds the
                // selection the editor really took.
                m_currentSelection = m_fieldEditor->selectedRange();
            }
        }
        // Outside the check above, so the find box gets the focus even when the field could not be
        // edited. It comes last because editing takes the focus first.
        if (highlight)
            m_editorWindowController->activateFindBox();
        return;
    }
    if (table != m_listTableView || column >= quint64(modelOf(table)->columnCount()) ||
        row >= quint64(numberOfRowsInTableView(table)))
        return;
    const QKTableColumnPtr c = columnAt(table, int(column));
    if (!c || !c->editable || !recordForRow(qint64(row)))
        return;
    m_currentField = column;
    // The row is selected before the cell opens, so that any change of the shown record that
    // follows from it happens first.
    table->selectRowIndex(int(row));
    editColumnRow(table, int(column), int(row), true);
    if (isEditing() && m_fieldEditor) {
        m_fieldEditor->setFocus(Qt::OtherFocusReason);
        m_fieldEditor->setSelectedRange(range);
        m_currentSelection = m_fieldEditor->selectedRange();
    }
}

void EditorTableController::setFieldFoundTextColor(const QColor &color)
{
    if (!isEditing() || !m_fieldEditor)
        return;
    // The colour covers the text as it is now and lasts until editorOpened or editorClosed clears
    // it.
    const qsizetype length = m_fieldEditor->string().size();
    m_fieldEditor->support()->addTemporaryColor(text::TextRange{0, length}, color);
}

void EditorTableController::activateURLInField()
{
    if (!isEditing() || !m_fieldEditor || !m_editorWindowController)
        return;
    const auto s = m_editorWindowController->settings();
    if (!s || !s->automaticallyEnableLinks())
        return;
    QTextDocument *doc = m_fieldEditor->document();
    const std::vector<text::FoundLink> found = text::linksInString(m_fieldEditor->string(), text::URLCharacters::FieldTable);
    if (found.empty())
        return;
    // Marking is the window's own change: it is not reported, and a cell whose
    // editing just began has nothing to undo afterwards either.
    const bool hadUndo = doc->isUndoAvailable();
    {
        FieldEditor::ProgrammaticEdit guard(m_fieldEditor);
        text::markLinks(doc, found);
    }
    // Otherwise the first undo in a fresh cell would only remove the link marks. When typing had
    // already left undo steps, the stacks are kept so that those steps are not lost.
    if (!hadUndo)
        doc->clearUndoRedoStacks();
}
