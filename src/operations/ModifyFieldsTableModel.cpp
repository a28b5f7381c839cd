/*
 * Presents a list of field definitions as a two-column table and edits that list in place.
 * setFields() takes over the array it is given, so later insertions, removals and drops change
 * that same array, which fields() hands back. Reading and editing a cell both go through
 * definitionAtRow(), which answers null for a row it cannot serve. A drag leaves as XML together
 * with this model's own mark, and a drop is accepted on the strength of that mark. Changes are
 * announced to the views through Qt's begin/end pairs or dataChanged.
 */
#include "ModifyFieldsTableModel.h"

#include "QKArrayCategories.h"
#include "Strings.h"
#include "plist/PropertyList.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QSet>
#include <QUuid>

#include <algorithm>

namespace {

// "Show" is both a column identifier and a key in the definition. "Fields" identifies a column
// only: the text shown there is stored under "Name".
const QString kShow = QStringLiteral("Show");
const QString kFields = QStringLiteral("Fields");
const QString kName = QStringLiteral("Name");
// Beside the definitions, a drag carries the table it started in.
const QString kDragOriginType = QStringLiteral("application/x-norvane-field-drag-origin");

}  // namespace

const QString ModifyFieldsTableModel::pasteboardType = QStringLiteral("DatafileFieldsPboard");

QString ModifyFieldsTableModel::columnIdentifier(int column)
{
    return column == ShowColumn ? kShow : column == FieldsColumn ? kFields : QString();
}

// The mark is a fresh UUID for each model, so a drag from another table of this same class does
// not match it.
ModifyFieldsTableModel::ModifyFieldsTableModel(QObject *parent)
    : QAbstractTableModel(parent), m_fields(plist::Array::make()),
      m_dragOrigin(QUuid::createUuid().toByteArray(QUuid::WithoutBraces))
{
}

// Null becomes an empty array, so the other methods can use m_fields without testing it.
void ModifyFieldsTableModel::setFields(const plist::ArrayPtr &fields)
{
    beginResetModel();
    m_fields = fields ? fields : plist::Array::make();
    endResetModel();
}

void ModifyFieldsTableModel::setShowColumnIsCheckbox(bool checkbox)
{
    m_showIsCheckbox = checkbox;
    reloadData();
}

void ModifyFieldsTableModel::reloadData()
{
    // An empty table has no last row to name, so nothing is sent. The signal covers changed cells,
    // not a changed number of rows.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

plist::DictionaryPtr ModifyFieldsTableModel::definitionAtRow(int row) const
{
    return row >= 0 && row < m_fields->size() ? m_fields->at(row).toDictionary() : nullptr;
}

int ModifyFieldsTableModel::insertDefinition(qsizetype row, const plist::DictionaryPtr &definition)
{
    // The row is settled before the views hear of it. In a list of three, rows -1 and 9 both
    // become 3, the end.
    if (row < 0 || row > m_fields->size())
        row = m_fields->size();
    beginInsertRows(QModelIndex(), int(row), int(row));
    m_fields->insert(row, plist::Value(definition));
    endInsertRows();
    return int(row);
}

void ModifyFieldsTableModel::removeDefinitionsAtRows(const QList<int> &rows)
{
    // Duplicates go first, since removing the same index twice would take a neighbour as well.
    // Removal then runs from the highest row down: for 3, 1, 3 it takes 3 and then 1. Going
    // upwards, removing 1 would first shift the old row 3 to 2.
    QList<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    beginResetModel();
    for (auto it = sorted.crbegin(); it != sorted.crend(); ++it) {
        if (*it >= 0 && *it < m_fields->size())
            m_fields->removeAt(*it);
    }
    endResetModel();
}

int ModifyFieldsTableModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(m_fields->size());
}

int ModifyFieldsTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ModifyFieldsTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const plist::DictionaryPtr definition = definitionAtRow(index.row());
    if (index.column() == ShowColumn) {
        // A definition without "Show" is shown.
        const bool shown = definition ? definition->value(kShow).boolReading().value_or(true) : true;
        // As a check box the column answers the check state and gives no text. Otherwise it shows
        // 1 or 0.
        if (m_showIsCheckbox && role == Qt::CheckStateRole)
            return shown ? Qt::Checked : Qt::Unchecked;
        if (!m_showIsCheckbox && (role == Qt::DisplayRole || role == Qt::EditRole))
            return shown ? 1 : 0;
        return QVariant();
    }
    if (index.column() == FieldsColumn && (role == Qt::DisplayRole || role == Qt::EditRole))
        return definition ? definition->value(kName).toString(QStringLiteral("")) : QString();
    return QVariant();
}

