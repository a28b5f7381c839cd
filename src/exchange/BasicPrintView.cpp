#include "BasicPrintView.h"

#include "Strings.h"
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
    static const double units = [] {
        QTextDocument probe;
        probe.documentLayout()->setPaintDevice(PrintView::layoutDevice());
        probe.setDocumentMargin(0);
        QTextCursor cursor(&probe);
        QTextBlockFormat format;
        format.setTabPositions({QTextOption::Tab(1000.0, QTextOption::LeftTab)});
        cursor.setBlockFormat(format);
        cursor.insertText(QStringLiteral("\tx"));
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
    m_laidOut.reset(m_text.document()->clone());
    m_laidOut->documentLayout()->setPaintDevice(layoutDevice());
    m_laidOut->setDocumentMargin(0);
    if (!m_tabStops.isEmpty()) {
        QList<QTextOption::Tab> tabs;
        for (double points : std::as_const(m_tabStops))
            tabs.append(QTextOption::Tab(points * tabUnitsPerPoint(), QTextOption::LeftTab));
        QTextBlockFormat format;
        format.setTabPositions(tabs);
        QTextCursor all(m_laidOut.get());
        all.select(QTextCursor::Document);
        all.mergeBlockFormat(format);
    }
    m_pageSize = printable;
    m_laidOut->setPageSize(printable);
    return std::max(1, m_laidOut->pageCount());
}

void BasicPrintView::drawPage(QPainter *painter, int page)
{
    if (!m_laidOut)
        return;
    const QRectF view(0, (page - 1) * m_pageSize.height(), m_pageSize.width(), m_pageSize.height());
    painter->save();
    painter->translate(0, -view.top());
    QAbstractTextDocumentLayout::PaintContext context;
    // Narrowed so that a line starting right at the page's end, which belongs to
    // the next page, is not drawn here too (clipped away, but still in the file's text).
    context.clip = view.adjusted(0, 0.01, 0, -0.01);
    context.palette.setColor(QPalette::Text, Qt::black);
    m_laidOut->documentLayout()->draw(painter, context);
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
    const bool hasFields = o.fields && !o.fields->isEmpty();
    const bool bold = o.printBoldFieldNames && hasFields;
    QString plain = separator;
    QList<text::TextRange> boldRanges;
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
    for (const text::TextRange &range : std::as_const(boldRanges))
        out.addAttributes(boldFormat, range);
}

QList<double> fieldNameTabStops(const plist::ArrayPtr &fields)
{
    if (!fields || fields->isEmpty())
        return {};
    const QFontMetricsF metrics(text::AttributedString::defaultFont(), PrintView::layoutDevice());
    double widest = 0.0;
    for (qsizetype i = 0; i < fields->size(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(fieldName(fields->at(i).toDictionary())));
    QList<double> stops;
    for (int i = 0; i < kTabStopCount; ++i)
        stops.append(widest + kTabStopOffset + i * kTabStopSpacing);
    return stops;
}

}  // namespace printing
