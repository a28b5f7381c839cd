#include "QKUserDefaultsColorCategories.h"

#include "platform/UserDefaults.h"

#include <algorithm>

namespace QKUserDefaultsColorCategories {

QColor grayForKey(const UserDefaults &defaults, const QString &key)
{
    const double white = std::clamp(defaults.doubleForKey(key), 0.0, 1.0);
    return QColor::fromRgbF(float(white), float(white), float(white), 1.0f);
}

}  // namespace QKUserDefaultsColorCategories
