#pragma once

#include "core/utils/clock.h"

#include <QHashFunctions>

#include <optional>

namespace pellacorda {

// Hash pieces for the value types records are made of, so a record's qHash combines its fields
// with qHashMulti the way its operator== compares them.

// Reals hash by value: -0.0 and 0.0 are equal, so they must hash alike.
inline size_t hashOf(double value, size_t seed = 0) noexcept
{
    return ::qHash(value + 0.0, seed);
}

inline size_t hashOf(TimePoint time, size_t seed = 0) noexcept
{
    return ::qHash(qint64(time.time_since_epoch().count()), seed);
}

template <typename T> size_t hashOf(const T &value, size_t seed = 0) noexcept
{
    return ::qHash(value, seed);
}

template <typename T> size_t hashOf(const std::optional<T> &value, size_t seed = 0) noexcept
{
    return value ? hashOf(*value, seed) : ::qHash(false, seed);
}

// Combines the hashes of several fields in order.
template <typename... Fields> size_t hashFields(size_t seed, const Fields &...fields) noexcept
{
    return ::qHashMulti(seed, hashOf(fields)...);
}

} // namespace pellacorda
