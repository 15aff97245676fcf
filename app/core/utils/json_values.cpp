/*
 * Parses bytes into JSON under a nesting limit and reads single members of the result, with an
 * empty optional for what cannot be read. parseObject builds on parse, and the member readers take
 * a value that is already parsed. They differ in strictness: string takes strings alone, integer
 * also converts text, and text writes out other scalars.
 */
#include "core/utils/json_values.h"

namespace pellacorda::JsonValues {

std::optional<nlohmann::ordered_json> parse(const QByteArray &bytes)
{
    using Json = nlohmann::ordered_json;
    bool tooDeep = false;
    // The parser itself keeps its own stack; the callback stops it from building the deep part.
    const Json::parser_callback_t boundNesting = [&tooDeep](int depth, Json::parse_event_t event,
                                                            Json &) {
        // The outermost container starts at depth 0, so 64 levels pass and the 65th sets the flag.
        if ((event == Json::parse_event_t::object_start ||
             event == Json::parse_event_t::array_start) &&
            depth >= maxNesting)
            tooDeep = true;
        return !tooDeep;
    };
    Json parsed = Json::parse(bytes.constBegin(), bytes.constEnd(), boundNesting, false);
    // The flag needs its own test: a value refused by the callback is dropped without counting as
    // a syntax error, so the rest could look like a valid result.
    if (tooDeep || parsed.is_discarded())
        return std::nullopt;
    return parsed;
}

std::optional<nlohmann::ordered_json> parseObject(const QByteArray &bytes)
{
    auto parsed = parse(bytes);
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    return parsed;
}

std::optional<QString> text(const nlohmann::ordered_json &object, const char *key)
{
    const auto member = object.find(key);
    if (member == object.end() || member->is_null() || member->is_structured())
        return std::nullopt;
    if (member->is_string())
        return QString::fromStdString(member->get<std::string>());
    // Only numbers and booleans get here, so 12 becomes "12" and true becomes "true".
    return QString::fromStdString(member->dump());
}

std::optional<qint64> integer(const nlohmann::ordered_json &object, const char *key)
{
    const auto member = object.find(key);
    if (member == object.end())
        return std::nullopt;
    if (member->is_number_integer())
        return member->get<qint64>();
    if (member->is_string()) {
        bool ok = false;
        const qint64 value =
            QString::fromStdString(member->get<std::string>()).trimmed().toLongLong(&ok);
        // Blanks around the digits are accepted, so " 42 " gives 42, while "4.5", an empty string
        // or a number beyond 64 bits gives none.
        if (ok)
            return value;
    }
    return std::nullopt;
}

std::optional<QString> string(const nlohmann::ordered_json &object, const char *key)
{
    const auto member = object.find(key);
    if (member == object.end() || !member->is_string())
        return std::nullopt;
    return QString::fromStdString(member->get<std::string>());
}

} // namespace pellacorda::JsonValues
