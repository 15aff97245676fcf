/*
 * Supplies the main window's starting rectangle and scales a 96 DPI rectangle, position as well as
 * size, to another DPI.
 */
#include "host/window_placement.h"

namespace pellacorda::host {

QRect initialWindowRect()
{
    return QRect(10, 10, 1280, 720);
}

QRect scaleForDpi(const QRect &rectAt96Dpi, double dpi)
{
    const double scale = dpi / 96.0;
    const auto scaled = [scale](int value) { return static_cast<int>(value * scale); };
    return QRect(scaled(rectAt96Dpi.x()), scaled(rectAt96Dpi.y()), scaled(rectAt96Dpi.width()),
                 scaled(rectAt96Dpi.height()));
}

} // namespace pellacorda::host
