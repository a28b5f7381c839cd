/*
 * Builds the sort sheet for datafiles without fields and turns the tab in front into sort
 * criteria: a name on some line, a word on some line, or a property of the whole record. It also
 * keeps an editable list of titles to leave out of names, stored in the user defaults and shared
 * by all openings of the sheet. The table model holds no titles itself but asks the sheet, so each
 * change to the list has to be followed by a reload for the table and by a write for the defaults.
 * Table edits, insertions and deletions all follow that pattern. Selecting a title starts editing
 * it, and a flag keeps the selection changes this causes from starting the work again.
 */
#include "SortFreeformRecordsSheetController.h"

#include "QKArrayCategories.h"
#include "QKWindowCategories.h"
#include "Strings.h"
#include "UserDefaults.h"

#include <QAbstractTableModel>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <limits>

namespace {

const QString kTitleListKey = QStringLiteral("SortTitleList");
const QString kTitlesColumn = QStringLiteral("Titles");
// The tab pages carry their identifier as a property under this name, so the code that reads the
// chosen tab does not depend on the localized tab titles.
const char *const kTabIdentifier = "tabIdentifier";

// The leading integer of a typed number (after spaces, with its sign); 0 when
// it starts with no digits.
qint64 leadingInteger(const QString &text)
{
    // " 12abc" is trimmed to "12abc", the scan stops after two digits, and the result is 12. "-3"
    // gives -3, while "abc" and a lone "-" give 0.
    const QString trimmed = text.trimmed();
    qsizetype end = 0;
    if (end < trimmed.size() && (trimmed.at(end) == QLatin1Char('-') || trimmed.at(end) == QLatin1Char('+')))
        ++end;
    // isDigit alone also accepts digits of other scripts; the second test keeps the scan to ASCII
    // digits.
    while (end < trimmed.size() && trimmed.at(end).isDigit() && trimmed.at(end).unicode() < 128)
        ++end;
    bool ok = false;
    // Eleven nines still fit in 64 bits and are brought down to 2147483647 by the clamp. Twenty
    // nines do not fit, so ok is false and the digit test below picks the same limit; with a minus
    // sign it picks -2147483648.
    const qint64 value = trimmed.left(end).toLongLong(&ok);
    if (ok)
        return std::clamp<qint64>(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
    // Too many digits for a number: the nearest one a 32-bit number holds.
    if (end > 1 || (end == 1 && trimmed.at(0).isDigit()))
        return trimmed.startsWith(QLatin1Char('-')) ? std::numeric_limits<qint32>::min()
                                                    : std::numeric_limits<qint32>::max();
    return 0;
}

}  // namespace

// The titles table's rows: one title each, in one editable column.
class SortTitlesModel : public QAbstractTableModel {
public:
    // The sheet is also the model's QObject parent, so the model is deleted with it and the plain
    // pointer does not outlive the sheet.
    explicit SortTitlesModel(SortFreeformRecordsSheetController *sheet)
        : QAbstractTableModel(sheet), m_sheet(sheet)
    {
    }

    // The count comes live from the sheet, not from m_shownRows. A table shows one level only, so
    // a valid parent has no rows.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_sheet->numberOfRowsInTableView();
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : 1; }
    // Display and edit roles get the same string, so an editor opens with the title as shown.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return QVariant();
        return m_sheet->tableViewObjectValueForRow(index.row());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
            return localizedString(kTitlesColumn);
        return QVariant();
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable : Qt::NoItemFlags;
    }
    // The redraw signal is not sent from here: the sheet stores the title, then calls reload,
    // which sends it.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (role != Qt::EditRole)
            return false;
        m_sheet->tableViewSetObjectValueForRow(value.toString(), index.row());
        return true;
    }

    // Shows the titles as they are now: rows that came or went reset the table
    // (and its selection), a changed title only redraws.
    void reload()
    {
        // Only the number of rows is compared. Going from 25 titles to 26 resets the table, which
        // drops the selection, so a caller that wants a row selected must select it after this
        // call. With 25 before and after, the selection stays; with none before and after, nothing
        // is sent.
        const int rows = m_sheet->numberOfRowsInTableView();
        if (rows != m_shownRows) {
            beginResetModel();
            m_shownRows = rows;
            endResetModel();
        } else if (rows > 0) {
            Q_EMIT dataChanged(index(0, 0), index(rows - 1, 0));
        }
    }

