/*
 * Builds the styled text of printed records and cuts it into pages. The functions in printing add
 * one record after another to an attributed string and work out tab stops from the field names;
 * the view holds that text and those stops until paginate lays them out. paginate works on a copy
 * of the document, notes where each line lies, then notes the first line and the top of each page.
 * drawPage reads only these results, so it draws nothing before paginate has run, and text or
 * stops changed later need another paginate to show.
 */
#include "BasicPrintView.h"

#include "PrintGeometry.h"
#include "Strings.h"
#include "text/PointLayout.h"
#include "text/Rtfd.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace {

constexpr double kTabStopOffset = 15.0;
constexpr double kTabStopSpacing = 10.0;
constexpr int kTabStopCount = 5;

// Tab positions are given to the text system in its screen units; this is how
// many of them make one point on the layout device.
double tabUnitsPerPoint()
{
    // Measured once and kept: a tab stop is set at 1000 units and the x after the tab shows where
    // that lands on the layout device. If it lands at 750 points, the factor is 1000 / 750, about
    // 1.33. Without a usable position the factor is 1, which leaves tab positions as given.
    static const double units = [] {
        QTextDocument probe;
        probe.documentLayout()->setPaintDevice(text::pointLayoutDevice());
        probe.setDocumentMargin(0);
        QTextCursor cursor(&probe);
        QTextBlockFormat format;
        format.setTabPositions({QTextOption::Tab(1000.0, QTextOption::LeftTab)});
        cursor.setBlockFormat(format);
        cursor.insertText(QStringLiteral("\tx"));
        // Far wider than the stop, so the x stays on the first line, the one measured.
        probe.setTextWidth(100000.0);
        const QTextLayout *layout = probe.firstBlock().layout();
        const double x = layout && layout->lineCount() > 0 ? layout->lineAt(0).cursorToX(1) : 0.0;
        return x > 0.0 ? 1000.0 / x : 1.0;
    }();
    return units;
}

QString fieldName(const plist::DictionaryPtr &definition)
{
    return definition ? definition->value(QStringLiteral("Name")).toString(QStringLiteral("")) : QString();
}

}  // namespace

BasicPrintView::BasicPrintView() = default;

int BasicPrintView::paginate(const QSizeF &printable)
{
    // The margin, the device and the tab stops are set on a copy, so the text of the job keeps its
    // own. The blocks kept in m_lines belong to this copy and are usable only while it lives,
    // which is why m_lines is refilled on each call.
    m_laidOut.reset(m_text.document()->clone());
    m_laidOut->documentLayout()->setPaintDevice(text::pointLayoutDevice());
    m_laidOut->setDocumentMargin(0);
    if (!m_tabStops.isEmpty()) {
        QList<QTextOption::Tab> tabs;
        for (double points : std::as_const(m_tabStops))
            tabs.append(QTextOption::Tab(points * tabUnitsPerPoint(), QTextOption::LeftTab));
        QTextBlockFormat format;
        format.setTabPositions(tabs);
        QTextCursor all(m_laidOut.get());
        all.select(QTextCursor::Document);
        // Merging changes only the tab positions; alignment, indents and spacing of each paragraph
        // stay as they are.
        all.mergeBlockFormat(format);
    }
    // Laid out as one long page, then cut between lines here: the text system's
    // own pages are drawn through a clip that still lets lines of the
    // neighbouring pages into each page's text.
    m_laidOut->setTextWidth(printing::basicTextWidth(printable.width()));
    QAbstractTextDocumentLayout *layout = m_laidOut->documentLayout();
    // The size is not used. Asking for it makes the layout finish, so the block rectangles and
    // lines read below cover the whole text.
    layout->documentSize();
    m_lines.clear();
    for (QTextBlock block = m_laidOut->begin(); block.isValid(); block = block.next()) {
        const QTextLayout *lines = block.layout();
        if (!lines)
            continue;
        const QPointF origin = layout->blockBoundingRect(block).topLeft();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            m_lines.push_back(LaidOutLine{block, i, origin, origin.y() + line.y(), line.height()});
        }
    }
    // Pages are runs of neighbouring entries, so the lines must go from top to bottom. Block order
    // alone does not ensure that, as with table cells side by side; lines with the same top keep
    // their text order.
    std::stable_sort(m_lines.begin(), m_lines.end(),
                     [](const LaidOutLine &a, const LaidOutLine &b) { return a.top < b.top; });
    // The first page exists before any line is looked at, so an empty text still makes one page.
    m_pageFirstLines = {0};
    m_pageTops = {0.0};
    // With 700 points of height and a page top of 0, a line at 690 that is 14 high would end at
    // 704, so it opens page 2, whose top becomes 690. Later lines are then measured from 690.
    for (qsizetype i = 0; i < qsizetype(m_lines.size()); ++i) {
        const LaidOutLine &line = m_lines[size_t(i)];
        // A line taller than a page has a page of its own.
        if (line.top > m_pageTops.last() && line.top + line.height - m_pageTops.last() > printable.height()) {
            m_pageFirstLines.append(i);
            m_pageTops.append(line.top);
        }
    }
    return int(m_pageTops.size());
}

