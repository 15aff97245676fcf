/*
 * Checks the UTF-8 to code page 850 conversion in two ways. One test walks the basic plane from
 * U+0080 up, builds each character's UTF-8 form and demands the same answer as the C library's
 * iconv, be it a byte or a refusal. The other uses fixed texts for what that walk leaves out:
 * ASCII with control bytes, malformed UTF-8, a character beyond the plane and empty text.
 */
#include "host/code_page_850.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <cerrno>
#include <string>

namespace pellacorda::host {
namespace {

// Writes at most three bytes, so it holds only up to U+FFFF. For U+00E7 the middle branch gives
// 0xC0 | 3 = C3 and 0x80 | 0x27 = A7.
std::string utf8Of(char32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    return out;
}

// What the C library's converter makes of one character: its byte, or nothing when code page 850
// has no exact equivalent.
std::optional<std::vector<std::uint8_t>> iconvCp850(iconv_t converter, const std::string &utf8)
{
    // Puts the converter back in its initial state, so that a character refused earlier cannot
    // affect this one.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    // iconv wants a pointer to writable input and moves it forward, hence the copy.
    std::string input = utf8;
    char *in = input.data();
    std::size_t inLeft = input.size();
    char output[8];
    char *out = output;
    std::size_t outLeft = sizeof(output);
    if (iconv(converter, &in, &inLeft, &out, &outLeft) == std::size_t(-1))
        return std::nullopt;
    // iconv has moved out past the last byte written, so the range holds just the result.
    return std::vector<std::uint8_t>(output, out);
}

TEST(CodePage850Test, AgreesWithTheSystemConverterOnEveryCharacterOfTheBasicPlane)
{
    const iconv_t converter = iconv_open("CP850", "UTF-8");
    ASSERT_NE(converter, iconv_t(-1)) << "the C library has no CP850 converter";
    int mappable = 0;
    for (char32_t c = 0x80; c <= 0xFFFF; ++c) {
        // Surrogates are not characters and have no valid UTF-8 form, though utf8Of would encode
        // them.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const std::string text = utf8Of(c);
        const auto expected = iconvCp850(converter, text);
        // ASSERT ends the walk at the first difference instead of reporting thousands.
        ASSERT_EQ(encodeCodePage850(text), expected) << "U+" << std::hex << std::uint32_t(c);
        mappable += expected.has_value();
    }
    iconv_close(converter);
    EXPECT_EQ(mappable, 128); // every byte from 0x80 up has its one character
}

TEST(CodePage850Test, ConvertsReceiptTextAndRefusesWhatItCannotPrintExactly)
{
    using Bytes = std::vector<std::uint8_t>;
    struct Row
    {
        const char *name;
        std::string utf8;
        std::optional<Bytes> expected;
    };
    // The explicit length 7 keeps the final zero byte, which would otherwise end the string. The
    // literal is split after \x1B because the E that follows is a hex digit and would join the
    // escape. One bad character refuses the whole text, while empty text succeeds with no bytes.
    const Row rows[] = {
        {"ASCII and ESC/POS commands pass unchanged",
         std::string("\x1B"
                     "E\x01"
                     "OK\n\x00",
                     7),
         Bytes{0x1B, 'E', 0x01, 'O', 'K', '\n', 0x00}},
        {"Portuguese letters", "ção é Ê", Bytes{0x87, 0xC6, 'o', ' ', 0x82, ' ', 0xD2}},
        {"euro sign has no place in the table", "R$ 1 €", std::nullopt},
        {"no best-fit substitute for a curly quote",
         "\xE2\x80\x9C"
         "x",
         std::nullopt},
        {"character outside the basic plane", "\xF0\x9F\x98\x80", std::nullopt},
        {"bytes that are not UTF-8", "caf\xE9", std::nullopt},
        {"truncated sequence", "\xC3", std::nullopt},
        {"overlong form of a slash", "\xC0\xAF", std::nullopt},
        {"encoded surrogate", "\xED\xA0\x80", std::nullopt},
        {"empty text", "", Bytes{}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(encodeCodePage850(row.utf8), row.expected);
    }
}

} // namespace
} // namespace pellacorda::host