private:
    SortFreeformRecordsSheetController *m_sheet;
    // The row count the table was last told about; it serves only to tell whether rows came or
    // went.
    int m_shownRows = 0;
};

// Used when the defaults hold no usable title. The strings are data to be matched in records, so
// they are not localized.
QStringList SortFreeformRecordsSheetController::defaultTitles()
{
    return {QStringLiteral("D.D.S."), QStringLiteral("DDS"),  QStringLiteral("D.D."),  QStringLiteral("DD"),
            QStringLiteral("Dr."),    QStringLiteral("Fr."),  QStringLiteral("IV"),    QStringLiteral("III"),
            QStringLiteral("II"),     QStringLiteral("I"),    QStringLiteral("J.P."),  QStringLiteral("JP"),
            QStringLiteral("Jr."),    QStringLiteral("M.D."), QStringLiteral("MD"),    QStringLiteral("Miss"),
            QStringLiteral("Mr."),    QStringLiteral("Mrs."), QStringLiteral("Ms."),   QStringLiteral("Ph.D."),
            QStringLiteral("PhD"),    QStringLiteral("Rev."), QStringLiteral("R.N."),  QStringLiteral("RN"),
            QStringLiteral("Sr.")};
}

// ---- the window

QRadioButton *SortFreeformRecordsSheetController::makeRadio(QWidget *parent, QButtonGroup *group, const char *title,
                                                            const char *name,
                                                            void (SortFreeformRecordsSheetController::*handler)())
{
    // The English title is the key for the localized one. The handler is tied to clicked, so
    // checking a button from code does not call it.
    auto *radio = new QRadioButton(localizedString(QString::fromLatin1(title)), parent);
    radio->setObjectName(QString::fromLatin1(name));
    group->addButton(radio);
    connect(radio, &QRadioButton::clicked, this, handler);
    return radio;
}

void SortFreeformRecordsSheetController::buildContents(QWidget *contentView)
{
    setWindowTitle(localizedString(QStringLiteral("Sort Records")));
    setPrompt(localizedString(QStringLiteral("Sort the records by what their text holds:")));
    auto *layout = new QVBoxLayout(contentView);
    layout->setContentsMargins(0, 0, 0, 0);
    m_sortTabView = new QTabWidget(contentView);
    m_sortTabView->setObjectName(QStringLiteral("sortTabView"));
    const auto addTab = [this](QWidget *page, const char *identifier, const char *title) {
        page->setProperty(kTabIdentifier, QString::fromLatin1(identifier));
        m_sortTabView->addTab(page, localizedString(QString::fromLatin1(title)));
    };
    // Name must stay the first tab for the start state, because the reset selects index 0. The
    // identifiers given here are the strings handleOkayClick compares with.
    addTab(makeNameTab(), "Name", "Name");
    addTab(makeWordTab(), "Word", "Word");
    addTab(makeOtherTab(), "Other", "Other");
    layout->addWidget(m_sortTabView, 1);
    layout->addLayout(makeSortTaskControls(contentView));
}

