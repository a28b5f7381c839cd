// Plain text dropped on a cell of either table: stored in that field of that
// record, copied or moved out of the cell being edited.

#include "EditorTableController.h"

#include "DatafileSettingsData.h"
#include "EditorTableModel.h"
#include "EditorWindowController.h"
#include "ModalPresenter.h"
#include "UserDefaults.h"
#include "WindowTracker.h"
#include "text/ControlCharacters.h"

#include <QGuiApplication>
#include <QTextCursor>

namespace {

QString valueOf(const RecordDataPtr &record, const QString &identifier)
{
    const plist::Dictionary *fields = record ? record->existingFields() : nullptr;
    return fields ? fields->value(identifier).toString(QStringLiteral("")) : QStringLiteral("");
}

}  // namespace

bool EditorTableController::tableViewAcceptDropRowColumn(ZVTableView *table, const QString &dropped, int row,
                                                         int column, Qt::KeyboardModifiers modifiers,
                                                         const QObject *source)
{
    EditorWindowController *w = m_editorWindowController;
    // 1. Silently, as a window that takes no edits refuses every other.
    if (!w || !table || !hasTables() || w->session().isClone() || w->session().nowSyncing() ||
        !w->session().editsCanBeSaved())
        return false;
    const bool basic = isBasic(table);
    // 3.
    if (row < 0 || row >= numberOfRowsInTableView(table) ||
        (!basic && (column < 0 || column > modelOf(table)->columnCount() - 2))) {
        Workspace::beep();
        return false;
    }
    // 4. The target cell.
    RecordDataPtr target;
    QString targetField;
    if (basic) {
        target = w->session().shownRecord();
        const plist::DictionaryPtr definition = w->session().fieldInformationAtIndex(row);
        targetField = definition ? definition->string(DatafileFieldKey::identifier) : QString();
    } else {
        target = recordForRow(row);
        const QKTableColumnPtr c = columnAt(table, column);
        targetField = c ? c->identifier : QString();
    }
    if (!target || targetField.isEmpty() || !w->session().recordTakesEdits(target)) {
        Workspace::beep();
        return false;
    }
    // 5. The source cell: the one in editing.
    const RecordDataPtr sourceRecord = isEditing() ? m_editingRecord : nullptr;
    QString sourceField;
    if (ZVTableView *editing = editingTable()) {
        if (isBasic(editing)) {
            const plist::DictionaryPtr definition = w->session().fieldInformationAtIndex(m_editingRow);
            sourceField = definition ? definition->string(DatafileFieldKey::identifier) : QString();
        } else if (const QKTableColumnPtr c = columnAt(editing, m_editingColumn); c && c->identifier != TextColumnIdentifier) {
            sourceField = c->identifier;
        }
    }
    // 6.
    QWidget *window = w->windowIfLoaded();
    const bool active = window && QGuiApplication::applicationState() == Qt::ApplicationActive &&
                        WindowTracker::shared().mainWindow() == window;
    const bool cellHasFocus = w->tableViewActive();
    // 7. Text dragged about inside its own cell is the field editor's business.
    if (sourceRecord == target && sourceField == targetField && cellHasFocus && active) {
        Workspace::beep();
        return false;
    }
    // 8. Replacing a value needs Command.
    if (!valueOf(target, targetField).isEmpty() && !(modifiers & Qt::ControlModifier)) {
        Workspace::beep();
        return false;
    }
    // 9.
    const QString text = cleanedTypedText(text::storableText(dropped));
    target->fields()->insert(targetField, plist::Value(text));
    // 10. Moved out of the cell being edited unless Option is held; what stays in
    // that cell is stored at once, before the tables are reloaded.
    const bool fromEditedCell = m_fieldEditor && source == m_fieldEditor.data();
    if (!(modifiers & Qt::AltModifier) && cellHasFocus && active && fromEditedCell && sourceRecord &&
        w->session().recordTakesEdits(sourceRecord)) {
        if (!sourceField.isEmpty())
            sourceRecord->fields()->insert(sourceField, plist::Value(QStringLiteral("")));
        m_fieldEditor->textCursor().removeSelectedText();
        endEditing();
    }
    // 11.
    reload();
    const qint64 selectColumn = basic ? row : column;
    const qint64 selectRow = basic ? w->session().indexOfShownRecord() : row;
    selectRangeInFieldColumnRowForRangeHighlightFindField(
        table, quint64(selectColumn), quint64(selectRow), text::TextRange{0, text.size()},
        UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("GeneralHighlightFindField")));
    // 12. A record other than the shown one is stamped too, so that synchronisation carries it.
    if (target != w->session().shownRecord())
        target->modified();
    w->textDidChange();
    return true;
}
