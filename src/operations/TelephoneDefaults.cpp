/*
 * Reads the telephone settings from the user defaults at each call and keeps no copy here, so
 * callers get the current values.
 */
#include "TelephoneDefaults.h"

#include "platform/UserDefaults.h"

namespace telephone {

QStringList telephoneNumberFormatsList()
{
    return formatsFromText(UserDefaults::standardUserDefaults().stringForKey(kTemplatesKey));
}

BracketSetting bracketSetting()
{
    const UserDefaults &defaults = UserDefaults::standardUserDefaults();
    return {defaults.boolForKey(kUseBracketKey), defaults.stringForKey(kBracketKey)};
}

}  // namespace telephone
