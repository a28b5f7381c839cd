// Set-up of both editor tables, the mode, reloading and the tables' data source.

#include "EditorTableController.h"

#include "DatafileSettingsData.h"
#include "EditorTableModel.h"
#include "EditorTableView.h"
#include "EditorWindowController.h"
#include "FieldEditor.h"
#include "FieldTableDelegate.h"
#include "ListViewColumnWidths.h"
#include "ListViewItemDelegate.h"
#include "ListViewSortMenu.h"
#include "NotificationCenter.h"
#include "QKStringMeasuringCategories.h"
#include "TableHeaderView.h"
#include "UserDefaults.h"

#include <QHeaderView>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

// Field and Value name the Basic table's two columns. In the List view a field's column carries
// that field's own identifier, and Text marks the freeform column after them, so lookups compare
// identifiers rather than positions.
const QString EditorTableController::FieldColumnIdentifier = QStringLiteral("Field");
const QString EditorTableController::ValueColumnIdentifier = QStringLiteral("Value");
const QString EditorTableController::TextColumnIdentifier = QStringLiteral("Text");
// The mode names are also the object names of the two tables, which is how currentTableViewName()
// reads the mode from the visible page.
const QString EditorTableController::BasicMode = QStringLiteral("Basic");
const QString EditorTableController::ListMode = QStringLiteral("List");

namespace {

const QString kUseAlternatingColors = QStringLiteral("GeneralUseAlternatingColors");
const QString kUseAlternatingColorChanged = QStringLiteral("UseAlternatingColorChanged");
// The List view shows at most this much of a freeform text's first line.
constexpr qsizetype kTextColumnCharacters = 300;

bool useAlternatingColors()
{
    return UserDefaults::standardUserDefaults().boolForKey(kUseAlternatingColors);
}

// A value that is not a string gives a null QString, which the data source turns into an empty
// QVariant. An empty string is not null and stays a value.
QString stringValue(const plist::Value &value)
{
    return value.isString() ? value.toString() : QString();
}

}  // namespace

EditorTableController::EditorTableController(EditorWindowController *windowController, QWidget *tablesParent)
    : QObject(windowController), m_editorWindowController(windowController)
{
    // The tables come first because the sort menu is made for the list table.
    buildTables(tablesParent);
    m_sortMenu = ListViewSortMenu::makeSortMenu(windowController, m_listTableView);
}

EditorTableController::~EditorTableController()
{
    // The tables are children of the mode tab view, not of this controller, so they may outlive it
    // or be gone already. Those still alive must lose their pointers back to it.
    for (ZVTableView *table : {m_basicTableView.data(), m_listTableView.data()}) {
        if (table) {
            TableContextMenu::setMenuDelegate(table, nullptr);
            table->setTableViewController(nullptr);
        }
    }
}

EditorWindowController *EditorTableController::theEditorWindowController() const
{
    return m_editorWindowController.data();
}

QMenu *EditorTableController::sortMenu() const
{
    return m_sortMenu.data();
}

void EditorTableController::setSortMenu(QMenu *menu)
{
    m_sortMenu = menu;
}

void EditorTableController::tablesGoingAway()
{
    for (ZVTableView *table : {m_basicTableView.data(), m_listTableView.data()}) {
        if (table) {
            TableContextMenu::setMenuDelegate(table, nullptr);
            table->setTableViewController(nullptr);
        }
    }
    m_basicTableView.clear();
    m_listTableView.clear();
    m_modeTabView.clear();
    // An open cell is forgotten here, not stored. Text that is to be kept has to be committed
    // before this call, while the table and its record are still known.
    m_editingTable.clear();
    m_editingRecord.reset();
}

// ---- building

ZVTableView *EditorTableController::makeTable(const QString &name, bool basic)
{
    auto *table = new ZVTableView(m_modeTabView);
    // The page of the mode tab view: its name is the mode.
    table->setObjectName(name);
    if (!basic)
        table->setHorizontalHeader(new ColumnHeaderViewController(table));
    auto *model = new EditorTableModel(this, table);
    // Setting the model gives the view a new selection model, so the selectionChanged connection
    // below has to come after this line.
    table->setModel(model);
    if (basic)
        table->setItemDelegate(new FieldTableDelegate(this, table));
    else
        table->setItemDelegate(new ListViewItemDelegate(this, table));
    table->setIsBasicView(basic);
    TableContextMenu::setMenuDelegate(table, this);
    connect(table, &ZVTableView::singleClicked, this, [this] { singleClicked(); });
    connect(table, &ZVTableView::doubleClickedCell, this, [this] { doubleClicked(); });
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this, table] { tableViewSelectionDidChange(table); });
    return table;
}

