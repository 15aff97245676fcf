#include "features/auth/infrastructure/windows_session_protector.h"

#include "engine/method_channel.h"

#include <sodium.h>

#include <coroutine>
#include <memory>
#include <optional>
#include <variant>

namespace pellacorda {
namespace {

using Bytes = std::vector<std::uint8_t>;

// What the host answered: the value, its error, or nothing (not implemented).
using ChannelOutcome = std::variant<std::monostate, engine::EncodableValue, engine::MethodError>;

// Awaits the one reply of a method call; the reply may come at once or on a later turn of the loop.
struct PendingReply
{
    struct State
    {
        std::optional<ChannelOutcome> outcome;
        std::coroutine_handle<> waiter;

        void settle(ChannelOutcome value)
        {
            outcome = std::move(value);
            if (waiter)
                std::exchange(waiter, nullptr).resume();
        }
    };

    std::shared_ptr<State> state = std::make_shared<State>();

    bool await_ready() const { return state->outcome.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) { state->waiter = handle; }
    ChannelOutcome await_resume() { return std::move(*state->outcome); }
};

PendingReply invoke(engine::BinaryMessenger &messenger, const char *method, Bytes arguments)
{
    PendingReply pending;
    auto state = pending.state;
    engine::MethodChannel(messenger, WindowsSessionProtector::channelName)
        .invokeMethod(method, engine::EncodableValue(std::move(arguments)),
                      {[state](const engine::EncodableValue &value) { state->settle(value); },
                       [state](const engine::MethodError &error) { state->settle(error); },
                       [state] { state->settle(std::monostate{}); }});
    return pending;
}

void wipe(Bytes &bytes)
{
    sodium_memzero(bytes.data(), bytes.size());
}

} // namespace

PlatformChannelError::PlatformChannelError(QString code, QString message)
    : PellacordaError(std::move(message)), m_code(std::move(code))
{
}

WindowsSessionProtector::WindowsSessionProtector(engine::BinaryMessenger &messenger)
    : m_messenger(messenger)
{
}

QCoro::Task<QByteArray> WindowsSessionProtector::protect(QByteArray plain)
{
    return call("protect", std::move(plain));
}

QCoro::Task<QByteArray> WindowsSessionProtector::unprotect(QByteArray blob)
{
    return call("unprotect", std::move(blob));
}

QCoro::Task<QByteArray> WindowsSessionProtector::call(const char *method, QByteArray bytes)
{
    Bytes arguments(bytes.begin(), bytes.end());
    sodium_memzero(bytes.data(), size_t(bytes.size()));
    PendingReply reply = invoke(m_messenger, method, std::move(arguments));
    ChannelOutcome outcome = co_await reply;
    if (const auto *error = std::get_if<engine::MethodError>(&outcome)) {
        throw PlatformChannelError(QString::fromStdString(error->code),
                                   QString::fromStdString(error->message.value_or(error->code)));
    }
    const auto *value = std::get_if<engine::EncodableValue>(&outcome);
    const Bytes *answer = value ? value->getIf<Bytes>() : nullptr;
    if (!answer || answer->empty())
        throw StateError(QStringLiteral("Proteção da sessão indisponível."));
    QByteArray result(reinterpret_cast<const char *>(answer->data()), qsizetype(answer->size()));
    wipe(const_cast<Bytes &>(*answer));
    co_return result;
}

} // namespace pellacorda
