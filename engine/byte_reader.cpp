/*
 * Reads advance one shared position through the message. They all go through readByte or
 * readBytes, which check the length before moving, so a failed check leaves the position
 * unchanged.
 */
#include "engine/byte_reader.h"

#include "engine/decode_error.h"

namespace pellacorda::engine {

void ByteReader::require(std::size_t count) const
{
    // Comparing with what remains avoids the overflow that adding a huge count to the position
    // could cause.
    if (count > remaining())
        throw DecodeError("message truncated");
}

std::uint8_t ByteReader::readByte()
{
    require(1);
    return m_bytes[m_position++];
}

std::span<const std::uint8_t> ByteReader::readBytes(std::size_t count)
{
    require(count);
    const auto bytes = m_bytes.subspan(m_position, count);
    m_position += count;
    return bytes;
}

std::uint64_t ByteReader::readLittleEndian(std::size_t byteCount)
{
    std::uint64_t value = 0;
    const auto bytes = readBytes(byteCount);
    for (std::size_t index = 0; index < byteCount; ++index)
        value |= std::uint64_t{bytes[index]} << (8 * index);
    return value;
}

std::size_t ByteReader::readSize()
{
    const std::uint8_t first = readByte();
    if (first < 254)
        return first;
    // The bytes 254, 0x2C, 0x01 give 300.
    return static_cast<std::size_t>(readLittleEndian(first == 254 ? 2 : 4));
}

void ByteReader::skipAlignment(std::size_t alignment)
{
    // At position 5 with alignment 8, three bytes are skipped; at position 8, none.
    const std::size_t misalignment = m_position % alignment;
    if (misalignment != 0)
        readBytes(alignment - misalignment);
}

} // namespace pellacorda::engine
