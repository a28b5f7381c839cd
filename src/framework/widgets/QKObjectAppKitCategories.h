#pragma once

// The keyboard modifiers held in the application's current event: Command is
// Ctrl, Option is Alt, Control is Meta.

namespace QKObjectAppKitCategories {

bool usedCommandModifier();
bool usedOptionModifier();
bool usedShiftModifier();
bool usedControlModifier();

}  // namespace QKObjectAppKitCategories
