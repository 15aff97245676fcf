#include "engine/method_result.h"

#include "engine/standard_method_codec.h"

#include <utility>

namespace pellacorda::engine {

MethodResult::MethodResult(BinaryReply reply)
    : m_reply(std::make_shared<BinaryReply>(std::move(reply)))
{
}

// Each answer checks before encoding, so an ignored answer costs nothing; a value that cannot be
// encoded throws before the call counts as answered.
void MethodResult::success(const EncodableValue &result) const
{
    if (!answered())
        answer(StandardMethodCodec::encodeSuccessEnvelope(result));
}

void MethodResult::error(const std::string &code,
                         const std::optional<std::string> &message,
                         const EncodableValue &details) const
{
    if (!answered())
        answer(StandardMethodCodec::encodeErrorEnvelope({code, message, details}));
}

void MethodResult::notImplemented() const
{
    if (!answered())
        answer({});
}

void MethodResult::answer(const ByteBuffer &reply) const
{
    // Released before it runs: the reply may hold the caller's state, and it must never run twice.
    const BinaryReply send = std::exchange(*m_reply, nullptr);
    send(reply);
}

} // namespace pellacorda::engine
