#include "features/auth/infrastructure/windows_session_protector.h"

#include "core/domain/errors.h"
#include "engine/method_channel.h"

#include <algorithm>
#include <coroutine>
#include <optional>
#include <variant>

namespace pellacorda {
namespace {

// Awaits one method call; the reply may come before the caller suspends (the host answers at
// once) or later.
class PendingCall
{
public:
    PendingCall(engine::MethodChannel &channel, std::string method, engine::EncodableValue argument)
        : m_channel(channel), m_method(std::move(method)), m_argument(std::move(argument))
    {
    }

    bool await_ready() const { return false; }
    bool await_suspend(std::coroutine_handle<> waiting)
    {
        m_waiting = waiting;
        engine::MethodReplyHandlers handlers;
        handlers.onSuccess = [this](const engine::EncodableValue &value) {
            const auto *bytes = value.getIf<std::vector<std::uint8_t>>();
            if (bytes && !bytes->empty())
                m_reply = QByteArray(reinterpret_cast<const char *>(bytes->data()),
                                     qsizetype(bytes->size()));
            finish();
        };
        handlers.onError = [this](const engine::MethodError &error) {
            m_failure = QString::fromStdString(error.message.value_or(error.code));
            finish();
        };
        handlers.onNotImplemented = [this] { finish(); };
        m_channel.invokeMethod(m_method, std::move(m_argument), std::move(handlers));
        m_suspended = !m_done;
        return m_suspended;
    }
    QByteArray await_resume()
    {
        if (m_failure)
            throw GeneralError(*m_failure);
        if (!m_reply)
            throw StateError(QStringLiteral("Proteção da sessão indisponível."));
        return *m_reply;
    }

private:
    void finish()
    {
        m_done = true;
        if (m_suspended)
            m_waiting.resume();
    }

    engine::MethodChannel &m_channel;
    std::string m_method;
    engine::EncodableValue m_argument;
    std::coroutine_handle<> m_waiting;
    bool m_done = false;
    bool m_suspended = false;
    std::optional<QByteArray> m_reply;
    std::optional<QString> m_failure;
};

} // namespace

WindowsSessionProtector::WindowsSessionProtector(engine::BinaryMessenger &messenger)
    : m_messenger(messenger)
{
}

QCoro::Task<QByteArray> WindowsSessionProtector::protect(QByteArray plain)
{
    co_return co_await call("protect", std::move(plain));
}

QCoro::Task<QByteArray> WindowsSessionProtector::unprotect(QByteArray protectedBytes)
{
    co_return co_await call("unprotect", std::move(protectedBytes));
}

QCoro::Task<QByteArray> WindowsSessionProtector::call(const char *method, QByteArray bytes)
{
    engine::MethodChannel channel(m_messenger, channelName);
    std::vector<std::uint8_t> argument(bytes.begin(), bytes.end());
    // The plain copy goes as soon as the call has it.
    std::fill(bytes.begin(), bytes.end(), '\0');
    QByteArray reply = co_await PendingCall(channel, method, std::move(argument));
    co_return reply;
}

} // namespace pellacorda
