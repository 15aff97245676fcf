/*
 * Runs method calls through a local messenger and checks what the caller gets back. Two channels
 * with the same name on one messenger are the two ends: one holds the handler, the other invokes.
 * Answers come on a later turn of the event loop, so the tests invoke, turn the loop until the log
 * has its replies, and only then compare. Raw bytes sent past the channel cover calls and replies
 * that cannot be decoded.
 */
#include "engine/local_binary_messenger.h"
#include "engine/method_channel.h"
#include "engine/standard_method_codec.h"
#include "support/hex_bytes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

namespace pellacorda::engine {
namespace {

// What the caller saw, each reply written as a list: ["success", value],
// ["error", code, message or null, details] or ["notImplemented"].
struct ReplyLog
{
    // Kept in order of arrival and never overwritten, so an unwanted second answer shows up as an
    // extra entry.
    std::vector<EncodableValue> replies;

    // The callbacks hold a pointer to this log, so it must stay in place until the pending replies
    // have arrived.
    MethodReplyHandlers handlers()
    {
        return {
            [this](const EncodableValue &result) {
                replies.push_back(EncodableList{"success", result});
            },
            [this](const MethodError &error) {
                // A missing message is stored as null, which keeps it distinct from an empty text.
                replies.push_back(EncodableList{
                    "error", error.code, error.message ? EncodableValue(*error.message) : nullptr,
                    error.details});
            },
            [this] { replies.push_back(EncodableList{"notImplemented"}); },
        };
    }
};

// Turns the event loop until `done` holds or the time is up.
bool processEventsUntil(const std::function<bool()> &done, int milliseconds = 1000)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done() && elapsed.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more after the time is up, so a condition met during the last turn still counts.
    return done();
}

TEST(MethodChannelTest, CallerSeesWhatTheHandlerAnswers)
{
    struct Row
    {
        const char *name;
        MethodCallHandler handler;
        std::vector<EncodableValue> expected;
    };
    const std::vector<Row> rows = {
        {"answer given later on the event loop",
         [](const MethodCall &call, MethodResult result) {
             // The handler has returned by the time the timer fires, so the call and the result
             // are captured by value.
             QTimer::singleShot(5, [call, result] {
                 result.success(EncodableList{call.method, call.arguments});
             });
         },
         {EncodableList{"success", EncodableList{"receipt", EncodableMap{{"areaDots", 575}}}}}},
        {"error with message and details",
         [](const MethodCall &, MethodResult result) {
             result.error("invalid_printer", "Selecione uma impressora.", 7);
         },
         {EncodableList{"error", "invalid_printer", "Selecione uma impressora.", 7}}},
        {"error without message",
         [](const MethodCall &, MethodResult result) { result.error("spooler_error"); },
         {EncodableList{"error", "spooler_error", nullptr, nullptr}}},
        {"not implemented by the handler",
         [](const MethodCall &, MethodResult result) { result.notImplemented(); },
         {EncodableList{"notImplemented"}}},
        {"only the first of several answers counts",
         [](const MethodCall &, MethodResult result) {
             // Four answers are tried through two copies of one result, the last on a later turn.
             // Only the first, 1, may reach the caller, so the copies must share the knowledge
             // that an answer was given.
             const MethodResult copy = result;
             result.success(1);
             copy.error("late");
             result.notImplemented();
             QTimer::singleShot(0, [copy] { copy.success(2); });
         },
         {EncodableList{"success", 1}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        LocalBinaryMessenger messenger;
        MethodChannel receiver(messenger, "pellacorda/printer");
        receiver.setMethodCallHandler(row.handler);
        ReplyLog log;
        // The calling channel is a temporary that is gone before the reply arrives, so a pending
        // call must not depend on it.
        MethodChannel(messenger, "pellacorda/printer")
            .invokeMethod("receipt", EncodableMap{{"areaDots", 575}}, log.handlers());
        EXPECT_TRUE(log.replies.empty()); // delivered on a later turn of the event loop

        ASSERT_TRUE(processEventsUntil([&log] { return !log.replies.empty(); }));
        // The wait above stops at the first reply; this one always runs its full 20 ms, so that a
        // second answer would be in the log before the sizes are compared.
        processEventsUntil([] { return false; }, 20); // for answers that must not arrive
        ASSERT_EQ(log.replies.size(), row.expected.size());
        for (std::size_t index = 0; index < row.expected.size(); ++index)
            EXPECT_TRUE(log.replies[index] == row.expected[index]) << index;
    }
}

// Covers a name that never had a handler and one whose handler was taken away. The removed handler
// would have answered success, so a removal without effect would show in the reply.
TEST(MethodChannelTest, ChannelWithoutHandlerAnswersNotImplemented)
{
    LocalBinaryMessenger messenger;
    MethodChannel removed(messenger, "pellacorda/secure_session");
    removed.setMethodCallHandler([](const MethodCall &, MethodResult result) { result.success(); });
    removed.setMethodCallHandler(nullptr);

    ReplyLog log;
    MethodChannel(messenger, "pellacorda/unknown").invokeMethod("protect", {}, log.handlers());
    removed.invokeMethod("protect", {}, log.handlers());
    ASSERT_TRUE(processEventsUntil([&log] { return log.replies.size() == 2; }));
    for (const EncodableValue &reply : log.replies)
        EXPECT_TRUE(reply == EncodableList{"notImplemented"});
}

TEST(MethodChannelTest, BytesThatAreNotACallOrAnEnvelopeGetAnError)
{
    LocalBinaryMessenger messenger;
    bool handlerRan = false;
    MethodChannel(messenger, "calls")
        .setMethodCallHandler([&handlerRan](const MethodCall &, MethodResult result) {
            handlerRan = true;
            result.success();
        });
    // Set on the messenger directly, so the bytes go out unencoded. A reply envelope starts with 0
    // for success or 1 for an error; 2 is neither.
    messenger.setMessageHandler(
        "replies", [](const ByteBuffer &, BinaryReply reply) { reply(fixtures::hex("02 00")); });

    MethodEnvelope callReply;
    bool callAnswered = false;
    // The bytes are two well-formed values, the int32 1 and a null, but a call must begin with its
    // method name as a string.
    messenger.send("calls", fixtures::hex("03 01 00 00 00 00"), [&](const ByteBuffer &reply) {
        callReply = StandardMethodCodec::decodeEnvelope(reply);
        callAnswered = true;
    });
    ReplyLog log;
    MethodChannel(messenger, "replies").invokeMethod("m", {}, log.handlers());

    ASSERT_TRUE(processEventsUntil([&] { return callAnswered && !log.replies.empty(); }));
    // A call that cannot be decoded is answered with an error before the handler is reached.
    EXPECT_FALSE(handlerRan);
    ASSERT_TRUE(std::holds_alternative<MethodError>(callReply));
    EXPECT_EQ(std::get<MethodError>(callReply).code, invalidMethodCallCode);
    const auto &reply = log.replies.front().get<EncodableList>();
    EXPECT_TRUE(reply[0] == "error");
    EXPECT_TRUE(reply[1] == invalidReplyCode);
}

} // namespace
} // namespace pellacorda::engine
