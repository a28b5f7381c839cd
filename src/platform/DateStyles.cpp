/*
 * Derives date patterns from the locale's own formats, cutting and shortening the long one where a
 * style needs it, and formats dates with them.
 */
#include "DateStyles.h"

#include <QRegularExpression>

namespace DateStyles {

namespace {

// The full pattern without its weekday and the separators that joined it.
QString withoutWeekday(const QString &full)
{
    static const QRegularExpression weekday(QStringLiteral(R"([\s,]*\bdddd\b[\s,]*)"));
    const QRegularExpressionMatch match = weekday.match(full);
    if (!match.hasMatch())
        return full;
    QString result = full;
    // Between two other parts the weekday leaves one space.
    const bool inside = match.capturedStart() > 0 && match.capturedEnd() < full.size();
    // For "dddd, MMMM d, yyyy" the match is "dddd, " at the start, so nothing replaces it and
    // "MMMM d, yyyy" is left; "d MMMM, dddd yyyy" becomes "d MMMM yyyy".
    result.replace(match.capturedStart(), match.capturedLength(), inside ? QStringLiteral(" ") : QString());
    return result.trimmed();
}

}  // namespace

QString pattern(int style, const QLocale &locale)
{
    const QString full = locale.dateFormat(QLocale::LongFormat);
    switch (style) {
    case Full:
        return full;
    case Long:
        return withoutWeekday(full);
    case Medium: {
        QString medium = withoutWeekday(full);
        // A pattern without "MMMM" passes unchanged, so medium then equals long.
        medium.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
        return medium;
    }
    default:
        return locale.dateFormat(QLocale::ShortFormat);
    }
}

QString formatDate(const QDate &date, int style, const QLocale &locale)
{
    return locale.toString(date, pattern(style, locale));
}

}  // namespace DateStyles
