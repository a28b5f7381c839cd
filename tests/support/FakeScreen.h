#pragma once

// A screen of a given available geometry, and a window manager that puts
// given margins (title bar, borders) around every window, for as long as the
// object lives: window placement sees these instead of the real ones.

#include "platform/widgets/WindowPlacement.h"

#include <QMargins>
#include <QRect>

namespace testsupport {

class FakeScreen {
public:
    FakeScreen(const QRect &available, const QMargins &frameMargins)
    {
        WindowPlacement::setAvailableGeometryForTesting(available);
        WindowPlacement::setFrameMarginsForTesting(frameMargins);
    }
    ~FakeScreen()
    {
        WindowPlacement::setAvailableGeometryForTesting(std::nullopt);
        WindowPlacement::setFrameMarginsForTesting(std::nullopt);
    }
    FakeScreen(const FakeScreen &) = delete;
    FakeScreen &operator=(const FakeScreen &) = delete;
};

// What a window manager puts around a window at scale 1 and at scale 2 (a
// title bar and borders as openbox draws them, the sides 2 wide as the
// offscreen platform's own, which it keeps on its screen).
inline const QMargins kTitleBarMargins(2, 20, 2, 5);
inline const QMargins kScaledTitleBarMargins(2, 10, 2, 3);

// Whether the window's frame (its client area and the margins) lies inside available.
inline bool frameInside(const QRect &client, const QMargins &margins, const QRect &available)
{
    return available.contains(client.marginsAdded(margins));
}

}  // namespace testsupport
