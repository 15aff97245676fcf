/*
 * Keeps the map as a vector of pairs searched from the front, so order survives but find and set
 * take time proportional to the size.
 */
#include "engine/encodable_value.h"

#include <algorithm>

namespace pellacorda::engine {
namespace {

// The first entry with this key, for the const and the mutable side alike.
template <typename Entries> auto findEntry(Entries &entries, const EncodableValue &key)
{
    // Keys match by type as well as contents: an int32 1 does not find an int64 1, and a NaN key
    // is never found, so set appends it again each time.
    return std::find_if(entries.begin(), entries.end(),
                        [&key](const auto &entry) { return entry.first == key; });
}

} // namespace

EncodableMap::EncodableMap(std::initializer_list<Entry> entries)
{
    m_entries.reserve(entries.size());
    for (const Entry &entry : entries)
        set(entry.first, entry.second);
}

const EncodableValue *EncodableMap::find(const EncodableValue &key) const
{
    // The pointer leads into the vector, so adding entries later can leave it dangling.
    const auto found = findEntry(m_entries, key);
    return found == m_entries.end() ? nullptr : &found->second;
}

void EncodableMap::set(EncodableValue key, EncodableValue value)
{
    const auto found = findEntry(m_entries, key);
    if (found == m_entries.end())
        append(std::move(key), std::move(value));
    else
        found->second = std::move(value);
}

void EncodableMap::append(EncodableValue key, EncodableValue value)
{
    m_entries.emplace_back(std::move(key), std::move(value));
}

void EncodableMap::reserve(std::size_t count)
{
    m_entries.reserve(count);
}

bool EncodableMap::operator==(const EncodableMap &other) const
{
    // The same pairs in another order compare unequal.
    return m_entries == other.m_entries;
}

} // namespace pellacorda::engine
