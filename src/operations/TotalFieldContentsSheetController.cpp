/*
 * Runs a sheet in which the user ticks field definitions to be totalled. The table model stores no
 * rows: it turns Qt's indexes and roles into calls on the controller, which keeps the definitions
 * in m_fields and a parallel list of ticks in m_fieldsToTotal. A click on a box goes through
 * setData to the controller, which updates the tick, the running count and the OK button. An
 * opening has to set the fields first, then size the ticks from them, then reset the model.
 */
#include "TotalFieldContentsSheetController.h"

#include "Strings.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// ---- the table model

TotalFieldsTableModel::TotalFieldsTableModel(TotalFieldContentsSheetController *sheet)
    : QAbstractTableModel(sheet), m_sheet(sheet)
{
}

int TotalFieldsTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a table have no children, so only the invisible root
    // reports rows.
    return parent.isValid() ? 0 : m_sheet->numberOfRowsInTableView();
}

int TotalFieldsTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TotalFieldsTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (index.column() == FieldsColumn && (role == Qt::DisplayRole || role == Qt::ToolTipRole))
        return m_sheet->tableViewObjectValueForTableColumnRow(FieldsColumn, index.row());
    if (index.column() == AddColumn && role == Qt::CheckStateRole) {
        const QVariant ticked = m_sheet->tableViewObjectValueForTableColumnRow(AddColumn, index.row());
        // An invalid variant means the row has no tick entry. Passing it on draws no box, whereas
        // toBool would turn it into an unticked one.
        return ticked.isValid() ? QVariant(ticked.toBool() ? Qt::Checked : Qt::Unchecked) : QVariant();
    }
    return {};
}

QVariant TotalFieldsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == FieldsColumn ? localizedString(QStringLiteral("Fields")) : localizedString(QStringLiteral("Add"));
}

bool TotalFieldsTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != AddColumn || role != Qt::CheckStateRole)
        return false;
    // The check state arrives as an integer: Qt::Checked is 2 and gives true, while 0 (unchecked)
    // and 1 (partially checked) give false.
    m_sheet->tableViewSetObjectValueForTableColumnRow(
        QVariant(Qt::CheckState(value.toInt()) == Qt::Checked), AddColumn, index.row());
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags TotalFieldsTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Without this flag the delegate ignores clicks on the box. Ticking works although edit
    // triggers are off, because toggling opens no editor.
    if (index.column() == AddColumn)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

void TotalFieldsTableModel::reloadData()
{
    // A full reset makes the view ask again for the row count and the values, both of which may
    // differ after a new field list.
    beginResetModel();
    endResetModel();
}

// ---- the window

void TotalFieldContentsSheetController::buildContents(QWidget *contentView)
{
    setWindowTitle(localizedString(QStringLiteral("Total Field Contents")));
    setPrompt(localizedString(QStringLiteral("Total the ticked fields of the selected records into a new summary record:")));
    auto *layout = new QVBoxLayout(contentView);
    layout->setContentsMargins(0, 0, 0, 0);
    m_model = new TotalFieldsTableModel(this);
    m_fieldTableView = new QTableView(contentView);
    m_fieldTableView->setObjectName(QStringLiteral("fieldTableView"));
    m_fieldTableView->setModel(m_model);
    m_fieldTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_fieldTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_fieldTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_fieldTableView->verticalHeader()->hide();
    m_fieldTableView->horizontalHeader()->setSectionResizeMode(TotalFieldsTableModel::FieldsColumn, QHeaderView::Stretch);
    m_fieldTableView->setMinimumSize(300, 200);
    layout->addWidget(m_fieldTableView, 1);
    m_treatAsMoneyCheck = new QCheckBox(localizedString(QStringLiteral("Treat as money (two decimal places)")), contentView);
    m_treatAsMoneyCheck->setObjectName(QStringLiteral("treatAsMoneyCheck"));
    layout->addWidget(m_treatAsMoneyCheck);
    setupCheckboxColumn();
}