QWidget *SortFreeformRecordsSheetController::makeNameTab()
{
    auto *page = new QWidget(m_sortTabView);
    page->setObjectName(QStringLiteral("nameTab"));
    auto *layout = new QGridLayout(page);
    auto *line = new QButtonGroup(page);
    using C = SortFreeformRecordsSheetController;
    m_nameOnLineNumberRadio = makeRadio(page, line, "The name is on line number:", "nameOnLineNumberRadio",
                                        &C::handleNameLineNumberClick);
    m_nameLineNumberField = new QLineEdit(page);
    m_nameLineNumberField->setObjectName(QStringLiteral("nameLineNumberField"));
    m_nameLineNumberField->setMaximumWidth(60);
    m_nameOnLastLineOfAddressRadio =
        makeRadio(page, line, "The name is on the last line of the address block", "nameOnLastLineOfAddressRadio",
                  &C::handleNameOnLastLineOfAddressClick);
    m_nameOnLastLineOfRecordRadio = makeRadio(page, line, "The name is on the last line of the text",
                                              "nameOnLastLineOfRecordRadio", &C::handleNameOnLastLineOfRecordClick);
    layout->addWidget(m_nameOnLineNumberRadio, 0, 0);
    layout->addWidget(m_nameLineNumberField, 0, 1);
    layout->addWidget(m_nameOnLastLineOfAddressRadio, 1, 0, 1, 2);
    layout->addWidget(m_nameOnLastLineOfRecordRadio, 2, 0, 1, 2);

    layout->addWidget(new QLabel(localizedString(QStringLiteral("Titles left out of names:")), page), 3, 0, 1, 2);
    m_titleTableView = new QTableView(page);
    m_titleTableView->setObjectName(QStringLiteral("titleTableView"));
    m_titlesModel = new SortTitlesModel(this);
    m_titleTableView->setModel(m_titlesModel);
    m_titleTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_titleTableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_titleTableView->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    m_titleTableView->horizontalHeader()->setStretchLastSection(true);
    m_titleTableView->verticalHeader()->hide();
    m_titleTableView->setMinimumHeight(140);
    // Tab goes on to Insert and Delete, as from any list, not down its rows.
    m_titleTableView->setTabKeyNavigation(false);
    layout->addWidget(m_titleTableView, 4, 0, 1, 2);
    // setModel gives the view a new selection model, so this connection has to come after it.
    // Giving the table another model later would leave it tied to the old one.
    connect(m_titleTableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { tableViewSelectionDidChange(); });

    auto *buttons = new QHBoxLayout;
    m_insertTitleButton = new QPushButton(localizedString(QStringLiteral("Insert")), page);
    m_insertTitleButton->setObjectName(QStringLiteral("insertTitleButton"));
    // Qt makes push buttons in a dialog auto-default, and Return could then press Insert or Delete
    // instead of OK.
    m_insertTitleButton->setAutoDefault(false);
    m_deleteTitleButton = new QPushButton(localizedString(QStringLiteral("Delete")), page);
    m_deleteTitleButton->setObjectName(QStringLiteral("deleteTitleButton"));
    m_deleteTitleButton->setAutoDefault(false);
    buttons->addWidget(m_insertTitleButton);
    buttons->addWidget(m_deleteTitleButton);
    buttons->addStretch(1);
    layout->addLayout(buttons, 5, 0, 1, 2);
    connect(m_insertTitleButton, &QPushButton::clicked, this, [this] { handleInsertTitleClick(); });
    connect(m_deleteTitleButton, &QPushButton::clicked, this, [this] { handleDeleteTitleClick(); });
    return page;
}

