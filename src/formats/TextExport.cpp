/*
 * Builds the text of exported records and the names of their files, working on strings alone.
 */
#include "TextExport.h"

namespace TextExport {

QString fieldLines(const QStringList &names, const QStringList &values)
{
    QString lines;
    // value(i) is empty past the end of values, so a name without a value still gets its line.
    for (qsizetype i = 0; i < names.size(); ++i)
        lines += names.at(i) + QStringLiteral(": ") + values.value(i) + QLatin1Char('\n');
    return lines;
}

QString recordText(const QStringList &names, const QStringList &values, const QString &text)
{
    return fieldLines(names, values) + text;
}

QString nameStem(const QString &windowTitle, bool mobile)
{
    QString title = windowTitle;
    title.remove(QStringLiteral("[*]"));
    const QString extension = mobile ? QStringLiteral(".nvm") : QStringLiteral(".nv3");
    // "Notes.nv3" splits into "Not" and "es.nv3", and only the second part loses the extension.
    const qsizetype tail = std::max<qsizetype>(0, title.size() - 6);
    return title.left(tail) + title.mid(tail).remove(extension);
}

QString safeFileName(const QString &name)
{
    QString safe = name;
    for (QChar &c : safe)
        if (c == QLatin1Char('/') || c.isNull())
            c = QLatin1Char('-');
    // Runs after the replacement: "../a" becomes "..-a" and then "-a".
    while (safe.startsWith(QLatin1Char('.')))
        safe.remove(0, 1);
    // A surrogate pair is removed as a whole, so no half character remains.
    while (safe.toUtf8().size() > 200)
        safe.chop(safe.back().isLowSurrogate() ? 2 : 1);
    if (safe.isEmpty() || safe == QLatin1String(".."))
        safe = QStringLiteral("Export");
    return safe;
}

}  // namespace TextExport
