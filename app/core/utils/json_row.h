#pragma once

#include "core/utils/clock.h"
#include "core/utils/stored_row.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace pellacorda {

// Stored rows as JSON maps (`nlohmann::ordered_json`, keys in column order): what the domain's
// `toMap`/`fromMap` exchange with the stores.
namespace JsonRow {

// Optional values as a row holds them: absent is null.
nlohmann::ordered_json textOrNull(const std::optional<QString> &text);
nlohmann::ordered_json numberOrNull(const std::optional<double> &number);
// Local ISO-8601 text with microseconds kept, or null.
nlohmann::ordered_json timestampOrNull(const std::optional<TimePoint> &time);

// A row's map read as a stored row: integers, other numbers and texts as such, any other value
// (a boolean, a list) of no type a column reads.
class MapRow : public StoredRow
{
public:
    explicit MapRow(const nlohmann::ordered_json &row) : m_row(row) {}

    bool isRecord() const override { return m_row.is_object(); }
    std::optional<StoredValue> valueOf(const char *column) const override;

private:
    const nlohmann::ordered_json &m_row;
};

// Reads the columns of one map, as StoredRowReader reads any stored row.
class Reader : private MapRow, public StoredRowReader
{
public:
    Reader(const nlohmann::ordered_json &row, QString owner)
        : MapRow(row), StoredRowReader(static_cast<const MapRow &>(*this), std::move(owner))
    {
    }
};

} // namespace JsonRow
} // namespace pellacorda
