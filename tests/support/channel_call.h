#pragma once

// Calls a method on a channel of a messenger and turns the event loop until the reply is there,
// as the application does through the engine.

#include "engine/binary_messenger.h"
#include "engine/method_channel.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace pellacorda::fixtures {

struct ChannelReply
{
    enum class Kind { none, success, error, notImplemented };
    Kind kind = Kind::none; // none: no reply within the time
    engine::EncodableValue value;
    std::string code;
    std::optional<std::string> message;
};

inline ChannelReply callChannel(engine::BinaryMessenger &messenger,
                                const std::string &channel,
                                const std::string &method,
                                const engine::EncodableValue &arguments = {},
                                int timeoutMilliseconds = 30000)
{
    auto reply = std::make_shared<ChannelReply>();
    engine::MethodChannel(messenger, channel)
        .invokeMethod(method, arguments,
                      {[reply](const engine::EncodableValue &value) {
                           reply->kind = ChannelReply::Kind::success;
                           reply->value = value;
                       },
                       [reply](const engine::MethodError &error) {
                           reply->kind = ChannelReply::Kind::error;
                           reply->code = error.code;
                           reply->message = error.message;
                       },
                       [reply] { reply->kind = ChannelReply::Kind::notImplemented; }});
    QElapsedTimer elapsed;
    elapsed.start();
    while (reply->kind == ChannelReply::Kind::none && elapsed.elapsed() < timeoutMilliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return *reply;
}

// The reply is the error `code` with `message`; an empty code stands for "not implemented".
inline void
expectErrorReply(const ChannelReply &reply, const std::string &code, const std::string &message)
{
    if (code.empty()) {
        EXPECT_EQ(reply.kind, ChannelReply::Kind::notImplemented);
        return;
    }
    ASSERT_EQ(reply.kind, ChannelReply::Kind::error);
    EXPECT_EQ(reply.code, code);
    EXPECT_EQ(reply.message, message);
}

} // namespace pellacorda::fixtures
