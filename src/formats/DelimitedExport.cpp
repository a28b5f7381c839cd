/*
 * Builds the whole export in memory as one string, pulling records one at a time through a
 * callback and passing every value through the same cleaning before it joins a line. Turning that
 * string into bytes is a separate step, and the utf16 option is not consulted while the text is
 * built.
 */
#include "DelimitedExport.h"

#include <QStringEncoder>

namespace DelimitedExport {

QString cleanValue(const QString &value, Format format)
{
    if (value.isEmpty())
        return value;
    QString clean = value;
    for (QChar &c : clean) {
        const char16_t u = c.unicode();
        if (u == u'\n' || u == u'\r' || u == u'\t' || u == 0x2028 || u == 0x2029)
            c = QLatin1Char(' ');
    }
    if (format == Format::CSV && (clean.contains(QLatin1Char(',')) || clean.contains(QLatin1Char('"')))) {
        // Inner quotes are doubled before the outer pair is added, or the outer pair would be
        // doubled too: a,"b" becomes "a,""b""".
        clean.replace(QLatin1String("\""), QLatin1String("\"\""));
        clean = QLatin1Char('"') + clean + QLatin1Char('"');
    }
    return clean;
}

QString exportText(Format format, const QStringList &fieldNames, const QString &textName, qint64 recordCount,
                   const RecordReader &record, const Options &options)
{
    const QChar separator = format == Format::CSV ? QLatin1Char(',') : QLatin1Char('\t');
    QString out;
    const auto appendLine = [&](const QStringList &values, const QString &text) {
        for (qsizetype j = 0; j < values.size(); ++j) {
            if (j)
                out += separator;
            out += cleanValue(values.at(j), format);
        }
        if (!options.fieldContentOnly) {
            out += separator;
            out += cleanValue(text, format);
        }
        out += options.lineEnd;
    };
    if (options.includingFieldNames)
        appendLine(fieldNames, textName);
    QStringList values;
    QString text;
    for (qint64 i = 0; i < recordCount; ++i) {
        // The same two containers serve every record, so they are emptied first; a reader that
        // sets no text would otherwise repeat the previous record's.
        values.clear();
        text.clear();
        record(i, values, text);
        // A record without a value for a field has it empty.
        while (values.size() < fieldNames.size())
            values.append(QString());
        // Surplus values are cut off, which keeps the freeform text in the column after the last
        // field.
        values.resize(fieldNames.size());
        appendLine(values, text);
    }
    return out;
}

QByteArray encode(const QString &text, bool utf16)
{
    if (!utf16)
        return text.toUtf8();
    QStringEncoder encoder(QStringConverter::Utf16, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

}  // namespace DelimitedExport