QWidget *SortFreeformRecordsSheetController::makeWordTab()
{
    auto *page = new QWidget(m_sortTabView);
    page->setObjectName(QStringLiteral("wordTab"));
    auto *layout = new QGridLayout(page);
    using C = SortFreeformRecordsSheetController;
    layout->addWidget(new QLabel(localizedString(QStringLiteral("Line number:")), page), 0, 0);
    m_lineNumberField = new QLineEdit(page);
    m_lineNumberField->setObjectName(QStringLiteral("lineNumberField"));
    m_lineNumberField->setMaximumWidth(60);
    layout->addWidget(m_lineNumberField, 0, 1);
    // The page holds two independent questions, the line's origin and the word's position. Radio
    // buttons with one parent are exclusive among themselves by default, so without separate
    // groups choosing a word position would uncheck the origin.
    auto *origin = new QButtonGroup(page);
    m_lineFromTopOfAddressRadio = makeRadio(page, origin, "counted from the top of the address block",
                                            "lineFromTopOfAddressRadio", &C::handleLineFromTopOfAddressClick);
    m_lineFromTopOfRecordRadio = makeRadio(page, origin, "counted from the top of the text", "lineFromTopOfRecordRadio",
                                           &C::handleLineFromTopOfRecordClick);
    m_lineFromBottomOfAddressRadio = makeRadio(page, origin, "counted from the bottom of the address block",
                                               "lineFromBottomOfAddressRadio", &C::handleLineFromBottomOfAddressClick);
    m_lineFromBottomOfRecordRadio = makeRadio(page, origin, "counted from the bottom of the text",
                                              "lineFromBottomOfRecordRadio", &C::handleLineFromBottomOfRecordClick);
    layout->addWidget(m_lineFromTopOfAddressRadio, 1, 0, 1, 3);
    layout->addWidget(m_lineFromTopOfRecordRadio, 2, 0, 1, 3);
    layout->addWidget(m_lineFromBottomOfAddressRadio, 3, 0, 1, 3);
    layout->addWidget(m_lineFromBottomOfRecordRadio, 4, 0, 1, 3);
    auto *position = new QButtonGroup(page);
    m_byWordNumberRadio = makeRadio(page, position, "Word number:", "byWordNumberRadio", &C::handleWordNumberClick);
    m_wordNumberField = new QLineEdit(page);
    m_wordNumberField->setObjectName(QStringLiteral("wordNumberField"));
    m_wordNumberField->setMaximumWidth(60);
    m_byLastWordRadio = makeRadio(page, position, "The last word on the line", "byLastWordRadio",
                                  &C::handleLastWordOnLineClick);
    layout->addWidget(m_byWordNumberRadio, 5, 0);
    layout->addWidget(m_wordNumberField, 5, 1);
    layout->addWidget(m_byLastWordRadio, 6, 0, 1, 3);
    layout->setColumnStretch(2, 1);
    layout->setRowStretch(7, 1);
    return page;
}

QWidget *SortFreeformRecordsSheetController::makeOtherTab()
{
    auto *page = new QWidget(m_sortTabView);
    page->setObjectName(QStringLiteral("otherTab"));
    auto *layout = new QVBoxLayout(page);
    // The group is exclusive and the reset checks one button, so exactly one of the four is
    // checked when OK reads them.
    auto *term = new QButtonGroup(page);
    using C = SortFreeformRecordsSheetController;
    m_byWholeRecordRadio = makeRadio(page, term, "The whole text", "byWholeRecordRadio", &C::handleWholeRecordClick);
    m_byCreatedDateRadio = makeRadio(page, term, "The created date", "byCreatedDateRadio", &C::handleCreatedDateClick);
    m_byModifiedDateRadio =
        makeRadio(page, term, "The modified date", "byModifiedDateRadio", &C::handleModifiedDateClick);
    m_byPostalCodeRadio = makeRadio(page, term, "The postal code", "byPostalCodeRadio", &C::handlePostalCodeClick);
    for (QRadioButton *radio : {m_byWholeRecordRadio, m_byCreatedDateRadio, m_byModifiedDateRadio, m_byPostalCodeRadio})
        layout->addWidget(radio);
    layout->addStretch(1);
    return page;
}

// ---- opening and the start state

void SortFreeformRecordsSheetController::beginSheetWithCriteria(const SortCriteriaDataPtr &criteria, QWidget *window,
                                                                QObject *delegate, DidEnd didEnd)
{
    // The parameter hides the method of the same name. The call has to come first, since the
    // controls used below do not exist until the window is built.
    this->window();
    setCriteria(criteria);
    resetSortRecordsSheet();
    setUpTitleTable();
    // Has to follow the reset, which checks the top of the address block. The sheet thus opens
    // with lines counted from the top of the text.
    handleLineFromTopOfRecordClick();
    beginSheetForWindow(window, std::move(didEnd), delegate);
}

