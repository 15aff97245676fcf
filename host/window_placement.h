#pragma once

#include <QRect>

namespace pellacorda::host {

// The main window's first placement in logical units: origin (10, 10), 1280 x 720.
QRect initialWindowRect();

// Scales a placement given for 96 DPI to a monitor of `dpi` dots per inch, truncating to whole
// pixels: 144 DPI turns (10, 10) 1280 x 720 into (15, 15) 1920 x 1080.
QRect scaleForDpi(const QRect &rectAt96Dpi, double dpi);

} // namespace pellacorda::host