void EditorTableController::buildTables(QWidget *tablesParent)
{
    TableContextMenu::install();
    m_modeTabView = new QStackedWidget(tablesParent);
    m_modeTabView->setObjectName(QStringLiteral("modeTabView"));

    // Hidden here until a cell is edited: the table that edits takes it.
    m_fieldEditor = new FieldEditor(m_modeTabView);
    m_fieldEditor->hide();
    // The editor can be destroyed along with a table that took it over. Clearing both pointers
    // then leaves no edit recorded as open.
    connect(m_fieldEditor, &FieldEditor::aboutToBeDestroyed, this, [this] {
        m_fieldEditor.clear();
        m_editingTable.clear();
    });
    // The editor asks this gate whether typing may start, so a cell can open for reading or
    // following links while its record refuses changes.
    m_fieldEditor->setEditingGate([this] { return controlTextShouldBeginEditing(); });
    connect(m_fieldEditor, &FieldEditor::textDidChange, this, [this] { controlTextDidChange(m_fieldEditor); });
    connect(m_fieldEditor, &FieldEditor::textDidEndEditing, this, [this](int movement) { commitAndClose(movement); });
    connect(m_fieldEditor, &FieldEditor::linkClicked, this, [this](const QString &link, int index) {
        if (ZVTableView *table = editingTable())
            table->textViewClickedOnLinkAtIndex(m_fieldEditor, link, index);
    });

    m_basicTableView = makeTable(BasicMode, true);
    m_basicTableView->horizontalHeader()->hide();
    m_basicTableView->setWordWrap(true);
    m_basicTableView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Lifts the style's own lower bound, so the fixed row heights can follow the font however
    // small it is.
    m_basicTableView->verticalHeader()->setMinimumSectionSize(1);
    m_basicTableView->horizontalHeader()->setStretchLastSection(true);
    QKTableViewCategories::addTableColumnWithIdentifier(m_basicTableView, FieldColumnIdentifier, QString(), false,
                                                        true, 8);
    QKTableViewCategories::addTableColumnWithIdentifier(m_basicTableView, ValueColumnIdentifier, QString(), true,
                                                        true, 100);
    // Wrapped rows follow the value column's width.
    connect(m_basicTableView->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this] { refreshRowHeights(m_basicTableView); });
    // The event filter sees the viewport's resizes, which may change the wrapping width of the
    // value column.
    m_basicTableView->viewport()->installEventFilter(this);

    m_listTableView = makeTable(ListMode, false);
    m_listTableView->setWordWrap(false);
    m_listTableView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_listTableView->verticalHeader()->setMinimumSectionSize(1);
    QHeaderView *listHeader = m_listTableView->horizontalHeader();
    // Which modifier keys a header click had is read from its press.
    listHeader->viewport()->installEventFilter(this);
    connect(listHeader, &QHeaderView::sectionPressed, this, [this](int section) {
        tableViewMouseDownInHeaderOfTableColumn(m_listTableView, columnAt(m_listTableView, section));
    });
    connect(listHeader, &QHeaderView::sectionResized, this,
            [this](int section) { tableViewColumnDidResize(columnAt(m_listTableView, section)); });

    m_modeTabView->addWidget(m_basicTableView);
    m_modeTabView->addWidget(m_listTableView);
    m_modeTabView->setCurrentWidget(m_basicTableView);
}

bool EditorTableController::eventFilter(QObject *watched, QEvent *event)
{
    // The filter runs before the header handles the press, so the modifiers are already stored
    // when sectionPressed is emitted. That signal carries only the section number.
    if (event->type() == QEvent::MouseButtonPress && m_listTableView &&
        watched == m_listTableView->horizontalHeader()->viewport())
        m_headerPressModifiers = static_cast<QMouseEvent *>(event)->modifiers();
    // Rows are measured again only if the value column's width differs from the one they were
    // wrapped for; a change of height alone costs nothing.
    if (event->type() == QEvent::Resize && m_basicTableView && watched == m_basicTableView->viewport() &&
        valueColumnWidth() != m_wrappedWidth)
        refreshRowHeights(m_basicTableView);
    // Events are only observed here and go on to their widgets as usual.
    return QObject::eventFilter(watched, event);
}

