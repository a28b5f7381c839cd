/*
 * Turns stored defaults into colours: a number becomes a grey, archived data a full colour with
 * its alpha. Both archive readers end in colorFromArchivedValue().
 */
#include "QKUserDefaultsColorCategories.h"

#include "platform/UserDefaults.h"
#include "platform/plist/KeyedArchive.h"

#include <algorithm>

namespace QKUserDefaultsColorCategories {

QColor grayForKey(const UserDefaults &defaults, const QString &key)
{
    // Out-of-range numbers are pulled to the nearest end, so 1.4 gives white and -0.2 black.
    const double white = std::clamp(defaults.doubleForKey(key), 0.0, 1.0);
    return QColor::fromRgbF(float(white), float(white), float(white), 1.0f);
}

QColor colorForKey(const UserDefaults &defaults, const QString &key, const QColor &fallback)
{
    return colorFromArchivedValue(defaults.objectForKey(key), fallback);
}

QColor colorFromArchivedValue(const plist::Value &stored, const QColor &fallback)
{
    // Checked first, so that only data reaches the unarchiver.
    if (!stored.isData())
        return fallback;
    const std::optional<plist::ArchivedColor> color = plist::unarchiveColor(stored.toData());
    if (!color)
        return fallback;
    return QColor::fromRgbF(float(color->r), float(color->g), float(color->b), float(color->a));
}

}  // namespace QKUserDefaultsColorCategories
