#pragma once

#include "features/auth/domain/session_protector.h"

namespace pellacorda {

namespace engine {
class BinaryMessenger;
}

// The application's side of the host's `pellacorda/secure_session` channel. It holds nothing
// between calls. A missing or empty reply is a StateError "Proteção da sessão indisponível.";
// the channel's own errors pass on as GeneralErrors with the host's message.
class WindowsSessionProtector : public SessionProtector
{
public:
    static constexpr const char *channelName = "pellacorda/secure_session";

    // `messenger` must outlive the protector.
    explicit WindowsSessionProtector(engine::BinaryMessenger &messenger);

    QCoro::Task<QByteArray> protect(QByteArray plain) override;
    QCoro::Task<QByteArray> unprotect(QByteArray protectedBytes) override;

private:
    QCoro::Task<QByteArray> call(const char *method, QByteArray bytes);

    engine::BinaryMessenger &m_messenger;
};

} // namespace pellacorda
