#pragma once

#include "host/secure_buffer.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace pellacorda::host {

// Kept with every blob, naming what it protects.
inline constexpr std::string_view protectedDataDescription = "Pellacorda company access v1";

// The system's per-user data protection: a blob made by `protect` reads back only for the same
// user on the same machine, and a damaged blob does not read back at all.
class DataProtection
{
public:
    virtual ~DataProtection() = default;

    // Nothing when the system could not protect or recover the bytes.
    virtual std::optional<SecureBuffer> protect(std::span<const std::uint8_t> plain) = 0;
    virtual std::optional<SecureBuffer> unprotect(std::span<const std::uint8_t> blob) = 0;
};

} // namespace pellacorda::host
