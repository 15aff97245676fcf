/*
 * Gives the program a console for its output and ties COM initialisation to an object's lifetime.
 */
#include "host/platform/win32/process_setup.h"

#include <windows.h>

#include <cstdio>
#include <iostream>
#include <objbase.h>

namespace pellacorda::host::win32 {

void attachParentConsole()
{
    if (AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    if (!IsDebuggerPresent())
        return;
    if (!AllocConsole())
        return;
    // The C streams are not connected to the newly allocated console until they are reopened on
    // it.
    FILE *console = nullptr;
    freopen_s(&console, "CONOUT$", "w", stdout);
    freopen_s(&console, "CONOUT$", "w", stderr);
    std::ios::sync_with_stdio();
}

ComApartment::ComApartment()
{
    (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

ComApartment::~ComApartment()
{
    CoUninitialize();
}

} // namespace pellacorda::host::win32
