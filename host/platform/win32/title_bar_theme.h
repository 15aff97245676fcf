#pragma once

#include <windows.h>

namespace pellacorda::host::win32 {

// Draws the window's title bar dark when the user's app colour mode is dark
// (`AppsUseLightTheme` = 0); leaves it as the system draws it when the setting cannot be read.
void applyTitleBarTheme(HWND window);

// Whether a window message announces a change of the system's colours.
bool isColorizationChange(const MSG &message);

} // namespace pellacorda::host::win32
