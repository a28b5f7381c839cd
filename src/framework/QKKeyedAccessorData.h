#pragma once

// A model object whose stored form is one property-list dictionary. Every
// property is a key of that dictionary, read through a typed getter that names
// the key and a default, written through a typed setter. Keys that no accessor
// knows stay in the dictionary and are written back unchanged.
//
// Conventions shared by every keyed object:
// - a missing key, or a value of a kind the getter cannot read, yields the default;
// - for strings an empty string counts as missing;
// - giving nothing to an object-valued setter removes the key, while the
//   boolean, integer and real setters always store;
// - every setter does nothing when no key is given (a null QString).
//
// Objects are held as std::shared_ptr. A subclass is made from a dictionary with
// makeWithDictionary<T>(), which refuses (null) a dictionary of a newer format,
// and overrides copy() as `return makeWithDictionary<T>(dictionary());`.

#include "plist/Value.h"

#include <QString>

#include <memory>
#include <optional>
#include <type_traits>

class QKKeyedAccessorData {
public:
    // An object with an empty dictionary.
    QKKeyedAccessorData();
    virtual ~QKKeyedAccessorData();

    // An object of class T whose dictionary is a shallow mutable copy of the given
    // one (nothing: an empty dictionary). When the copy's "DataFormat" is above
    // T's currentFormat(), the refusal goes to the system log and nothing is made.
    template<class T>
    static std::shared_ptr<T> makeWithDictionary(const plist::DictionaryPtr &dictionary)
    {
        static_assert(std::is_base_of_v<QKKeyedAccessorData, T>, "T must be a keyed accessor");
        auto object = std::make_shared<T>();
        object->setDictionary(dictionary);
        if (!object->acceptsStoredFormat())
            return nullptr;
        return object;
    }

    // The base class made from a dictionary (see makeWithDictionary).
    static std::shared_ptr<QKKeyedAccessorData> initWithDictionary(const plist::DictionaryPtr &dictionary);

    // A new object of the same class made from this object's dictionary(): the
    // top level is copied, nested containers are shared between the two.
    virtual std::shared_ptr<QKKeyedAccessorData> copy() const;

    // Stamps "DataFormat" = currentFormat() into the backing dictionary and returns
    // the backing dictionary itself, not a copy. This is what writers store.
    plist::DictionaryPtr dictionary() const;
    // The backing dictionary itself, "DataFormat" left as it is.
    plist::DictionaryPtr mutableDictionary() const { return m_dictionary; }
    // Replaces the backing dictionary by a shallow mutable copy of the given one.
    void setDictionary(const plist::DictionaryPtr &dictionary);

    virtual qint64 currentFormat() const { return 1; }
    virtual qint64 currentVersion() const { return 1; }

    // "DataFormat", default currentFormat(); "DataVersion", default currentVersion().
    qint64 dataFormat() const;
    void setDataFormat(qint64 format);
    qint64 dataVersion() const;
    void setDataVersion(qint64 version);

    // Nothing to clear in the base class.
    virtual void removeAllObjects() {}

    // YES when the dictionary holds any value under the key, an empty string included.
    bool settingExistsForKey(const QString &key) const;

    // Getters. Numbers and strings are read with the platform's readings (a
    // number's boolean is "not zero"; integers are read as 32-bit and widened).
    bool boolForKeyDefaultValue(const QString &key, bool defaultValue) const;
    qint64 integerForKeyDefaultValue(const QString &key, qint64 defaultValue) const;
    float floatForKeyDefaultValue(const QString &key, float defaultValue) const;
    // The stored number (boolean, integer or real) itself, else the default.
    plist::Value numberForKeyDefaultValue(const QString &key, const plist::Value &defaultValue) const;
    // The stored string unless missing or empty, else the default.
    QString stringForKeyDefaultValue(const QString &key, const QString &defaultValue) const;
    // A new one-level copy of the stored array, else a copy of the default (null stays null).
    plist::ArrayPtr arrayForKeyDefaultValue(const QString &key, const plist::ArrayPtr &defaultValue) const;
    // A new one-level copy of the stored dictionary, else a copy of the default (null stays null).
    plist::DictionaryPtr dictionaryForKeyDefaultValue(const QString &key, const plist::DictionaryPtr &defaultValue) const;
    // The stored value itself (a container is the stored one: changing it changes
    // this object's data), else the default, which is not stored.
    plist::Value objectForKeyDefaultValue(const QString &key, const plist::Value &defaultValue) const;
    // A new object of class T made with makeWithDictionary<T>() from the dictionary
    // stored under the key (an empty one when missing); null when that is refused.
    template<class T>
    std::shared_ptr<T> keyedAccessorForKeyClass(const QString &key) const
    {
        plist::DictionaryPtr nested = m_dictionary->value(key).toDictionary();
        return makeWithDictionary<T>(nested ? nested : plist::Dictionary::make());
    }

    // Setters take the value first, then the key.
    void setBoolForKey(bool value, const QString &key);
    void setIntegerForKey(qint64 value, const QString &key);
    // Stores the float widened to a real.
    void setFloatForKey(float value, const QString &key);
    // Nothing (a null Value) removes the key.
    void setNumberForKey(const plist::Value &number, const QString &key);
    // Nothing removes the key; an empty string is stored.
    void setStringForKey(const std::optional<QString> &string, const QString &key);
    // Stores a one-level copy; nothing removes the key.
    void setArrayForKey(const plist::ArrayPtr &array, const QString &key);
    void setDictionaryForKey(const plist::DictionaryPtr &dictionary, const QString &key);
    // Stores the value itself; nothing removes the key.
    void setObjectForKey(const plist::Value &object, const QString &key);
    // Stores a copy of the object's dictionary() ("DataFormat" stamped); nothing removes the key.
    void setKeyedAccessorForKey(const std::shared_ptr<QKKeyedAccessorData> &object, const QString &key);

protected:
    // Stores the value, or removes the key when the value is null; nothing without a key.
    void setObjectForKeyRemoveIfNil(const plist::Value &value, const QString &key);

private:
    // False (with the log line) when the stored "DataFormat" is above currentFormat().
    bool acceptsStoredFormat() const;

    plist::DictionaryPtr m_dictionary;
};

using QKKeyedAccessorDataPtr = std::shared_ptr<QKKeyedAccessorData>;
