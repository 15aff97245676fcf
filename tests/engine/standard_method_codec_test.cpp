/*
 * Pins the byte layout of method calls and reply envelopes, and the decoder's refusal of input
 * that departs from it. Two table tests encode a value, compare the result with hand-written
 * bytes, then decode those same bytes and compare the parts with the original. Two further tests
 * pass broken input through a common decoder function type and expect DecodeError: one from a
 * table of malformed rows, the other by cutting valid encodings at each shorter length. The tests
 * share no mutable state, so their order does not matter.
 */
#include "engine/decode_error.h"
#include "engine/standard_method_codec.h"
#include "support/hex_bytes.h"

#include <gtest/gtest.h>

#include <functional>

namespace pellacorda::engine {
namespace {

using fixtures::hex;

TEST(StandardMethodCodecTest, EncodesMethodCallsByteExactAndDecodesThemBack)
{
    struct Row
    {
        const char *name;
        MethodCall call;
        ByteBuffer bytes;
    };
    // Padding is counted from the first byte of the whole message, not from the value. In the
    // float64 row 07 01 6D fills offsets 0 to 2 and the type byte 06 sits at 3, so four zero bytes
    // follow to bring the eight bytes of 1.5 to offset 8. Numbers are little-endian: 575 is 0x023F
    // and is written 3F 02 00 00.
    const std::vector<Row> rows = {
        {"call without arguments carries null", {"list", {}}, hex("07 04 6C 69 73 74 00")},
        {"call with a string", {"test", "P"}, hex("07 04 74 65 73 74 07 01 50")},
        {"float64 argument aligned from the call's start",
         {"m", 1.5},
         hex("07 01 6D 06 00 00 00 00  00 00 00 00 00 00 F8 3F")},
        {"map argument",
         {"receipt", EncodableMap{{"areaDots", 575}}},
         hex("07 07 72 65 63 65 69 70 74  0D 01 07 08 61 72 65 61 44 6F 74 73 03 3F 02 00 00")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(StandardMethodCodec::encodeMethodCall(row.call), row.bytes);
        // The decoder gets the hand-written bytes, not the encoder's output, so a mistake made
        // alike in both directions cannot cancel itself out.
        const MethodCall decoded = StandardMethodCodec::decodeMethodCall(row.bytes);
        EXPECT_EQ(decoded.method, row.call.method);
        EXPECT_TRUE(decoded.arguments == row.call.arguments);
    }
}

TEST(StandardMethodCodecTest, EncodesEnvelopesByteExactAndDecodesThemBack)
{
    struct Row
    {
        const char *name;
        MethodEnvelope envelope;
        ByteBuffer bytes;
    };
    // The leading envelope byte counts towards alignment. With 00 06 at offsets 0 and 1, the
    // float64 needs six padding bytes to reach offset 8; in the int32 list 00 09 01 ends at offset
    // 2, so one zero byte brings the element to offset 4. An error carries code, message and
    // details in that order, and an absent message or details still takes a null byte.
    const std::vector<Row> rows = {
        {"success with null", EncodableValue(), hex("00 00")},
        {"success with float64 aligned from the envelope's start", EncodableValue(1.5),
         hex("00 06 00 00 00 00 00 00  00 00 00 00 00 00 F8 3F")},
        {"success with an int32 list aligned after the envelope byte",
         EncodableValue(std::vector<std::int32_t>{5}), hex("00 09 01 00  05 00 00 00")},
        {"error without message or details", MethodError{"e", std::nullopt, {}},
         hex("01 07 01 65 00 00")},
        {"error with message and details", MethodError{"c", "m", 3},
         hex("01 07 01 63 07 01 6D 03 03 00 00 00")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Null for a success row; the pointer picks the encoder here and the comparison further
        // down.
        const auto *error = std::get_if<MethodError>(&row.envelope);
        const ByteBuffer encoded = error ? StandardMethodCodec::encodeErrorEnvelope(*error)
                                         : StandardMethodCodec::encodeSuccessEnvelope(
                                               std::get<EncodableValue>(row.envelope));
        EXPECT_EQ(encoded, row.bytes);

        const MethodEnvelope decoded = StandardMethodCodec::decodeEnvelope(row.bytes);
        // Has to hold before the std::get calls below, which throw when the variant holds the
        // other alternative.
        ASSERT_EQ(decoded.index(), row.envelope.index());
        if (error) {
            const auto &decodedError = std::get<MethodError>(decoded);
            EXPECT_EQ(decodedError.code, error->code);
            EXPECT_EQ(decodedError.message, error->message);
            EXPECT_TRUE(decodedError.details == error->details);
        } else {
            EXPECT_TRUE(std::get<EncodableValue>(decoded) ==
                        std::get<EncodableValue>(row.envelope));
        }
    }
}

using Decoder = std::function<void(const ByteBuffer &)>;
// Drops the decoded value, since the refusal tests look only at whether decoding throws.
const Decoder decodeCall = [](const ByteBuffer &bytes) {
    StandardMethodCodec::decodeMethodCall(bytes);
};
const Decoder decodeEnvelope = [](const ByteBuffer &bytes) {
    StandardMethodCodec::decodeEnvelope(bytes);
};

TEST(StandardMethodCodecTest, RefusesMalformedCallsAndEnvelopes)
{
    struct Row
    {
        const char *name;
        Decoder decode;
        ByteBuffer bytes;
    };
    // Where possible a row has a single defect. 03 01 00 00 00 00 puts an int32 where the name
    // belongs but still ends in a valid null argument; 07 01 6D 00 00 is a complete four-byte call
    // with one byte too many.
    const std::vector<Row> rows = {
        {"call that is empty", decodeCall, {}},
        {"call whose name is not a string", decodeCall, hex("03 01 00 00 00 00")},
        {"call whose name is null", decodeCall, hex("00 00")},
        {"call without its argument value", decodeCall, hex("07 01 6D")},
        {"call followed by more bytes", decodeCall, hex("07 01 6D 00 00")},
        {"call with a malformed argument", decodeCall, hex("07 01 6D 05")},
        {"empty reply is not an envelope", decodeEnvelope, {}},
        {"envelope type 2", decodeEnvelope, hex("02 00")},
        {"success without its value", decodeEnvelope, hex("00")},
        {"success followed by more bytes", decodeEnvelope, hex("00 00 00")},
        {"error whose code is not a string", decodeEnvelope, hex("01 00 00 00")},
        {"error whose message is a number", decodeEnvelope, hex("01 07 01 65 03 01 00 00 00 00")},
        {"error without details", decodeEnvelope, hex("01 07 01 65 00")},
        {"error followed by more bytes", decodeEnvelope, hex("01 07 01 65 00 00 00")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_THROW(row.decode(row.bytes), DecodeError);
    }
}

TEST(StandardMethodCodecTest, EveryTruncationOfACallOrEnvelopeIsRefused)
{
    // A map with a string and a float64 puts cuts inside lengths, text and number bytes. As error
    // details it also brings padding: 30 bytes come before the double, two zero bytes take it to
    // offset 32, and the 40-byte envelope is cut at lengths 0 to 39.
    const EncodableValue arguments = EncodableMap{{"name", "Caixa"}, {"scale", 2.5}};
    const std::vector<std::pair<Decoder, ByteBuffer>> encodings = {
        {decodeCall, StandardMethodCodec::encodeMethodCall({"receipt", arguments})},
        {decodeEnvelope, StandardMethodCodec::encodeSuccessEnvelope(arguments)},
        {decodeEnvelope, StandardMethodCodec::encodeErrorEnvelope({"c", "m", arguments})},
    };
    for (const auto &[decode, bytes] : encodings) {
        // Stops one short of the full size, because the complete encoding is valid; length 0
        // covers empty input.
        for (std::size_t length = 0; length < bytes.size(); ++length) {
            const ByteBuffer truncated(bytes.begin(), bytes.begin() + length);
            EXPECT_THROW(decode(truncated), DecodeError) << length;
        }
    }
}

} // namespace
} // namespace pellacorda::engine
