#pragma once

#include "core/network/platform_channel.h"
#include "features/auth/domain/session_protector.h"

#include <string>

namespace pellacorda {

namespace engine {
class BinaryMessenger;
}

// The application's side of the host's `pellacorda/secure_session` channel: the operating
// system's per-user data protection. Holds nothing between calls.
class WindowsSessionProtector : public SessionProtector
{
public:
    inline static const std::string channelName = "pellacorda/secure_session";

    // `messenger` must outlive the protector.
    explicit WindowsSessionProtector(engine::BinaryMessenger &messenger);

    // A missing or empty reply fails with StateError "Proteção da sessão indisponível."; the
    // host's errors ("invalid_session", "secure_session_unavailable") as PlatformChannelError.
    QCoro::Task<QByteArray> protect(QByteArray plain) override;
    QCoro::Task<QByteArray> unprotect(QByteArray blob) override;

private:
    QCoro::Task<QByteArray> call(const char *method, QByteArray bytes);

    engine::BinaryMessenger &m_messenger;
};

} // namespace pellacorda
