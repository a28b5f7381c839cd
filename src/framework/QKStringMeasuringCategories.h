#pragma once

// Measuring text in a font, and shortening it to fit a width.

#include <QFont>
#include <QString>

namespace QKStringMeasuringCategories {

// The width of the text drawn in the font (the widest line).
float widthOfStringWithFont(const QString &text, const QFont &font);
// The height of the text drawn in the font (every line).
float heightOfStringWithFont(const QString &text, const QFont &font);

// The text shortened to about width: the first (or, with trimLeft, the last)
// characters and the indicator ("..." when it is null). The length is found by
// halving steps, so the result may end slightly wider or narrower than width.
QString truncatedStringWithIndicator(const QString &text, const QString &indicator, const QFont &font, double width,
                                     bool trimLeft = false);

}  // namespace QKStringMeasuringCategories
