/*
 * Each query names one Qt modifier flag and leaves the test to held(), which asks WindowTracker
 * for the current event's modifiers rather than the keyboard's state now.
 */
#include "QKObjectAppKitCategories.h"

#include "platform/widgets/WindowTracker.h"

namespace {
bool held(Qt::KeyboardModifier modifier)
{
    return WindowTracker::shared().currentEventModifiers().testFlag(modifier);
}
}  // namespace

namespace QKObjectAppKitCategories {

bool usedCommandModifier()
{
    return held(Qt::ControlModifier);
}

bool usedOptionModifier()
{
    return held(Qt::AltModifier);
}

bool usedShiftModifier()
{
    return held(Qt::ShiftModifier);
}

bool usedControlModifier()
{
    return held(Qt::MetaModifier);
}

}  // namespace QKObjectAppKitCategories
