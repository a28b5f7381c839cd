#pragma once

// The four date styles of date stamps and date samples, for the date alone.
// Short and full are the locale's own short and long formats; long is the full
// format without its weekday, medium the long one with abbreviated month names
// (for English: "1/5/25", "Jan 5, 2025", "January 5, 2025", "Sunday, January 5, 2025").

#include <QDate>
#include <QLocale>
#include <QString>

namespace DateStyles {

enum Style { Short = 1, Medium = 2, Long = 3, Full = 4 };

// The date pattern of a style (a style outside 1...4 counts as short).
QString pattern(int style, const QLocale &locale = QLocale());
QString formatDate(const QDate &date, int style, const QLocale &locale = QLocale());

}  // namespace DateStyles