// Runs on opening and again after the sheet ended with OK. It puts all three tabs back, not just
// the one in front, and leaves the list of titles as it is.
void SortFreeformRecordsSheetController::resetSortRecordsSheet()
{
    window();
    m_sortTabView->setCurrentIndex(0);
    m_deleteTitleButton->setEnabled(false);
    // If a row was selected, this calls tableViewSelectionDidChange, which finds no rows and
    // disables Delete.
    m_titleTableView->clearSelection();
    m_byWholeRecordRadio->setChecked(true);
    m_lineFromTopOfAddressRadio->setChecked(true);
    m_byWordNumberRadio->setChecked(true);
    m_nameOnLineNumberRadio->setChecked(true);
    m_lineNumberField->setText(QStringLiteral("1"));
    m_wordNumberField->setText(QStringLiteral("1"));
    m_nameLineNumberField->setText(QStringLiteral("1"));
    resetSortTaskControls();
    maintainButtons();
}

// ---- the radio groups

void SortFreeformRecordsSheetController::handleNameLineNumberClick()
{
    // After a real click the button is already checked and this changes nothing. It matters when
    // code calls the handler, as beginSheetWithCriteria does with the one for the top of the text.
    // The handlers below work the same way.
    m_nameOnLineNumberRadio->setChecked(true);
}

void SortFreeformRecordsSheetController::handleNameOnLastLineOfAddressClick()
{
    m_nameOnLastLineOfAddressRadio->setChecked(true);
}

void SortFreeformRecordsSheetController::handleNameOnLastLineOfRecordClick()
{
    m_nameOnLastLineOfRecordRadio->setChecked(true);
}

void SortFreeformRecordsSheetController::handleLineFromTopOfAddressClick()
{
    m_lineFromTopOfAddressRadio->setChecked(true);
}

void SortFreeformRecordsSheetController::handleLineFromTopOfRecordClick()
{
    m_lineFromTopOfRecordRadio->setChecked(true);
}

void SortFreeformRecordsSheetController::handleLineFromBottomOfAddressClick()
{
    m_lineFromBottomOfAddressRadio->setChecked(true);
}

void SortFreeformRecordsSheetController::handleLineFromBottomOfRecordClick()
{
    m_lineFromBottomOfRecordRadio->setChecked(true);
}

void SortFreeformRecordsSheetController::handleWordNumberClick()
{
    m_wordNumberField->setReadOnly(false);
    m_byWordNumberRadio->setChecked(true);
}

void SortFreeformRecordsSheetController::handleLastWordOnLineClick()
{
    m_byLastWordRadio->setChecked(true);
}

void SortFreeformRecordsSheetController::handleWholeRecordClick()
{
    m_byWholeRecordRadio->setChecked(true);
}

void SortFreeformRecordsSheetController::handleCreatedDateClick()
{
    m_byCreatedDateRadio->setChecked(true);
}

void SortFreeformRecordsSheetController::handleModifiedDateClick()
{
    m_byModifiedDateRadio->setChecked(true);
}

void SortFreeformRecordsSheetController::handlePostalCodeClick()
{
    m_byPostalCodeRadio->setChecked(true);
}

// ---- OK

QString SortFreeformRecordsSheetController::selectedTabIdentifier() const
{
    // Without a current page the result is empty and matches none of the tabs in handleOkayClick.
    const QWidget *page = m_sortTabView->currentWidget();
    return page ? page->property(kTabIdentifier).toString() : QString();
}

