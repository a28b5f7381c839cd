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

// The text as the record holds it: a string as UTF-8 where it can be (an empty
// one as it is), any other value as it is, to be written back unchanged.
plist::Value heldText(const plist::Value &value)
{
    const QString *text = value.stringIf();
    return text && !text->isEmpty() ? plist::Value::utf8String(*text) : value;
}

}  // namespace

// The fields dictionary is made when first asked for: a loaded record gets its own anyway.
RecordData::RecordData() : QKKeyedRecordData(baseStoredCount + 3)
{
    storedForChange(TextStringSlot) = emptyString();
    storedForChange(TextRTFDSlot) = emptyData();
}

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
        storedForChange(FieldsSlot) = fields ? plist::Value(fields->mutableCopy()) : value;
        return true;
    }
    if (key == kTextString) {
        storedForChange(TextStringSlot) = heldText(value);
        return true;
    }
    if (key == kTextRTFD) {
        storedForChange(TextRTFDSlot) = value;
        return true;
    }
    return QKKeyedRecordData::loadValueForKey(key, value);
}

plist::DictionaryPtr RecordData::fields() const
{
    plist::DictionaryPtr fields = stored(FieldsSlot).toDictionary();
    if (!fields) {
        fields = plist::Dictionary::make();
        // Made on first asking, as if it had always been there: only this getter changes a const record.
        const_cast<RecordData *>(this)->storedForChange(FieldsSlot) = fields;
    }
    return fields;
}

void RecordData::setFields(const plist::DictionaryPtr &fields)
{
    storedForChange(FieldsSlot) = fields ? fields : plist::Dictionary::make();
}

QString RecordData::textString() const
{
    return stored(TextStringSlot).toString(emptyString());
}

const QString &RecordData::textStringIn(QString &buffer) const
{
    const QString *text = stored(TextStringSlot).stringIn(buffer);
    return text ? *text : emptyString();
}

bool RecordData::isTextStringEmpty() const
{
    const plist::Value &text = stored(TextStringSlot);
    return text.isUtf8() ? text.utf8View().isEmpty() : text.toString().isEmpty();
}

void RecordData::setTextString(const QString &text)
{
    storedForChange(TextStringSlot) = text.isEmpty() ? plist::Value(text) : plist::Value::utf8String(text);
}

QByteArray RecordData::textRTFD() const
{
    return stored(TextRTFDSlot).toData(emptyData());
}

void RecordData::setTextRTFD(const QByteArray &rtfd)
{
    storedForChange(TextRTFDSlot) = rtfd;
}

plist::DictionaryPtr RecordData::mutableDictionary() const
{
    plist::DictionaryPtr dictionary = QKKeyedRecordData::mutableDictionary();
    const plist::Value &fields = stored(FieldsSlot);
    dictionary->appendUnchecked(kFields, fields.isNull() ? plist::Value(plist::Dictionary::make()) : fields);
    dictionary->appendUnchecked(kTextString, stored(TextStringSlot));
    dictionary->appendUnchecked(kTextRTFD, stored(TextRTFDSlot));
    return dictionary;
}

const QKKeyedRecordData::StoredKeys &RecordData::storedKeys() const
{
    // Never changed, so every thread may read it.
    static const plist::Value noFields(plist::Dictionary::make());
    // In the writer's order: "Fields" first, the texts last.
    static const StoredKeys keys = [] {
        StoredKeys all{{&kFields, FieldsSlot, &noFields}};
        const StoredKeys &base = baseStoredKeys();
        all.insert(all.end(), base.begin(), base.end());
        all.push_back({&kTextRTFD, TextRTFDSlot, nullptr});
        all.push_back({&kTextString, TextStringSlot, nullptr});
        return all;
    }();
    return keys;
}

QString RecordData::className() const
{
    return QStringLiteral("RecordData");
}
