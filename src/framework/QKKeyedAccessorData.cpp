/*
 * Wraps a property-list dictionary in typed getters and setters and tracks the format and version
 * of its data. Getters fall back to the caller's default when a value is missing or does not suit
 * the type. The setters all pass through setObjectForKeyRemoveIfNil(), where a null value removes
 * the key. Stored data should be checked with acceptsStoredFormat() before dictionary() is called,
 * because that call overwrites the stored format with the current one.
 */
#include "QKKeyedAccessorData.h"

#include "Log.h"
#include "QKDictionaryCategories.h"

namespace {

const QString kDataFormat = QStringLiteral("DataFormat");
const QString kDataVersion = QStringLiteral("DataVersion");

}  // namespace

QKKeyedAccessorData::QKKeyedAccessorData() : m_dictionary(plist::Dictionary::make()) {}

QKKeyedAccessorData::~QKKeyedAccessorData() = default;

std::shared_ptr<QKKeyedAccessorData> QKKeyedAccessorData::initWithDictionary(const plist::DictionaryPtr &dictionary)
{
    return makeWithDictionary<QKKeyedAccessorData>(dictionary);
}

// Going through dictionary() stamps the current format into this object's data as well as the
// copy's.
std::shared_ptr<QKKeyedAccessorData> QKKeyedAccessorData::copy() const
{
    return makeWithDictionary<QKKeyedAccessorData>(dictionary());
}

bool QKKeyedAccessorData::acceptsStoredFormat() const
{
    // Data without a format counts as format 1, whereas dataFormat() reports the current format
    // for it. With a current format of 2, stored 2 is accepted and stored 3 is logged and refused.
    const qint64 stored = integerForKeyDefaultValue(kDataFormat, 1);
    if (stored <= currentFormat())
        return true;
    Log::system(QStringLiteral("The data is too new for this version of the application.  (Data format is %1, "
                               "latest the app knowns about is format %2.)")
                    .arg(stored)
                    .arg(currentFormat()));
    return false;
}

plist::DictionaryPtr QKKeyedAccessorData::dictionary() const
{
    // Although the method is const, it changes the dictionary behind the pointer. The caller gets
    // that same dictionary and not a copy, so edits to it reach this object.
    m_dictionary->insert(kDataFormat, plist::Value(currentFormat()));
    return m_dictionary;
}

void QKKeyedAccessorData::setDictionary(const plist::DictionaryPtr &dictionary)
{
    // The object works on its own mutable copy, and null leaves it with a new dictionary, so
    // m_dictionary is not null after this call.
    m_dictionary = dictionary ? dictionary->mutableCopy() : plist::Dictionary::make();
}

qint64 QKKeyedAccessorData::dataFormat() const
{
    return integerForKeyDefaultValue(kDataFormat, currentFormat());
}

void QKKeyedAccessorData::setDataFormat(qint64 format)
{
    setIntegerForKey(format, kDataFormat);
}

qint64 QKKeyedAccessorData::dataVersion() const
{
    return integerForKeyDefaultValue(kDataVersion, currentVersion());
}

void QKKeyedAccessorData::setDataVersion(qint64 version)
{
    setIntegerForKey(version, kDataVersion);
}

bool QKKeyedAccessorData::settingExistsForKey(const QString &key) const
{
    // True for a value of any type, so a typed getter may still return its default for the same
    // key.
    return m_dictionary->contains(key);
}

bool QKKeyedAccessorData::boolForKeyDefaultValue(const QString &key, bool defaultValue) const
{
    const plist::Value *stored = m_dictionary->find_ptr(key);
    if (!stored)
        return defaultValue;
    // A stored value that has no boolean reading gives the default.
    return stored->boolReading().value_or(defaultValue);
}

qint64 QKKeyedAccessorData::integerForKeyDefaultValue(const QString &key, qint64 defaultValue) const
{
    const plist::Value *stored = m_dictionary->find_ptr(key);
    if (!stored)
        return defaultValue;
    // The reading is 32-bit and is widened on return; a value without such a reading gives the
    // default.
    if (auto reading = stored->int32Reading())
        return qint64(*reading);
    return defaultValue;
}

float QKKeyedAccessorData::floatForKeyDefaultValue(const QString &key, float defaultValue) const
{
    const plist::Value *stored = m_dictionary->find_ptr(key);
    if (!stored)
        return defaultValue;
    return stored->floatReading().value_or(defaultValue);
}

