#pragma once

#include <optional>
#include <utility>

namespace pellacorda {

// One argument of a copy for a field that may hold nothing: left out keeps the field, a value sets
// it, and `std::nullopt` clears it. A plain optional cannot tell "keep" from "clear".
template <typename T> class FieldChange
{
public:
    FieldChange() = default;
    FieldChange(T value) : m_given(true), m_value(std::move(value)) {}
    FieldChange(std::nullopt_t) : m_given(true) {}
    FieldChange(std::optional<T> value) : m_given(true), m_value(std::move(value)) {}

    bool isGiven() const { return m_given; }
    // The field after the change: the given value (or nothing), else the current one.
    std::optional<T> applyTo(const std::optional<T> &current) const
    {
        return m_given ? m_value : current;
    }

private:
    bool m_given = false;
    std::optional<T> m_value;
};

} // namespace pellacorda
