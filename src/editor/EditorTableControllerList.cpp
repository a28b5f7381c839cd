// The List table's own behaviour: a selected row shows its record, header
// clicks with modifier keys fit column widths, and every width change of a
// column lands in the datafile's settings.

#include "EditorTableController.h"

#include "DatafileSettingsData.h"
#include "EditorTableModel.h"
#include "EditorWindowController.h"
#include "FreeformTextView.h"
#include "ListViewColumnWidths.h"
#include "QKStringMeasuringCategories.h"

#include <QHeaderView>

#include <algorithm>
#include <cmath>

namespace W = ListViewColumnWidths;

// ---- selecting a row

void EditorTableController::listTableSelectionDidChange()
{
    // Selection changes in the other mode, or before the table has columns, must not switch the
    // shown record.
    if (!m_editorWindowController || currentTableViewName() != ListMode || modelOf(m_listTableView)->columnCount() == 0)
        return;
    int row = m_listTableView->selectedRow();
    if (row < 0) {
        // The only row stays selected: there is no other record to show.
        if (modelOf(m_listTableView)->rowCount() == 1) {
            // The pending record is saved before the row is selected again. m_inSelectionChange is
            // raised only around that call, marking the selection as made here and not by a click.
            m_editorWindowController->saveIfDifferentRecord(nullptr);
            m_inSelectionChange = true;
            m_listTableView->selectRowIndex(0);
            m_inSelectionChange = false;
        }
        row = 0;
    }
    // Showing the shown record again would replace what was typed into it.
    if (recordForRow(row) == m_editorWindowController->session().shownRecord())
        m_editorWindowController->updateCurrentRecord();
    // Typed text is taken over above, then auto-saved, and only then is another record shown. Once
    // showRecordAtIndex() has run, the session's shown record may be a different one, so these
    // steps must keep their order.
    m_editorWindowController->session().autoSaveChanges(false);
    m_editorWindowController->session().showRecordAtIndex(row);
    // With no fields to edit, the keyboard goes to the freeform text if that view exists.
    if (m_editorWindowController->session().fieldCount() == 0)
        if (FreeformTextView *text = m_editorWindowController->freeformTextView())
            text->setFocus(Qt::OtherFocusReason);
}

// ---- header clicks

void EditorTableController::tableViewMouseDownInHeaderOfTableColumn(ZVTableView *table,
                                                                   const QKTableColumnPtr &column)
{
    if (!table || table != m_listTableView || !column)
        return;
    // The action depends on the modifiers stored in m_headerPressModifiers, not on the keys held
    // down at this moment.
    switch (W::headerClickForModifiers(m_headerPressModifiers)) {
    case W::HeaderClick::Nothing:
        break;
    case W::HeaderClick::ColumnToContent:
        adjustColumnWidthToFieldContent(table, column);
        break;
    case W::HeaderClick::ColumnToHeader:
        adjustColumnWidthToHeaderContent(table, column);
        break;
    case W::HeaderClick::AllToContent:
        adjustAllColumnsToMaximumContent();
        break;
    case W::HeaderClick::AllToHeader:
        for (const QKTableColumnPtr &c : listColumns())
            adjustColumnWidthToHeaderContent(table, c);
        break;
    case W::HeaderClick::AllToLargerOfBoth:
        adjustAllColumnsToLargerOfFieldOrHeaderContent();
        break;
    }
}

// Without a model the list is empty, so loops over it do nothing and the "fewer than two columns"
// checks return early.
QList<QKTableColumnPtr> EditorTableController::listColumns() const
{
    const EditorTableModel *model = modelOf(m_listTableView);
    return model ? model->columns() : QList<QKTableColumnPtr>();
}

// The minimum follows the header font held by the model, with the pixel size standing in when the
// font has no point size. It needs an existing list model, unlike listColumns().
double EditorTableController::fittedMinimumWidth() const
{
    const QFont header = modelOf(m_listTableView)->headerFont();
    const double size = header.pointSizeF() > 0 ? header.pointSizeF() : double(header.pixelSize());
    return W::minimumFittedWidth(size);
}

double EditorTableController::fittedPadding() const
{
    return W::textPadding(double(m_editorWindowController->settings()->fieldsFontSize()));
}

// The model's column index serves as the header's logical section, so the right column is resized
// even if its visual place differs. A column that is no longer in the model is ignored. The width
// is rounded to whole pixels: 120.6 becomes 121.
void EditorTableController::setListColumnWidth(const QKTableColumnPtr &column, double width)
{
    EditorTableModel *model = modelOf(m_listTableView);
    const int section = model ? model->indexOfColumn(column) : -1;
    if (section < 0)
        return;
    m_listTableView->horizontalHeader()->resizeSection(section, int(std::lround(width)));
}

void EditorTableController::adjustColumnWidthToHeaderContent(ZVTableView *table, const QKTableColumnPtr &column)
{
    // A list with a single column is left as it is; fitting starts at two.
    if (!m_editorWindowController || table != m_listTableView || !column || listColumns().size() < 2)
        return;
    const auto s = m_editorWindowController->settings();
    const double p = fittedPadding();
    const double m = fittedMinimumWidth();
    // The text column has no entry among the field definitions. Its title and width come from the
    // settings, and the width it has now also enters the calculation.
    if (column->identifier == TextColumnIdentifier) {
        const double title = QKStringMeasuringCategories::widthOfStringWithFont(s->textName(), m_fieldFont);
        const double width = W::textColumnHeaderWidth(p, title, double(s->textColumnWidth()), m);
        setListColumnWidth(column, width);
        s->setTextColumnWidth(float(width));
        return;
    }
    const double title = QKStringMeasuringCategories::widthOfStringWithFont(column->title, m_fieldFont);
    const double width = W::fieldColumnHeaderWidth(p, title, m);
    setListColumnWidth(column, width);
    // Stored after the header has been resized. If tableViewColumnDidResize() runs during the
    // resize, it stores the rounded section width, and this call then replaces it with the exact
    // fitted one.
    storeFieldWidth(column->identifier, width);
}

