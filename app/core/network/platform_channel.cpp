/*
 * Turns the callback-style reply of a method channel into something a coroutine can await. The
 * call goes out with three handlers, for a value, an error and no handler, and whichever runs
 * settles a state shared with the awaiting coroutine. That coroutine then returns the value,
 * throws the error or returns none.
 */
#include "core/network/platform_channel.h"

#include "engine/method_channel.h"

#include <coroutine>
#include <memory>
#include <variant>

namespace pellacorda {
namespace {

// What the host answered: the value, its error, or nothing (no handler).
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
            // Stored before the resume, because the resumed coroutine reads it at once in
            // await_resume. The waiter is cleared as it is resumed, so one handle is not resumed
            // twice.
            outcome = std::move(value);
            if (waiter)
                std::exchange(waiter, nullptr).resume();
        }
    };

    std::shared_ptr<State> state = std::make_shared<State>();

    // True when the reply came during invokeMethod itself: the coroutine then goes on without
    // suspending and no waiter is set.
    bool await_ready() const { return state->outcome.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) { state->waiter = handle; }
    ChannelOutcome await_resume() { return std::move(*state->outcome); }
};

} // namespace

PlatformChannelError::PlatformChannelError(QString code, QString message)
    : PellacordaError(std::move(message)), m_code(std::move(code))
{
}

QCoro::Task<std::optional<engine::EncodableValue>>
invokePlatformMethod(engine::BinaryMessenger &messenger,
                     std::string channel,
                     std::string method,
                     engine::EncodableValue arguments)
{
    PendingReply reply;
    // The handlers own a share of the state, so it stays valid for as long as one of them is kept.
    auto state = reply.state;
    engine::MethodChannel(messenger, std::move(channel))
        .invokeMethod(std::move(method), std::move(arguments),
                      {[state](const engine::EncodableValue &value) { state->settle(value); },
                       [state](const engine::MethodError &error) { state->settle(error); },
                       [state] { state->settle(std::monostate{}); }});
    ChannelOutcome outcome = co_await reply;
    if (const auto *error = std::get_if<engine::MethodError>(&outcome)) {
        throw PlatformChannelError(QString::fromStdString(error->code),
                                   QString::fromStdString(error->message.value_or(error->code)));
    }
    if (auto *value = std::get_if<engine::EncodableValue>(&outcome))
        co_return std::move(*value);
    co_return std::nullopt;
}

} // namespace pellacorda
