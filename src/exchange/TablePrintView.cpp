/*
 * Prints the selected records as a grid that is cut into pages both by height and by width.
 * setTableView or setColumns supplies the column widths and fonts, paginate turns these and the
 * printable size into page descriptors, and drawPage paints one descriptor, fetching cell text
 * through valueAt. paginate must run before drawPage, and again after the columns or the selection
 * change, because it leaves behind the page size, row count and descriptors that drawing relies
 * on. Descriptors hold only positions and indexes, so cell text is read at the moment of drawing.
 */
#include "TablePrintView.h"

#include "DatafileRecordsData.h"
#include "SubsetSortedData.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QPainter>
#include <QTableView>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kHeaderRoom = 18.0;
// A row height divided by this is kept free without a page header: 18 / 1.9 is about 9.5 points.
constexpr double kNoHeaderRowShare = 1.9;

// A field is hidden only by a "Show" that reads as false. A missing definition or a missing "Show"
// counts as shown.
bool isShown(const plist::DictionaryPtr &definition)
{
    return !definition || definition->value(QStringLiteral("Show")).boolReading().value_or(true);
}

}  // namespace

void TablePrintView::setTableView(QAbstractItemView *tableView, const std::shared_ptr<SubsetSortedData> &catalog,
                                  const std::shared_ptr<DatafileRecordsData> &records, const plist::ArrayPtr &fields,
                                  bool printHeader, const QString &title, const QFont &cellFont)
{
    m_catalog = catalog;
    m_records = records;
    // Never left null, because valueAt uses the array without a check.
    m_fieldInfoArray = fields ? fields : plist::Array::make();
    m_printHeader = printHeader;
    m_cellFont = cellFont;
    setPrintJobTitle(title);
    // With another kind of view, or no model, the columns stay as they were and setColumns has to
    // supply them.
    auto *table = qobject_cast<QTableView *>(tableView);
    if (!table || !table->model())
        return;
    QList<Column> columns;
    QAbstractItemModel *model = table->model();
    // Every model column is taken, even one with no field behind it. buildPagesArray counts
    // columns by shown fields, so a surplus column at the end reaches no page.
    for (int c = 0; c < model->columnCount(); ++c)
        columns.append(Column{double(table->horizontalHeader()->sectionSize(c)),
                              model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()});
    const QVariant headerFont = model->headerData(0, Qt::Horizontal, Qt::FontRole);
    setColumns(columns, double(table->verticalHeader()->defaultSectionSize()),
               headerFont.canConvert<QFont>() ? headerFont.value<QFont>() : table->horizontalHeader()->font());
}

void TablePrintView::setColumns(const QList<Column> &columns, double rowHeight, const QFont &headerFont)
{
    m_columns = columns;
    m_rowHeight = rowHeight > 0.0 ? rowHeight : 18.0;
    m_headerFont = headerFont;
}

// Takes the smaller of two limits. With a height of 700 and rows of 10, the page header leaves 682
// / 10 = 68.2 and whole rows below the header row are 70 - 1 = 69, so 68 fit. Without the page
// header the first limit is about 69.5 and the second decides: 69.
quint64 TablePrintView::rowsPerPageFor(double pageHeight, double rowHeight, bool printHeader)
{
    const float h = float(rowHeight);
    // Written as a negation so that NaN is caught along with zero and negative heights.
    if (!(h > 0.0f))
        return 1;
    const double rows = printHeader ? (pageHeight - kHeaderRoom) / h : (pageHeight - h / kNoHeaderRowShare) / h;
    // Never more than fit whole below the header row: a page breaks between rows.
    const double whole = std::floor(pageHeight / h) - 1.0;
    const double fitting = std::min(rows, whole);
    // A row taller than the page still gets a page of its own.
    return fitting >= 1.0 && std::isfinite(fitting) ? quint64(fitting) : 1;
}

// With widths 200, 200, 200 and a page width of 500, the third column brings the sum to 600 and
// opens a second group. With 25 records at 10 a page there are 3 blocks, so 6 pages: rows 0 to 9
// for both groups, then 10 to 19, then 20 to 24.
QList<TablePageDescriptor> TablePrintView::buildPagesArray(const plist::ArrayPtr &fields,
                                                           const QList<double> &columnWidths, double pageWidth,
                                                           quint64 selectedCount, quint64 rowsPerPage)
{
    struct Group {
        QList<quint64> fields, columns;
    };
    QList<Group> groups(1);
    double running = 0.0;
    quint64 column = 0;
    for (qsizetype i = 0; fields && i < fields->size(); ++i) {
        // A hidden field takes no column number. If the second of three fields is hidden, the
        // third has field index 2 but column 1, which is why a group keeps both lists.
        if (!isShown(fields->at(i).toDictionary()))
            continue;
        const double width = column < quint64(columnWidths.size()) ? columnWidths.at(qsizetype(column)) : 0.0;
        running += width;
        // The test for an empty group keeps an overwide first column from leaving a page without
        // columns before it.
        if (running > pageWidth && !groups.last().columns.isEmpty()) {
            groups.append(Group{{quint64(i)}, {column}});
            running = width;
        } else {
            groups.last().fields.append(quint64(i));
            groups.last().columns.append(column);
        }
        ++column;
    }
    QList<TablePageDescriptor> pages;
    if (selectedCount == 0 || rowsPerPage == 0)
        return pages;
    // Division rounded up: (25 + 9) / 10 = 3.
    const quint64 blocks = (selectedCount + rowsPerPage - 1) / rowsPerPage;
    for (quint64 k = 0; k < blocks; ++k) {
        const quint64 first = k * rowsPerPage;
        const quint64 last = std::min(first + rowsPerPage - 1, selectedCount - 1);
        for (const Group &group : std::as_const(groups))
            pages.append(TablePageDescriptor{first, last, group.fields, group.columns});
    }
    return pages;
}

