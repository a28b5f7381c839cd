#pragma once

// The List view's column headers: ColumnHeaderViewController is the header
// view, ColumnHeaderCellController draws one header cell (a gray frame, ten
// lighter bands that leave the middle darkest, then the title).

#include <QHeaderView>
#include <QList>
#include <QRect>
#include <QRectF>

class QPainter;

class ColumnHeaderCellController {
public:
    ColumnHeaderCellController() = default;

    // The header frame's height is multiplied by it when the cell draws.
    void setScaleFactor(double factor) { g_scaleFactor = factor; }
    double scaleFactor() const { return g_scaleFactor; }

    struct Band {
        QRectF rect;
        double gray;  // 0 black to 1 white
    };
    // What drawing a cell in the frame fills, in order: the frame (0.7), its inset (0.9), then the ten bands.
    QList<Band> backgroundBands(const QRectF &frame) const;
    // The background, then the title in the frame (scaled).
    void drawWithFrameInView(QPainter *painter, const QRectF &frame, const QString &title, const QFont &font) const;

private:
    double g_scaleFactor = 1.0;
};

class ColumnHeaderViewController : public QHeaderView {
    Q_OBJECT
public:
    explicit ColumnHeaderViewController(QWidget *parent = nullptr);

    ColumnHeaderCellController &headerCell() { return m_cell; }
    // The frame of the table's cell at that column in row 0; empty without a table.
    QRect headerRectOfColumn(int column) const;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    ColumnHeaderCellController m_cell;
};