void SortFreeformRecordsSheetController::handleOkayClick()
{
    // A title may still be open in the table's editor when OK is clicked, so editing is ended
    // before anything is read.
    forceEndEditing();
    const SortCriteriaDataPtr c = criteria();
    if (c) {
        // This sheet offers no second field, so one left in the criteria is cleared whichever tab
        // is chosen.
        c->setSecondaryFieldIdentifier(QString());
        // Only the tab in front counts. A word number typed on the Word tab has no effect if the
        // sheet ends with the Name tab showing.
        const QString tab = selectedTabIdentifier();
        if (tab == QLatin1String("Name")) {
            c->setCompareSelector(SortCriteriaData::NameKind);
            // One number carries all three answers: a typed line such as "2" is stored as 2, while
            // the two last-line choices store a constant in the same place. The line field is
            // ignored unless its own button is checked.
            c->setNameLineNumber(m_nameOnLineNumberRadio->isChecked()          ? leadingInteger(m_nameLineNumberField->text())
                                 : m_nameOnLastLineOfAddressRadio->isChecked() ? SortCriteriaData::LastLineOfAddressBlock
                                                                               : SortCriteriaData::LastLineOfText);
        } else if (tab == QLatin1String("Word")) {
            c->setCompareSelector(SortCriteriaData::WordKind);
            c->setWordLineNumber(leadingInteger(m_lineNumberField->text()));
            c->setWordLineOffset(m_lineFromTopOfAddressRadio->isChecked()      ? SortCriteriaData::FromTopOfAddressBlock
                                 : m_lineFromTopOfRecordRadio->isChecked()     ? SortCriteriaData::FromTopOfText
                                 : m_lineFromBottomOfAddressRadio->isChecked() ? SortCriteriaData::FromBottomOfAddressBlock
                                                                               : SortCriteriaData::FromBottomOfText);
            c->setWordNumber(m_byWordNumberRadio->isChecked() ? leadingInteger(m_wordNumberField->text())
                                                              : SortCriteriaData::LastWord);
        } else if (tab == QLatin1String("Other")) {
            if (m_byWholeRecordRadio->isChecked())
                c->setCompareSelector(SortCriteriaData::FreeformTextKind);
            else if (m_byCreatedDateRadio->isChecked())
                c->setCompareSelector(SortCriteriaData::CreatedDateKind);
            else if (m_byModifiedDateRadio->isChecked())
                c->setCompareSelector(SortCriteriaData::ModifiedDateKind);
            else if (m_byPostalCodeRadio->isChecked())
                c->setCompareSelector(SortCriteriaData::PostalKind);
            c->setPrimaryFieldIdentifier(QStringLiteral(""));
        }
    }
    writeSortTaskControls();
}

// ---- the titles

void SortFreeformRecordsSheetController::setUpTitleTable()
{
    window();
    QStringList titles;
    // Entries that are not strings are skipped: a stored list of "Dr.", a number and "Jr." shows
    // two titles. The stored list itself stays unchanged until the next write.
    if (const plist::ArrayPtr stored = UserDefaults::standardUserDefaults().arrayForKey(kTitleListKey)) {
        for (qsizetype i = 0; i < stored->size(); ++i)
            if (stored->value(i).isString())
                titles.append(stored->value(i).toString());
    }
    // An empty stored list counts as none, so after the last title is deleted the next opening
    // brings the default titles back and stores them.
    if (titles.isEmpty()) {
        m_titles = defaultTitles();
        writeTitles();
    } else {
        m_titles = titles;
    }
    reloadTitles();
}

// Writes the whole list in its shown order, replacing what was stored, so it is called after each
// single change.
void SortFreeformRecordsSheetController::writeTitles() const
{
    auto array = plist::Array::make();
    for (const QString &title : m_titles)
        array->append(plist::Value(title));
    UserDefaults::standardUserDefaults().setObjectForKey(plist::Value(array), kTitleListKey);
}

void SortFreeformRecordsSheetController::reloadTitles()
{
    m_titlesModel->reload();
    // Read after the reload, because a reset has by then emptied the selection and Delete goes
    // off. Callers that select a row afterwards switch the button on themselves.
    m_deleteTitleButton->setEnabled(m_titleTableView->selectionModel()->selectedRows().size() == 1);
}

void SortFreeformRecordsSheetController::forceEndEditing()
{
    // The table is null until the Name tab has been built, and then there is nothing to end.
    if (m_titleTableView)
        QKWindowCategories::forceEndEditingForView(m_titleTableView->window(), m_titleTableView);
}

QString SortFreeformRecordsSheetController::tableViewObjectValueForRow(int row) const
{
    return row >= 0 && row < m_titles.size() ? m_titles.at(row) : QString();
}

