/*
 * Lets the user rename, reorder, insert and delete a datafile's fields in a table that works on a
 * deep copy of the field list. Opening the sheet resets the list, the buttons and the flags, then
 * watches the selection, which drives most of what follows: a single selected row goes straight
 * into name editing and decides whether Delete is enabled. Actions end an open editor before they
 * change the model. A Sync ID blocks inserting and deleting. The window's session is told when
 * fields were deleted here, and cancelling takes that back; the edited list itself is read through
 * fields().
 */
#include "ModifyFieldsSheetController.h"

#include "Alert.h"
#include "DatafileSettingsData.h"
#include "EditorWindowController.h"
#include "ModifyFieldsTableModel.h"
#include "QKArrayCategories.h"
#include "QKStringCategories.h"
#include "QKWindowCategories.h"
#include "Strings.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The first two are keys of the datafile's settings, the other three keys of a single field
// definition.
const QString kFields = QStringLiteral("Fields");
const QString kSyncID = QStringLiteral("SyncID");
const QString kIdentifier = QStringLiteral("Identifier");
const QString kName = QStringLiteral("Name");
const QString kWidth = QStringLiteral("Width");

}  // namespace

QString ModifyFieldsSheetController::syncIDWarningText()
{
    return QStringLiteral("This datafile has a Sync ID, so fields cannot be inserted or deleted.");
}

// ---- the window