plist::Value QKKeyedAccessorData::numberForKeyDefaultValue(const QString &key, const plist::Value &defaultValue) const
{
    const plist::Value *stored = m_dictionary->find_ptr(key);
    // Only a stored number passes; a string of digits is not converted.
    if (!stored || !stored->isNumber())
        return defaultValue;
    return *stored;
}

QString QKKeyedAccessorData::stringForKeyDefaultValue(const QString &key, const QString &defaultValue) const
{
    const plist::Value *stored = m_dictionary->find_ptr(key);
    if (!stored || !stored->isString())
        return defaultValue;
    QString string = stored->toString();
    // A stored empty string counts as missing.
    if (string.isEmpty())
        return defaultValue;
    return string;
}

plist::ArrayPtr QKKeyedAccessorData::arrayForKeyDefaultValue(const QString &key, const plist::ArrayPtr &defaultValue) const
{
    // Both the stored array and the default are handed out as mutable copies, so changes to the
    // result must be written back with setArrayForKey(). With neither present the result is null.
    if (plist::ArrayPtr stored = m_dictionary->value(key).toArray())
        return stored->mutableCopy();
    return defaultValue ? defaultValue->mutableCopy() : nullptr;
}

plist::DictionaryPtr QKKeyedAccessorData::dictionaryForKeyDefaultValue(const QString &key,
                                                                       const plist::DictionaryPtr &defaultValue) const
{
    // Copied like the arrays above: edits take effect only through setDictionaryForKey().
    if (plist::DictionaryPtr stored = m_dictionary->value(key).toDictionary())
        return stored->mutableCopy();
    return defaultValue ? defaultValue->mutableCopy() : nullptr;
}

plist::Value QKKeyedAccessorData::objectForKeyDefaultValue(const QString &key, const plist::Value &defaultValue) const
{
    const plist::Value *stored = m_dictionary->find_ptr(key);
    // A stored null is treated like a missing key.
    if (!stored || stored->isNull())
        return defaultValue;
    return *stored;
}

void QKKeyedAccessorData::setObjectForKeyRemoveIfNil(const plist::Value &value, const QString &key)
{
    // The final true makes a null value remove the key; a null key changes nothing.
    QKDictionaryCategories::setObjectForKeyRemoveIfNil(*m_dictionary, value, key, true);
}

void QKKeyedAccessorData::setBoolForKey(bool value, const QString &key)
{
    setObjectForKeyRemoveIfNil(plist::Value(value), key);
}

void QKKeyedAccessorData::setIntegerForKey(qint64 value, const QString &key)
{
    setObjectForKeyRemoveIfNil(plist::Value(value), key);
}

void QKKeyedAccessorData::setFloatForKey(float value, const QString &key)
{
    setObjectForKeyRemoveIfNil(plist::Value(value), key);
}

void QKKeyedAccessorData::setNumberForKey(const plist::Value &number, const QString &key)
{
    setObjectForKeyRemoveIfNil(number, key);
}

void QKKeyedAccessorData::setStringForKey(const std::optional<QString> &string, const QString &key)
{
    // No string at all becomes a null value, which removes the entry.
    setObjectForKeyRemoveIfNil(string ? plist::Value(*string) : plist::Value(), key);
}

void QKKeyedAccessorData::setArrayForKey(const plist::ArrayPtr &array, const QString &key)
{
    // Copying keeps the stored array apart from the caller's, which may go on changing.
    setObjectForKeyRemoveIfNil(array ? plist::Value(array->mutableCopy()) : plist::Value(), key);
}

void QKKeyedAccessorData::setDictionaryForKey(const plist::DictionaryPtr &dictionary, const QString &key)
{
    setObjectForKeyRemoveIfNil(dictionary ? plist::Value(dictionary->mutableCopy()) : plist::Value(), key);
}

void QKKeyedAccessorData::setObjectForKey(const plist::Value &object, const QString &key)
{
    setObjectForKeyRemoveIfNil(object, key);
}

void QKKeyedAccessorData::setKeyedAccessorForKey(const std::shared_ptr<QKKeyedAccessorData> &object, const QString &key)
{
    // Checked here already, since dictionary() below would otherwise stamp the format into the
    // object for nothing.
    if (key.isNull())
        return;
    // The nested data carries its own format stamp. It is a copy, so later changes to the object
    // show up here only when it is set again.
    setObjectForKeyRemoveIfNil(object ? plist::Value(object->dictionary()->mutableCopy()) : plist::Value(), key);
}