void TotalFieldContentsSheetController::setupCheckboxColumn()
{
    // Covers a call made before buildContents has created the table.
    if (!m_fieldTableView)
        return;
    m_fieldTableView->horizontalHeader()->setSectionResizeMode(TotalFieldsTableModel::AddColumn,
                                                               QHeaderView::ResizeToContents);
}

void TotalFieldContentsSheetController::beginTotalFieldContentsForWindow(QWidget *window, const plist::ArrayPtr &fields,
                                                                         QObject *delegate, DidEnd didEnd,
                                                                         const QVariant &contextInfo)
{
    // Has to come first: m_model and m_fieldTableView are set only in buildContents and are used
    // below without a null check.
    this->window();
    setFields(fields);
    setupCheckboxColumn();
    // Takes its size from the list set above, and has to run before the reset so that the view
    // finds a tick entry for every row.
    setupFieldsArray();
    m_model->reloadData();
    m_fieldTableView->clearSelection();
    m_fieldTableView->scrollToTop();
    // Matches the fresh list, where nothing is ticked. With 2 left over from an earlier opening,
    // ticking and unticking one field would end at 2 and leave OK enabled.
    m_enabledCount = 0;
    okayButton()->setEnabled(false);
    beginSheetForWindow(window, didEndWithWindow(didEnd, contextInfo), delegate);
}

void TotalFieldContentsSheetController::setFields(const plist::ArrayPtr &fields)
{
    // A null list becomes an empty one, so the sheet then opens with no rows.
    m_fields = fields ? fields : plist::Array::make();
}

void TotalFieldContentsSheetController::setupFieldsArray()
{
    m_fieldsToTotal = QList<bool>(m_fields ? m_fields->size() : 0, false);
}

QList<plist::DictionaryPtr> TotalFieldContentsSheetController::fieldsToTotal() const
{
    QList<plist::DictionaryPtr> ticked;
    // Both lengths are checked because setFields alone can leave the tick list shorter or longer
    // than the field list.
    for (qsizetype i = 0; m_fields && i < m_fields->size() && i < m_fieldsToTotal.size(); ++i) {
        const plist::DictionaryPtr definition = m_fields->at(i).toDictionary();
        // An entry that yields no dictionary is left out even when its box is ticked.
        if (definition && m_fieldsToTotal.at(i))
            ticked.append(definition);
    }
    return ticked;
}

bool TotalFieldContentsSheetController::treatAsMoney() const
{
    return m_treatAsMoneyCheck && m_treatAsMoneyCheck->isChecked();
}

// ---- the table's data source

int TotalFieldContentsSheetController::numberOfRowsInTableView() const
{
    return m_fields ? int(m_fields->size()) : 0;
}

QVariant TotalFieldContentsSheetController::tableViewObjectValueForTableColumnRow(int column, int row) const
{
    if (column == TotalFieldsTableModel::FieldsColumn) {
        const plist::DictionaryPtr definition = m_fields ? m_fields->value(row).toDictionary() : nullptr;
        return definition ? definition->value(QStringLiteral("Name")).toString(QStringLiteral("")) : QString();
    }
    if (row < 0 || row >= m_fieldsToTotal.size())
        return {};
    return QVariant(m_fieldsToTotal.at(row));
}

void TotalFieldContentsSheetController::tableViewSetObjectValueForTableColumnRow(const QVariant &value, int column,
                                                                                 int row)
{
    if (column != TotalFieldsTableModel::AddColumn || row < 0 || row >= m_fieldsToTotal.size())
        return;
    const bool ticked = value.toBool();
    // An unchanged value has to stop here, or setting the same tick twice would count one field as
    // two.
    if (m_fieldsToTotal.at(row) == ticked)
        return;
    m_fieldsToTotal[row] = ticked;
    // The count equals the number of true entries: ticking rows 0 and 2 gives 2, unticking row 0
    // gives 1 and OK stays on, unticking row 2 gives 0 and OK goes off.
    m_enabledCount += ticked ? 1 : -1;
    okayButton()->setEnabled(m_enabledCount >= 1);
}
