#pragma once

// What a person sees of spelling underlines: the words of a line of text as
// drawn (runs of dark columns), each marked with "*" when the red wavy line
// runs under it, "w1 w2* w3"; red drawn under no word shows as "~". The caret
// (which blinks) is left out of what is looked at.

#include <QImage>
#include <QRect>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace spellinglooks {

inline bool isRed(QRgb c)
{
    return qRed(c) > 150 && qGreen(c) < 110 && qBlue(c) < 110;
}

// Dark grey or black: text, not the red line nor a coloured frame.
inline bool isInk(QRgb c)
{
    const int spread = std::max({qRed(c), qGreen(c), qBlue(c)}) - std::min({qRed(c), qGreen(c), qBlue(c)});
    return spread < 40 && qGray(c) < 110;
}

// Where the caret of a text widget is drawn.
inline QRect caretOf(QWidget *widget)
{
    return widget->inputMethodQuery(Qt::ImCursorRectangle).toRect();
}

// The words (as many as words) in band of the widget as it is drawn now, the
// caret left out (both in the widget's coordinates, asked once it is drawn: a
// line edit scrolls its text as it paints).
inline QString underlinedWords(QWidget *widget, const std::function<QRect()> &bandOf, int words,
                               const std::function<QRect()> &caretOf)
{
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect band = bandOf();
    const QRect caret = caretOf();
    const qreal ratio = image.devicePixelRatio();
    const QRect area = QRect(band.topLeft() * ratio, band.size() * ratio).intersected(image.rect());
    std::vector<bool> ink(size_t(image.width()), false), red(size_t(image.width()), false);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            ink[size_t(x)] = ink[size_t(x)] || isInk(line[x]);
            red[size_t(x)] = red[size_t(x)] || isRed(line[x]);
        }
    }
    // Runs of ink, cut into words at the widest gaps.
    std::vector<std::pair<int, int>> runs;
    const int caretFrom = int((caret.center().x() - 2) * ratio), caretTo = int((caret.center().x() + 2) * ratio);
    for (int x = area.left(); x <= area.right(); ++x) {
        if (!ink[size_t(x)] || (caret.isValid() && x >= caretFrom && x <= caretTo))
            continue;
        if (!runs.empty() && runs.back().second == x - 1)
            runs.back().second = x;
        else
            runs.push_back({x, x});
    }
    while (int(runs.size()) > words) {
        size_t narrowest = 1;
        for (size_t i = 2; i < runs.size(); ++i)
            if (runs[i].first - runs[i - 1].second < runs[narrowest].first - runs[narrowest - 1].second)
                narrowest = i;
        runs[narrowest - 1].second = runs[narrowest].second;
        runs.erase(runs.begin() + qsizetype(narrowest));
    }
    QStringList seen;
    std::vector<bool> explained(red.size(), false);
    const int slack = int(3 * ratio);
    for (size_t i = 0; i < runs.size(); ++i) {
        const auto [from, to] = runs[i];
        int under = 0;
        for (int x = from; x <= to; ++x)
            under += red[size_t(x)] ? 1 : 0;
        seen.append(QStringLiteral("w%1").arg(i + 1) + (under * 2 > to - from + 1 ? QStringLiteral("*") : QString()));
        for (int x = std::max(0, from - slack); x <= std::min(int(red.size()) - 1, to + slack); ++x)
            explained[size_t(x)] = true;
    }
    // What the caret covers is no word's, nor anything else's.
    for (int x = std::max(0, caretFrom - slack); caret.isValid() && x <= std::min(int(red.size()) - 1, caretTo + slack); ++x)
        explained[size_t(x)] = true;
    for (size_t x = 0; x < red.size(); ++x) {
        if (red[x] && !explained[x]) {
            seen.append(QStringLiteral("~"));
            break;
        }
    }
    return seen.join(QLatin1Char(' '));
}

}  // namespace spellinglooks
