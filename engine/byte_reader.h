#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace pellacorda::engine {

// Reads one message of the standard codec without ever reading past its end: every read that
// would go beyond the last byte throws DecodeError instead.
class ByteReader
{
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::size_t remaining() const { return m_bytes.size() - m_position; }
    bool atEnd() const { return remaining() == 0; }

    std::uint8_t readByte();
    // A view into the message, valid as long as the message is.
    std::span<const std::uint8_t> readBytes(std::size_t count);
    // `byteCount` bytes (at most 8), least significant first.
    std::uint64_t readLittleEndian(std::size_t byteCount);
    // The codec's size encoding (see ByteWriter::writeSize).
    std::size_t readSize();
    // Skips the padding up to the next offset from the message's start that is a multiple of
    // `alignment`. As in the standard codec, the padding bytes' contents are not checked.
    void skipAlignment(std::size_t alignment);

private:
    void require(std::size_t count) const;

    std::span<const std::uint8_t> m_bytes;
    std::size_t m_position = 0;
};

} // namespace pellacorda::engine