void SortFreeformRecordsSheetController::tableViewSetObjectValueForRow(const QString &value, int row)
{
    // Rows outside the list are ignored, so a value that arrives for a row no longer there changes
    // nothing.
    if (row < 0 || row >= m_titles.size())
        return;
    m_titles[row] = value;
    // The number of titles is the same as before, so this only redraws and keeps the selection.
    reloadTitles();
    writeTitles();
}

// Gives -1 when no row is selected; Insert and Delete each handle that case in their own way.
int SortFreeformRecordsSheetController::selectedTitleRow() const
{
    const QModelIndexList rows = m_titleTableView->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return -1;
    // With several selected, the one the table reports: its current row when selected.
    const QModelIndex current = m_titleTableView->currentIndex();
    // The current row need not be selected. With rows 2 and 4 selected and 4 current the result is
    // 4; if row 4 is then deselected but stays current, the first selected row is used.
    if (current.isValid() && m_titleTableView->selectionModel()->isRowSelected(current.row(), QModelIndex()))
        return current.row();
    return rows.first().row();
}

// Setting the current index can change the selection, so callers set m_selectingTitle around this
// call to keep tableViewSelectionDidChange from running again.
void SortFreeformRecordsSheetController::editTitleRow(int row)
{
    const QModelIndex index = m_titlesModel->index(row, 0);
    m_titleTableView->setCurrentIndex(index);
    // Starts editing whatever the edit triggers say. The editor is then available through
    // indexWidget, and its text is selected so that typing replaces it.
    m_titleTableView->edit(index);
    if (auto *editor = qobject_cast<QLineEdit *>(m_titleTableView->indexWidget(index)))
        editor->selectAll();
}

void SortFreeformRecordsSheetController::tableViewSelectionDidChange()
{
    // The steps below, and those of Insert, change the selection themselves. Without this return
    // they would call back into this method in the middle of their work.
    if (m_selectingTitle)
        return;
    const QModelIndexList rows = m_titleTableView->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        m_deleteTitleButton->setEnabled(false);
        return;
    }
    // With several rows selected no editor opens and Delete stays as it was; selectedTitleRow
    // settles which row a deletion takes.
    if (rows.size() > 1)
        return;
    m_selectingTitle = true;
    // Ends the edit of the title selected before, which may store its text. That changes no row
    // count, so the row numbers fetched above still fit.
    forceEndEditing();
    reloadTitles();
    m_titleTableView->selectRow(rows.first().row());
    editTitleRow(rows.first().row());
    // Comes after the reload, which sets the button from the selection as it was at that moment.
    m_deleteTitleButton->setEnabled(true);
    m_selectingTitle = false;
}

void SortFreeformRecordsSheetController::handleInsertTitleClick()
{
    // An open edit has to end before the insertion moves rows. Text stored later would go to the
    // old row number, which may belong to another title by then.
    forceEndEditing();
    const int selected = selectedTitleRow();
    // After the selected title, or at the top.
    const qint64 at = QKArrayCategories::insertObjectAtIndexOrEnd(m_titles, localizedString(QStringLiteral("New Title")),
                                                                  selected < 0 ? 0 : selected + 1, true);
    writeTitles();
    m_selectingTitle = true;
    // The extra row makes this a reset that drops the selection, so the new row can be selected
    // only afterwards.
    reloadTitles();
    m_titleTableView->selectRow(int(at));
    editTitleRow(int(at));
    m_deleteTitleButton->setEnabled(true);
    m_selectingTitle = false;
}

void SortFreeformRecordsSheetController::handleDeleteTitleClick()
{
    // Without a selected row nothing is removed or written.
    const int row = selectedTitleRow();
    if (row < 0)
        return;
    // Must come before the removal. With "Dr.", "Fr." and "IV" listed and row 1 being deleted, an
    // editor that stored its text afterwards would overwrite "IV", which has moved up to row 1.
    forceEndEditing();
    m_titles.removeAt(row);
    writeTitles();
    // Nothing is selected after a deletion, so the title that moves up does not open for editing
    // and Delete stays off until another row is picked.
    m_titleTableView->clearSelection();
    reloadTitles();
}
