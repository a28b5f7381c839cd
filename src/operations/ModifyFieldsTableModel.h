#pragma once

// The rows of the Modify Fields sheet's table: one field definition each, a
// "Show" check box and the "Fields" name. Dragging rows carries the dragged
// definitions as the property-list type "DatafileFieldsPboard"; a drop moves
// them to the drop row. Only drags that started in this very table are taken:
// definitions from elsewhere could bring identifiers the datafile already uses.

#include "plist/Value.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QList>
#include <QString>

class ModifyFieldsTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static const QString pasteboardType;  // "DatafileFieldsPboard"
    enum Column { ShowColumn = 0, FieldsColumn = 1, ColumnCount = 2 };
    // The columns' identifiers: "Show" and "Fields".
    static QString columnIdentifier(int column);

    explicit ModifyFieldsTableModel(QObject *parent = nullptr);

    // The edited list itself (rows are its elements); never null.
    plist::ArrayPtr fields() const { return m_fields; }
    void setFields(const plist::ArrayPtr &fields);
    void setHasSyncID(bool hasSyncID) { m_hasSyncID = hasSyncID; }
    void setShowColumnIsCheckbox(bool checkbox);

    // The table shows the list as it now stands.
    void reloadData();
    // Inserts at the row (at the end when past it); returns the row used.
    int insertDefinition(qsizetype row, const plist::DictionaryPtr &definition);
    // Removes the definitions at these rows.
    void removeDefinitionsAtRows(const QList<int> &rows);
    // The field definition of a row, or nothing.
    plist::DictionaryPtr definitionAtRow(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

private:
    plist::ArrayPtr m_fields;
    QByteArray m_dragOrigin;  // marks the drags that start here
    bool m_hasSyncID = false;
    bool m_showIsCheckbox = true;
};

#include <QTableView>

// The sheet's table: Return in a name being edited ends that editing and
// nothing else (the sheet's OK button is not pressed by it).
class ModifyFieldsTableView : public QTableView {
    Q_OBJECT
public:
    explicit ModifyFieldsTableView(QWidget *parent = nullptr);
    bool isEditingName() const { return state() == EditingState; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
