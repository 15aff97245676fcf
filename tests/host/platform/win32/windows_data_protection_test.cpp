/*
 * Exercises Windows data protection through the secure session channel, as its callers reach it.
 * The fixture joins a messenger without a queue to the real channel, so a call runs from argument
 * encoding to protection and back before invokeMethod returns. One test takes data through protect
 * and unprotect, the other checks which error code each kind of bad input gets.
 */
#include "host/platform/win32/windows_data_protection.h"

#include "engine/method_channel.h"
#include "host/secure_session_channel.h"

#include <gtest/gtest.h>

#include <map>

namespace pellacorda::host::win32 {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Delivers every message at once, on the calling thread.
class DirectMessenger : public engine::BinaryMessenger
{
public:
    // A channel without a handler is answered with an empty buffer, which is not a valid envelope.
    void send(const std::string &channel,
              const engine::ByteBuffer &message,
              engine::BinaryReply reply) override
    {
        const auto found = m_handlers.find(channel);
        if (found == m_handlers.end())
            reply({});
        else
            found->second(message, reply);
    }
    // An empty handler removes the entry, after which send gives the empty reply again.
    void setMessageHandler(const std::string &channel,
                           engine::BinaryMessageHandler handler) override
    {
        if (handler)
            m_handlers[channel] = std::move(handler);
        else
            m_handlers.erase(channel);
    }

private:
    std::map<std::string, engine::BinaryMessageHandler> m_handlers;
};

// Both members stay empty when the method is not implemented, because call passes no callback for
// that case.
struct Reply
{
    std::optional<Bytes> bytes;
    std::string errorCode;
};

struct WindowsDataProtectionTest : ::testing::Test
{
    // The callbacks write to a local by reference, so the channel has to answer before
    // invokeMethod returns. DirectMessenger adds no delay of its own.
    Reply call(const std::string &method, const engine::EncodableValue &argument)
    {
        Reply reply;
        engine::MethodChannel(messenger, SecureSessionChannel::name)
            .invokeMethod(method, argument,
                          {[&](const engine::EncodableValue &value) {
                               // A success value of another type leaves bytes unset, which the
                               // tests then report as a failure.
                               if (const auto *bytes = value.getIf<Bytes>())
                                   reply.bytes = *bytes;
                           },
                           [&](const engine::MethodError &error) { reply.errorCode = error.code; },
                           {}});
        return reply;
    }

    DirectMessenger messenger;
    // Declared after the messenger, so it is destroyed first, while the messenger still exists.
    SecureSessionChannel channel{messenger, std::make_unique<WindowsDataProtection>()};
};

// Gives the same bytes for the same size, so tests can rebuild the input instead of keeping it.
// Values run 1, 14, 27 and wrap at 256: index 20 gives 261, stored as 5.
Bytes patterned(std::size_t size)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 13 + 1);
    return bytes;
}

TEST_F(WindowsDataProtectionTest, RoundTripsThroughTheChannel)
{
    for (const std::size_t size : {std::size_t(1), std::size_t(65536)}) {
        SCOPED_TRACE(size);
        const Reply protectedReply = call("protect", patterned(size));
        ASSERT_TRUE(protectedReply.bytes) << protectedReply.errorCode;
        EXPECT_NE(*protectedReply.bytes, patterned(size));
        const Reply plain = call("unprotect", *protectedReply.bytes);
        ASSERT_TRUE(plain.bytes) << plain.errorCode;
        EXPECT_EQ(*plain.bytes, patterned(size));
    }
}

TEST_F(WindowsDataProtectionTest, DamagedBlobsAndBadInputFail)
{
    const Reply made = call("protect", patterned(32));
    ASSERT_TRUE(made.bytes);
    Bytes damaged = *made.bytes;
    // Flips one bit in the middle and one in the last byte. The length stays the same, so the
    // content alone has to give the damage away.
    damaged[damaged.size() / 2] ^= 0x01;
    damaged.back() ^= 0x01;
    struct Row
    {
        const char *name;
        std::string method;
        engine::EncodableValue argument;
        std::string code;
    };
    // The two codes separate the causes: an argument that is not bytes is invalid_session, while
    // byte input that cannot be processed, the empty one included, is secure_session_unavailable.
    const std::vector<Row> rows = {
        {"damaged blob", "unprotect", damaged, "secure_session_unavailable"},
        {"bytes that were never protected", "unprotect", patterned(64),
         "secure_session_unavailable"},
        {"empty input", "protect", Bytes{}, "secure_session_unavailable"},
        {"text instead of bytes", "protect", "segredo", "invalid_session"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const Reply reply = call(row.method, row.argument);
        EXPECT_FALSE(reply.bytes);
        EXPECT_EQ(reply.errorCode, row.code);
    }
}

} // namespace
} // namespace pellacorda::host::win32
