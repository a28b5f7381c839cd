#pragma once

// The List view printed as a table: a header row with the column titles, then a
// row per selected record. A wide, long table is cut into pages both ways:
// blocks of rows that fit the page's height and groups of columns that fit its
// width, printed block by block, each block's column groups in order.
//
// The columns are the List view table's (widths, titles, header font, row
// height), one per shown field, in field-list order; the freeform text column is
// not printed. Widths are taken as points.

#include "PrintOperation.h"
#include "plist/Value.h"

#include <QFont>
#include <QList>
#include <QString>

#include <memory>

class DatafileRecordsData;
class QAbstractItemView;
class SubsetSortedData;

// One page: the selection positions of its first and last record, and the
// field definitions (indexes into the field list) and table columns on it.
struct TablePageDescriptor {
    quint64 firstRow = 0;
    quint64 lastRow = 0;
    QList<quint64> visibleFields;
    QList<quint64> visibleColumns;
    friend bool operator==(const TablePageDescriptor &a, const TablePageDescriptor &b)
    {
        return a.firstRow == b.firstRow && a.lastRow == b.lastRow && a.visibleFields == b.visibleFields
            && a.visibleColumns == b.visibleColumns;
    }
};

class TablePrintView : public PrintView {
public:
    // The table's columns as the List view shows them.
    struct Column {
        double width = 0.0;
        QString title;
    };

    // Takes what it prints: the table's columns, header font and row height (from
    // the List view table when given one), the catalog's selection and records,
    // the field list, the header switch and the font of the values.
    void setTableView(QAbstractItemView *tableView, const std::shared_ptr<SubsetSortedData> &catalog,
                      const std::shared_ptr<DatafileRecordsData> &records, const plist::ArrayPtr &fields,
                      bool printHeader, const QString &title, const QFont &cellFont);
    void setColumns(const QList<Column> &columns, double rowHeight, const QFont &headerFont);

    int paginate(const QSizeF &printable) override;
    void drawPage(QPainter *painter, int page) override;

    quint64 rowsPerPage() const { return m_rowsPerPage; }
    const QList<TablePageDescriptor> &pagesArray() const { return m_pagesArray; }

    // Rows below the header row on a page of this height (at least 1): with the
    // page header, what fits below 18 points of it; without, what fits below
    // half a row; and never more than fit whole below the header row.
    static quint64 rowsPerPageFor(double pageHeight, double rowHeight, bool printHeader);
    // The page descriptors of n selected records: column groups by width (a
    // column wider than the page keeps a group of its own), then row blocks.
    static QList<TablePageDescriptor> buildPagesArray(const plist::ArrayPtr &fields, const QList<double> &columnWidths,
                                                      double pageWidth, quint64 selectedCount, quint64 rowsPerPage);

private:
    QString valueAt(quint64 position, quint64 field) const;

    quint64 m_rowsPerPage = 1;
    bool m_printHeader = true;
    QFont m_cellFont;
    QFont m_headerFont;
    double m_rowHeight = 18.0;
    QSizeF m_pageSize;
    QList<Column> m_columns;
    std::shared_ptr<SubsetSortedData> m_catalog;
    std::shared_ptr<DatafileRecordsData> m_records;
    plist::ArrayPtr m_fieldInfoArray;
    QList<TablePageDescriptor> m_pagesArray;
};
