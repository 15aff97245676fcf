#pragma once

#include "host/data_protection.h"

namespace pellacorda::host::win32 {

// The Windows data-protection service in the current user's scope; never shows a dialog.
class WindowsDataProtection : public DataProtection
{
public:
    std::optional<SecureBuffer> protect(std::span<const std::uint8_t> plain) override;
    std::optional<SecureBuffer> unprotect(std::span<const std::uint8_t> blob) override;
};

} // namespace pellacorda::host::win32
