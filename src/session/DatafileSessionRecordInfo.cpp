// What the record info palette shows of the shown record: its dates, the
// names of who made, changed and viewed it, and its size.

#include "DatafileSession.h"

#include "platform/Strings.h"

#include <QLocale>

namespace {

QString shortDate(const plist::Value &stored, const plist::Date &date)
{
    // The stored value decides whether there is a date to show; if it isn't a date the text is
    // empty, whatever the date argument holds.
    if (!stored.isDate())
        return QStringLiteral("");
    // Local time comes before taking the day, so a moment near midnight falls on the user's own
    // calendar day.
    return QLocale::system().toString(date.toDateTime().toLocalTime().date(), QLocale::ShortFormat);
}

// At most two decimals and no trailing zeros: "1.5", "2", "1.25".
QString shortDecimal(double value)
{
    // Two fixed decimals guarantee a point, which stops the zero trimming before the whole digits:
    // 10 goes "10.00", "10.", "10".
    QString text = QString::number(value, 'f', 2);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

}  // namespace

quint64 DatafileSession::recordSize(const RecordDataPtr &record)
{
    if (!record)
        return 0;
    quint64 size = quint64(record->textRTFD().size()) + quint64(record->textString().size());
    if (const plist::DictionaryPtr fields = record->fields()) {
        // Only string values add to the size; field names and values of other types do not.
        for (const QString &key : fields->keys()) {
            const plist::Value value = fields->value(key);
            if (value.isString())
                size += quint64(value.toString().size());
        }
    }
    return size;
}

// Units are decimal and change just past the round number: 1000 gives "1000 Bytes", 1001 gives "1
// KB", 1000000 still "1000 KB".
QString DatafileSession::recordSizeText(quint64 size)
{
    const QString table = QStringLiteral("Localizable");
    if (size >= 1000001)
        return Strings::localizedFormat(QStringLiteral("%@ MB"), table, shortDecimal(double(size) / 1000000.0));
    if (size >= 1001)
        return Strings::localizedFormat(QStringLiteral("%@ KB"), table, shortDecimal(double(size) / 1000.0));
    return Strings::localizedFormat(QStringLiteral("%lu Bytes"), table, size);
}

QStringList DatafileSession::shownRecordInfo() const
{
    const RecordDataPtr r = m_shownRecord;
    // Same seven positions as the filled list below, with the size empty too rather than zero
    // bytes.
    if (!r)
        return QStringList(7, QStringLiteral(""));
    const plist::DictionaryPtr stored = r->dictionary();
    return {
        shortDate(stored->value(QStringLiteral("RecordModifiedDate")), r->modifiedDate()),
        shortDate(stored->value(QStringLiteral("RecordViewedDate")), r->viewedDate()),
        shortDate(stored->value(QStringLiteral("RecordCreatedDate")), r->createdDate()),
        r->modifiedBy(),
        r->viewedBy(),
        r->createdBy(),
        recordSizeText(recordSize(r)),
    };
}
