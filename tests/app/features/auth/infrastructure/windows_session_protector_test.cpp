/*
 * The tests send bytes through the protector and a local messenger to a fake host, in both
 * directions, and check the result or the error that comes back. Each host bundles the protector,
 * the messenger, a scripted answer and a log of calls, so a case sets the answer first and then
 * awaits protect or unprotect.
 */
#include "features/auth/infrastructure/windows_session_protector.h"

#include "engine/local_binary_messenger.h"
#include "support/await_task.h"
#include "support/failure_of.h"
#include "support/secure_session_host.h"

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using Answer = fixtures::SecureSessionHost::Answer;

TEST(WindowsSessionProtectorTest, RoundTripsThroughTheHostChannel)
{
    fixtures::SecureSessionHost host;
    const QByteArray plain = QByteArrayLiteral("{\"accountId\":\"42\"}");
    const QByteArray blob = fixtures::awaitTask(host.protector.protect(plain));
    EXPECT_EQ(blob, fixtures::SecureSessionHost::protectedForm(plain));
    EXPECT_EQ(fixtures::awaitTask(host.protector.unprotect(blob)), plain);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"protect", "unprotect"}));
}

// What a refusal of the host reads as, for both methods.
QString refusalOf(fixtures::SecureSessionHost &host, bool protecting)
{
    try {
        fixtures::awaitTask(protecting ? host.protector.protect("abc")
                                       : host.protector.unprotect("abc"));
    } catch (const PlatformChannelError &error) {
        // An error sent by the host keeps its code in front of the message, which tells it apart
        // from the StateError texts in the rows.
        return error.code() + QStringLiteral(": ") + error.message();
    } catch (const std::exception &error) {
        // The bare throw raises the exception being handled again, which works because the lambda
        // runs inside this catch block.
        return failureOf([&] { throw; });
    }
    // A call that succeeds gives an empty string, which matches no row.
    return {};
}

TEST(WindowsSessionProtectorTest, HostRefusalsAndMissingRepliesFailClearly)
{
    struct Row
    {
        const char *name;
        Answer answer;
        bool withHandler;
        QString failure;
    };
    const Row rows[] = {
        {"the host's error passes on with its code", Answer::unavailable, true,
         QStringLiteral(
             "secure_session_unavailable: Não foi possível proteger ou recuperar a sessão.")},
        {"an empty reply is no protection", Answer::emptyReply, true,
         QStringLiteral("StateError: Proteção da sessão indisponível.")},
        {"a host without the channel answers nothing", Answer::normal, false,
         QStringLiteral("StateError: Proteção da sessão indisponível.")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        for (bool protecting : {true, false}) {
            // A fresh host for each method, so a removed handler or a scripted answer does not
            // carry over.
            fixtures::SecureSessionHost host;
            host.answer = row.answer;
            // A null handler unregisters the channel, so the message gets no reply at all, unlike
            // the row with an empty one.
            if (!row.withHandler)
                host.messenger.setMessageHandler(WindowsSessionProtector::channelName, nullptr);
            EXPECT_EQ(refusalOf(host, protecting), row.failure);
        }
    }
}

} // namespace
} // namespace pellacorda
