/*
 * Turns the modifier keys of a header click into the fitting it asks for, and works out column
 * widths from font sizes, title widths and stored widths. Each function depends on its arguments
 * alone, so the calls share no state and need no order.
 */
#include "ListViewColumnWidths.h"

#include <algorithm>
#include <cmath>

namespace ListViewColumnWidths {

HeaderClick headerClickForKeys(bool option, bool control, bool shift, bool command)
{
    // Control and Shift count for nothing without Option.
    if (!option)
        return command ? HeaderClick::AllToLargerOfBoth : HeaderClick::Nothing;
    if (control)
        return shift ? HeaderClick::AllToHeader : HeaderClick::AllToContent;
    if (shift)
        return HeaderClick::ColumnToHeader;
    if (command)
        return HeaderClick::AllToLargerOfBoth;
    return HeaderClick::ColumnToContent;
}

HeaderClick headerClickForModifiers(Qt::KeyboardModifiers modifiers)
{
    return headerClickForKeys(modifiers.testFlag(Qt::AltModifier), modifiers.testFlag(Qt::MetaModifier),
                              modifiers.testFlag(Qt::ShiftModifier), modifiers.testFlag(Qt::ControlModifier));
}

double usableColumnWidth(double stored)
{
    // std::clamp would hand NaN back, since comparisons with it are false; an infinite width needs
    // no test of its own and becomes 3000.
    if (std::isnan(stored))
        return 0.0;
    return std::clamp(stored, 0.0, 3000.0);
}

double minimumFittedWidth(double headerPointSize)
{
    return 2.0 * headerPointSize;
}

double textPadding(double fieldsFontSize)
{
    return std::floor(fieldsFontSize / 2.0);
}

double textColumnHeaderWidth(double padding, double titleWidth, double storedTextWidth, double minimum)
{
    const double w = padding + titleWidth;
    // The stored width caps the result even below the minimum: stored 10, needed 50 and minimum 24
    // give 10.
    if (w > storedTextWidth)
        return storedTextWidth;
    return std::max(w, minimum);
}

double fieldColumnHeaderWidth(double padding, double titleWidth, double minimum)
{
    return std::max(padding + titleWidth, minimum);
}

QString textColumnFittingString(const QString &text)
{
    const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
    if (lineEnd >= 0)
        return text.left(lineEnd);
    // No line feed: a lone carriage return or a Unicode line end may still close the text.
    if (!text.isEmpty()) {
        // Just one terminator goes: a text ending in two carriage returns keeps the first.
        const char16_t last = text.back().unicode();
        if (last == u'\r' || last == 0x2028 || last == 0x2029 || last == 0x0085)
            return text.left(text.size() - 1);
    }
    return text;
}

}  // namespace ListViewColumnWidths
