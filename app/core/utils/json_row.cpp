/*
 * Converts optional fields to JSON members for writing a row, and classifies the members of a
 * row's map for typed reading. The writers turn an absent optional into a default-constructed JSON
 * value, which is null, and valueOf reads a null or missing member as no value, so absence
 * survives the round trip.
 */
#include "core/utils/json_row.h"

namespace pellacorda::JsonRow {

nlohmann::ordered_json textOrNull(const std::optional<QString> &text)
{
    return text ? nlohmann::ordered_json(text->toStdString()) : nlohmann::ordered_json();
}

nlohmann::ordered_json numberOrNull(const std::optional<double> &number)
{
    return number ? nlohmann::ordered_json(*number) : nlohmann::ordered_json();
}

nlohmann::ordered_json timestampOrNull(const std::optional<TimePoint> &time)
{
    return time ? nlohmann::ordered_json(localIsoTimestamp(*time).toStdString())
                : nlohmann::ordered_json();
}

std::optional<StoredValue> MapRow::valueOf(const char *column) const
{
    const auto member = m_row.find(column);
    if (member == m_row.end() || member->is_null())
        return std::nullopt;
    // Must precede is_number, which also accepts integers. Both fields are filled, so 5 reads as 5
    // or 5.0.
    if (member->is_number_integer())
        return StoredValue{.type = StoredValue::Type::integer,
                           .integer = member->get<qint64>(),
                           .real = member->get<double>()};
    if (member->is_number())
        return StoredValue{.type = StoredValue::Type::real, .real = member->get<double>()};
    if (member->is_string()) {
        // Taken by reference because the returned view points into the string held by the map; a
        // local copy would die on return.
        const std::string &text = member->get_ref<const std::string &>();
        return StoredValue{.type = StoredValue::Type::text,
                           .text = QByteArrayView(text.data(), qsizetype(text.size()))};
    }
    return StoredValue{};
}

} // namespace pellacorda::JsonRow
