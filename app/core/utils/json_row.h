#pragma once

#include "core/utils/clock.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <initializer_list>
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

// Reads the columns of one row. Each read takes the first of its columns that holds a value other
// than null; a value of the wrong type raises FormatError naming that column, and a required read
// that finds none raises FormatError naming them all. Nothing is converted between types.
class Reader
{
public:
    using Columns = std::initializer_list<const char *>;

    // `owner` completes the messages: "da venda" gives "Campo total_amount da venda ausente.".
    Reader(const nlohmann::ordered_json &row, QString owner);

    // The column's value when it holds one other than null, for columns whose type carries
    // meaning; nullptr otherwise.
    const nlohmann::ordered_json *value(const char *column) const;

    std::optional<QString> text(Columns columns) const;
    QString requiredText(Columns columns) const;
    // Any JSON number, taken as a double.
    std::optional<double> number(Columns columns) const;
    double requiredNumber(Columns columns) const;
    // Whole JSON numbers only.
    std::optional<qint64> integer(Columns columns) const;
    // ISO-8601 texts, read with `parseIsoTimestamp`.
    std::optional<TimePoint> timestamp(Columns columns) const;
    TimePoint requiredTimestamp(Columns columns) const;

private:
    // The first column holding a value, with its name; none when all are absent or null.
    std::optional<std::pair<const char *, const nlohmann::ordered_json *>>
    firstHeld(Columns columns) const;
    [[noreturn]] void failMissing(Columns columns) const;
    [[noreturn]] void failType(const char *column, const char *expected) const;

    const nlohmann::ordered_json &m_row;
    QString m_owner;
};

} // namespace JsonRow
} // namespace pellacorda