EditorTableModel *EditorTableController::modelOf(const ZVTableView *table) const
{
    return table ? qobject_cast<EditorTableModel *>(table->model()) : nullptr;
}

QKTableColumnPtr EditorTableController::columnAt(const ZVTableView *table, int column) const
{
    // A missing table, a foreign model or a position out of range, such as -1 for a click beside
    // the columns, gives null. Callers test for that instead of checking the range themselves.
    const EditorTableModel *model = modelOf(table);
    if (!model || column < 0 || column >= model->columns().size())
        return nullptr;
    return model->columns().at(column);
}

// ---- set-up

void EditorTableController::setupTables()
{
    if (!m_editorWindowController || !hasTables())
        return;
    // The order matters: setupListTable() uses the row height, and through setupBasicTable() the
    // field font, while reload() needs the columns they build.
    setListViewRowHeight();
    m_fieldFont = m_editorWindowController->settings()->fieldsFont();
    m_fakeColumn = std::make_unique<QTextDocument>();
    // A text document has a margin of its own by default; at zero its size is that of the text
    // alone.
    m_fakeColumn->setDocumentMargin(0);
    m_fakeColumn->setDefaultFont(m_fieldFont);
    setupListTable();
    reload();
    // Set-up may run again, for example after the settings change; the flag keeps the observer
    // from being added twice.
    if (!m_observingAlternatingColor) {
        m_observingAlternatingColor = true;
        NotificationCenter::defaultCenter().addObserver(this, kUseAlternatingColorChanged, nullptr,
                                                        [this](const Notification &) { useAlternatingColorChanged(); });
    }
}

void EditorTableController::setupListTable()
{
    if (!m_editorWindowController || !hasTables())
        return;
    // Columns are rebuilt: the cell being edited keeps its text.
    endEditing();
    // Adding and sizing columns makes the header emit sectionResized, just as a user's drag does.
    // The flag stays up until the function returns, by whatever path, so the two can be told
    // apart.
    const QScopedValueRollback<bool> building(m_buildingListColumns, true);
    const auto s = m_editorWindowController->settings();
    const double scale = m_editorWindowController->currentScale();
    const bool alternating = useAlternatingColors();
    for (ZVTableView *table : {m_basicTableView.data(), m_listTableView.data()}) {
        table->setTableViewController(this);
        table->setAlternatingRowColors(alternating);
    }
    QKTableViewCategories::removeTableColumns(m_listTableView, QKTableViewCategories::tableColumnEnumerator(m_listTableView));

    const QFont font = s->fieldsFont();
    EditorTableModel *listModel = modelOf(m_listTableView);
    listModel->setCellFont(font);
    listModel->setHeaderFont(font);
    m_listTableView->verticalHeader()->setDefaultSectionSize(int(std::ceil(m_listViewRowHeight)));

    const plist::ArrayPtr fields = s->fields();
    for (qsizetype i = 0; i < fields->size(); ++i) {
        const plist::DictionaryPtr definition = fields->value(i).toDictionary();
        // A field without a show entry counts as shown. tableViewMenuForTableColumnRow() repeats
        // this test to map columns back to fields, so the two must stay the same.
        if (!definition || !definition->value(DatafileFieldKey::show).toBool(true))
            continue;
        QKTableViewCategories::addTableColumnWithIdentifier(
            m_listTableView, definition->string(DatafileFieldKey::identifier),
            definition->string(DatafileFieldKey::name), true, true,
            ListViewColumnWidths::usableColumnWidth(definition->value(DatafileFieldKey::width).toReal(0.0)));
    }
    // The text column is added last, so its position equals the number of shown fields.
    const QKTableColumnPtr textColumn =
        QKTableViewCategories::addTableColumnWithIdentifier(m_listTableView, TextColumnIdentifier, s->textName(), false,
                                                            true, 3000);
    // Only the text column follows the scale: a stored width of 400 at scale 1.5 asks for 600,
    // before usableColumnWidth() has its say. Without fields the text column is the whole table
    // and takes 3000.
    const double textWidth =
        fields->isEmpty() ? 3000.0 : ListViewColumnWidths::usableColumnWidth(double(s->textColumnWidth()) * scale);
    if (textColumn) {
        // The width is kept in two places, the column object and the header's section, and both
        // have to be set.
        textColumn->width = int(std::lround(textWidth));
        m_listTableView->horizontalHeader()->resizeSection(listModel->indexOfColumn(textColumn), textColumn->width);
    }
    // With a row height of 16 and a scale of 1.5 the header is 26 high: 24 for the text and 2 to
    // spare.
    m_listTableView->horizontalHeader()->setFixedHeight(int(scale * m_listViewRowHeight + 2));

    // The Basic table depends on the same settings, so rebuilding the list columns brings it up to
    // date as well.
    setupBasicTable();
}

