#pragma once

// The delegate of one editor table: its cell editor is always the window's one
// field editor, lent to the table for one cell and taken back (hidden, never
// destroyed) when that cell's editing ends. Leaving the editor (the focus going
// elsewhere) ends editing with the text kept.

#include <QPointer>
#include <QStyledItemDelegate>

class EditorTableController;
class ZVTableView;

class FieldTableDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    FieldTableDelegate(EditorTableController *controller, ZVTableView *table);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    QPointer<EditorTableController> m_controller;
    ZVTableView *m_table;
};
