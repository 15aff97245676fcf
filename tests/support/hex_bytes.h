#pragma once

// Byte buffers written the way the codec's layouts are read: hexadecimal pairs.

#include "engine/binary_messenger.h"

#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>

namespace pellacorda::fixtures {

// "0C 02 FF" -> {0x0C, 0x02, 0xFF}; spaces are for reading only.
inline engine::ByteBuffer hex(std::string_view text)
{
    engine::ByteBuffer bytes;
    std::istringstream stream{std::string(text)};
    std::string pair;
    while (stream >> pair)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(pair, nullptr, 16)));
    return bytes;
}

inline engine::ByteBuffer join(std::initializer_list<engine::ByteBuffer> parts)
{
    engine::ByteBuffer joined;
    for (const engine::ByteBuffer &part : parts)
        joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

inline engine::ByteBuffer repeated(std::uint8_t byte, std::size_t count)
{
    return engine::ByteBuffer(count, byte);
}

} // namespace pellacorda::fixtures
