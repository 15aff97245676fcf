/*
 * Reads typed fields from a stored row, trying alternative column names in the order given. The
 * optional readers get the first value from firstHeld, check its type and convert it to the
 * result. The required readers call their optional counterpart and throw when it yields nothing,
 * so a wrong type is reported before absence is considered.
 */
#include "core/utils/stored_row.h"

#include "core/domain/errors.h"

#include <QStringList>

namespace pellacorda {

// The row is kept by reference and must outlive this reader.
StoredRowReader::StoredRowReader(const StoredRow &row, QString owner)
    : m_row(row), m_owner(std::move(owner))
{
    // This virtual call needs a fully built row, which is why JsonRow::Reader lists MapRow as its
    // first base.
    if (!m_row.isRecord())
        throw FormatError(QStringLiteral("Registro %1 deve ser um objeto.").arg(m_owner));
}

std::optional<StoredRowReader::Held> StoredRowReader::firstHeld(Columns columns) const
{
    for (const char *column : columns) {
        // A null in an earlier column falls through to the next one, but a value of the wrong type
        // does not: for {a, b} with a number in a, text fails on a even if b holds text.
        if (std::optional<StoredValue> value = m_row.valueOf(column))
            return Held{column, *value};
    }
    return std::nullopt;
}

void StoredRowReader::failMissing(Columns columns) const
{
    QStringList names;
    for (const char *column : columns)
        names.append(QLatin1String(column));
    throw FormatError(
        QStringLiteral("Campo %1 %2 ausente.").arg(names.join(QStringLiteral(" ou ")), m_owner));
}

void StoredRowReader::failType(const char *column, const char *expected) const
{
    throw FormatError(QStringLiteral("Campo %1 %2 deve ser %3.")
                          .arg(QLatin1String(column), m_owner, QString::fromUtf8(expected)));
}

std::optional<QString> StoredRowReader::text(Columns columns) const
{
    const auto held = firstHeld(columns);
    if (!held)
        return std::nullopt;
    if (held->value.type != StoredValue::Type::text)
        failType(held->column, "texto");
    return QString::fromUtf8(held->value.text);
}

QString StoredRowReader::requiredText(Columns columns) const
{
    if (auto value = text(columns))
        return *value;
    // failMissing does not return, so this path needs no return value.
    failMissing(columns);
}

std::optional<double> StoredRowReader::number(Columns columns) const
{
    const auto held = firstHeld(columns);
    if (!held)
        return std::nullopt;
    const StoredValue::Type type = held->value.type;
    if (type != StoredValue::Type::integer && type != StoredValue::Type::real)
        failType(held->column, "numérico");
    // The real field is set for integers too, so a stored 7 comes back as 7.0.
    return held->value.real;
}

double StoredRowReader::requiredNumber(Columns columns) const
{
    if (const auto value = number(columns))
        return *value;
    failMissing(columns);
}

std::optional<qint64> StoredRowReader::integer(Columns columns) const
{
    const auto held = firstHeld(columns);
    if (!held)
        return std::nullopt;
    // A real is refused even when it is whole: 3.0 raises an error instead of becoming 3.
    if (held->value.type != StoredValue::Type::integer)
        failType(held->column, "inteiro");
    return held->value.integer;
}

std::optional<TimePoint> StoredRowReader::timestamp(Columns columns) const
{
    const auto held = firstHeld(columns);
    if (!held)
        return std::nullopt;
    if (held->value.type != StoredValue::Type::text)
        failType(held->column, "data e hora em texto");
    // Going through the row lets its timestamps share one parser and the local hour it remembers.
    // Text that cannot be parsed is reported as a wrong type, not as a missing column.
    const auto time = m_row.timestampOf(QString::fromUtf8(held->value.text));
    if (!time)
        failType(held->column, "data e hora ISO-8601");
    return time;
}

TimePoint StoredRowReader::requiredTimestamp(Columns columns) const
{
    if (const auto value = timestamp(columns))
        return *value;
    failMissing(columns);
}

} // namespace pellacorda