void EditorTableController::setupBasicTable()
{
    const auto s = m_editorWindowController->settings();
    EditorTableModel *model = modelOf(m_basicTableView);
    model->setCellFont(m_fieldFont);
    m_basicTableView->verticalHeader()->setDefaultSectionSize(int(std::ceil(m_listViewRowHeight)));

    const plist::ArrayPtr fields = s->fields();
    float widest = 0;
    for (qsizetype i = 0; i < fields->size(); ++i) {
        const plist::DictionaryPtr definition = fields->value(i).toDictionary();
        const QString name = definition ? definition->string(DatafileFieldKey::name) : QString();
        // Hidden fields are measured too. The fraction is dropped and 8 added afterwards, so a
        // widest name of 73.6 gives a column of 81.
        widest = std::max(widest, std::trunc(QKStringMeasuringCategories::widthOfStringWithFont(name, m_fieldFont)));
    }
    const int nameWidth = int(widest) + 8;
    if (const QKTableColumnPtr nameColumn = model->columnWithIdentifier(FieldColumnIdentifier)) {
        // The minimum is lowered where needed, never raised; otherwise short names could not have
        // a column narrower than the one it was made with.
        nameColumn->minWidth = std::min(nameColumn->minWidth, nameWidth);
        nameColumn->width = nameWidth;
    }
    // Section 0 is the Field column, added first in buildTables(). The value column then takes the
    // remaining width, so this has to precede sizeLastColumnToFit().
    m_basicTableView->horizontalHeader()->resizeSection(0, nameWidth);
    QKTableViewCategories::sizeLastColumnToFit(m_basicTableView);
}

void EditorTableController::useAlternatingColorChanged()
{
    const bool alternating = useAlternatingColors();
    for (ZVTableView *table : {m_basicTableView.data(), m_listTableView.data()})
        if (table)
            table->setAlternatingRowColors(alternating);
}

// ---- reload and mode

void EditorTableController::reload()
{
    // No list columns means setupListTable() has not run yet, so there is nothing to fill.
    if (!m_editorWindowController || !hasTables() || modelOf(m_listTableView)->columnCount() == 0)
        return;
    // An open cell stays open with its text, unless its record is no longer the one
    // shown or its table's rows change: then the text is stored first.
    if (ZVTableView *editing = editingTable()) {
        const bool basic = isBasic(editing);
        // Only the Basic table depends on the shown record: its rows stay the same fields while
        // their values change to another record's. A list cell is tied to its row, which the reset
        // test covers.
        const bool recordChanged = basic && m_editingRecord != m_editorWindowController->session().shownRecord();
        if (recordChanged || modelOf(editing)->refreshResets())
            endEditing();
    }
    // The row and the coming reset are both read before refresh(), because a model reset drops the
    // selection and the answer would no longer be known.
    const int basicRow = m_basicTableView->selectedRow();
    const bool basicResets = modelOf(m_basicTableView)->refreshResets();
    // Selection signals sent from here to the end of the function arrive with the flag up, so they
    // can be told from the user's own selecting.
    m_inSelectionChange = true;
    modelOf(m_basicTableView)->refresh();
    modelOf(m_listTableView)->refresh();
    // If rows have gone, the last one is taken: row 7 with 5 rows left becomes row 4.
    if (basicResets && basicRow >= 0)
        m_basicTableView->selectRowIndex(std::min(basicRow, modelOf(m_basicTableView)->rowCount() - 1));
    refreshRowHeights(m_basicTableView);
    // The list's selection follows the shown record. If that has no row in the list, the selection
    // is left as the refresh made it.
    const qint64 shown = m_editorWindowController->session().indexOfShownRecord();
    if (shown >= 0 && shown < modelOf(m_listTableView)->rowCount())
        m_listTableView->selectRowIndex(int(shown));
    m_inSelectionChange = false;
}

