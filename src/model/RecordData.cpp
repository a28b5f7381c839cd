#include "RecordData.h"

namespace {

const QString kFields = QStringLiteral("Fields");
const QString kTextString = QStringLiteral("TextString");
const QString kTextRTFD = QStringLiteral("TextRTFD");

const QString &emptyString()
{
    static const QString empty = QString(QLatin1String(""));
    return empty;
}

const QByteArray &emptyData()
{
    static const QByteArray empty("");
    return empty;
}

}  // namespace

// The fields dictionary is made when first asked for: a loaded record gets its own anyway.
RecordData::RecordData() : m_textString(emptyString()), m_textRTFD(emptyData()) {}

std::shared_ptr<RecordData> RecordData::record()
{
    return std::make_shared<RecordData>();
}

std::shared_ptr<RecordData> RecordData::recordWithDictionary(const plist::DictionaryPtr &dictionary)
{
    return makeWithDictionary<RecordData>(dictionary);
}

bool RecordData::loadValueForKey(const QString &key, const plist::Value &value)
{
    if (key == kFields) {
        // A record's fields are its own: records loaded from one dictionary must
        // not write into each other's.
        plist::DictionaryPtr fields = value.toDictionary();
        m_fields = fields ? plist::Value(fields->mutableCopy()) : value;
        return true;
    }
    if (key == kTextString) {
        m_textString = value;
        return true;
    }
    if (key == kTextRTFD) {
        m_textRTFD = value;
        return true;
    }
    return QKKeyedRecordData::loadValueForKey(key, value);
}

plist::DictionaryPtr RecordData::fields() const
{
    plist::DictionaryPtr fields = m_fields.toDictionary();
    if (!fields) {
        fields = plist::Dictionary::make();
        m_fields = fields;
    }
    return fields;
}

void RecordData::setFields(const plist::DictionaryPtr &fields)
{
    m_fields = fields ? fields : plist::Dictionary::make();
}

QString RecordData::textString() const
{
    return m_textString.toString(emptyString());
}

void RecordData::setTextString(const QString &text)
{
    m_textString = text;
}

QByteArray RecordData::textRTFD() const
{
    return m_textRTFD.toData(emptyData());
}

void RecordData::setTextRTFD(const QByteArray &rtfd)
{
    m_textRTFD = rtfd;
}

plist::DictionaryPtr RecordData::mutableDictionary() const
{
    plist::DictionaryPtr dictionary = QKKeyedRecordData::mutableDictionary();
    dictionary->appendUnchecked(kFields, m_fields.isNull() ? plist::Value(plist::Dictionary::make()) : m_fields);
    dictionary->appendUnchecked(kTextString, m_textString);
    dictionary->appendUnchecked(kTextRTFD, m_textRTFD);
    return dictionary;
}

void RecordData::borrowStoredEntries(plist::BorrowedEntries &entries) const
{
    // Never changed, so every thread may read it.
    static const plist::Value noFields(plist::Dictionary::make());
    // In the writer's order: "Fields" first, the texts last.
    entries.push_back({&kFields, m_fields.isNull() ? &noFields : &m_fields});
    QKKeyedRecordData::borrowStoredEntries(entries);
    entries.insert(entries.end(), {{&kTextRTFD, &m_textRTFD}, {&kTextString, &m_textString}});
}

QString RecordData::className() const
{
    return QStringLiteral("RecordData");
}
