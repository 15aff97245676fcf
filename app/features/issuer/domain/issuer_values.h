#pragma once

// Readers shared by the issuer's serial forms: stored rows and the backend's JSON arrive with
// values of any type, and each reader falls back to none instead of failing.

#include "core/utils/variant_values.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <optional>

namespace pellacorda::IssuerValues {

using Json = nlohmann::ordered_json;

// The text form of the first of `keys` that holds a value; none when all are missing or null.
std::optional<QString> text(const QVariantMap &row, std::initializer_list<const char *> keys);

// The integral part of a finite number that fits 64 bits.
std::optional<qint64> wholePart(double number);

// The member when present and not null.
const Json *member(const Json &object, const char *key);
// The member as text (numbers and truth values as written); none when absent, null or a container.
std::optional<QString> text(const Json &object, std::initializer_list<const char *> keys);
// The member as an integer: a number (cut to its integral part) or the text of one.
std::optional<qint64> integer(const Json *value);
// The text trimmed, none when that is empty.
std::optional<QString> nonEmptyTrimmed(const std::optional<QString> &text);
// The digits of the text.
QString digitsOf(const QString &text);

} // namespace pellacorda::IssuerValues
