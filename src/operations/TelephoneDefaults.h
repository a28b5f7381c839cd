#pragma once

// The telephone recognition settings as the user defaults hold them, read on
// the main thread and handed to the recognisers.

#include "formats/TelephoneNumbers.h"

#include <QStringList>

namespace telephone {

// The templates of the user default, in normalised form.
QStringList telephoneNumberFormatsList();
// Whether numbers stand between markers, and the marker.
BracketSetting bracketSetting();

}  // namespace telephone
