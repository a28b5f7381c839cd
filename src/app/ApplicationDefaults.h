#pragma once

// The application's registered user defaults (its factory settings).

#include "platform/plist/Value.h"

namespace ApplicationDefaults {

// The keys the application controller registers at launch, in registration
// order, with their values. The framework's "SharedConfirmQuit" and the update
// keys are registered before these by the controller's base.
plist::DictionaryPtr registeredDefaults();

}  // namespace ApplicationDefaults
