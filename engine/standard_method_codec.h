#pragma once

#include "engine/binary_messenger.h"
#include "engine/encodable_value.h"
#include "engine/method_call.h"
#include "engine/method_error.h"

#include <cstdint>
#include <span>
#include <variant>

namespace pellacorda::engine {

// The answer an envelope carries: the result of a success or the error.
using MethodEnvelope = std::variant<EncodableValue, MethodError>;

// Method calls and their reply envelopes over the standard message codec. A call is the method's
// name (a string value) followed by the argument value. A success envelope is the byte 0 and the
// result; an error envelope is the byte 1, the code (string), the message (string or null) and
// the details. An empty reply, "not implemented", is not an envelope.
class StandardMethodCodec
{
public:
    // Throws std::invalid_argument for a value the message codec cannot carry.
    static ByteBuffer encodeMethodCall(const MethodCall &call);
    // Throws DecodeError unless the bytes are exactly a string and one more value.
    static MethodCall decodeMethodCall(std::span<const std::uint8_t> bytes);

    static ByteBuffer encodeSuccessEnvelope(const EncodableValue &result);
    static ByteBuffer encodeErrorEnvelope(const MethodError &error);
    // Throws DecodeError for anything but one complete envelope, the empty reply included.
    static MethodEnvelope decodeEnvelope(std::span<const std::uint8_t> bytes);
};

} // namespace pellacorda::engine
