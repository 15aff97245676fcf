/*
 * Turns an EncodableValue into tagged bytes and back through two mirrored recursions. Writing
 * visits the variant with ValueWriter, which emits a tag and a payload and, for lists and maps,
 * calls writeValueAt again one level deeper. Reading switches on the tag in readValueAt and
 * descends the same way. Both sides must agree on the tag numbers, the place of the padding and
 * the order of size and elements, so a change to one needs its counterpart in the other.
 */
#include "engine/standard_message_codec.h"

#include "engine/decode_error.h"

#include <bit>
#include <stdexcept>
#include <type_traits>

namespace pellacorda::engine {
namespace {

// These numbers are the wire format, so an existing one must keep its value. 5 is not assigned
// here, and a tag byte of 5 ends in the "unknown value type" refusal.
enum TypeTag : std::uint8_t {
    nullTag = 0,
    trueTag = 1,
    falseTag = 2,
    int32Tag = 3,
    int64Tag = 4,
    float64Tag = 6,
    stringTag = 7,
    uint8ListTag = 8,
    int32ListTag = 9,
    int64ListTag = 10,
    float64ListTag = 11,
    listTag = 12,
    mapTag = 13,
};

// The bits of a number as written on the wire; signed values wrap into the unsigned range.
template <typename T> std::uint64_t bitsOf(T value)
{
    // Going through the unsigned type of the same width prevents sign extension: an int32 of -1
    // becomes 0xFFFFFFFF, not 64 set bits.
    if constexpr (std::is_same_v<T, double>)
        return std::bit_cast<std::uint64_t>(value);
    else
        return static_cast<std::make_unsigned_t<T>>(value);
}

// Undoes bitsOf. The bits are narrowed to the width of T before the sign is restored, so
// 0xFFFFFFFF gives -1 for an int32.
template <typename T> T fromBits(std::uint64_t bits)
{
    if constexpr (std::is_same_v<T, double>)
        return std::bit_cast<double>(bits);
    else
        return static_cast<T>(static_cast<std::make_unsigned_t<T>>(bits));
}

// The last branch takes whatever type is left, so a new kind of numeric list needs its own branch
// here or it would be labelled float64.
template <typename T> constexpr TypeTag numericListTag()
{
    if constexpr (std::is_same_v<T, std::uint8_t>)
        return uint8ListTag;
    else if constexpr (std::is_same_v<T, std::int32_t>)
        return int32ListTag;
    else if constexpr (std::is_same_v<T, std::int64_t>)
        return int64ListTag;
    else
        return float64ListTag;
}

// Whether a list or map inside a value at `depth` would nest deeper than allowed.
bool containerTooDeep(int depth)
{
    // The outermost value has depth 0, so containers at depths 0 to 255 pass and one at 256 is
    // refused, even an empty one. Scalars never ask, so they may still sit at depth 256.
    return depth >= StandardMessageCodec::maxNestingDepth;
}
constexpr const char *tooDeepReason = "values nested more than 256 levels deep";

// Being noreturn, it lets the default case of readValueAt end without a value to return.
[[noreturn]] void refuseToDecode(const char *reason)
{
    throw DecodeError(reason);
}

// Numeric lists are aligned to their element size, so a reader can map them in place.
template <typename T> void writeNumericList(ByteWriter &writer, const std::vector<T> &list)
{
    writer.writeSize(list.size());
    // The padding goes between size and elements, for an empty list too; readNumericList skips it
    // at the same place.
    writer.writeAlignment(sizeof(T));
    for (const T element : list)
        writer.writeLittleEndian(bitsOf(element), sizeof(T));
}

template <typename T> std::vector<T> readNumericList(ByteReader &reader)
{
    const std::size_t count = reader.readSize();
    // Skipped before the length check, so padding does not count as room for elements. The check
    // divides because a product could wrap with a 32-bit size_t: with 20 bytes left, 20 / 8 = 2
    // int64 elements fit and a count of 3 is refused.
    reader.skipAlignment(sizeof(T));
    // Checked before allocating: a lying size must not reserve memory the message cannot fill.
    if (count > reader.remaining() / sizeof(T))
        refuseToDecode("list longer than the message");
    std::vector<T> list;
    list.reserve(count);
    for (std::size_t index = 0; index < count; ++index)
        list.push_back(fromBits<T>(reader.readLittleEndian(sizeof(T))));
    return list;
}

void writeValueAt(ByteWriter &writer, const EncodableValue &value, int depth);

// Writes one value at the given depth. The type held by the variant alone picks the overload and
// so the tag: an int32 of 5 and an int64 of 5 give different bytes.
struct ValueWriter
{
    ByteWriter &writer;
    int depth;

