#pragma once

// Table columns named by identifier, as the List view and the sheets' tables
// use them: each column has a title, an alignment, whether it is editable,
// resizable (else fixed), its width limits and a sort descriptor prototype.
// The columns live in the view's model (a QKTableDataModel), which asks a data
// source for the value of a column identifier in a row.

#include "platform/plist/Value.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QAbstractItemView;
class QHeaderView;

struct QKSortDescriptor {
    QString key;
    bool ascending = true;
    friend bool operator==(const QKSortDescriptor &a, const QKSortDescriptor &b)
    {
        return a.key == b.key && a.ascending == b.ascending;
    }
};

struct QKTableColumn {
    QString identifier;
    QString title;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool editable = false;
    bool resizable = true;
    int minWidth = 10;
    int maxWidth = 3000;
    int width = 100;
    std::optional<QKSortDescriptor> sortDescriptorPrototype;
};
using QKTableColumnPtr = std::shared_ptr<QKTableColumn>;

class QKTableDataModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using RowCount = std::function<int()>;
    using Value = std::function<QVariant(const QString &identifier, int row, int role)>;
    using SetValue = std::function<bool(const QString &identifier, int row, const QVariant &value)>;

    explicit QKTableDataModel(QObject *parent = nullptr);

    void setRowCountSource(RowCount source) { m_rowCount = std::move(source); }
    void setValueSource(Value source) { m_value = std::move(source); }
    void setSetValueSource(SetValue source) { m_setValue = std::move(source); }
    void reloadData();

    const QList<QKTableColumnPtr> &columns() const { return m_columns; }
    QKTableColumnPtr columnWithIdentifier(const QString &identifier) const;
    int indexOfColumn(const QKTableColumnPtr &column) const;
    void addColumn(const QKTableColumnPtr &column);
    void removeColumn(const QKTableColumnPtr &column);

    QList<QKSortDescriptor> sortDescriptors() const { return m_sortDescriptors; }
    void setSortDescriptors(const QList<QKSortDescriptor> &descriptors);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

Q_SIGNALS:
    void sortDescriptorsChanged();

private:
    QList<QKTableColumnPtr> m_columns;
    QList<QKSortDescriptor> m_sortDescriptors;
    RowCount m_rowCount;
    Value m_value;
    SetValue m_setValue;
};

namespace QKTableViewCategories {

// The view's column model; one is made and set on the view when it has none.
QKTableDataModel *tableModel(QAbstractItemView *view);

QKTableColumnPtr addTableColumnWithIdentifier(QAbstractItemView *view, const QString &identifier, const QString &title,
                                              bool editable, bool resizable, double width);
// Minimum width: the smaller of width and twice the header font's point size;
// maximum 3000; the width is set once more after the column is added.
QKTableColumnPtr addTableColumnWithIdentifier(QAbstractItemView *view, const QString &identifier, const QString &title,
                                              bool editable, bool resizable, bool sortable, bool ascending,
                                              double width, Qt::Alignment alignment);
// From a description: "Identifier", "Name", "Width" (below 12: 100; exactly 16:
// fixed), "Alignment" (the platform's: 0 left, 1 right, 2 centre, 3 justified,
// 4 natural), "Editable", "Ascending" (present: sortable, in that direction).
QKTableColumnPtr addTableColumnWithColumnInfo(QAbstractItemView *view, const plist::DictionaryPtr &info);
void addTableColumnsWithArrayOfColumnInfo(QAbstractItemView *view, const plist::ArrayPtr &infos, bool removeAll,
                                          bool sizeLast);
void removeTableColumns(QAbstractItemView *view, const QList<QKTableColumnPtr> &columns);
void sizeLastColumnToFit(QAbstractItemView *view);

void registerDefaultSortDescriptorForTableColumnWithIdentifier(QAbstractItemView *view, const QString &identifier,
                                                               bool ascending);
// When the view has no sort descriptors yet: one for column (or the first column).
void registerDefaultSortDescriptorForTableColumn(QAbstractItemView *view, const QKTableColumnPtr &column,
                                                 bool ascending);

// The text cut to fit the column (its width less 50), in the view's font.
QString truncatedStringWithIndicatorForTableColumn(QAbstractItemView *view, const QString &text,
                                                   const QString &indicator, const QKTableColumnPtr &column);

QList<int> rowEnumerator(const QAbstractItemView *view);
QList<QKTableColumnPtr> tableColumnEnumerator(QAbstractItemView *view);
void selectNone(QAbstractItemView *view);

// The header of a table or tree view (null for other views).
QHeaderView *headerOf(const QAbstractItemView *view);

}  // namespace QKTableViewCategories
