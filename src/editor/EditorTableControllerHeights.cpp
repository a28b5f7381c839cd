// The tables' row height from the fields font, and the Basic view's wrapped rows.

#include "EditorTableController.h"

#include "DatafileSettingsData.h"
#include "EditorTableModel.h"
#include "EditorWindowController.h"
#include "QKStringMeasuringCategories.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

// Takes the larger of two candidates: the measured height of "Tg", and a whole number made from
// the metrics plus a quarter of the font size. With size 12 and ascent plus descent 14, the second
// is 3 + 14 + 0.5 = 17.5, truncated to 17; a measured 16 then gives 17.
float EditorTableController::rowHeightForFont(const QFont &font)
{
    const float a = QKStringMeasuringCategories::heightOfStringWithFont(QStringLiteral("Tg"), font);
    const QFontMetricsF metrics(font);
    // A font set in pixels reports a point size of -1, so its pixel size stands in.
    const double size = font.pointSizeF() > 0 ? font.pointSizeF() : double(font.pixelSize());
    // Qt's descent is positive: ascent + descent is the font's full height.
    const float b = std::trunc(float(size * 0.25 + (metrics.ascent() + metrics.descent()) + 0.5));
    return a > b ? a : b;
}

int EditorTableController::wrappedRowHeight(float rowHeight, float columnWidth, float valueWidth, qint64 criterion,
                                            float laidOutHeight)
{
    // Both guards are needed: a zero width would be divided by below, and a row height of zero
    // would keep the loop from ever ending.
    if (columnWidth <= 0 || rowHeight <= 0)
        return int(std::ceil(rowHeight));
    // The number of lines the value's width alone asks for.
    const float estimate = std::trunc(valueWidth / columnWidth + 1.0f);
    // A value 250 wide in a column of 100 gives 3.5, so 3 lines, or 51 at a row height of 17. An
    // empty value still gets one line.
    float height = estimate * rowHeight;
    // Criterion 1 trusts the width estimate alone. Otherwise whole rows are added until the
    // laid-out text fits: 60 against 51 gives 68.
    if (criterion != 1) {
        while (laidOutHeight > height)
            height += rowHeight;
    }
    return int(std::ceil(height));
}

void EditorTableController::setListViewRowHeight()
{
    if (!m_editorWindowController)
        return;
    m_listViewRowHeight = rowHeightForFont(m_editorWindowController->settings()->fieldsFont());
}

int EditorTableController::tableViewHeightOfRow(const ZVTableView *table, qint64 row) const
{
    const int h = int(std::ceil(m_listViewRowHeight));
    if (!isBasic(table) || !m_editorWindowController)
        return h;
    const auto s = m_editorWindowController->settings();
    const RecordDataPtr record = m_editorWindowController->session().shownRecord();
    if (!s->fieldWrapping() || !record)
        return h;
    const QString value = editedValueOfRow(row);
    // Null means there is no string to measure. An empty but present value goes on and comes out
    // as one row.
    if (value.isNull())
        return h;
    return basicRowHeightFor(value);
}

QString EditorTableController::editedValueOfRow(qint64 row) const
{
    // While a row is being edited its height follows what is typed.
    if (isBasic(editingTable()) && m_editingRow == row && m_fieldEditor)
        return m_fieldEditor->string();
    const plist::DictionaryPtr definition = m_editorWindowController->session().fieldInformationAtIndex(row);
    const RecordDataPtr record = m_editorWindowController->session().shownRecord();
    if (!definition || !record)
        return QString();
    const plist::Value value = record->fields()->value(definition->string(DatafileFieldKey::identifier));
    // Values that are not strings also come back as null, which the caller turns into the plain
    // row height.
    return value.isString() ? value.toString() : QString();
}

int EditorTableController::basicRowHeightFor(const QString &value) const
{
    const float h = m_listViewRowHeight;
    const float columnWidth = float(valueColumnWidth());
    const float valueWidth = QKStringMeasuringCategories::widthOfStringWithFont(value, m_fieldFont);
    const qint64 criterion = m_editorWindowController->settings()->fieldWrappingCriterion();
    float laidOut = 0;
    // The layout is the costly part, so it is done only when the criterion will use its height.
    if (criterion != 1 && m_fakeColumn && columnWidth > 0) {
        // The width is kept at 1 or more because QTextDocument takes a negative text width as "do
        // not wrap".
        m_fakeColumn->setTextWidth(std::max(1.0f, columnWidth - 2 * IntercellWidth));
        m_fakeColumn->setPlainText(value);
        laidOut = float(m_fakeColumn->documentLayout()->documentSize().height());
    }
    return wrappedRowHeight(h, columnWidth, valueWidth, criterion, laidOut);
}

int EditorTableController::valueColumnWidth() const
{
    if (!m_basicTableView)
        return 0;
    // In a viewport 400 wide with a first column of 120, the stretched value column is 280, and
    // never less than the header's minimum section size.
    const QHeaderView *header = m_basicTableView->horizontalHeader();
    // The value column fills the rest of the table; the header may not have caught up yet.
    if (header->stretchLastSection())
        return std::max(header->minimumSectionSize(), m_basicTableView->viewport()->width() - header->sectionSize(0));
    return header->sectionSize(1);
}

void EditorTableController::refreshRowHeights(ZVTableView *table)
{
    if (!table || !isBasic(table))
        return;
    m_wrappedWidth = valueColumnWidth();
    const int rows = modelOf(table)->rowCount();
    for (int r = 0; r < rows; ++r) {
        const int height = tableViewHeightOfRow(table, r);
        if (table->rowHeight(r) != height)
            table->setRowHeight(r, height);
    }
    // The open editor is laid out again so that it covers its cell at the new height.
    if (isBasic(editingTable()))
        table->refreshEditorGeometry();
}
