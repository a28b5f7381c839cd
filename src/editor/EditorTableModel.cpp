/*
 * Serves one editor table's cells by asking the table controller each time, so no record data is
 * kept here. The constructor hands the base class three callbacks for row count, values and edits.
 * Each checks the guarded controller pointer first, so once the controller is gone the table has
 * no rows, shows no values and refuses edits. Only the fonts and the last row count are held, and
 * refresh() uses that count to choose between a reset and a repaint.
 */
#include "EditorTableModel.h"

#include "EditorTableController.h"
#include "EditorTableView.h"

EditorTableModel::EditorTableModel(EditorTableController *controller, ZVTableView *table)
    : QKTableDataModel(table), m_controller(controller), m_table(table)
{
    setRowCountSource([this]() -> int {
        if (!m_controller)
            return 0;
        // The controller counts in 64 bits, the model in int, so the count is clamped rather than
        // wrapped to a negative number.
        return int(qBound<qint64>(0, m_controller->numberOfRowsInTableView(m_table), qint64(INT_MAX)));
    });
    setValueSource([this](const QString &identifier, int row, int role) -> QVariant {
        if (role == Qt::FontRole)
            return m_cellFont;
        if (!m_controller || (role != Qt::DisplayRole && role != Qt::EditRole))
            return QVariant();
        return m_controller->tableViewObjectValueForTableColumnRow(m_table, columnWithIdentifier(identifier), row);
    });
    setSetValueSource([this](const QString &identifier, int row, const QVariant &value) {
        if (!m_controller)
            return false;
        m_controller->tableViewSetObjectValueForTableColumnRow(m_table, value.toString(),
                                                               columnWithIdentifier(identifier), row);
        return true;
    });
}

void EditorTableModel::refresh()
{
    const int rows = rowCount();
    if (refreshResets()) {
        // The count starts at -1, so the first refresh always resets.
        m_lastRowCount = rows;
        reloadData();
        return;
    }
    // With no rows there is no last index to name in the signal.
    if (rows > 0)
        Q_EMIT dataChanged(index(0, 0), index(rows - 1, columnCount() - 1));
}

Qt::ItemFlags EditorTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QKTableDataModel::flags(index);
    // The controller is asked only about cells the base class already allows, so it can withdraw
    // editing but not grant it.
    if ((f & Qt::ItemIsEditable) && (!m_controller || !m_controller->zvTableViewShouldEditTableColumnRow(m_table, index.column(), index.row())))
        f &= ~Qt::ItemIsEditable;
    return f;
}

QVariant EditorTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::FontRole && orientation == Qt::Horizontal)
        return m_headerFont;
    return QKTableDataModel::headerData(section, orientation, role);
}
