/*
 * Seals and opens blobs through the Windows data-protection calls, which manage the key
 * themselves. Both directions wrap the input without copying, make the call, and hand its result
 * to takeOutput, which turns failure into an empty optional.
 */
#include "host/platform/win32/windows_data_protection.h"

#include "host/platform/win32/windows_text.h"

#include <windows.h>

#include <dpapi.h>

namespace pellacorda::host::win32 {
namespace {

// Borrows the bytes, so they must outlive the call; the cast is there because DATA_BLOB has no
// const form.
DATA_BLOB blobOf(std::span<const std::uint8_t> bytes)
{
    return {DWORD(bytes.size()), const_cast<BYTE *>(bytes.data())};
}

// Copies the service's output into our own buffer and wipes and frees the service's.
std::optional<SecureBuffer> takeOutput(BOOL succeeded, DATA_BLOB &output)
{
    if (!succeeded)
        return std::nullopt;
    SecureBuffer copy(std::span<const std::uint8_t>(output.pbData, output.cbData));
    // Wiped before it is freed, while the memory is still ours to write.
    SecureZeroMemory(output.pbData, output.cbData);
    LocalFree(output.pbData);
    return copy;
}

} // namespace

std::optional<SecureBuffer> WindowsDataProtection::protect(std::span<const std::uint8_t> plain)
{
    DATA_BLOB input = blobOf(plain);
    DATA_BLOB output{};
    const std::wstring description = wideFromUtf8(std::string(protectedDataDescription));
    // With UI forbidden, a call that would need a dialog fails instead.
    const BOOL succeeded = CryptProtectData(&input, description.c_str(), nullptr, nullptr, nullptr,
                                            CRYPTPROTECT_UI_FORBIDDEN, &output);
    return takeOutput(succeeded, output);
}

std::optional<SecureBuffer> WindowsDataProtection::unprotect(std::span<const std::uint8_t> blob)
{
    DATA_BLOB input = blobOf(blob);
    DATA_BLOB output{};
    const BOOL succeeded = CryptUnprotectData(&input, nullptr, nullptr, nullptr, nullptr,
                                              CRYPTPROTECT_UI_FORBIDDEN, &output);
    return takeOutput(succeeded, output);
}

} // namespace pellacorda::host::win32
