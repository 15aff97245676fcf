#pragma once

#include "core/utils/clock.h"
#include "core/utils/iso_timestamp_parser.h"

#include <QByteArrayView>
#include <QString>

#include <initializer_list>
#include <optional>

namespace pellacorda {

// One value of a stored row other than null, as SQLite types it.
struct StoredValue
{
    enum class Type { integer, real, text, other };
    Type type = Type::other;
    qint64 integer = 0;    // an integer's value
    double real = 0;       // a number's value as a double, integers included
    QByteArrayView text{}; // a text's UTF-8, valid while the row is read
};

// A stored row read column by column: a JSON map of the row, or a statement's current row.
class StoredRow
{
public:
    virtual ~StoredRow() = default;
    // Whether the row is a record at all (a JSON map must be an object).
    virtual bool isRecord() const = 0;
    // The column's value when it holds one other than null.
    virtual std::optional<StoredValue> valueOf(const char *column) const = 0;

    // A text of the row as a timestamp, read as parseIsoTimestamp reads it. The rows one object
    // serves share the work of converting local times.
    std::optional<TimePoint> timestampOf(const QString &text) const
    {
        return m_timestamps.parse(text);
    }

private:
    mutable IsoTimestampParser m_timestamps;
};

// Reads the columns of one row. Each read takes the first of its columns that holds a value other
// than null; a value of the wrong type raises FormatError naming that column, and a required read
// that finds none raises FormatError naming them all. Nothing is converted between types.
class StoredRowReader
{
public:
    using Columns = std::initializer_list<const char *>;

    // `owner` completes the messages: "da venda" gives "Campo total_amount da venda ausente.".
    StoredRowReader(const StoredRow &row, QString owner);

    std::optional<QString> text(Columns columns) const;
    QString requiredText(Columns columns) const;
    // Any number, taken as a double.
    std::optional<double> number(Columns columns) const;
    double requiredNumber(Columns columns) const;
    // Whole numbers only.
    std::optional<qint64> integer(Columns columns) const;
    // ISO-8601 texts, read with `parseIsoTimestamp`.
    std::optional<TimePoint> timestamp(Columns columns) const;
    TimePoint requiredTimestamp(Columns columns) const;

private:
    struct Held
    {
        const char *column;
        StoredValue value;
    };
    // The first column holding a value; none when all are absent or null.
    std::optional<Held> firstHeld(Columns columns) const;
    [[noreturn]] void failMissing(Columns columns) const;
    [[noreturn]] void failType(const char *column, const char *expected) const;

    const StoredRow &m_row;
    QString m_owner;
};

} // namespace pellacorda