void EditorTableController::changeMode(const QString &identifier)
{
    if (!hasTables())
        return;
    // An unknown identifier leaves the visible page as it is.
    if (identifier == ListMode)
        m_modeTabView->setCurrentWidget(m_listTableView);
    else if (identifier == BasicMode)
        m_modeTabView->setCurrentWidget(m_basicTableView);
    m_listTableView->setIsBasicView(false);
    m_basicTableView->setIsBasicView(true);
}

QString EditorTableController::currentTableViewName() const
{
    QWidget *page = m_modeTabView ? m_modeTabView->currentWidget() : nullptr;
    // Without a mode tab view the answer is Basic, so callers get a valid mode even while the
    // tables are being taken down.
    return page ? page->objectName() : BasicMode;
}

bool EditorTableController::isBasicModeSelected() const
{
    return currentTableViewName() == BasicMode;
}

ZVTableView *EditorTableController::currentTableView() const
{
    // The result is null once tablesGoingAway() has cleared the pointers, whichever mode is
    // reported.
    return isBasicModeSelected() ? m_basicTableView.data() : m_listTableView.data();
}

void EditorTableController::selectRow(qint64 index)
{
    if (index < 0 || !hasTables())
        return;
    // The index means different things by mode: a field in the Basic table, where it is also
    // remembered as the current field, and a record in the List view.
    if (isBasicModeSelected()) {
        m_currentField = quint64(index);
        m_basicTableView->selectRowIndex(int(index));
    } else {
        m_listTableView->selectRowIndex(int(index));
    }
}

RecordDataPtr EditorTableController::recordForRow(qint64 row) const
{
    return m_editorWindowController ? m_editorWindowController->session().recordAtIndex(row) : nullptr;
}

bool EditorTableController::zvTableViewShouldEditTableColumnRow(const ZVTableView *table, int column, qint64 row) const
{
    Q_UNUSED(column);
    if (!m_editorWindowController)
        return false;
    // The Basic table shows one record, so the row does not matter there; in the List view the row
    // is the record. This decides whether a cell may open, while controlTextShouldBeginEditing()
    // decides whether its text may change.
    if (isBasic(table))
        return m_editorWindowController->session().shownRecord() != nullptr;
    return recordForRow(row) != nullptr;
}

// ---- data source

qint64 EditorTableController::numberOfRowsInTableView(const ZVTableView *table) const
{
    if (!m_editorWindowController)
        return 0;
    // Basic has one row per field of the shown record, List one row per selected record. Other
    // methods here read row numbers the same way.
    return isBasic(table) ? m_editorWindowController->session().fieldCount()
                          : m_editorWindowController->session().selectedRecordCount();
}

QVariant EditorTableController::tableViewObjectValueForTableColumnRow(const ZVTableView *table,
                                                                      const QKTableColumnPtr &column, qint64 row) const
{
    if (!m_editorWindowController || !column)
        return QVariant();
    if (isBasic(table)) {
        const plist::DictionaryPtr definition = m_editorWindowController->session().fieldInformationAtIndex(row);
        if (!definition)
            return QVariant();
        // Names are answered before the record is looked up, so they stay visible when no record
        // is shown.
        if (column->identifier == FieldColumnIdentifier)
            return definition->string(DatafileFieldKey::name);
        const RecordDataPtr record = m_editorWindowController->session().shownRecord();
        if (!record)
            return QVariant();
        const QString value = stringValue(record->fields()->value(definition->string(DatafileFieldKey::identifier)));
        // A field the record lacks gives no value at all, while one holding an empty string gives
        // that string.
        return value.isNull() ? QVariant() : QVariant(value);
    }
    const RecordDataPtr record = recordForRow(row);
    if (!record)
        return QVariant();
    if (column->identifier == TextColumnIdentifier) {
        const QString text = record->textString();
        if (text.isNull())
            return QVariant();
        // Only the first line is shown, so "Call\nBob" gives "Call". A first line of 450
        // characters is cut to 300, which keeps long texts from slowing the drawing of rows.
        const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
        const QString line = lineEnd < 0 ? text : text.left(lineEnd);
        return line.size() > kTextColumnCharacters ? line.left(kTextColumnCharacters) : line;
    }
    const QString value = stringValue(record->fields()->value(column->identifier));
    return value.isNull() ? QVariant() : QVariant(value);
}

