#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace pellacorda::engine {

class EncodableValue;

using EncodableList = std::vector<EncodableValue>;

// Key-value pairs in the order they were added or received. The order is part of the encoding, so
// a decoded map encodes back to the very same bytes.
class EncodableMap
{
public:
    using Entry = std::pair<EncodableValue, EncodableValue>;
    using const_iterator = std::vector<Entry>::const_iterator;

    EncodableMap() = default;
    // A key given twice keeps its first position and its last value, as `set` does.
    EncodableMap(std::initializer_list<Entry> entries);

    // The value of the first entry with this key; nullptr when there is none.
    const EncodableValue *find(const EncodableValue &key) const;
    // Replaces the value of an existing key in place, else appends the pair.
    void set(EncodableValue key, EncodableValue value);
    // Appends without looking for the key. Decoding uses it so that received pairs are kept
    // exactly as sent; `find` then sees the first of repeated keys.
    void append(EncodableValue key, EncodableValue value);
    void reserve(std::size_t count);

    std::size_t size() const;
    bool empty() const;
    const_iterator begin() const;
    const_iterator end() const;

    bool operator==(const EncodableMap &other) const;

private:
    std::vector<Entry> m_entries;
};

// A value of the standard codec. The two integer widths are kept apart: a value made as int64 is
// encoded as int64 even when it would fit 32 bits, and decoding gives back the width that was sent.
class EncodableValue
{
public:
    using Variant = std::variant<std::monostate,
                                 bool,
                                 std::int32_t,
                                 std::int64_t,
                                 double,
                                 std::string,
                                 std::vector<std::uint8_t>,
                                 std::vector<std::int32_t>,
                                 std::vector<std::int64_t>,
                                 std::vector<double>,
                                 EncodableList,
                                 EncodableMap>;

    EncodableValue() = default; // null
    EncodableValue(std::nullptr_t) {}
    EncodableValue(bool value) : m_value(value) {}
    EncodableValue(std::int32_t value) : m_value(value) {}
    EncodableValue(std::int64_t value) : m_value(value) {}
    EncodableValue(double value) : m_value(value) {}
    EncodableValue(std::string value) : m_value(std::move(value)) {}
    // Without it a string literal would become a bool.
    EncodableValue(const char *value) : m_value(std::string(value)) {}
    EncodableValue(std::vector<std::uint8_t> value) : m_value(std::move(value)) {}
    EncodableValue(std::vector<std::int32_t> value) : m_value(std::move(value)) {}
    EncodableValue(std::vector<std::int64_t> value) : m_value(std::move(value)) {}
    EncodableValue(std::vector<double> value) : m_value(std::move(value)) {}
    EncodableValue(EncodableList value) : m_value(std::move(value)) {}
    EncodableValue(EncodableMap value) : m_value(std::move(value)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(m_value); }
    template <typename T> bool is() const { return std::holds_alternative<T>(m_value); }
    // nullptr when the value holds another type.
    template <typename T> const T *getIf() const { return std::get_if<T>(&m_value); }
    // Throws std::bad_variant_access when the value holds another type.
    template <typename T> const T &get() const { return std::get<T>(m_value); }
    const Variant &variant() const { return m_value; }

    // Same type and same contents; doubles compare as doubles, so NaN equals nothing.
    bool operator==(const EncodableValue &other) const { return m_value == other.m_value; }

private:
    Variant m_value;
};

inline std::size_t EncodableMap::size() const
{
    return m_entries.size();
}
inline bool EncodableMap::empty() const
{
    return m_entries.empty();
}
inline EncodableMap::const_iterator EncodableMap::begin() const
{
    return m_entries.begin();
}
inline EncodableMap::const_iterator EncodableMap::end() const
{
    return m_entries.end();
}

} // namespace pellacorda::engine