    void operator()(std::monostate) const { writer.writeByte(nullTag); }
    void operator()(bool value) const { writer.writeByte(value ? trueTag : falseTag); }
    void operator()(std::int32_t value) const
    {
        writer.writeByte(int32Tag);
        writer.writeLittleEndian(bitsOf(value), 4);
    }
    void operator()(std::int64_t value) const
    {
        writer.writeByte(int64Tag);
        writer.writeLittleEndian(bitsOf(value), 8);
    }
    void operator()(double value) const
    {
        writer.writeByte(float64Tag);
        // In a message that is just a double, the tag is byte 0, the padding bytes 1 to 7 and the
        // number bytes 8 to 15.
        writer.writeAlignment(8);
        writer.writeLittleEndian(bitsOf(value), 8);
    }
    void operator()(const std::string &value) const
    {
        writer.writeByte(stringTag);
        // The size counts bytes, not characters, and the text is written without a check that it
        // is UTF-8.
        writer.writeSize(value.size());
        writer.writeBytes(
            std::span(reinterpret_cast<const std::uint8_t *>(value.data()), value.size()));
    }
    template <typename T> void operator()(const std::vector<T> &value) const
    {
        writer.writeByte(numericListTag<T>());
        writeNumericList(writer, value);
    }
    void operator()(const EncodableList &value) const
    {
        // Checked before the list's own tag is written, but enclosing values have already left
        // bytes in the writer. encode discards them with its local writer; a caller of writeValue
        // still holds them.
        if (containerTooDeep(depth))
            throw std::invalid_argument(tooDeepReason);
        writer.writeByte(listTag);
        writer.writeSize(value.size());
        for (const EncodableValue &element : value)
            writeValueAt(writer, element, depth + 1);
    }
    void operator()(const EncodableMap &value) const
    {
        if (containerTooDeep(depth))
            throw std::invalid_argument(tooDeepReason);
        writer.writeByte(mapTag);
        writer.writeSize(value.size());
        // A key is a full value one level down, so a list used as a key counts towards the depth
        // limit too.
        for (const auto &[key, element] : value) {
            writeValueAt(writer, key, depth + 1);
            writeValueAt(writer, element, depth + 1);
        }
    }
};

void writeValueAt(ByteWriter &writer, const EncodableValue &value, int depth)
{
    std::visit(ValueWriter{writer, depth}, value.variant());
}

EncodableValue readValueAt(ByteReader &reader, int depth)
{
    switch (reader.readByte()) {
    case nullTag:
        return {};
    case trueTag:
        return true;
    case falseTag:
        return false;
    case int32Tag:
        return fromBits<std::int32_t>(reader.readLittleEndian(4));
    case int64Tag:
        return fromBits<std::int64_t>(reader.readLittleEndian(8));
    case float64Tag:
        reader.skipAlignment(8);
        return fromBits<double>(reader.readLittleEndian(8));
    case stringTag: {
        const auto bytes = reader.readBytes(reader.readSize());
        return std::string(bytes.begin(), bytes.end());
    }
    case uint8ListTag:
        return readNumericList<std::uint8_t>(reader);
    case int32ListTag:
        return readNumericList<std::int32_t>(reader);
    case int64ListTag:
        return readNumericList<std::int64_t>(reader);
    case float64ListTag:
        return readNumericList<double>(reader);
    case listTag: {
        if (containerTooDeep(depth))
            refuseToDecode(tooDeepReason);
        const std::size_t count = reader.readSize();
        // Every element takes at least one byte.
        if (count > reader.remaining())
            refuseToDecode("list longer than the message");
        EncodableList list;
        list.reserve(count);
        for (std::size_t index = 0; index < count; ++index)
            list.push_back(readValueAt(reader, depth + 1));
        return list;
    }
    case mapTag: {
        if (containerTooDeep(depth))
            refuseToDecode(tooDeepReason);
        // With 7 bytes left, at most 7 / 2 = 3 pairs can follow, so a count of 4 is refused before
        // anything is reserved.
        const std::size_t count = reader.readSize();
        // Every pair takes at least two bytes.
        if (count > reader.remaining() / 2)
            refuseToDecode("map longer than the message");
        EncodableMap map;
        map.reserve(count);
        for (std::size_t index = 0; index < count; ++index) {
            // The key needs its own statement: C++ does not fix the order in which function
            // arguments are evaluated, so reading both inside the append call could take the
            // value's bytes for the key.
            EncodableValue key = readValueAt(reader, depth + 1);
            map.append(std::move(key), readValueAt(reader, depth + 1));
        }
        return map;
    }
    default:
        refuseToDecode("unknown value type");
    }
}

} // namespace

ByteBuffer StandardMessageCodec::encode(const EncodableValue &value)
{
    ByteWriter writer;
    writeValue(writer, value);
    return writer.takeBuffer();
}

EncodableValue StandardMessageCodec::decode(std::span<const std::uint8_t> bytes)
{
    ByteReader reader(bytes);
    EncodableValue value = readValue(reader);
    if (!reader.atEnd())
        throw DecodeError("bytes left after the value");
    return value;
}

void StandardMessageCodec::writeValue(ByteWriter &writer, const EncodableValue &value)
{
    writeValueAt(writer, value, 0);
}

// Leaves the reader just past the value and does not look for the end; a caller that expects
// nothing more must check that itself, as decode does.
EncodableValue StandardMessageCodec::readValue(ByteReader &reader)
{
    return readValueAt(reader, 0);
}

} // namespace pellacorda::engine
