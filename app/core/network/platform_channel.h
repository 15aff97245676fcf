#pragma once

#include "core/domain/errors.h"
#include "engine/encodable_value.h"

#include <qcoro/qcorotask.h>

#include <optional>
#include <string>

namespace pellacorda {

namespace engine {
class BinaryMessenger;
}

// The host's refusal on a platform channel: its code and its Portuguese message, unchanged.
class PlatformChannelError : public PellacordaError
{
public:
    PlatformChannelError(QString code, QString message);
    const QString &code() const { return m_code; }

private:
    QString m_code;
};

// Calls `method` on the host's `channel` and awaits its one reply: the value the host answered,
// or none when no handler took the call. The host's error is raised as a PlatformChannelError
// (its message, else its code). `messenger` must outlive the call.
QCoro::Task<std::optional<engine::EncodableValue>>
invokePlatformMethod(engine::BinaryMessenger &messenger,
                     std::string channel,
                     std::string method,
                     engine::EncodableValue arguments);

} // namespace pellacorda
