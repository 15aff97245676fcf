/*
 * Decodes UTF-8 one code point at a time and maps each to a single byte: ASCII directly, the rest
 * by its position in upperHalf. The first malformed sequence or unmapped character abandons the
 * whole text, so no partial result gets out.
 */
#include "host/code_page_850.h"

#include <algorithm>
#include <array>

namespace pellacorda::host {
namespace {

// The characters of bytes 0x80..0xFF, in byte order.
constexpr std::array<char16_t, 128> upperHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, //
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, //
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, //
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, //
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, //
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, //
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, //
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, //
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, //
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, //
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, //
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, //
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8, //
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0, //
};

// Lies outside the range of char16_t, so it matches no table entry; the caller's failed lookup
// therefore covers malformed input as well.
constexpr char32_t invalid = 0xFFFFFFFF;

// Reads one strictly formed UTF-8 sequence at `at` and moves past it; overlong forms, surrogates
// and values above U+10FFFF are invalid.
char32_t nextCodePoint(std::string_view text, std::size_t &at)
{
    // The caller must ensure that `at` is inside the text, since the lead byte is read without a
    // check.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at++);
    if (lead < 0x80)
        return lead;
    int length = 0;
    char32_t value = 0;
    char32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 1, value = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 2, value = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 3, value = lead & 0x07, smallest = 0x10000;
    } else {
        // Reached by a stray continuation byte (0x80 to 0xBF) and by lead bytes from 0xF8 up.
        return invalid;
    }
    for (int i = 0; i < length; ++i) {
        if (at >= text.size() || (byte(at) & 0xC0) != 0x80)
            return invalid;
        // For the bytes C3 A9 the lead leaves 3, and (3 << 6) | 0x29 gives 0xE9.
        value = (value << 6) | (byte(at++) & 0x3F);
    }
    // `smallest` catches overlong forms: C0 80 decodes to 0, which is below 0x80.
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return invalid;
    return value;
}

} // namespace

std::optional<std::vector<std::uint8_t>> encodeCodePage850(std::string_view utf8)
{
    std::vector<std::uint8_t> bytes;
    // Enough for the whole result, as each character takes at least one byte in UTF-8 and gives
    // one here.
    bytes.reserve(utf8.size());
    std::size_t at = 0;
    while (at < utf8.size()) {
        const char32_t character = nextCodePoint(utf8, at);
        if (character < 0x80) {
            bytes.push_back(static_cast<std::uint8_t>(character));
            continue;
        }
        const auto found = std::find(upperHalf.begin(), upperHalf.end(), character);
        if (found == upperHalf.end())
            return std::nullopt;
        // U+00E9 is at index 2 of the table and so becomes 0x82.
        bytes.push_back(static_cast<std::uint8_t>(0x80 + (found - upperHalf.begin())));
    }
    return bytes;
}

} // namespace pellacorda::host
