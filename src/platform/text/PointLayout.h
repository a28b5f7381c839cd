#pragma once

// The device a text is laid out on when its lines must break as on paper: 72
// dots to the inch, so that layout units are points whatever the screen's
// density or scale. A text laid out on it breaks its lines at the same places
// wherever it is then drawn, on a printer or in a window.

class QPaintDevice;

namespace text {

QPaintDevice *pointLayoutDevice();

}  // namespace text
