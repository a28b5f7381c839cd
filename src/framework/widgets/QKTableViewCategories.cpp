/*
 * Runs table and tree views from a flat model that stores its columns but pulls row counts and
 * cell values from callbacks, and gives those views helpers for columns, sorting and selection. A
 * column is one shared object: the model draws its title, alignment and editability from it, while
 * the header handler clamps the section to its limits and writes the accepted width back. Most
 * helpers reach the model through tableModel(), which installs one on the view when needed. Adding
 * a column inserts it into the model first, then hooks up the width handler, then applies the
 * width.
 */
#include "QKTableViewCategories.h"

#include "QKStringMeasuringCategories.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QTableView>
#include <QTreeView>

#include <algorithm>
#include <cmath>

// ---- the model

QKTableDataModel::QKTableDataModel(QObject *parent) : QAbstractTableModel(parent) {}

// Rows live behind the callbacks, so the model cannot tell which of them changed. A full reset
// makes attached views ask for counts and cells again, at the cost of their selection and current
// index.
void QKTableDataModel::reloadData()
{
    beginResetModel();
    endResetModel();
}

QKTableColumnPtr QKTableDataModel::columnWithIdentifier(const QString &identifier) const
{
    for (const QKTableColumnPtr &c : m_columns) {
        if (c->identifier == identifier)
            return c;
    }
    return nullptr;
}

// Compares pointers, not identifiers: another column object with the same identifier is not found
// and gives -1.
int QKTableDataModel::indexOfColumn(const QKTableColumnPtr &column) const
{
    return int(m_columns.indexOf(column));
}

void QKTableDataModel::addColumn(const QKTableColumnPtr &column)
{
    if (!column)
        return;
    // New columns go at the end, and the begin and end calls must bracket the append so that
    // attached headers add their section in step. Identifiers are not checked for duplicates;
    // columnWithIdentifier() returns the first match.
    const int at = int(m_columns.size());
    beginInsertColumns(QModelIndex(), at, at);
    m_columns.append(column);
    endInsertColumns();
}

void QKTableDataModel::removeColumn(const QKTableColumnPtr &column)
{
    const int at = indexOfColumn(column);
    if (at < 0)
        return;
    beginRemoveColumns(QModelIndex(), at, at);
    m_columns.removeAt(at);
    endRemoveColumns();
}

void QKTableDataModel::setSortDescriptors(const QList<QKSortDescriptor> &descriptors)
{
    // An equal list emits nothing, so a listener that sets the same descriptors again does not
    // start a loop.
    if (m_sortDescriptors == descriptors)
        return;
    m_sortDescriptors = descriptors;
    Q_EMIT sortDescriptorsChanged();
}

int QKTableDataModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent means a cell, and cells have no children in this flat table. A missing
    // callback gives no rows, and a negative count is raised to 0.
    if (parent.isValid() || !m_rowCount)
        return 0;
    return std::max(0, m_rowCount());
}

int QKTableDataModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant QKTableDataModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= m_columns.size())
        return QVariant();
    const QKTableColumnPtr &c = m_columns.at(index.column());
    // Alignment is answered from the column, so the value callback is not asked for this role.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(c->alignment);
    return m_value ? m_value(c->identifier, index.row(), role) : QVariant();
}

bool QKTableDataModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.column() >= m_columns.size() || !m_setValue)
        return false;
    // The callback decides whether the edit is taken. When it refuses, no dataChanged goes out and
    // views keep showing the old value.
    if (!m_setValue(m_columns.at(index.column())->identifier, index.row(), value))
        return false;
    Q_EMIT dataChanged(index, index);
    return true;
}

QVariant QKTableDataModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers fall through to Qt's default, which numbers them from 1: section 0 shows 1.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const QKTableColumnPtr &c = m_columns.at(section);
    if (role == Qt::DisplayRole)
        return c->title;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(c->alignment);
    return QVariant();
}

Qt::ItemFlags QKTableDataModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() < m_columns.size() && m_columns.at(index.column())->editable)
        f |= Qt::ItemIsEditable;
    return f;
}

// ---- the categories

