#pragma once

#include "engine/binary_messenger.h"
#include "engine/byte_reader.h"
#include "engine/byte_writer.h"
#include "engine/encodable_value.h"

#include <cstdint>
#include <span>

namespace pellacorda::engine {

// The engine's standard binary encoding of values: one type byte, then the value, little-endian.
// A float64 and the elements of numeric lists are aligned to their size, counted from the start
// of the whole message.
class StandardMessageCodec
{
public:
    // Lists and maps nest at most this deep, both ways, so that hostile bytes cannot exhaust the
    // stack.
    static constexpr int maxNestingDepth = 256;

    // Throws std::invalid_argument for a value the format cannot carry (nested too deeply, or
    // longer than 2^32 - 1 elements).
    static ByteBuffer encode(const EncodableValue &value);
    // Exactly one value: malformed or truncated bytes, and bytes left after the value, throw
    // DecodeError.
    static EncodableValue decode(std::span<const std::uint8_t> bytes);

    // One value within a longer message, for codecs that build on this one.
    static void writeValue(ByteWriter &writer, const EncodableValue &value);
    static EncodableValue readValue(ByteReader &reader);
};

} // namespace pellacorda::engine
