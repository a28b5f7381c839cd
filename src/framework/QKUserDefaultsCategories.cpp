/*
 * Compares, resets and reads user defaults against their registered values; the versions for
 * several keys apply the single-key ones in turn.
 */
#include "QKUserDefaultsCategories.h"

#include "UserDefaults.h"

namespace QKUserDefaultsCategories {

bool changedFromFactorySettingsForKey(const UserDefaults &defaults, const QString &key)
{
    const plist::Value registered = defaults.valueInRegistrationDomain(key);
    // Without a registered value there is nothing to compare with, so the answer is yes even when
    // the key has no value.
    if (registered.isNull())
        return true;
    return !(registered == defaults.objectForKey(key));
}

bool changedFromFactorySettingsForKeys(const UserDefaults &defaults, const QStringList &keys)
{
    for (const QString &key : keys) {
        if (changedFromFactorySettingsForKey(defaults, key))
            return true;
    }
    return false;
}

void restoreFactorySettingsForKey(UserDefaults &defaults, const QString &key)
{
    defaults.removeObjectForKey(key);
}

void restoreFactorySettingsForKeys(UserDefaults &defaults, const QStringList &keys)
{
    for (const QString &key : keys)
        restoreFactorySettingsForKey(defaults, key);
}

QString stringOrFactorySettingForKey(const UserDefaults &defaults, const QString &key)
{
    const QString own = defaults.stringForKey(key);
    // The registration domain is asked directly, because a stored empty string would otherwise
    // hide the registered one.
    return own.isEmpty() ? defaults.valueInRegistrationDomain(key).toString() : own;
}

}  // namespace QKUserDefaultsCategories
