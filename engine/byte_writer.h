#pragma once

#include "engine/binary_messenger.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace pellacorda::engine {

// Builds one message of the standard codec: little-endian numbers, the codec's size encoding and
// zero padding that aligns a value to its offset from the start of the message.
class ByteWriter
{
public:
    void writeByte(std::uint8_t value);
    void writeBytes(std::span<const std::uint8_t> bytes);
    // The low `byteCount` bytes of `value`, least significant first.
    void writeLittleEndian(std::uint64_t value, std::size_t byteCount);
    // One byte below 254; 254 and a uint16 up to 0xFFFF; 255 and a uint32 above. Throws
    // std::invalid_argument for sizes that do not fit 32 bits.
    void writeSize(std::size_t size);
    // Zero bytes until the message's length is a multiple of `alignment`.
    void writeAlignment(std::size_t alignment);

    ByteBuffer takeBuffer() { return std::move(m_buffer); }

private:
    ByteBuffer m_buffer;
};

} // namespace pellacorda::engine
