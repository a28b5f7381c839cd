/*
 * Paints column headers as a stack of gray rectangles with the title on top. paintSection fetches
 * the title and font from the model and passes them to the cell controller, which fills the bands
 * in list order, later ones over earlier ones, and then draws the text.
 */
#include "TableHeaderView.h"

#include <QAbstractItemModel>
#include <QPainter>
#include <QTableView>

QList<ColumnHeaderCellController::Band> ColumnHeaderCellController::backgroundBands(const QRectF &frame) const
{
    // The inset is taken before the frame is scaled.
    const QRectF inset = frame.adjusted(1.0, 1.0, -1.0, -1.0);
    QRectF scaled = frame;
    scaled.setHeight(frame.height() * g_scaleFactor);
    QList<Band> bands{{scaled, 0.7}, {inset, 0.9}};
    // Band i starts i steps lower and is 2 * i steps shorter, so the ten share one centre and
    // darken towards it. A frame 22 high has an inset of 20 and a step of 1: band 0 is 20 high at
    // gray 0.95, band 9 is 2 high at 0.86.
    const double step = inset.height() / 20.0;
    for (int i = 0; i < 10; ++i) {
        const QRectF band(inset.x(), inset.y() + i * step, inset.width(), inset.height() - 2 * i * step);
        bands.append({band, double(0.95f - 0.01f * float(i))});
    }
    return bands;
}

void ColumnHeaderCellController::drawWithFrameInView(QPainter *painter, const QRectF &frame, const QString &title,
                                                     const QFont &font) const
{
    if (!painter)
        return;
    for (const Band &band : backgroundBands(frame))
        painter->fillRect(band.rect, QColor::fromRgbF(float(band.gray), float(band.gray), float(band.gray)));
    QRectF titleFrame = frame;
    // The title is centred in the scaled height, the same as that of the outermost band.
    titleFrame.setHeight(frame.height() * g_scaleFactor);
    painter->save();
    painter->setFont(font);
    painter->setPen(Qt::black);
    painter->drawText(titleFrame.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
    painter->restore();
}

ColumnHeaderViewController::ColumnHeaderViewController(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    // A header view made by hand is not clickable by default, unlike the one a table view makes
    // for itself.
    setSectionsClickable(true);
    setHighlightSections(false);
}

QRect ColumnHeaderViewController::headerRectOfColumn(int column) const
{
    auto *table = qobject_cast<QTableView *>(parentWidget());
    if (!table || !table->model())
        return QRect();
    // Measured from the cell in row 0, so x and width are the column's, y and height that row's. A
    // table without rows gives an empty rectangle.
    const QModelIndex cell = table->model()->index(0, column);
    if (!cell.isValid())
        return QRect();
    return table->visualRect(cell);
}

void ColumnHeaderViewController::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    const QString title = model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString()
                                  : QString();
    QFont titleFont = font();
    if (model()) {
        // A model may give no font for the column; the header's own font then stays.
        const QVariant f = model()->headerData(logicalIndex, orientation(), Qt::FontRole);
        if (f.canConvert<QFont>())
            titleFont = f.value<QFont>();
    }
    m_cell.drawWithFrameInView(painter, QRectF(rect), title, titleFont);
}
