#pragma once

#include "engine/binary_messenger.h"
#include "engine/method_call.h"
#include "engine/method_result.h"
#include "host/data_protection.h"

#include <cstddef>
#include <memory>
#include <string>

namespace pellacorda::host {

// The channel `pellacorda/secure_session`: "protect" and "unprotect" of a small block of bytes
// through the system's per-user data protection. Calls are answered before the handler returns.
class SecureSessionChannel
{
public:
    inline static const std::string name = "pellacorda/secure_session";
    static constexpr std::size_t maxInputSize = 65536;
    // What protection adds to the largest input, with room to spare: a blob of the largest input
    // must read back.
    static constexpr std::size_t maxBlobOverhead = 4096;

    // Installs the handler on `messenger`, which must outlive the channel.
    SecureSessionChannel(engine::BinaryMessenger &messenger,
                         std::unique_ptr<DataProtection> protection);
    ~SecureSessionChannel();
    SecureSessionChannel(const SecureSessionChannel &) = delete;
    SecureSessionChannel &operator=(const SecureSessionChannel &) = delete;

private:
    void handle(const engine::MethodCall &call, const engine::MethodResult &result);

    engine::BinaryMessenger &m_messenger;
    std::unique_ptr<DataProtection> m_protection;
};

} // namespace pellacorda::host
