/*
 * Drives a SecureSessionChannel by method name through a messenger, with its keys in a temporary
 * folder, and checks the replies. One test sends bytes to `protect` and the resulting blob to
 * `unprotect`, expecting the same bytes back. The other sends arguments of the wrong type, sizes
 * outside the limits and altered blobs, expecting each to be refused. Calls are addressed by
 * channel name and not to a given object, so the second test drops one channel before it builds
 * another over a different key folder.
 */
#include "host/secure_session_channel.h"

#include "engine/local_binary_messenger.h"
#include "host/platform/linux/key_file_data_protection.h"
#include "support/channel_call.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellacorda::host {
namespace {

using engine::EncodableValue;
using fixtures::callChannel;
using fixtures::ChannelReply;
using Bytes = std::vector<std::uint8_t>;

Bytes patterned(std::size_t size)
{
    // Byte i is i * 7 + 3 cut to eight bits: 3, 10, 17 and so on, with i = 36 giving 255 and i =
    // 37 wrapping to 6. Neighbouring bytes differ, so a shift by one place would show.
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return bytes;
}

struct SecureSessionChannelTest : ::testing::Test
{
    std::unique_ptr<SecureSessionChannel> channelWithKeysIn(const QString &sub)
    {
        return std::make_unique<SecureSessionChannel>(
            messenger, std::make_unique<KeyFileDataProtection>(folder.filePath(sub).toStdString()));
    }

    ChannelReply call(const std::string &method, const EncodableValue &arguments)
    {
        return callChannel(messenger, SecureSessionChannel::name, method, arguments);
    }

    // Uses EXPECT because ASSERT needs a function returning void. A reply without bytes therefore
    // gives an empty blob, and the test goes on with it.
    Bytes protect(const Bytes &plain)
    {
        const ChannelReply reply = call("protect", plain);
        EXPECT_EQ(reply.kind, ChannelReply::Kind::success) << reply.code;
        const auto *blob = reply.value.getIf<Bytes>();
        return blob ? *blob : Bytes{};
    }

    QTemporaryDir folder;
    engine::LocalBinaryMessenger messenger;
    // Declared last because its initialiser uses `folder` and `messenger`, and members are built
    // in order of declaration; it is also destroyed before them.
    std::unique_ptr<SecureSessionChannel> channel = channelWithKeysIn(QStringLiteral("keys"));
};

TEST_F(SecureSessionChannelTest, UnprotectGivesBackExactlyWhatWasProtected)
{
    for (const std::size_t size : {std::size_t(1), std::size_t(300), std::size_t(65536)}) {
        SCOPED_TRACE(size);
        const Bytes plain = patterned(size);
        const Bytes blob = protect(plain);
        ASSERT_GT(blob.size(), plain.size());
        // A single byte could turn up in the blob by chance, so only the longer sizes are searched
        // for.
        if (size > 16) { // the bytes themselves are not readable in the blob
            EXPECT_EQ(std::search(blob.begin(), blob.end(), plain.begin(), plain.end()),
                      blob.end());
        }
        const ChannelReply reply = call("unprotect", blob);
        ASSERT_EQ(reply.kind, ChannelReply::Kind::success) << reply.code;
        EXPECT_EQ(reply.value, EncodableValue(plain));
    }
}

TEST_F(SecureSessionChannelTest, BadCallsAndBlobsThatDoNotOpenGetTheChannelsErrors)
{
    const Bytes blob = protect(patterned(40));
    const auto altered = [&](std::size_t at) {
        Bytes copy = blob;
        copy[at] ^= 0x01;
        return copy;
    };
    // A blob sealed under another user's key: a second key folder stands in for that user.
    channel.reset();
    const Bytes otherKeysBlob = [&] {
        const auto other = channelWithKeysIn(QStringLiteral("other-user"));
        return protect(patterned(40));
    }();
    // Built anew over the first folder, so `blob` can open again only if its key outlived the
    // channel that made it.
    channel = channelWithKeysIn(QStringLiteral("keys"));

    const std::string invalid = "invalid_session";
    const std::string unavailable = "secure_session_unavailable";
    struct Row
    {
        const char *name;
        std::string method;
        EncodableValue arguments;
        std::string code; // empty: not implemented
    };
    // Arguments that are not a byte list are expected to give `invalid`, byte lists of a wrong
    // size or content `unavailable`. 65537 is one more than the largest size the round-trip test
    // protects.
    const std::vector<Row> rows = {
        {"protect of text", "protect", "segredo", invalid},
        {"protect of nothing", "protect", nullptr, invalid},
        {"unprotect of a list of integers", "unprotect", std::vector<std::int32_t>{1, 2}, invalid},
        {"protect of an empty byte list", "protect", Bytes{}, unavailable},
        {"protect of 65537 bytes", "protect", patterned(65537), unavailable},
        {"unprotect of an empty byte list", "unprotect", Bytes{}, unavailable},
        {"unprotect of more than any blob of 65536 bytes", "unprotect",
         patterned(65536 + SecureSessionChannel::maxBlobOverhead + 1), unavailable},
        {"unprotect of bytes that were never protected", "unprotect", patterned(80), unavailable},
        {"blob with another version marker", "unprotect", altered(0), unavailable},
        {"blob with an altered nonce", "unprotect", altered(5), unavailable},
        {"blob with an altered byte of its text", "unprotect", altered(30), unavailable},
        {"blob with an altered tag", "unprotect", altered(blob.size() - 1), unavailable},
        {"blob cut short", "unprotect", Bytes(blob.begin(), blob.end() - 1), unavailable},
        {"blob of another user's key", "unprotect", otherKeysBlob, unavailable},
        {"unknown method", "wipe", Bytes{1}, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        fixtures::expectErrorReply(call(row.method, row.arguments), row.code,
                                   row.code == invalid
                                       ? "Dados de sessão inválidos."
                                       : "Não foi possível proteger ou recuperar a sessão.");
    }
    // The untouched blob still opens: none of the failures above changed the key.
    EXPECT_EQ(call("unprotect", blob).value, EncodableValue(patterned(40)));
}

} // namespace
} // namespace pellacorda::host
