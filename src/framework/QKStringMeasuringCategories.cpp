/*
 * Measures text line by line with Qt's font metrics and cuts a text that is too wide for a given
 * space. Width and height both split the text at line feeds, while the shortening measures it as a
 * single run.
 */
#include "QKStringMeasuringCategories.h"

#include <QFontMetricsF>
#include <QStringList>

#include <algorithm>

namespace QKStringMeasuringCategories {

float widthOfStringWithFont(const QString &text, const QFont &font)
{
    const QFontMetricsF metrics(font);
    qreal widest = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    // The advance of a run takes no account of line breaks, so the lines are measured one by one
    // and the widest wins.
    for (const QString &line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return float(widest);
}

float heightOfStringWithFont(const QString &text, const QFont &font)
{
    const QFontMetricsF metrics(font);
    const qsizetype lines = std::max<qsizetype>(1, text.count(QLatin1Char('\n')) + 1);
    // The last line needs no gap below it: three lines give one height plus two line spacings. An
    // empty text counts as one line.
    return float(metrics.height() + (lines - 1) * metrics.lineSpacing());
}

QString truncatedStringWithIndicator(const QString &text, const QString &indicator, const QFont &font, double width,
                                     bool trimLeft)
{
    const QString mark = indicator.isNull() ? QStringLiteral("...") : indicator;
    const QFontMetricsF metrics(font);
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const int n = int(text.size());
    int k = n / 2;
    auto take = [&](int count) {
        count = std::clamp(count, 0, n);
        return trimLeft ? text.right(count) : text.left(count);
    };
    QString candidate = take(k);
    // Starts at half the text and moves by ever smaller steps. With 16 characters, k starts at 8
    // and then changes by 4, 2 and 1, ending early on an exact fit.
    if (n >= 4) {
        const double markWidth = metrics.horizontalAdvance(mark);
        int step = n / 2;
        int sum = 0;
        int before = 0;
        do {
            sum = int(metrics.horizontalAdvance(candidate) + markWidth);
            before = step;
            step /= 2;
            if (sum < width)
                k += step;
            else if (sum > width)
                k -= step;
            k = std::clamp(k, 0, n);
            candidate = take(k);
        } while (before > 3 && sum != width);
    }
    return trimLeft ? mark + candidate : candidate + mark;
}

}  // namespace QKStringMeasuringCategories
