/*
 * Looks up, stores and indexes values in property-list dictionaries, with fixed rules for what a
 * missing or null value means. The two index builders pass each element to one helper, and the
 * typed getters all end in objectForKeyDefaultValue. Getters leave the dictionary as it is, while
 * the two setters change the one passed in.
 */
#include "QKDictionaryCategories.h"

namespace QKDictionaryCategories {

namespace {

// With the key "id", an element holding id = "a" is entered under "a". A null element is skipped
// and the others still count.
void addByKey(plist::Dictionary &result, const plist::DictionaryPtr &element, const QString &key)
{
    if (!element)
        return;
    const plist::Value *value = element->find_ptr(key);
    if (value && value->isString())
        result.insert(value->toString(), plist::Value(element));
}

}  // namespace

plist::DictionaryPtr dictionaryWithArrayOfDictionariesUsingKey(const plist::ArrayPtr &array, const QString &key)
{
    // The test is for a null key: an empty key that is not null is looked up like any other.
    if (!array || key.isNull())
        return nullptr;
    auto result = plist::Dictionary::make();
    for (const plist::Value &element : *array)
        addByKey(*result, element.toDictionary(), key);
    return result;
}

plist::DictionaryPtr dictionaryWithArrayOfDictionariesUsingKey(const QList<plist::DictionaryPtr> &array,
                                                               const QString &key)
{
    if (key.isNull())
        return nullptr;
    auto result = plist::Dictionary::make();
    for (const plist::DictionaryPtr &element : array)
        addByKey(*result, element, key);
    return result;
}

plist::DictionaryPtr deepCopy(const plist::Dictionary &dictionary)
{
    return dictionary.deepCopy();
}

plist::Value objectForKeyDefaultValue(const plist::Dictionary &dictionary, const QString &key,
                                      const plist::Value &defaultValue)
{
    const plist::Value *value = dictionary.find_ptr(key);
    // A stored null value counts as missing, so it gives the default too.
    return value && !value->isNull() ? *value : defaultValue;
}

plist::Value emptyStringOrObjectForKey(const plist::Dictionary &dictionary, const QString &key)
{
    return objectForKeyDefaultValue(dictionary, key, plist::Value(QString(QLatin1String(""))));
}

plist::Value objectForKeyOrBool(const plist::Dictionary &dictionary, const QString &key, bool orBool)
{
    return objectForKeyDefaultValue(dictionary, key, plist::Value(orBool));
}

plist::Value objectForKeyOrInt(const plist::Dictionary &dictionary, const QString &key, qint8 orInt)
{
    // The default is limited to -128 to 127; the cast makes it an int before the Value is built.
    return objectForKeyDefaultValue(dictionary, key, plist::Value(int(orInt)));
}

void setObjectForKeyDefaultValue(plist::Dictionary &dictionary, const plist::Value &object, const QString &key,
                                 const plist::Value &defaultValue)
{
    if (key.isNull())
        return;
    // The object wins over the default. When both are null, an entry already under the key stays.
    if (!object.isNull())
        dictionary.insert(key, object);
    else if (!defaultValue.isNull())
        dictionary.insert(key, defaultValue);
}

void setObjectForKeyRemoveIfNil(plist::Dictionary &dictionary, const plist::Value &object, const QString &key,
                                bool removeIfNil)
{
    if (key.isNull())
        return;
    // A null object with removeIfNil false leaves the old entry in place.
    if (!object.isNull())
        dictionary.insert(key, object);
    else if (removeIfNil)
        dictionary.remove(key);
}

}  // namespace QKDictionaryCategories
