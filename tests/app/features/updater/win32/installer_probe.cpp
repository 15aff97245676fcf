// Stands in for an installer: writes the arguments it was started with, one per line, to a file
// beside itself named after it plus ".args".
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <string>

int main()
{
    wchar_t own[MAX_PATH];
    if (!GetModuleFileNameW(nullptr, own, MAX_PATH))
        return 1;
    int count = 0;
    wchar_t **arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    FILE *out = _wfopen((std::wstring(own) + L".args").c_str(), L"wb");
    if (!out || !arguments)
        return 1;
    for (int index = 1; index < count; ++index)
        std::fprintf(out, "%ls\n", arguments[index]);
    std::fclose(out);
    LocalFree(arguments);
    return 0;
}
