#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace pellacorda {

// Readers for JSON that arrives from outside: they never throw, a missing or mistyped value reads
// as none.
namespace JsonValues {

// Arrays and objects nested deeper than this make a text unreadable: copying, comparing or
// writing such a value recurses once per level, and a hostile answer could exhaust the stack.
inline constexpr int maxNesting = 64;

// The bytes parsed as one JSON value; none when they are not JSON or nest deeper than
// `maxNesting`.
std::optional<nlohmann::ordered_json> parse(const QByteArray &bytes);
// The bytes parsed as JSON when they hold exactly one JSON object.
std::optional<nlohmann::ordered_json> parseObject(const QByteArray &bytes);
// The member as text: a string as it is, a number or a boolean as written in JSON; none when
// absent, null or a container.
std::optional<QString> text(const nlohmann::ordered_json &object, const char *key);
// The member as an integer: an integer, or a string holding one; none otherwise.
std::optional<qint64> integer(const nlohmann::ordered_json &object, const char *key);
// The member as a string only.
std::optional<QString> string(const nlohmann::ordered_json &object, const char *key);

} // namespace JsonValues
} // namespace pellacorda