int TablePrintView::paginate(const QSizeF &printable)
{
    m_pageSize = printable;
    m_rowsPerPage = rowsPerPageFor(printable.height(), m_rowHeight, m_printHeader);
    QList<double> widths;
    for (const Column &c : std::as_const(m_columns))
        widths.append(c.width);
    // Without a catalog nothing counts as selected, which gives no pages.
    const quint64 selected = m_catalog ? quint64(m_catalog->countSelected()) : 0;
    m_pagesArray = buildPagesArray(m_fieldInfoArray, widths, printable.width(), selected, m_rowsPerPage);
    return int(std::min<qsizetype>(m_pagesArray.size(), std::numeric_limits<int>::max()));
}

QString TablePrintView::valueAt(quint64 position, quint64 field) const
{
    // The selection is checked again here, since it may have shrunk after paginate; such a cell is
    // drawn empty.
    if (!m_catalog || !m_records || position >= quint64(m_catalog->countSelected()))
        return QString();
    const RecordData *record = m_records->borrowedRecordForIdentifier(m_catalog->selectedIdentifierAtIndex(qint64(position)));
    const plist::DictionaryPtr definition = m_fieldInfoArray->value(qsizetype(field)).toDictionary();
    const plist::Dictionary *values = record ? record->existingFields() : nullptr;
    if (!values || !definition)
        return QString();
    return values->value(definition->value(QStringLiteral("Identifier")).toString(QStringLiteral("")))
        .toString(QStringLiteral(""));
}

void TablePrintView::drawPage(QPainter *p, int page)
{
    // Pages are numbered from 1, the descriptors from 0.
    if (page < 1 || page > m_pagesArray.size())
        return;
    const TablePageDescriptor &d = m_pagesArray.at(page - 1);
    const double W = m_pageSize.width();
    const double h = m_rowHeight;
    const QColor grey = QColor::fromRgbF(0.85, 0.85, 0.85, 1.0);
    const QRectF frame(QPointF(0, 0), m_pageSize);
    p->fillRect(frame, Qt::white);
    p->setPen(QPen(Qt::black, 1.0));
    double x = 0.0;
    for (qsizetype i = 0; i < d.visibleColumns.size(); ++i) {
        const quint64 column = d.visibleColumns.at(i);
        const Column c = column < quint64(m_columns.size()) ? m_columns.at(qsizetype(column)) : Column{};
        QRectF cell(x, 0.0, c.width, h);
        p->fillRect(cell, grey);
        p->setPen(QPen(Qt::black, 1.0));
        p->drawRect(cell);
        p->save();
        p->setClipRect(cell.adjusted(1, 1, -1, -1));
        p->setFont(m_headerFont);
        p->drawText(cell.adjusted(1, 0, -1, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, c.title);
        p->restore();
        // Set after the restore, which would otherwise bring back the font from before the title.
        p->setFont(m_cellFont);
        for (quint64 row = 0; row < m_rowsPerPage; ++row) {
            // Moved before drawing, so the first record lands just below the header row.
            cell.translate(0.0, h);
            p->setPen(QPen(Qt::lightGray, 1.0));
            p->drawRect(cell);
            const quint64 position = d.firstRow + row;
            // Continues instead of stopping, so a short last page still gets its empty grid cells
            // down to the bottom.
            if (position > d.lastRow)
                continue;
            p->save();
            p->setClipRect(cell.adjusted(1, 0, -1, 0));
            p->setPen(Qt::black);
            p->drawText(cell.adjusted(1, 0, -1, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                        valueAt(position, d.visibleFields.value(i)));
            p->restore();
        }
        x += c.width;
    }
    p->setPen(QPen(Qt::black, 1.0));
    // Without a brush the two closing frames, one round the rows and one round the whole table,
    // can't paint over the cells.
    p->setBrush(Qt::NoBrush);
    p->drawRect(QRectF(0.0, h, W + 1.0, double(m_rowsPerPage) * h));
    p->drawRect(QRectF(0.0, 0.0, W + 1.0, double(m_rowsPerPage + 1) * h));
}
