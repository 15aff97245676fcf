/*
 * Appends to one growing buffer whose length doubles as the offset for alignment, so padding has
 * to be written just before the value it aligns.
 */
#include "engine/byte_writer.h"

#include <limits>
#include <stdexcept>

namespace pellacorda::engine {

void ByteWriter::writeByte(std::uint8_t value)
{
    m_buffer.push_back(value);
}

void ByteWriter::writeBytes(std::span<const std::uint8_t> bytes)
{
    m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
}

void ByteWriter::writeLittleEndian(std::uint64_t value, std::size_t byteCount)
{
    // 1000 written as two bytes becomes 0xE8, 0x03.
    for (std::size_t index = 0; index < byteCount; ++index)
        m_buffer.push_back(static_cast<std::uint8_t>(value >> (8 * index)));
}

void ByteWriter::writeSize(std::size_t size)
{
    // 254 and 255 mark the wider forms, so a size of 254 already takes three bytes: 254, 254, 0.
    if (size < 254) {
        writeByte(static_cast<std::uint8_t>(size));
    } else if (size <= std::numeric_limits<std::uint16_t>::max()) {
        writeByte(254);
        writeLittleEndian(size, 2);
    } else if (size <= std::numeric_limits<std::uint32_t>::max()) {
        writeByte(255);
        writeLittleEndian(size, 4);
    } else {
        throw std::invalid_argument("value too long for the standard codec");
    }
}

void ByteWriter::writeAlignment(std::size_t alignment)
{
    // A length of 5 with alignment 8 gains three zeros; alignment must not be zero.
    while (m_buffer.size() % alignment != 0)
        m_buffer.push_back(0);
}

} // namespace pellacorda::engine
