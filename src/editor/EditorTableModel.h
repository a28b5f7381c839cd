#pragma once

// The model behind each editor table: its columns (QKTableColumns) and the
// editor's table controller as the source of rows, values and edits.

#include "framework/widgets/QKTableViewCategories.h"

#include <QFont>
#include <QPointer>

class EditorTableController;
class ZVTableView;

class EditorTableModel : public QKTableDataModel {
    Q_OBJECT
public:
    EditorTableModel(EditorTableController *controller, ZVTableView *table);

    // Everything shown again. Keeps the selection, the current cell and an open cell
    // editor when the number of rows is unchanged; otherwise a full reset.
    void refresh();
    // Whether refresh would reset the model (and so close an open cell editor).
    bool refreshResets() const { return rowCount() != m_lastRowCount || columnCount() == 0; }

    void setCellFont(const QFont &font) { m_cellFont = font; }
    QFont cellFont() const { return m_cellFont; }
    void setHeaderFont(const QFont &font) { m_headerFont = font; }
    QFont headerFont() const { return m_headerFont; }

    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QPointer<EditorTableController> m_controller;
    ZVTableView *m_table;
    QFont m_cellFont;
    QFont m_headerFont;
    int m_lastRowCount = -1;
};
