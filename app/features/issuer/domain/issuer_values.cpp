/*
 * Reduces loosely typed values from rows and JSON to optional texts and integers, with none for
 * what is absent or unusable. Keys are given in order of preference, and both `text` readers stop
 * at the first that yields a value.
 */
#include "features/issuer/domain/issuer_values.h"

#include "core/utils/json_values.h"

#include <cmath>

namespace pellacorda::IssuerValues {

std::optional<QString> text(const QVariantMap &row, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const QVariant value = row.value(QLatin1String(key));
        // A missing key gives an invalid QVariant, which also counts as null, so both cases move
        // on to the next key.
        if (!value.isNull())
            return value.toString();
    }
    return std::nullopt;
}

std::optional<qint64> wholePart(double number)
{
    // Beyond ±2^63 the integral part has no qint64 to go to.
    if (!std::isfinite(number) || std::fabs(number) >= 9.2e18)
        return std::nullopt;
    // Cuts towards zero: 3.9 gives 3 and -3.9 gives -3. The range check has to come first, because
    // converting a double that qint64 cannot hold is undefined behaviour.
    return qint64(number);
}

const Json *member(const Json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    // The pointer leads into `object`, so it must not outlive it.
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

std::optional<QString> text(const Json &object, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        if (std::optional<QString> value = JsonValues::text(object, key))
            return value;
    }
    return std::nullopt;
}

std::optional<qint64> integer(const Json *value)
{
    if (!value)
        return std::nullopt;
    if (value->is_number_integer())
        return value->get<qint64>();
    if (value->is_number_float())
        return wholePart(value->get<double>());
    // The whole trimmed text must be an integer: " 42 " gives 42, while "4.5" and "" give none.
    if (value->is_string()) {
        bool ok = false;
        const qint64 parsed =
            QString::fromStdString(value->get<std::string>()).trimmed().toLongLong(&ok);
        if (ok)
            return parsed;
    }
    return std::nullopt;
}

std::optional<QString> nonEmptyTrimmed(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text->trimmed();
}

QString digitsOf(const QString &text)
{
    QString digits;
    for (QChar c : text) {
        // Compares with ASCII digits because QChar::isDigit also accepts those of other scripts.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    }
    return digits;
}

} // namespace pellacorda::IssuerValues
