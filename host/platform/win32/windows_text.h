#pragma once

#include <string>

namespace pellacorda::host::win32 {

// UTF-8 to UTF-16 for Windows calls; invalid sequences become U+FFFD.
std::wstring wideFromUtf8(const std::string &text);
// UTF-16 from Windows to UTF-8.
std::string utf8FromWide(const wchar_t *text);

} // namespace pellacorda::host::win32
