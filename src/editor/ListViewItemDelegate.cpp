/*
 * Draws a cell in two passes: the style paints it from an option without text, then the elided
 * text goes on top. Before that, paint shortens the text with visiblePart, which estimates how
 * many characters can show from the font's narrowest plain character. narrowestAdvance measures
 * that character once for each font key and keeps the result in a cache that the const paint path
 * fills.
 */
#include "ListViewItemDelegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cmath>

ListViewItemDelegate::ListViewItemDelegate(EditorTableController *controller, ZVTableView *table)
    : FieldTableDelegate(controller, table)
{
}

qreal ListViewItemDelegate::narrowestAdvance(const QFont &font) const
{
    const QString key = font.key();
    const auto known = m_narrowest.constFind(key);
    if (known != m_narrowest.constEnd())
        return known.value();
    const QFontMetricsF metrics(font);
    qreal narrowest = metrics.horizontalAdvance(QLatin1Char(' '));
    for (char16_t c = u'!'; c <= u'~'; ++c)
        narrowest = std::min(narrowest, metrics.horizontalAdvance(QChar(c)));
    // At least 1, so that visiblePart never divides by zero and keeps no more characters than the
    // width plus two.
    narrowest = std::max<qreal>(1.0, narrowest);
    m_narrowest.insert(key, narrowest);
    return narrowest;
}

// A width of 100 with a narrowest advance of 3 keeps 34 + 2 = 36 characters; a negative width
// counts as 0 and keeps 2.
QString ListViewItemDelegate::visiblePart(const QString &text, const QFont &font, int width) const
{
    // Two characters more than can show, so a cut text still ends in the ellipsis.
    qsizetype keep = qsizetype(std::ceil(double(std::max(width, 0)) / narrowestAdvance(font))) + 2;
    if (text.size() <= keep)
        return text;
    // The cut must not split a surrogate pair, so the second half is kept too. The index is valid
    // because the text is longer than keep here.
    if (text.at(keep - 1).isHighSurrogate())
        ++keep;
    return text.left(keep);
}

void ListViewItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QString text = visiblePart(cell.text, cell.font, cell.rect.width());
    const QWidget *widget = cell.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    // The style draws the selection and the focus frame; the text is laid out once, here.
    cell.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
    if (text.isEmpty())
        return;
    // The side margin that Qt's common style leaves for item text.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = cell.rect.adjusted(margin, 0, -margin, 0);
    const QPalette::ColorGroup group = !(cell.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (cell.state & QStyle::State_Active) ? QPalette::Normal
                                                                              : QPalette::Inactive;
    const QPalette::ColorRole role = (cell.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
    // The view draws many cells with one painter, so the font and pen are put back afterwards.
    painter->save();
    painter->setFont(cell.font);
    painter->setPen(cell.palette.color(group, role));
    const QFontMetrics metrics(cell.font);
    QString shown = metrics.elidedText(text, Qt::ElideRight, textRect.width());
    // Characters narrower than any plain one (combining marks) can make the cut part fit
    // while more text follows: then the whole text decides.
    if (shown == text && text.size() < cell.text.size())
        shown = metrics.elidedText(cell.text, Qt::ElideRight, textRect.width());
    painter->drawText(textRect, int(cell.displayAlignment) | Qt::TextSingleLine, shown);
    painter->restore();
}
