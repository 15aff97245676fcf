/*
 * Turns method calls into messages and back. Outgoing calls are encoded and sent, and the reply is
 * routed to one of three optional handlers; incoming messages are decoded and handed to the call
 * handler with a result object that wraps the reply. In both directions a DecodeError becomes an
 * error answer instead of an exception.
 */
#include "engine/method_channel.h"

#include "engine/decode_error.h"
#include "engine/standard_method_codec.h"

#include <optional>

namespace pellacorda::engine {
namespace {

// Decoding is kept apart from running the handlers, so that a handler's own failure is never
// taken for a malformed reply.
MethodEnvelope envelopeOf(const ByteBuffer &reply)
{
    try {
        return StandardMethodCodec::decodeEnvelope(reply);
    } catch (const DecodeError &error) {
        return MethodError{invalidReplyCode, error.what(), {}};
    }
}

void deliverReply(const MethodReplyHandlers &handlers, const ByteBuffer &reply)
{
    // An empty reply carries no envelope, so it is sorted out before decoding.
    if (reply.empty()) {
        if (handlers.onNotImplemented)
            handlers.onNotImplemented();
        return;
    }
    const MethodEnvelope envelope = envelopeOf(reply);
    if (const auto *error = std::get_if<MethodError>(&envelope)) {
        if (handlers.onError)
            handlers.onError(*error);
    } else if (handlers.onSuccess) {
        handlers.onSuccess(std::get<EncodableValue>(envelope));
    }
}

} // namespace

MethodChannel::MethodChannel(BinaryMessenger &messenger, std::string name)
    : m_messenger(messenger), m_name(std::move(name))
{
}

void MethodChannel::invokeMethod(std::string method,
                                 EncodableValue arguments,
                                 MethodReplyHandlers handlers)
{
    // The callback owns the handlers and does not capture the channel, so a reply can arrive after
    // the channel is gone.
    m_messenger.send(
        m_name, StandardMethodCodec::encodeMethodCall({std::move(method), std::move(arguments)}),
        [handlers = std::move(handlers)](const ByteBuffer &reply) {
            deliverReply(handlers, reply);
        });
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler)
{
    // Wrapping an empty handler in the lambda below would install a receiver that throws when
    // called, instead of removing the current one.
    if (!handler) {
        m_messenger.setMessageHandler(m_name, nullptr);
        return;
    }
    m_messenger.setMessageHandler(
        m_name, [handler = std::move(handler)](const ByteBuffer &message, BinaryReply reply) {
            // Made before decoding, so that a malformed call can be answered through it too.
            const MethodResult result(std::move(reply));
            // The optional carries the call out of the try block, so a DecodeError thrown by the
            // handler is not reported as a malformed call.
            std::optional<MethodCall> call;
            try {
                call = StandardMethodCodec::decodeMethodCall(message);
            } catch (const DecodeError &error) {
                result.error(invalidMethodCallCode, error.what());
                return;
            }
            handler(*call, result);
        });
}

} // namespace pellacorda::engine
