#pragma once

#include <QColor>
#include <QString>

class UserDefaults;

namespace QKUserDefaultsColorCategories {

// A grey whose whiteness is the user default's number (0 black, 1 white), opaque.
QColor grayForKey(const UserDefaults &defaults, const QString &key);

}  // namespace QKUserDefaultsColorCategories