namespace {

// Keeps each header section within its column's limits.
void watchWidthLimits(QAbstractItemView *view, QKTableDataModel *model)
{
    QHeaderView *header = QKTableViewCategories::headerOf(view);
    // The property marks a header that already has the handler. This function runs for each added
    // column, and without the mark every resize would be handled once per column.
    if (!header || header->property("norvaneColumnLimits").toBool())
        return;
    header->setProperty("norvaneColumnLimits", true);
    // The columns keep their own limits; the header's one minimum would override a fixed 16.
    header->setMinimumSectionSize(1);
    // The connection lasts as long as the header, which may outlive the model; the guarded pointer
    // then reads null and the handler returns.
    QPointer<QKTableDataModel> m(model);
    QObject::connect(header, &QHeaderView::sectionResized, header, [header, m](int section, int, int size) {
        if (!m || section < 0 || section >= m->columns().size())
            return;
        const QKTableColumnPtr &c = m->columns().at(section);
        // std::clamp needs its lower limit not to exceed the upper, hence the inner max. With
        // limits 24 and 3000, a drag to 10 gives 24; resizeSection then signals again with 24,
        // which passes unchanged and is stored as the width.
        const int clamped = std::clamp(size, c->minWidth, std::max(c->minWidth, c->maxWidth));
        if (clamped != size)
            header->resizeSection(section, clamped);
        else
            c->width = size;
    });
}

void applyColumn(QAbstractItemView *view, QKTableDataModel *model, const QKTableColumnPtr &column)
{
    QHeaderView *header = QKTableViewCategories::headerOf(view);
    const int at = model->indexOfColumn(column);
    if (!header || at < 0)
        return;
    // A fixed section cannot be dragged by the user, but resizeSection still works on it from
    // code.
    header->setSectionResizeMode(at, column->resizable ? QHeaderView::Interactive : QHeaderView::Fixed);
    header->resizeSection(at, column->width);
}

// Values without a case of their own, such as 0 and 4, give left alignment.
Qt::Alignment alignmentFromPlatform(qint64 value)
{
    switch (value) {
    case 1: return Qt::AlignRight | Qt::AlignVCenter;
    case 2: return Qt::AlignHCenter | Qt::AlignVCenter;
    case 3: return Qt::AlignJustify | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

}  // namespace

namespace QKTableViewCategories {

QHeaderView *headerOf(const QAbstractItemView *view)
{
    if (auto *table = qobject_cast<const QTableView *>(view))
        return table->horizontalHeader();
    if (auto *tree = qobject_cast<const QTreeView *>(view))
        return tree->header();
    return nullptr;
}

// Looking up the model has a side effect: a view with no model, or one of another class, gets a
// new one set on it. The view owns that model as its parent.
QKTableDataModel *tableModel(QAbstractItemView *view)
{
    if (!view)
        return nullptr;
    if (auto *model = qobject_cast<QKTableDataModel *>(view->model()))
        return model;
    auto *model = new QKTableDataModel(view);
    view->setModel(model);
    return model;
}

QKTableColumnPtr addTableColumnWithIdentifier(QAbstractItemView *view, const QString &identifier, const QString &title,
                                              bool editable, bool resizable, double width)
{
    return addTableColumnWithIdentifier(view, identifier, title, editable, resizable, false, true, width,
                                        Qt::AlignLeft | Qt::AlignVCenter);
}

QKTableColumnPtr addTableColumnWithIdentifier(QAbstractItemView *view, const QString &identifier, const QString &title,
                                              bool editable, bool resizable, bool sortable, bool ascending,
                                              double width, Qt::Alignment alignment)
{
    QKTableDataModel *model = tableModel(view);
    if (!model)
        return nullptr;
    auto column = std::make_shared<QKTableColumn>();
    column->identifier = identifier;
    column->title = title;
    column->alignment = alignment;
    column->editable = editable;
    column->resizable = resizable;
    const QHeaderView *header = headerOf(view);
    const QFont font = header ? header->font() : view->font();
    // pointSizeF() is -1 for a font set in pixels, so the pixel size stands in.
    const double pointSize = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize();
    const int w = int(std::lround(width));
    // The lower limit is twice the font size, unless the column starts narrower. At 12 points a
    // width of 100 gets a minimum of 24, while a width of 16 keeps 16 and is not widened by the
    // clamp.
    column->minWidth = std::min(w, int(std::lround(2 * pointSize)));
    column->maxWidth = 3000;
    column->width = w;
    if (sortable)
        column->sortDescriptorPrototype = QKSortDescriptor{identifier, ascending};
    model->addColumn(column);
    watchWidthLimits(view, model);
    // The header may have sized the new section by itself.
    column->width = w;
    // The handler may already be connected from an earlier column and store the size the header
    // chose on insertion, so the requested width has to be restored before it is read here.
    applyColumn(view, model, column);
    return column;
}

QKTableColumnPtr addTableColumnWithColumnInfo(QAbstractItemView *view, const plist::DictionaryPtr &info)
{
    if (!info)
        return nullptr;
    // A missing width reads as 0 and, like anything under 12, becomes 100. Exactly 16 makes the
    // column fixed.
    double width = info->value(QStringLiteral("Width")).toReal(0.0);
    if (width < 12)
        width = 100;
    const bool fixed = width == 16;
    // This one key carries two settings: its presence makes the column sortable and its value
    // gives the direction. A value that does not read as a boolean means ascending.
    const plist::Value ascending = info->value(QStringLiteral("Ascending"));
    return addTableColumnWithIdentifier(view, info->string(QStringLiteral("Identifier")),
                                        info->string(QStringLiteral("Name")),
                                        info->value(QStringLiteral("Editable")).toBool(false), !fixed,
                                        !ascending.isNull(), ascending.boolReading().value_or(true), width,
                                        alignmentFromPlatform(info->value(QStringLiteral("Alignment")).toInteger(4)));
}

void addTableColumnsWithArrayOfColumnInfo(QAbstractItemView *view, const plist::ArrayPtr &infos, bool removeAll,
                                          bool sizeLast)
{
    if (removeAll)
        removeTableColumns(view, tableColumnEnumerator(view));
    if (infos) {
        for (const plist::Value &v : *infos)
            addTableColumnWithColumnInfo(view, v.toDictionary());
    }
    if (sizeLast)
        sizeLastColumnToFit(view);
}

void removeTableColumns(QAbstractItemView *view, const QList<QKTableColumnPtr> &columns)
{
    QKTableDataModel *model = tableModel(view);
    if (!model)
        return;
    // The caller may pass the model's own column list, which shrinks during the loop; the copy
    // keeps the iteration steady.
    const QList<QKTableColumnPtr> copy = columns;
    for (const QKTableColumnPtr &c : copy)
        model->removeColumn(c);
}

void sizeLastColumnToFit(QAbstractItemView *view)
{
    QKTableDataModel *model = tableModel(view);
    QHeaderView *header = headerOf(view);
    if (!model || !header || model->columns().isEmpty())
        return;
    const int last = int(model->columns().size()) - 1;
    int others = 0;
    for (int i = 0; i < last; ++i)
        others += header->sectionSize(i);
    // With a viewport of 500 and the other sections taking 320, the last gets 180. With no room
    // left it keeps its size. This is a single adjustment, not repeated when the view is resized
    // later.
    const int room = view->viewport()->width() - others;
    if (room > 0)
        header->resizeSection(last, room);
}

void registerDefaultSortDescriptorForTableColumnWithIdentifier(QAbstractItemView *view, const QString &identifier,
                                                               bool ascending)
{
    QKTableDataModel *model = tableModel(view);
    if (!model)
        return;
    // An unknown identifier yields a null column, which the next function replaces with the first
    // column.
    registerDefaultSortDescriptorForTableColumn(view, model->columnWithIdentifier(identifier), ascending);
}

void registerDefaultSortDescriptorForTableColumn(QAbstractItemView *view, const QKTableColumnPtr &column,
                                                 bool ascending)
{
    QKTableDataModel *model = tableModel(view);
    // A default must not override an order already set, so existing descriptors end the call here.
    if (!model || !model->sortDescriptors().isEmpty())
        return;
    QKTableColumnPtr c = column;
    if (!c) {
        if (model->columns().isEmpty())
            return;
        c = model->columns().first();
    }
    model->setSortDescriptors({QKSortDescriptor{c->identifier, ascending}});
    if (QHeaderView *header = headerOf(view)) {
        header->setSortIndicatorShown(true);
        header->setSortIndicator(model->indexOfColumn(c), ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
}

QString truncatedStringWithIndicatorForTableColumn(QAbstractItemView *view, const QString &text,
                                                   const QString &indicator, const QKTableColumnPtr &column)
{
    if (!view || !column)
        return text;
    // Holds back 50 of the column's width: a column of 180 leaves 130 for the text and its
    // indicator.
    const int width = column->width - 50;
    return QKStringMeasuringCategories::truncatedStringWithIndicator(text, indicator, view->font(), width, false);
}

QList<int> rowEnumerator(const QAbstractItemView *view)
{
    QList<int> rows;
    if (!view || !view->model())
        return rows;
    // Counts the rows directly under the view's root; in a tree, deeper rows are not included.
    const int n = view->model()->rowCount(view->rootIndex());
    rows.reserve(n);
    for (int i = 0; i < n; ++i)
        rows.append(i);
    return rows;
}

QList<QKTableColumnPtr> tableColumnEnumerator(QAbstractItemView *view)
{
    // Reads the model without going through tableModel(), so listing the columns does not install
    // one.
    if (auto *model = qobject_cast<QKTableDataModel *>(view ? view->model() : nullptr))
        return model->columns();
    return {};
}

void selectNone(QAbstractItemView *view)
{
    if (view && view->selectionModel())
        view->selectionModel()->clearSelection();
}

}  // namespace QKTableViewCategories
