/*
 * Frames method calls and replies by writing several standard values back to back into one buffer.
 * No field names or counts are sent, so each decoder must read the values in exactly the order its
 * encoder wrote them, and it calls requireEnd last to reject surplus bytes. Type mismatches and
 * leftovers surface as DecodeError.
 */
#include "engine/standard_method_codec.h"

#include "engine/decode_error.h"
#include "engine/standard_message_codec.h"

namespace pellacorda::engine {
namespace {

constexpr std::uint8_t successEnvelope = 0;
constexpr std::uint8_t errorEnvelope = 1;

void requireEnd(const ByteReader &reader)
{
    if (!reader.atEnd())
        throw DecodeError("bytes left after the message");
}

std::string readString(ByteReader &reader, const char *what)
{
    EncodableValue value = StandardMessageCodec::readValue(reader);
    if (!value.is<std::string>())
        throw DecodeError(std::string(what) + " is not a string");
    return value.get<std::string>();
}

MethodError readError(ByteReader &reader)
{
    MethodError error;
    error.code = readString(reader, "error code");
    EncodableValue message = StandardMessageCodec::readValue(reader);
    // An absent message travels as null, while an empty string remains a present but empty
    // message; other types are refused.
    if (const auto *text = message.getIf<std::string>())
        error.message = *text;
    else if (!message.isNull())
        throw DecodeError("error message is neither a string nor null");
    error.details = StandardMessageCodec::readValue(reader);
    return error;
}

} // namespace

ByteBuffer StandardMethodCodec::encodeMethodCall(const MethodCall &call)
{
    ByteWriter writer;
    StandardMessageCodec::writeValue(writer, call.method);
    // Written even when the arguments are null, because decodeMethodCall expects a second value.
    StandardMessageCodec::writeValue(writer, call.arguments);
    return writer.takeBuffer();
}

MethodCall StandardMethodCodec::decodeMethodCall(std::span<const std::uint8_t> bytes)
{
    ByteReader reader(bytes);
    MethodCall call;
    call.method = readString(reader, "method name");
    call.arguments = StandardMessageCodec::readValue(reader);
    requireEnd(reader);
    return call;
}

ByteBuffer StandardMethodCodec::encodeSuccessEnvelope(const EncodableValue &result)
{
    ByteWriter writer;
    writer.writeByte(successEnvelope);
    // The value shares the writer with the envelope byte, so alignment counts from that byte: a
    // double result has its tag at byte 1, padding in bytes 2 to 7 and its number from byte 8.
    // Encoding it separately and appending it would misplace the padding.
    StandardMessageCodec::writeValue(writer, result);
    return writer.takeBuffer();
}

ByteBuffer StandardMethodCodec::encodeErrorEnvelope(const MethodError &error)
{
    ByteWriter writer;
    writer.writeByte(errorEnvelope);
    StandardMessageCodec::writeValue(writer, error.code);
    StandardMessageCodec::writeValue(writer, error.message ? EncodableValue(*error.message)
                                                           : EncodableValue());
    StandardMessageCodec::writeValue(writer, error.details);
    return writer.takeBuffer();
}

MethodEnvelope StandardMethodCodec::decodeEnvelope(std::span<const std::uint8_t> bytes)
{
    ByteReader reader(bytes);
    MethodEnvelope envelope;
    // An empty reply has no byte to read and throws here, so "not implemented" must be recognised
    // before decoding.
    switch (reader.readByte()) {
    case successEnvelope:
        envelope = StandardMessageCodec::readValue(reader);
        break;
    case errorEnvelope:
        envelope = readError(reader);
        break;
    default:
        throw DecodeError("unknown envelope type");
    }
    requireEnd(reader);
    return envelope;
}

} // namespace pellacorda::engine
