#include "FieldTableDelegate.h"

#include "EditorTableController.h"
#include "EditorTableModel.h"
#include "EditorTableView.h"
#include "FieldEditor.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>

FieldTableDelegate::FieldTableDelegate(EditorTableController *controller, ZVTableView *table)
    : QStyledItemDelegate(table), m_controller(controller), m_table(table)
{
}

QWidget *FieldTableDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                          const QModelIndex &index) const
{
    Q_UNUSED(option);
    FieldEditor *editor = m_controller ? m_controller->fieldEditor() : nullptr;
    if (!editor)
        return nullptr;
    if (editor->parentWidget() != parent)
        editor->setParent(parent);
    if (auto *model = qobject_cast<EditorTableModel *>(m_table->model()))
        editor->setFont(model->cellFont());
    editor->setWrapsLines(m_table == m_controller->basicTableView());
    m_controller->editorOpened(m_table, index.column(), index.row());
    editor->setString(index.data(Qt::EditRole).toString());
    // A cell put into editing again (re-wrapped, say) shows its links again.
    m_controller->activateURLInField();
    return editor;
}

void FieldTableDelegate::destroyEditor(QWidget *editor, const QModelIndex &index) const
{
    Q_UNUSED(index);
    // The field editor is the window's; it only goes back into hiding.
    if (m_controller && editor == m_controller->fieldEditor()) {
        editor->hide();
        m_controller->editorClosed();
        return;
    }
    QStyledItemDelegate::destroyEditor(editor, index);
}

void FieldTableDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *fieldEditor = qobject_cast<FieldEditor *>(editor);
    if (!fieldEditor || !m_controller)
        return;
    // What the user typed wins over the stored value until the cell's editing ends.
    if (m_controller->m_editorChanged)
        return;
    const QString value = index.data(Qt::EditRole).toString();
    if (fieldEditor->string() == value)
        return;
    const text::TextRange range = fieldEditor->selectedRange();
    fieldEditor->setString(value);
    fieldEditor->setSelectedRange(range);
}

void FieldTableDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *fieldEditor = qobject_cast<FieldEditor *>(editor);
    // A cell looked at but not typed into leaves its record as it was.
    if (!fieldEditor || !model || !m_controller || !m_controller->m_editorChanged)
        return;
    model->setData(index, fieldEditor->string(), Qt::EditRole);
}

void FieldTableDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                              const QModelIndex &index) const
{
    Q_UNUSED(index);
    editor->setGeometry(option.rect);
}

bool FieldTableDelegate::eventFilter(QObject *object, QEvent *event)
{
    // Only the field editor edits cells here.
    if (!m_controller || object != m_controller->fieldEditor())
        return false;
    if (event->type() == QEvent::FocusOut) {
        auto *editor = static_cast<QWidget *>(object);
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // The editor's own context menu, another window coming to the front, the
        // menu bar taken by the keyboard (Alt) or a focus moving inside the editor
        // keep the cell in editing: the menu's commands act on it.
        if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason ||
            reason == Qt::MenuBarFocusReason || QApplication::activePopupWidget())
            return false;
        QWidget *focus = QApplication::focusWidget();
        if (focus && (focus == editor || editor->isAncestorOf(focus)))
            return false;
        if (editor->isVisible() && m_controller->editingTable() == m_table)
            m_controller->commitAndClose(FieldEditor::OtherTextMovement);
    }
    // Keys are the field editor's own: Qt's delegate would end editing on Tab and Escape itself.
    return false;
}
