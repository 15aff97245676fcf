/*
 * Turns the user's app colour setting in the registry into the dark-frame attribute that the
 * Desktop Window Manager applies to one window.
 */
#include "host/platform/win32/title_bar_theme.h"

#include <dwmapi.h>

#ifndef DWMWA_USE_IMMERSIVE_DARK_MODE
#define DWMWA_USE_IMMERSIVE_DARK_MODE 20
#endif

namespace pellacorda::host::win32 {

void applyTitleBarTheme(HWND window)
{
    DWORD lightTheme = 1;
    DWORD size = sizeof(lightTheme);
    const LSTATUS status = RegGetValueW(
        HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
        L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &lightTheme, &size);
    // Leaving here keeps the initial value 1 from being applied as a light theme nobody chose.
    if (status != ERROR_SUCCESS)
        return;
    const BOOL dark = lightTheme == 0 ? TRUE : FALSE;
    DwmSetWindowAttribute(window, DWMWA_USE_IMMERSIVE_DARK_MODE, &dark, sizeof(dark));
}

bool isColorizationChange(const MSG &message)
{
    return message.message == WM_DWMCOLORIZATIONCOLORCHANGED;
}

} // namespace pellacorda::host::win32