void ModifyFieldsSheetController::buildContents(QWidget *contentView)
{
    setWindowTitle(localizedString(QStringLiteral("Modify Fields")));
    auto *layout = new QVBoxLayout(contentView);
    layout->setContentsMargins(0, 0, 0, 0);

    m_model = new ModifyFieldsTableModel(this);
    // A view class of its own, since insertField() has to ask it whether a name is being edited;
    // m_fieldTableView holds it and is cast back there.
    auto *table = new ModifyFieldsTableView(contentView);
    table->setObjectName(QStringLiteral("fieldTableView"));
    table->setModel(m_model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::SelectedClicked);
    table->setDragEnabled(true);
    table->setAcceptDrops(true);
    table->setDropIndicatorShown(true);
    table->setDragDropMode(QAbstractItemView::DragDrop);
    // Rows are dropped between others and not onto them; together with the move action this makes
    // a drag reorder the fields.
    table->setDragDropOverwriteMode(false);
    table->setDefaultDropAction(Qt::MoveAction);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->setMinimumSize(320, 220);
    m_fieldTableView = table;
    layout->addWidget(table, 1);

    auto *buttons = new QHBoxLayout;
    m_insertFieldButton = new QPushButton(localizedString(QStringLiteral("Insert")), contentView);
    m_insertFieldButton->setObjectName(QStringLiteral("insertFieldButton"));
    m_deleteFieldButton = new QPushButton(localizedString(QStringLiteral("Delete")), contentView);
    m_deleteFieldButton->setObjectName(QStringLiteral("deleteFieldButton"));
    m_highlightEmptyFIeldsButton = new QPushButton(localizedString(QStringLiteral("Highlight Empty Fields")), contentView);
    m_highlightEmptyFIeldsButton->setObjectName(QStringLiteral("highlightEmptyFIeldsButton"));
    for (QPushButton *button : {m_insertFieldButton, m_deleteFieldButton, m_highlightEmptyFIeldsButton}) {
        // In a dialog, Return can press an auto-default button; without this, finishing a name
        // with Return could insert or delete a field.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);

    m_syncIDwarning = new QLabel(contentView);
    m_syncIDwarning->setObjectName(QStringLiteral("syncIDwarning"));
    m_syncIDwarning->setWordWrap(true);
    m_syncIDwarning->hide();
    layout->addWidget(m_syncIDwarning);

    // The lambdas drop the checked state that clicked carries, because the actions take a QObject
    // pointer instead.
    connect(m_insertFieldButton, &QPushButton::clicked, this, [this] { insertField(); });
    connect(m_deleteFieldButton, &QPushButton::clicked, this, [this] { deleteField(); });
    connect(m_highlightEmptyFIeldsButton, &QPushButton::clicked, this, [this] { highlightEmptyFIelds(); });
    setupCheckboxColumn();
}

void ModifyFieldsSheetController::setupCheckboxColumn()
{
    // Also runs from prepareFieldList() at each opening, so it has to be harmless when repeated.
    if (!m_model || !m_fieldTableView)
        return;
    m_model->setShowColumnIsCheckbox(true);
    QHeaderView *header = m_fieldTableView->horizontalHeader();
    header->setSectionResizeMode(ModifyFieldsTableModel::ShowColumn, QHeaderView::ResizeToContents);
}

// ---- beginning

void ModifyFieldsSheetController::beginModifyFieldsForWindow(QWidget *window, const plist::DictionaryPtr &settings,
                                                             QObject *delegate, ModifyFieldsDidEnd didEnd,
                                                             const QVariant &contextInfo)
{
    this->window();
    // Null when the delegate is no editor window. Highlighting then does nothing, and deleting or
    // cancelling leaves no mark in a session.
    _editorWindowController = qobject_cast<EditorWindowController *>(delegate);
    // Missing settings count as an empty field list without a Sync ID.
    const plist::ArrayPtr fields = settings ? settings->value(kFields).toArray() : nullptr;
    const QString syncID = settings ? settings->value(kSyncID).toString() : QString();
    prepareFieldList(fields, !syncID.isEmpty());
    maintainButtons();
    beginSheetForWindow(window, didEndWithWindow(didEnd, contextInfo), delegate);
}

void ModifyFieldsSheetController::prepareFieldList(const plist::ArrayPtr &fields, bool hasSyncID)
{
    this->window();
    // Changes stay in the sheet until OK.
    setFields(fields ? QKArrayCategories::deepCopy(*fields) : plist::Array::make());
    setupCheckboxColumn();
    m_fieldTableView->clearSelection();
    m_fieldTableView->scrollToTop();
    setHasSyncID(hasSyncID);
    _emptyFieldsList.clear();
    _emptyFieldsSelected = false;
    _emptyFieldsDeleted = false;
    m_deleteFieldButton->setEnabled(false);
    // Set after the list, as it depends on the new row count; with no rows there is nothing to
    // highlight.
    m_highlightEmptyFIeldsButton->setEnabled(m_model->rowCount() > 0);
    observeTableSelection();
}

void ModifyFieldsSheetController::observeTableSelection()
{
    // The sheet is opened repeatedly, so the old connection goes first; otherwise one selection
    // change would run the handler once per opening so far.
    if (m_selectionObserver)
        disconnect(m_selectionObserver);
    m_selectionObserver = connect(m_fieldTableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                                  [this] { tableViewSelectionDidChange(); });
}

// ---- the list

plist::ArrayPtr ModifyFieldsSheetController::fields() const
{
    return m_model ? m_model->fields() : plist::ArrayPtr();
}

void ModifyFieldsSheetController::setFields(const plist::ArrayPtr &fields)
{
    this->window();
    m_model->setFields(fields);
}

void ModifyFieldsSheetController::setHasSyncID(bool hasSyncID)
{
    this->window();
    _hasSyncID = hasSyncID;
    m_model->setHasSyncID(hasSyncID);
    m_insertFieldButton->setEnabled(!hasSyncID);
    // Only the disabling happens here. Without a Sync ID, Delete waits for a selection, which
    // tableViewSelectionDidChange() handles.
    if (hasSyncID)
        m_deleteFieldButton->setEnabled(false);
    showSyncIDwarning(hasSyncID);
}

void ModifyFieldsSheetController::showSyncIDwarning(bool shown)
{
    m_syncIDwarning->setText(shown ? syncIDWarningText() : QString());
    m_syncIDwarning->setVisible(shown);
}

QList<int> ModifyFieldsSheetController::selectedRows() const
{
    QList<int> rows;
    if (!m_fieldTableView || !m_fieldTableView->selectionModel())
        return rows;
    // The selection lists cells, so a fully selected row turns up once per column and is kept
    // once. Sorting lets insertField() take the last entry as the lowest selected row on screen.
    for (const QModelIndex &index : m_fieldTableView->selectionModel()->selectedIndexes())
        if (!rows.contains(index.row()))
            rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ModifyFieldsSheetController::endTableEditing()
{
    // Callers run this before they reload, change or read the list, so that no editor stays open
    // over a row that may move or vanish.
    if (m_fieldTableView)
        QKWindowCategories::forceEndEditingForView(nullptr, m_fieldTableView);
}

void ModifyFieldsSheetController::selectOnlyRow(int row)
{
    const QModelIndex index = m_model->index(row, ModifyFieldsTableModel::FieldsColumn);
    // The Rows flag widens the single index to the whole row, and ClearAndSelect drops the other
    // rows.
    m_fieldTableView->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void ModifyFieldsSheetController::editNameOfRow(int row)
{
    const QModelIndex index = m_model->index(row, ModifyFieldsTableModel::FieldsColumn);
    if (!index.isValid())
        return;
    m_fieldTableView->scrollTo(index);
    // The editor opens with its whole text selected, ready to be typed over.
    m_fieldTableView->edit(index);
}

void ModifyFieldsSheetController::tableViewSelectionDidChange()
{
    // The branch for one row changes the selection itself, which would call this method again
    // without end.
    if (m_inSelectionChange)
        return;
    const QList<int> rows = selectedRows();
    // Ends the previous editor, reloads, selects the row again and opens its name, in that order,
    // since a reload may drop both selection and editor. With several rows selected no branch
    // applies and the buttons stay as they are.
    if (rows.size() == 1) {
        m_inSelectionChange = true;
        endTableEditing();
        m_model->reloadData();
        selectOnlyRow(rows.first());
        editNameOfRow(rows.first());
        m_inSelectionChange = false;
        m_deleteFieldButton->setEnabled(!_hasSyncID);
    } else if (rows.isEmpty()) {
        m_deleteFieldButton->setEnabled(false);
        if (m_model->rowCount() == 0)
            m_highlightEmptyFIeldsButton->setEnabled(false);
    }
}

// ---- actions

void ModifyFieldsSheetController::insertField(QObject *)
{
    if (_hasSyncID)
        return;
    const QList<int> rows = selectedRows();
    // Below the lowest selected row, or at the top without a selection: rows 1 and 3 selected give
    // position 4.
    const int position = rows.isEmpty() ? 0 : rows.last() + 1;
    endTableEditing();
    auto definition = plist::Dictionary::make();
    // The identifier has to be unique because fields are matched by it, not by name or position,
    // as in highlightEmptyFIelds().
    definition->insert(kIdentifier, plist::Value(QKStringCategories::universallyUniqueIdentifier()));
    definition->insert(kName, plist::Value(localizedString(QStringLiteral("New Field"))));
    definition->insert(kWidth, plist::Value(150.0));
    const int row = m_model->insertDefinition(position, definition);
    // An empty list had this button disabled, and now there is a row. It stays off if highlighted
    // fields were already deleted in this opening.
    m_highlightEmptyFIeldsButton->setEnabled(!_emptyFieldsDeleted);
    // The selection's own rule puts the new name into editing.
    selectOnlyRow(row);
    // Needed when selecting the row opened no editor, for instance because the selection did not
    // change and sent no signal.
    if (!static_cast<ModifyFieldsTableView *>(m_fieldTableView)->isEditingName())
        editNameOfRow(row);
}

void ModifyFieldsSheetController::deleteField(QObject *)
{
    if (_hasSyncID || selectedRows().isEmpty())
        return;
    endTableEditing();
    Alert alert;
    alert.setMessageText(localizedString(QStringLiteral("Are you sure you want to delete the field(s)?")));
    alert.setInformativeText(localizedString(
        QStringLiteral("Warning: Deleting a field will result in the loss of any data contained in that field.")));
    // The order matters: the first button added is the one that FirstButtonReturn stands for, so
    // only Delete goes on to deleteFieldDidEnd().
    alert.addButtonWithTitle(QStringLiteral("Delete"));
    alert.addButtonWithTitle(QStringLiteral("Cancel"));
    if (alert.runModal() == Alert::FirstButtonReturn)
        deleteFieldDidEnd();
}

void ModifyFieldsSheetController::deleteFieldDidEnd()
{
    // The rows are read before the selection is cleared below; afterwards there would be nothing
    // left to remove.
    m_model->removeDefinitionsAtRows(selectedRows());
    if (_editorWindowController)
        _editorWindowController->session().setFieldsDeleted(true);
    if (m_model->rowCount() == 0)
        m_highlightEmptyFIeldsButton->setEnabled(false);
    m_fieldTableView->clearSelection();
    m_deleteFieldButton->setEnabled(false);
    // Highlight Empty Fields works once per opening.
    if (_emptyFieldsSelected) {
        _emptyFieldsSelected = false;
        _emptyFieldsDeleted = true;
        m_highlightEmptyFIeldsButton->setEnabled(false);
    }
}

void ModifyFieldsSheetController::highlightEmptyFIelds(QObject *)
{
    if (_emptyFieldsDeleted || !_editorWindowController)
        return;
    _emptyFieldsList = _editorWindowController->session().emptyFieldList();
    // The positions count in the datafile's list; the rows here may have been
    // inserted or moved since, so the fields are found by identifier.
    QSet<QString> emptyIdentifiers;
    // The datafile's own list, not the sheet's copy. If position 2 is empty there and the user has
    // moved that field to row 0, its identifier still leads to row 0.
    const plist::ArrayPtr datafileFields = _editorWindowController->settings()->fields();
    for (qint64 position : std::as_const(_emptyFieldsList)) {
        const plist::DictionaryPtr definition = datafileFields->value(position).toDictionary();
        if (definition)
            emptyIdentifiers.insert(definition->value(kIdentifier).toString());
    }
    endTableEditing();
    // Done before the selection is built, because model indexes do not survive a model reset.
    m_model->reloadData();
    QItemSelection selection;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const plist::DictionaryPtr definition = m_model->definitionAtRow(row);
        // Both corner indexes are given so that the row is selected across its full width.
        if (definition && emptyIdentifiers.contains(definition->value(kIdentifier).toString()))
            selection.select(m_model->index(row, 0), m_model->index(row, ModifyFieldsTableModel::ColumnCount - 1));
    }
    // A single match passes through tableViewSelectionDidChange() and opens for editing. Several
    // matches change no button there, which is why Delete is enabled below.
    m_fieldTableView->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (selection.isEmpty())
        return;
    if (!_hasSyncID)
        m_deleteFieldButton->setEnabled(true);
    showSyncIDwarning(_hasSyncID);
    // Tells deleteFieldDidEnd() that a deletion uses up the highlighting. It is not set when no
    // empty field was found, so the button can be tried again.
    _emptyFieldsSelected = true;
}

void ModifyFieldsSheetController::okay()
{
    // The editor is closed before the base class ends the sheet, so that a name still being typed
    // is not left behind when the did-end reads fields().
    endTableEditing();
    QKSheetController::okay();
}

void ModifyFieldsSheetController::cancel()
{
    // Nothing was deleted from the datafile.
    if (_editorWindowController)
        _editorWindowController->session().setFieldsDeleted(false);
    QKSheetController::cancel();
}
