/*
 * Converts text between UTF-8 and UTF-16, calling Windows once to measure and once to fill.
 */
#include "host/platform/win32/windows_text.h"

#include <windows.h>

namespace pellacorda::host::win32 {

std::wstring wideFromUtf8(const std::string &text)
{
    // The Windows call rejects a length of zero.
    if (text.empty())
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), size);
    return wide;
}

std::string utf8FromWide(const wchar_t *text)
{
    if (!text || !*text)
        return {};
    // A length of -1 reads up to the terminating zero and counts it: "abc" measures 4 and is cut
    // back to 3 below.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
    utf8.resize(static_cast<std::size_t>(size - 1)); // without the terminating zero
    return utf8;
}

} // namespace pellacorda::host::win32