void EditorTableController::tableViewSetObjectValueForTableColumnRow(const ZVTableView *table, const QString &value,
                                                                     const QKTableColumnPtr &column, qint64 row)
{
    // In a clone session values are dropped here without a message, even if an editor was open.
    if (!m_editorWindowController || !column || m_editorWindowController->session().isClone())
        return;
    // The value belongs to the record its cell was opened for.
    const bool editedCell = table == m_editingTable && row == m_editingRow;
    QString identifier;
    RecordDataPtr record;
    if (isBasic(table)) {
        const plist::DictionaryPtr definition = m_editorWindowController->session().fieldInformationAtIndex(row);
        if (!definition || column->identifier != ValueColumnIdentifier)
            return;
        identifier = definition->string(DatafileFieldKey::identifier);
        // A cell opened for one record may close after another is shown. Using the remembered
        // record puts the text into the first one; other cells go to the record shown now.
        record = editedCell && m_editingRecord ? m_editingRecord : m_editorWindowController->session().shownRecord();
    } else {
        // The text column holds just a shortened first line, and storing that would lose the rest
        // of the text.
        if (column->identifier == TextColumnIdentifier)
            return;
        identifier = column->identifier;
        record = editedCell && m_editingRecord ? m_editingRecord : recordForRow(row);
    }
    if (!record || identifier.isEmpty())
        return;
    // A null string is stored as an empty one, so clearing a cell keeps the field in the record
    // with an empty value.
    record->fields()->insert(identifier, plist::Value(value.isNull() ? QStringLiteral("") : value));
}

bool EditorTableController::tableViewShouldEditTableColumnRow(const ZVTableView *table, const QKTableColumnPtr &column,
                                                              qint64 row) const
{
    if (!m_editorWindowController)
        return false;
    Q_UNUSED(column);
    if (isBasic(table))
        return m_editorWindowController->session().shownRecord() != nullptr;
    return recordForRow(row) != nullptr;
}

bool EditorTableController::controlTextShouldBeginEditing() const
{
    if (!m_editorWindowController)
        return false;
    // The record the cell was opened for goes first, as it does when the value is stored, so
    // permission is asked for the record that will be changed.
    const RecordDataPtr record = m_editingRecord ? m_editingRecord : m_editorWindowController->session().shownRecord();
    return m_editorWindowController->session().recordTakesEdits(record);
}

QMenu *EditorTableController::tableViewMenuForTableColumnRow(QAbstractItemView *table, int column, int row)
{
    Q_UNUSED(row);
    // Only the List view has a menu here; null means none.
    if (!m_editorWindowController || table != m_listTableView)
        return nullptr;
    const QKTableColumnPtr clicked = columnAt(m_listTableView, column);
    if (!clicked)
        return nullptr;
    // The field whose position among the shown fields is the column's; the text
    // column counts as one past the last field.
    const plist::ArrayPtr fields = m_editorWindowController->settings()->fields();
    // Starts at the text column's answer and is replaced if a field matches. With fields A, B and
    // C and B hidden, column 1 gives index 2, for C, and column 2, the text column, finds no match
    // and gives 3.
    quint64 fieldIndex = quint64(fields->size());
    int shown = 0;
    for (qsizetype i = 0; i < fields->size(); ++i) {
        const plist::DictionaryPtr definition = fields->value(i).toDictionary();
        if (!definition || !definition->value(DatafileFieldKey::show).toBool(true))
            continue;
        if (shown == column) {
            fieldIndex = quint64(i);
            break;
        }
        ++shown;
    }
    // One menu serves all columns, so the window has to know the clicked one before the menu
    // opens.
    m_editorWindowController->setSortColumn(fieldIndex);
    return m_sortMenu.data();
}

QString EditorTableController::cleanedTypedText(const QString &text)
{
    // Shares the editor's own cleaning, so text handled through either path comes out the same.
    return FieldEditor::cleanedText(text);
}
