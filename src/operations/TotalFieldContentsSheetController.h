#pragma once

// The Total Field Contents sheet: one row per field definition, its name in
// the column "Fields" and a check box in the column "Add" for the fields to
// total, and a box for money (2 fraction digits) or plain numbers (6). The
// boxes of the fields start off at every opening; the money box keeps what the
// user left in it. OK needs at least one field ticked.

#include "QKSheetController.h"

#include "plist/Value.h"

#include <QAbstractTableModel>
#include <QList>
#include <QVariant>

#include <functional>

class QCheckBox;
class QTableView;
class TotalFieldContentsSheetController;

class TotalFieldsTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { FieldsColumn = 0, AddColumn = 1, ColumnCount = 2 };

    explicit TotalFieldsTableModel(TotalFieldContentsSheetController *sheet);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void reloadData();

private:
    TotalFieldContentsSheetController *m_sheet;
};

class TotalFieldContentsSheetController : public QKSheetController {
    Q_OBJECT
public:
    static QString nibName() { return QStringLiteral("TotalFieldContentsSheet"); }

    using DidEnd = std::function<void(QWidget *sheetWindow, int returnCode, const QVariant &contextInfo)>;

    void beginTotalFieldContentsForWindow(QWidget *window, const plist::ArrayPtr &fields, QObject *delegate,
                                          DidEnd didEnd, const QVariant &contextInfo = QVariant());

    // The "Add" column takes check boxes.
    void setupCheckboxColumn();
    // One NO per field.
    void setupFieldsArray();

    plist::ArrayPtr fields() const { return m_fields; }
    void setFields(const plist::ArrayPtr &fields);
    // The definitions of the ticked fields, in field-list order.
    QList<plist::DictionaryPtr> fieldsToTotal() const;
    bool treatAsMoney() const;
    qint32 enabledCount() const { return m_enabledCount; }

    // ---- the table's data source
    int numberOfRowsInTableView() const;
    QVariant tableViewObjectValueForTableColumnRow(int column, int row) const;
    void tableViewSetObjectValueForTableColumnRow(const QVariant &value, int column, int row);

    // ---- outlets
    QTableView *fieldTableView() const { return m_fieldTableView; }
    QCheckBox *treatAsMoneyCheck() const { return m_treatAsMoneyCheck; }

protected:
    void buildContents(QWidget *contentView) override;

private:
    plist::ArrayPtr m_fields;
    QList<bool> m_fieldsToTotal;
    qint32 m_enabledCount = 0;

    QTableView *m_fieldTableView = nullptr;
    TotalFieldsTableModel *m_model = nullptr;
    QCheckBox *m_treatAsMoneyCheck = nullptr;
};
