#pragma once

#include <QColor>
#include <QString>

class UserDefaults;
namespace plist {
class Value;
}

namespace QKUserDefaultsColorCategories {

// A grey whose whiteness is the user default's number (0 black, 1 white), opaque.
QColor grayForKey(const UserDefaults &defaults, const QString &key);
// The colour archived under the key; fallback when the key is missing or its
// data is no archived colour (nothing else is ever unarchived from it).
QColor colorForKey(const UserDefaults &defaults, const QString &key, const QColor &fallback);
// The colour in a stored value (data of an archived colour), or fallback.
QColor colorFromArchivedValue(const plist::Value &stored, const QColor &fallback);

}  // namespace QKUserDefaultsColorCategories
