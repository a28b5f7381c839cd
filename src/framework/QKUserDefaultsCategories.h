#pragma once

// Factory settings of the user defaults: the values registered at launch.

#include <QString>
#include <QStringList>

class UserDefaults;

namespace QKUserDefaultsCategories {

// YES unless the key's registered value equals its current value (numbers
// compare by value); a key that was never registered counts as changed.
bool changedFromFactorySettingsForKey(const UserDefaults &defaults, const QString &key);
// YES when at least one of the keys is changed; NO for no keys.
bool changedFromFactorySettingsForKeys(const UserDefaults &defaults, const QStringList &keys);
// Removes the user's own value, so the registered one applies again.
void restoreFactorySettingsForKey(UserDefaults &defaults, const QString &key);
void restoreFactorySettingsForKeys(UserDefaults &defaults, const QStringList &keys);
// The user's own string of the key, or the registered one when the user's is
// missing or empty (a setting such as a web address, where empty means unset).
QString stringOrFactorySettingForKey(const UserDefaults &defaults, const QString &key);

}  // namespace QKUserDefaultsCategories