bool ModifyFieldsTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const plist::DictionaryPtr definition = index.isValid() ? definitionAtRow(index.row()) : nullptr;
    if (!definition)
        return false;
    // Each column takes a single role: the check state for "Show", the edited text for the name.
    // Other pairs are refused and leave the definition untouched.
    if (index.column() == ShowColumn && role == Qt::CheckStateRole) {
        // Qt::Checked is 2, so 2 stores true while 0 and the partial state 1 store false.
        definition->insert(kShow, plist::Value(value.toInt() == Qt::Checked));
    } else if (index.column() == FieldsColumn && role == Qt::EditRole) {
        definition->insert(kName, plist::Value(value.toString()));
    } else {
        return false;
    }
    Q_EMIT dataChanged(index, index, {role});
    return true;
}

QVariant ModifyFieldsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return localizedString(columnIdentifier(section));
}

Qt::ItemFlags ModifyFieldsTableModel::flags(const QModelIndex &index) const
{
    // Rows take no drop on themselves: a drop goes above or below a row (or at the end).
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (index.column() == ShowColumn && m_showIsCheckbox)
        flags |= Qt::ItemIsUserCheckable;
    if (index.column() == FieldsColumn)
        flags |= Qt::ItemIsEditable;
    return flags;
}

// ---- dragging

QStringList ModifyFieldsTableModel::mimeTypes() const
{
    return {pasteboardType};
}

QMimeData *ModifyFieldsTableModel::mimeData(const QModelIndexList &indexes) const
{
    // The view passes cells, not rows, so a row selected across both columns arrives twice and is
    // taken once. Sorting gives table order rather than selection order: cells of rows 4, 4 and 2
    // yield rows 2 and 4.
    QList<int> rows;
    for (const QModelIndex &index : indexes)
        if (index.isValid() && !rows.contains(index.row()))
            rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    auto dragged = plist::Array::make();
    for (int row : std::as_const(rows))
        if (row < m_fields->size())
            dragged->append(m_fields->at(row));
    auto *data = new QMimeData;
    data->setData(pasteboardType, plist::writeXml(plist::Value(dragged)));
    data->setData(kDragOriginType, m_dragOrigin);
    return data;
}

Qt::DropActions ModifyFieldsTableModel::supportedDragActions() const
{
    return Qt::MoveAction | Qt::CopyAction;
}

Qt::DropActions ModifyFieldsTableModel::supportedDropActions() const
{
    return Qt::MoveAction | Qt::CopyAction;
}

bool ModifyFieldsTableModel::canDropMimeData(const QMimeData *data, Qt::DropAction, int, int,
                                             const QModelIndex &) const
{
    // A Sync ID refuses the drop whatever it carries. Otherwise both the type and this model's
    // mark must be there.
    return !m_hasSyncID && data && data->hasFormat(pasteboardType) && data->data(kDragOriginType) == m_dragOrigin;
}

bool ModifyFieldsTableModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                          const QModelIndex &parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    // Unreadable XML or a value that is not an array ends the drop before the list is touched.
    // What is read here are new objects built from the XML, not the dictionaries of the rows.
    const std::optional<plist::Value> read = plist::readXml(data->data(pasteboardType));
    const plist::ArrayPtr dragged = read ? read->toArray() : nullptr;
    if (!dragged)
        return false;
    // On a row: above it; past the rows: at the end.
    qint64 at = row;
    if (at < 0)
        at = parent.isValid() ? parent.row() : m_fields->size();
    // Several rows can shift in one drop, so the change is reported as a reset. Views then drop
    // their selection and old indexes, and callers must not keep an index across it.
    beginResetModel();
    QKArrayCategories::insertOrMoveObjectsFromArrayAtIndex(*m_fields, *dragged, at);
    endResetModel();
    return true;
}

// ---- the table

ModifyFieldsTableView::ModifyFieldsTableView(QWidget *parent) : QTableView(parent)
{
    // Tab goes on to the sheet's buttons, as from any list: across the cells it would
    // land on a Show box, where Space unticks it.
    setTabKeyNavigation(false);
}

void ModifyFieldsTableView::keyPressEvent(QKeyEvent *event)
{
    // An accepted key event stops here instead of climbing to the parent widgets. Outside editing,
    // Return takes the table's usual path.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() == EditingState) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}
