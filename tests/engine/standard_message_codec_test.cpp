/*
 * Pins the standard message format byte for byte and checks how the decoder treats input that
 * breaks it. A table of values with their exact bytes and a set of nested samples feed several
 * tests: encoding, round trips, truncation and random changes. Refused bytes must raise
 * DecodeError and no other exception, while a value nested too deeply to encode raises
 * std::invalid_argument.
 */
#include "engine/decode_error.h"
#include "engine/standard_message_codec.h"
#include "support/hex_bytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>

// In the sanitizer build an allocation above 256 MiB aborts the suite, so a decoder that reserved
// memory on a lying size, instead of checking it against the bytes left, fails here.
extern "C" const char *__asan_default_options()
{
    // AddressSanitizer looks this function up by name at startup, so the name and the C linkage
    // must stay as they are. Other builds simply never call it.
    return "max_allocation_size_mb=256";
}

namespace pellacorda::engine {
namespace {

using fixtures::hex;
using fixtures::join;
using fixtures::repeated;

// Lists nested `depth` levels deep around a null.
EncodableValue nestedLists(int depth)
{
    // Built from the inside out without recursion: depth 0 gives the bare null, depth 2 a list
    // holding a list holding null.
    EncodableValue value;
    for (int level = 0; level < depth; ++level)
        value = EncodableList{value};
    return value;
}

struct EncodingRow
{
    const char *name;
    EncodableValue value;
    // The complete message. Padding is counted from its first byte, so these bytes cannot be
    // pasted into another message unchanged.
    ByteBuffer bytes;
};

// Sizes below 254 take one byte; from 254 on, FE announces a uint16, and from 65536 on, FF
// announces a uint32, both little-endian. The rows sit on both sides of each border: 253 is FD,
// 254 is FE FE 00, 65535 is FE FF FF and 65536 is FF 00 00 01 00.
const std::vector<EncodingRow> &encodingRows()
{
    // Wide numbers start at a multiple of their own size. A lone float64 has its tag at offset 0
    // and seven zeros before offset 8. In the list of 7 and 1.5, the header, the int32 and the
    // float tag fill exactly eight bytes, so no padding follows. In the list of 254 int64 values,
    // the tag and size take four bytes and four zeros lead up to offset 8.
    static const std::vector<EncodingRow> rows = {
        {"null", {}, hex("00")},
        {"true", true, hex("01")},
        {"false", false, hex("02")},
        {"int32 one", 1, hex("03 01 00 00 00")},
        {"int32 minus one", -1, hex("03 FF FF FF FF")},
        {"int32 minimum", std::numeric_limits<std::int32_t>::min(), hex("03 00 00 00 80")},
        {"int64 that would fit 32 bits stays int64", std::int64_t{1},
         hex("04 01 00 00 00 00 00 00 00")},
        {"int64 minus two", std::int64_t{-2}, hex("04 FE FF FF FF FF FF FF FF")},
        {"float64 padded to offset 8", 1.5,
         hex("06 00 00 00 00 00 00 00  00 00 00 00 00 00 F8 3F")},
        {"float64 negative zero", -0.0, hex("06 00 00 00 00 00 00 00  00 00 00 00 00 00 00 80")},
        {"empty string", "", hex("07 00")},
        {"string counts UTF-8 bytes", "ção", hex("07 05 C3 A7 C3 A3 6F")},
        {"uint8 list unaligned", std::vector<std::uint8_t>{1, 2, 255}, hex("08 03 01 02 FF")},
        {"int32 list aligned to 4", std::vector<std::int32_t>{1, -1},
         hex("09 02 00 00  01 00 00 00  FF FF FF FF")},
        {"empty int32 list still aligned", std::vector<std::int32_t>{}, hex("09 00 00 00")},
        {"int64 list aligned to 8", std::vector<std::int64_t>{1},
         hex("0A 01 00 00 00 00 00 00  01 00 00 00 00 00 00 00")},
        {"float64 list aligned to 8", std::vector<double>{1.5},
         hex("0B 01 00 00 00 00 00 00  00 00 00 00 00 00 F8 3F")},
        {"empty list", EncodableList{}, hex("0C 00")},
        {"list of int32 and string", EncodableList{1, "a"}, hex("0C 02 03 01 00 00 00 07 01 61")},
        {"empty map", EncodableMap{}, hex("0D 00")},
        {"map keeps insertion order and any key type", EncodableMap{{"a", 1}, {nullptr, true}},
         hex("0D 02 07 01 61 03 01 00 00 00 00 01")},
        {"float64 in a list padded from the message start", EncodableList{true, 1.5},
         hex("0C 02 01 06 00 00 00 00  00 00 00 00 00 00 F8 3F")},
        {"float64 in a list already aligned gets no padding", EncodableList{7, 1.5},
         hex("0C 02 03 07 00 00 00 06  00 00 00 00 00 00 F8 3F")},
        {"int32 list as a map value", EncodableMap{{"k", std::vector<std::int32_t>{1}}},
         hex("0D 01 07 01 6B 09 01 00  01 00 00 00")},
        {"float64 list inside a list", EncodableList{false, std::vector<double>{1.5}},
         hex("0C 02 02 0B 01 00 00 00  00 00 00 00 00 00 F8 3F")},
        {"string of 253 bytes has a one-byte size", std::string(253, 'a'),
         join({hex("07 FD"), repeated('a', 253)})},
        {"string of 254 bytes has a uint16 size", std::string(254, 'a'),
         join({hex("07 FE FE 00"), repeated('a', 254)})},
        {"uint8 list of 65535 bytes has a uint16 size", std::vector<std::uint8_t>(65535, 7),
         join({hex("08 FE FF FF"), repeated(7, 65535)})},
        {"uint8 list of 65536 bytes has a uint32 size", std::vector<std::uint8_t>(65536, 7),
         join({hex("08 FF 00 00 01 00"), repeated(7, 65536)})},
        {"list of 254 values has a uint16 size", EncodableList(254, EncodableValue()),
         join({hex("0C FE FE 00"), repeated(0, 254)})},
        {"int64 list aligned after a uint16 size", std::vector<std::int64_t>(254, 0),
         join({hex("0A FE FE 00 00 00 00 00"), repeated(0, 254 * 8)})},
    };
    return rows;
}

TEST(StandardMessageCodecTest, EncodesEveryTypeByteExactAndDecodesItBack)
{
    for (const EncodingRow &row : encodingRows()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(StandardMessageCodec::encode(row.value), row.bytes);
        EXPECT_TRUE(StandardMessageCodec::decode(row.bytes) == row.value);
    }
}

TEST(StandardMessageCodecTest, DecodingKeepsIntegerWidthAndNegativeZero)
{
    const EncodableValue small = StandardMessageCodec::decode(hex("04 05 00 00 00 00 00 00 00"));
    // The value 5 would fit an int32, but the tag 04 says int64 and that type must survive, or
    // encoding it again would give other bytes.
    ASSERT_TRUE(small.is<std::int64_t>());
    EXPECT_EQ(small.get<std::int64_t>(), 5);

    const EncodableValue zero =
        StandardMessageCodec::decode(hex("06 00 00 00 00 00 00 00  00 00 00 00 00 00 00 80"));
    // Negative zero compares equal to zero, so an ordinary comparison would not notice a lost
    // sign.
    EXPECT_TRUE(std::signbit(zero.get<double>()));
}

// Values that together use every type, at several depths and alignments.
const std::vector<EncodableValue> &sampleValues()
{
    // The id is 2^53 + 1, which a double cannot hold, so a detour through floating point would
    // change it. The last sample sits exactly on the nesting limit. A NaN would not suit this set,
    // because it is unequal to itself and the round trip compares values.
    static const std::vector<EncodableValue> samples = {
        EncodableMap{{"name", "Balcão"},
                     {"text", "\x1b@Total R$ 10,00\n"},
                     {"paperWidthMm", 80},
                     {"marginDots", 32},
                     {"id", std::int64_t{9007199254740993}}},
        EncodableList{nullptr, true, false, std::numeric_limits<std::int64_t>::min(),
                      std::numeric_limits<double>::infinity(), std::vector<std::uint8_t>{0, 255},
                      std::vector<std::int32_t>{std::numeric_limits<std::int32_t>::max()},
                      std::vector<std::int64_t>{-1, 2}, std::vector<double>{-2.25, 1e300},
                      EncodableMap{{EncodableList{1}, EncodableMap{{2.5, "x"}}}}},
        EncodableList{"a", 0.5, "bc", std::vector<double>{0.25}, std::int64_t{3}, 1.0},
        nestedLists(StandardMessageCodec::maxNestingDepth),
    };
    return samples;
}

TEST(StandardMessageCodecTest, RoundTripsNestedValuesByteExact)
{
    for (const EncodableValue &value : sampleValues()) {
        const ByteBuffer bytes = StandardMessageCodec::encode(value);
        const EncodableValue decoded = StandardMessageCodec::decode(bytes);
        EXPECT_TRUE(decoded == value);
        // Comparing the bytes again also catches differences that value equality can hide, such as
        // the sign of a zero.
        EXPECT_EQ(StandardMessageCodec::encode(decoded), bytes);
    }
}

TEST(StandardMessageCodecTest, MapWithRepeatedKeysRoundTripsAndFindsTheFirst)
{
    // Two pairs with the same key "k", first with the int32 1, then with 2. Both must be kept in
    // order, since dropping one would change the bytes on the way back, and a lookup gives the
    // first.
    const ByteBuffer bytes = hex("0D 02 07 01 6B 03 01 00 00 00 07 01 6B 03 02 00 00 00");
    const EncodableValue decoded = StandardMessageCodec::decode(bytes);
    const auto &map = decoded.get<EncodableMap>();
    EXPECT_EQ(map.size(), 2u);
    EXPECT_TRUE(*map.find("k") == 1);
    EXPECT_EQ(StandardMessageCodec::encode(decoded), bytes);
}

TEST(StandardMessageCodecTest, RefusesMalformedBytes)
{
    struct Row
    {
        const char *name;
        ByteBuffer bytes;
    };
    // Claimed sizes are measured against what is left. A list element takes at least one byte and
    // a map pair at least two, so two pairs with three bytes remaining are refused. The int32 list
    // claims 0x3FFFFFFF elements, nearly 4 GiB at four bytes each, with only a few bytes behind
    // it.
    const std::vector<Row> rows = {
        {"empty message", {}},
        {"unknown type 5", hex("05")},
        {"unknown type 14", hex("0E 00")},
        {"unknown type 255", hex("FF")},
        {"bytes after the value", hex("00 00")},
        {"bytes after a complete list", hex("0C 01 00 01")},
        {"int32 cut short", hex("03 01 00 00")},
        {"float64 padding missing", hex("06 00 00")},
        {"uint16 size cut short", hex("07 FE 01")},
        {"uint32 size cut short", hex("07 FF 01 00 00")},
        {"string longer than the message", hex("07 05 61 62")},
        {"uint8 list claiming 4 GiB", hex("08 FF FF FF FF FF 00")},
        {"int32 list claiming more than remains", hex("09 FF FF FF FF 3F 00 00 00 00 00 00")},
        {"int64 list claiming more than remains", hex("0A 02 00 00 00 00 00 00  01 00 00 00")},
        {"float64 list claiming more than remains", hex("0B FF FF FF FF 1F 00 00")},
        {"list claiming more elements than bytes", hex("0C FF FF FF FF FF 00 00")},
        {"map claiming more pairs than bytes", hex("0D 02 00 00 00")},
        {"map claiming 4 Gi pairs", hex("0D FF FF FF FF FF 00 00")},
        {"map with a key and no value", hex("0D 01 00")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_THROW(StandardMessageCodec::decode(row.bytes), DecodeError);
    }
}

TEST(StandardMessageCodecTest, BoundsNestingDepthBothWays)
{
    const int limit = StandardMessageCodec::maxNestingDepth;
    ByteBuffer atLimit;
    // Each level is a list with one element, 0C 01, and the closing null makes the message
    // complete, so depth alone decides the outcome.
    for (int level = 0; level < limit; ++level)
        atLimit.insert(atLimit.end(), {0x0C, 0x01});
    atLimit.push_back(0x00);
    EXPECT_NO_THROW(StandardMessageCodec::decode(atLimit));

    // One more level, and a hostile buffer of a million nested maps, fail without recursing.
    ByteBuffer beyondLimit = join({hex("0C 01"), atLimit});
    EXPECT_THROW(StandardMessageCodec::decode(beyondLimit), DecodeError);
    // Each step opens a map of one pair with a null key, whose value is the next map. The message
    // also ends without a last value, but a decoder that recursed without a limit would exhaust
    // the stack before getting there.
    ByteBuffer hostile;
    for (int level = 0; level < 1'000'000; ++level)
        hostile.insert(hostile.end(), {0x0D, 0x01, 0x00});
    EXPECT_THROW(StandardMessageCodec::decode(hostile), DecodeError);

    // Too much depth when encoding is an error in the caller's value, hence another exception type
    // than for received bytes.
    EXPECT_THROW(StandardMessageCodec::encode(nestedLists(limit + 1)), std::invalid_argument);
    // Maps count as levels too: the map around a value already at the limit is one too many.
    EXPECT_THROW(StandardMessageCodec::encode(EncodableMap{{"k", nestedLists(limit)}}),
                 std::invalid_argument);
}

// A message is exactly one value with nothing after it, so no shorter prefix of it can be
// complete.
TEST(StandardMessageCodecTest, EveryTruncationOfAValidEncodingIsRefused)
{
    std::vector<ByteBuffer> encodings;
    for (const EncodableValue &value : sampleValues())
        encodings.push_back(StandardMessageCodec::encode(value));
    for (const EncodingRow &row : encodingRows()) {
        // A row is decoded once for every possible cut, so the one with 65542 bytes would cost as
        // many decodes, each on a new copy. The limit leaves out the two large uint8 lists and the
        // int64 list of 2040 bytes.
        if (row.bytes.size() < 1000)
            encodings.push_back(row.bytes);
    }
    for (const ByteBuffer &bytes : encodings) {
        // Starts with the empty message and stops one byte short of the full one, which would
        // decode.
        for (std::size_t length = 0; length < bytes.size(); ++length) {
            // Copied, so that the sanitizer sees a read past the cut.
            const ByteBuffer truncated(bytes.begin(), bytes.begin() + length);
            EXPECT_THROW(StandardMessageCodec::decode(truncated), DecodeError) << length;
        }
    }
}

// Anything decoded from arbitrary bytes is a value the encoder can carry again.
void expectDecodedOrRefused(const ByteBuffer &bytes)
{
    try {
        const EncodableValue value = StandardMessageCodec::decode(bytes);
        // A failure of the second pass is reported here and cannot slip into the catch below,
        // which is meant for the first decode. The values are not compared, because random bytes
        // may hold a NaN.
        EXPECT_NO_THROW(StandardMessageCodec::decode(StandardMessageCodec::encode(value)));
    } catch (const DecodeError &) {
    }
}

TEST(StandardMessageCodecTest, ArbitraryBytesDecodeOrRaiseTheDecodeError)
{
    // The fixed seed makes the generator repeat its sequence on each run. The lengths drawn
    // through the distribution can still differ between standard libraries.
    std::mt19937 generator(20240611);
    // Mostly type tags and size markers, so that the bytes reach deep into the decoder.
    const std::vector<std::uint8_t> likelyBytes = {0,  1,  2,  3,  4,  6,    7,    8,   9,
                                                   10, 11, 12, 13, 14, 0x7F, 0xFE, 0xFF};
    for (int round = 0; round < 5000; ++round) {
        // Between 0 and 48 bytes, so the empty message turns up as well.
        ByteBuffer bytes(std::uniform_int_distribution<std::size_t>(0, 48)(generator));
        // Even rounds draw from the likely bytes, odd rounds from the full range.
        const bool biased = round % 2 == 0;
        for (std::uint8_t &byte : bytes)
            byte = biased ? likelyBytes[generator() % likelyBytes.size()]
                          : static_cast<std::uint8_t>(generator());
        expectDecodedOrRefused(bytes);
    }

    // Valid encodings with a few bytes changed.
    std::vector<ByteBuffer> encodings;
    for (const EncodableValue &value : sampleValues())
        encodings.push_back(StandardMessageCodec::encode(value));
    for (int round = 0; round < 5000; ++round) {
        // A copy, so changes do not pile up in the stored encodings. Each encoding has at least
        // its tag byte, so the remainder below never divides by zero.
        ByteBuffer bytes = encodings[generator() % encodings.size()];
        // The three positions may coincide and a new byte may equal the old one, so a buffer can
        // stay valid; decoding it is as good an outcome as refusing it.
        for (int change = 0; change < 3; ++change)
            bytes[generator() % bytes.size()] = static_cast<std::uint8_t>(generator());
        expectDecodedOrRefused(bytes);
    }
}

} // namespace
} // namespace pellacorda::engine