void BasicPrintView::drawPage(QPainter *painter, int page)
{
    // Pages count from 1; a page outside the paginated range draws nothing.
    if (!m_laidOut || page < 1 || page > m_pageTops.size())
        return;
    const qsizetype first = m_pageFirstLines.at(page - 1);
    const qsizetype end = page < m_pageFirstLines.size() ? m_pageFirstLines.at(page) : qsizetype(m_lines.size());
    painter->save();
    // Lines keep their place in the one long layout, so the painter moves up by the page's top to
    // bring its first line to 0.
    painter->translate(0, -m_pageTops.at(page - 1));
    painter->setPen(Qt::black);
    for (qsizetype i = first; i < end; ++i) {
        const LaidOutLine &line = m_lines[size_t(i)];
        line.block.layout()->lineAt(line.line).draw(painter, line.origin);
    }
    painter->restore();
}

namespace printing {

QString recordSeparator()
{
    return QStringLiteral("\n\n") + QString(50, QLatin1Char('-')) + QStringLiteral("\n\n");
}

void appendRecordPrintText(text::AttributedString &out, const RecordData &record, qint64 number,
                           const RecordPrintOptions &o, const QString &separator)
{
    // Without fields nothing is made bold, not even the record number's label.
    const bool hasFields = o.fields && !o.fields->isEmpty();
    const bool bold = o.printBoldFieldNames && hasFields;
    QString plain = separator;
    QList<text::TextRange> boldRanges;
    // A label's range is its place in out once plain has been appended. With 120 characters in out
    // and the 54 of the separator in plain, a 14-character label gets the range 174, 14. So
    // nothing else may be appended to out before plain is.
    const auto label = [&](const QString &name) {
        boldRanges.append(text::TextRange{qsizetype(out.length() + plain.size()), qsizetype(name.size())});
        plain += name;
    };
    if (o.printRecordNumbers) {
        label(localizedString(QStringLiteral("Record number:")));
        plain += QStringLiteral(" %1\n\n").arg(number);
    }
    const plist::Dictionary *values = record.existingFields();
    for (qsizetype i = 0; hasFields && i < o.fields->size(); ++i) {
        const plist::DictionaryPtr definition = o.fields->at(i).toDictionary();
        const QString identifier =
            definition ? definition->value(QStringLiteral("Identifier")).toString(QStringLiteral("")) : QString();
        const QString value = values ? values->value(identifier).toString(QStringLiteral("")) : QString();
        if (value.isEmpty() && o.dontPrintEmptyFields)
            continue;
        label(fieldName(definition) + QLatin1Char(':'));
        plain += QLatin1Char(' ') + value + QLatin1Char('\n');
    }
    const QString freeform = record.textString();
    if (!freeform.isEmpty() && hasFields) {
        plain += QLatin1Char('\n');
        label(o.textName + QLatin1Char(':'));
        plain += QLatin1Char('\n');
    }
    QTextCharFormat format;
    format.setFont(o.textFont);
    format.setForeground(Qt::black);
    out.appendString(plain, format);

    std::optional<text::AttributedString> rich;
    // The styled text wins; when it is missing or comes out empty, the plain text is appended in
    // the datafile's font.
    if (!record.textRTFD().isEmpty())
        rich = text::attributedStringFromRtfd(record.textRTFD());
    if (rich && !rich->isEmpty())
        out.append(*rich);
    else if (!freeform.isEmpty())
        out.appendString(freeform, format);

    if (!bold)
        return;
    QFont boldFont = o.textFont;
    boldFont.setBold(true);
    QTextCharFormat boldFormat;
    boldFormat.setFont(boldFont);
    // The ranges lie within the plain part, so the freeform text's own styles are left alone.
    for (const text::TextRange &range : std::as_const(boldRanges))
        out.addAttributes(boldFormat, range);
}

QList<double> fieldNameTabStops(const plist::ArrayPtr &fields)
{
    if (!fields || fields->isEmpty())
        return {};
    const QFontMetricsF metrics(text::AttributedString::defaultFont(), text::pointLayoutDevice());
    double widest = 0.0;
    for (qsizetype i = 0; i < fields->size(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(fieldName(fields->at(i).toDictionary())));
    QList<double> stops;
    // A widest name of 62 points gives stops at 77, 87, 97, 107 and 117.
    for (int i = 0; i < kTabStopCount; ++i)
        stops.append(widest + kTabStopOffset + i * kTabStopSpacing);
    return stops;
}

}  // namespace printing
