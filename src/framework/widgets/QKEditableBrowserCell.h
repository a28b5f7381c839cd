#pragma once

// The in-place editor of a browser (column view) cell starts to the right of
// the cell's image, so the image stays visible while the name is edited.

#include <QStyledItemDelegate>

class QKEditableBrowserCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The cell's left part, as wide as its image plus 3, is left to the image.
    static QRect editingRect(const QRect &cellRect, const QSize &imageSize);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    // Selects a range of the editor's text, as when editing starts with a selection.
    static void selectRange(QWidget *editor, int start, int length);
};