// Starts from the minimum width and widens to the largest padded value. With a minimum of 40,
// padding 10 and values 25 and 90 wide, the steps are 40, 40 and 100. Each row is looked up and
// measured, so the time grows with the number of records.
void EditorTableController::adjustColumnWidthToFieldContent(ZVTableView *table, const QKTableColumnPtr &column)
{
    if (!m_editorWindowController || table != m_listTableView || !column || listColumns().size() < 2)
        return;
    const bool text = column->identifier == TextColumnIdentifier;
    const double p = fittedPadding();
    double width = fittedMinimumWidth();
    const qint64 rows = numberOfRowsInTableView(table);
    for (qint64 row = 0; row < rows; ++row) {
        const RecordDataPtr record = recordForRow(row);
        if (!record)
            continue;
        QString value;
        if (text) {
            // The text column measures the string that textColumnFittingString() makes of the
            // record's text, not the text as it stands.
            value = W::textColumnFittingString(record->textString());
        } else {
            const plist::Value v = record->fields()->value(column->identifier);
            // A missing or non-string value counts as empty and adds nothing beyond the padding.
            value = v.isString() ? v.toString() : QString();
        }
        const double w = value.isEmpty() ? 0.0 : QKStringMeasuringCategories::widthOfStringWithFont(value, m_fieldFont);
        width = std::max(width, p + w);
    }
    setListColumnWidth(column, width);
    if (text)
        m_editorWindowController->settings()->setTextColumnWidth(float(width));
    else
        storeFieldWidth(column->identifier, width);
}

// Only widens a field column to its title; it does not look at the content itself. The larger of
// both results when adjustColumnWidthToFieldContent() has already set the section.
void EditorTableController::adjustColumnWidthToLargerOfFieldOrHeaderContent(ZVTableView *table,
                                                                             const QKTableColumnPtr &column)
{
    if (!m_editorWindowController || table != m_listTableView || !column)
        return;
    // The text column gets a fixed width here, whatever its title or content.
    if (column->identifier == TextColumnIdentifier) {
        setListColumnWidth(column, 300.0);
        return;
    }
    const double title = QKStringMeasuringCategories::widthOfStringWithFont(column->title, m_fieldFont);
    const double width = fittedPadding() + title;
    const int section = modelOf(m_listTableView)->indexOfColumn(column);
    // With a title of 100 and padding 10, a section already 180 wide stays, while one of 90 goes
    // to 110.
    if (section < 0 || double(m_listTableView->horizontalHeader()->sectionSize(section)) > width)
        return;
    setListColumnWidth(column, width);
    storeFieldWidth(column->identifier, width);
}

void EditorTableController::adjustAllColumnsToMaximumContent()
{
    for (const QKTableColumnPtr &column : listColumns())
        adjustColumnWidthToFieldContent(m_listTableView, column);
}

void EditorTableController::adjustAllColumnsToLargerOfFieldOrHeaderContent()
{
    // The content pass must come first: the second pass compares each title with the section width
    // this one leaves behind. The other way round, the content fit would overwrite the title
    // widths.
    adjustAllColumnsToMaximumContent();
    for (const QKTableColumnPtr &column : listColumns())
        adjustColumnWidthToLargerOfFieldOrHeaderContent(m_listTableView, column);
}

// ---- storing widths

bool EditorTableController::setFieldDefinitionWidth(const QString &identifier, double width)
{
    // Finds the first definition whose identifier matches and puts the width into that dictionary.
    // Entries that are not dictionaries, or that lack a string identifier, are passed over. The
    // result tells callers whether there was anything to store.
    const plist::ArrayPtr fields = m_editorWindowController->settings()->fields();
    for (const plist::Value &value : *fields) {
        const plist::DictionaryPtr definition = value.toDictionary();
        if (definition && definition->value(DatafileFieldKey::identifier).isString() &&
            definition->string(DatafileFieldKey::identifier) == identifier) {
            definition->insert(DatafileFieldKey::width, plist::Value(width));
            return true;
        }
    }
    return false;
}

void EditorTableController::markViewSettingsChanged()
{
    const auto s = m_editorWindowController->settings();
    // With noUpdateForViewChanges() set, the new width is still held in the settings, but they are
    // not marked as changed on its account.
    if (!s->noUpdateForViewChanges())
        s->setDatafileSettingsDidChange(true);
}

void EditorTableController::storeFieldWidth(const QString &identifier, double width)
{
    // A width that found no definition changes nothing, so the settings are not marked either.
    if (!m_editorWindowController || !setFieldDefinitionWidth(identifier, width))
        return;
    markViewSettingsChanged();
}

void EditorTableController::tableViewColumnDidResize(const QKTableColumnPtr &column)
{
    // Resizes made while the list columns are being built are skipped, so that building them does
    // not overwrite the stored widths.
    if (!m_editorWindowController || !column || m_buildingListColumns || currentTableViewName() != ListMode)
        return;
    const int section = modelOf(m_listTableView)->indexOfColumn(column);
    if (section < 0)
        return;
    // The width is read back from the header, so what is stored here is the whole-pixel size
    // actually shown.
    const double width = double(float(m_listTableView->horizontalHeader()->sectionSize(section)));
    if (column->identifier == TextColumnIdentifier)
        m_editorWindowController->settings()->setTextColumnWidth(float(width));
    else if (!setFieldDefinitionWidth(column->identifier, width))
        return;
    markViewSettingsChanged();
}
