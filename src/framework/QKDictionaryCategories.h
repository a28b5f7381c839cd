#pragma once

// Operations on property-list dictionaries. A null key stands for "no key".

#include "plist/Value.h"

#include <QList>
#include <QString>

namespace QKDictionaryCategories {

// Each element's value for the key (a string) -> the element; elements without
// a string under the key are left out; a later element replaces an earlier one
// with the same value. Nothing without an array or a key.
plist::DictionaryPtr dictionaryWithArrayOfDictionariesUsingKey(const plist::ArrayPtr &array, const QString &key);
plist::DictionaryPtr dictionaryWithArrayOfDictionariesUsingKey(const QList<plist::DictionaryPtr> &array,
                                                               const QString &key);

// A new dictionary in which every array and dictionary is copied at every level.
plist::DictionaryPtr deepCopy(const plist::Dictionary &dictionary);

// The value, or the default when the key is missing.
plist::Value objectForKeyDefaultValue(const plist::Dictionary &dictionary, const QString &key,
                                      const plist::Value &defaultValue);
// The value, or "".
plist::Value emptyStringOrObjectForKey(const plist::Dictionary &dictionary, const QString &key);
// The value (of whatever kind), or a boolean holding the given one.
plist::Value objectForKeyOrBool(const plist::Dictionary &dictionary, const QString &key, bool orBool);
// The value (of whatever kind), or an integer holding the given one.
plist::Value objectForKeyOrInt(const plist::Dictionary &dictionary, const QString &key, qint8 orInt);

// Stores the value; a null value stores the default; nothing when both are null.
void setObjectForKeyDefaultValue(plist::Dictionary &dictionary, const plist::Value &object, const QString &key,
                                 const plist::Value &defaultValue);
// Stores the value; a null value removes the key when removeIfNil, else does nothing.
void setObjectForKeyRemoveIfNil(plist::Dictionary &dictionary, const plist::Value &object, const QString &key,
                                bool removeIfNil);

}  // namespace QKDictionaryCategories
