/*
 * Places the in-cell editor over the text alone, so the row's icon stays visible, and gives the
 * editor black text. updateEditorGeometry() takes the icon's size from the index and the option,
 * and editingRect() cuts that width off the cell.
 */
#include "QKEditableBrowserCell.h"

#include <QIcon>
#include <QLineEdit>
#include <QPalette>

namespace {

QSize imageSizeOf(const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const QVariant decoration = index.data(Qt::DecorationRole);
    if (decoration.isNull())
        return QSize(0, 0);
    // A null icon takes no room, so the editor gets the whole cell.
    if (decoration.canConvert<QIcon>() && !decoration.value<QIcon>().isNull())
        return option.decorationSize;
    return QSize(0, 0);
}

}  // namespace

QRect QKEditableBrowserCell::editingRect(const QRect &cellRect, const QSize &imageSize)
{
    QRect r = cellRect;
    // setLeft() keeps the right edge: a cell from 10 with width 100 and an image 16 wide gives a
    // left of 29 and a width of 81.
    if (imageSize.width() > 0)
        r.setLeft(cellRect.left() + imageSize.width() + 3);
    return r;
}

QWidget *QKEditableBrowserCell::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                             const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (editor) {
        QPalette p = editor->palette();
        p.setColor(QPalette::Text, Qt::black);
        editor->setPalette(p);
    }
    return editor;
}

void QKEditableBrowserCell::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                 const QModelIndex &index) const
{
    if (!editor)
        return;
    editor->setGeometry(editingRect(option.rect, imageSizeOf(option, index)));
}

void QKEditableBrowserCell::selectRange(QWidget *editor, int start, int length)
{
    // A null editor or one that is not a line edit is left alone.
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setSelection(start, length);
}
