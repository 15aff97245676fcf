#include "core/utils/json_row.h"

#include "core/domain/errors.h"

#include <QStringList>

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

Reader::Reader(const nlohmann::ordered_json &row, QString owner)
    : m_row(row), m_owner(std::move(owner))
{
    if (!m_row.is_object())
        throw FormatError(QStringLiteral("Registro %1 deve ser um objeto.").arg(m_owner));
}

const nlohmann::ordered_json *Reader::value(const char *column) const
{
    const auto held = firstHeld({column});
    return held ? held->second : nullptr;
}

std::optional<std::pair<const char *, const nlohmann::ordered_json *>>
Reader::firstHeld(Columns columns) const
{
    for (const char *column : columns) {
        const auto member = m_row.find(column);
        if (member != m_row.end() && !member->is_null())
            return std::pair(column, &*member);
    }
    return std::nullopt;
}

void Reader::failMissing(Columns columns) const
{
    QStringList names;
    for (const char *column : columns)
        names.append(QLatin1String(column));
    throw FormatError(
        QStringLiteral("Campo %1 %2 ausente.").arg(names.join(QStringLiteral(" ou ")), m_owner));
}

void Reader::failType(const char *column, const char *expected) const
{
    throw FormatError(QStringLiteral("Campo %1 %2 deve ser %3.")
                          .arg(QLatin1String(column), m_owner, QString::fromUtf8(expected)));
}

std::optional<QString> Reader::text(Columns columns) const
{
    const auto held = firstHeld(columns);
    if (!held)
        return std::nullopt;
    if (!held->second->is_string())
        failType(held->first, "texto");
    return QString::fromStdString(held->second->get<std::string>());
}

QString Reader::requiredText(Columns columns) const
{
    if (auto value = text(columns))
        return *value;
    failMissing(columns);
}

std::optional<double> Reader::number(Columns columns) const
{
    const auto held = firstHeld(columns);
    if (!held)
        return std::nullopt;
    if (!held->second->is_number())
        failType(held->first, "numérico");
    return held->second->get<double>();
}

double Reader::requiredNumber(Columns columns) const
{
    if (const auto value = number(columns))
        return *value;
    failMissing(columns);
}

std::optional<qint64> Reader::integer(Columns columns) const
{
    const auto held = firstHeld(columns);
    if (!held)
        return std::nullopt;
    if (!held->second->is_number_integer())
        failType(held->first, "inteiro");
    return held->second->get<qint64>();
}

std::optional<TimePoint> Reader::timestamp(Columns columns) const
{
    const auto held = firstHeld(columns);
    if (!held)
        return std::nullopt;
    if (!held->second->is_string())
        failType(held->first, "data e hora em texto");
    const auto time = parseIsoTimestamp(QString::fromStdString(held->second->get<std::string>()));
    if (!time)
        failType(held->first, "data e hora ISO-8601");
    return time;
}

TimePoint Reader::requiredTimestamp(Columns columns) const
{
    if (const auto value = timestamp(columns))
        return *value;
    failMissing(columns);
}

} // namespace pellacorda::JsonRow
