/*
 * Turns records into plain or styled text for export and makes the file names to go with them.
 * Plain and styled forms share the same field lines, so both read alike. The functions keep no
 * state: the caller puts the pieces in order.
 */
#include "TextExport.h"

#include "text/Rtfd.h"

#include <QTextCharFormat>

namespace TextExport {

namespace {

QString fieldLines(const QStringList &names, const QStringList &values)
{
    QString lines;
    // A name without a matching value still gets its line, with nothing after the colon.
    for (qsizetype i = 0; i < names.size(); ++i)
        lines += names.at(i) + QStringLiteral(": ") + values.value(i) + QLatin1Char('\n');
    return lines;
}

QTextCharFormat inFont(const QFont &font)
{
    QTextCharFormat format;
    format.setFont(font);
    return format;
}

}  // namespace

QString recordText(const QStringList &names, const QStringList &values, const QString &text)
{
    return fieldLines(names, values) + text;
}

text::AttributedString recordBody(const QStringList &names, const QStringList &values, const QFont &fieldsFont)
{
    if (names.isEmpty())
        return text::AttributedString();
    return text::AttributedString(fieldLines(names, values) + QStringLiteral("\n*** Freeform Text Area ***\n\n"),
                                  inFont(fieldsFont));
}

text::AttributedString recordHeader(quint64 number, bool first, const QFont &fieldsFont)
{
    QFont bold = fieldsFont;
    bold.setBold(true);
    const QString header = QStringLiteral("____________________\nRecord number: %1\n\n").arg(number);
    return text::AttributedString(first ? header : QStringLiteral("\n\n") + header, inFont(bold));
}

text::AttributedString recordRichText(const QByteArray &rtfd, const QString &plain, const QFont &textFont)
{
    if (!rtfd.isEmpty()) {
        if (std::optional<text::AttributedString> styled = text::attributedStringFromRtfd(rtfd))
            return std::move(*styled);
    }
    // A record without styled text (every record of a mobile datafile) still gives its text.
    return text::AttributedString(plain, inFont(textFont));
}

QString nameStem(const QString &windowTitle, bool mobile)
{
    QString title = windowTitle;
    title.remove(QStringLiteral("[*]"));
    const QString extension = mobile ? QStringLiteral(".nvm") : QStringLiteral(".nv3");
    // Only the last six characters are searched. "Notes.nv3" ends in "es.nv3" and becomes "Notes",
    // while "My.nv3 backup" keeps its inner ".nv3". The lower bound of 0 covers shorter titles.
    const qsizetype tail = std::max<qsizetype>(0, title.size() - 6);
    return title.left(tail) + title.mid(tail).remove(extension);
}

QString safeFileName(const QString &name)
{
    QString safe = name;
    for (QChar &c : safe)
        if (c == QLatin1Char('/') || c.isNull())
            c = QLatin1Char('-');
    // Comes after the slashes are replaced: "../a" turns into "..-a" and then "-a".
    while (safe.startsWith(QLatin1Char('.')))
        safe.remove(0, 1);
    // Counts bytes, not characters: 67 characters of 3 bytes make 201, so one goes and 198 remain.
    // A surrogate pair is cut as a whole, since half of one is not valid text.
    while (safe.toUtf8().size() > 200)
        safe.chop(safe.back().isLowSurrogate() ? 2 : 1);
    // A name made up of dots alone is empty by now.
    if (safe.isEmpty() || safe == QLatin1String(".."))
        safe = QStringLiteral("Export");
    return safe;
}

}  // namespace TextExport
