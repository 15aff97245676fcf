/*
 * Turns doubles into their shortest round-trip text. `std::to_chars` supplies digits and exponent
 * for the magnitude, the place of the decimal point picks one of four layouts, and the sign goes
 * on last.
 */
#include "core/utils/decimal_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace pellacorda {

QString shortestDecimalText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    if (value == 0)
        return QStringLiteral("0");

    // Scientific form gives the shortest round-trip digits and their exponent: "d.ddde±x".
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                      std::chars_format::scientific);
    const std::string scientific(buffer, result.ptr);
    // For 125 the text is "1.25e+02", which yields the digits "125" and a `point` of 3.
    const std::size_t exponentAt = scientific.find('e');
    std::string digits = scientific.substr(0, exponentAt);
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    const int digitCount = int(digits.size());
    // The decimal point stands after `point` digits: value = 0.digits × 10^point.
    const int point = std::stoi(scientific.substr(exponentAt + 1)) + 1;

    std::string text;
    if (digitCount <= point && point <= 21) {
        // 1200 has the digits "12" and `point` 4, so two zeros follow.
        text = digits + std::string(std::size_t(point - digitCount), '0');
    } else if (0 < point && point <= 21) {
        // 12.5 has the digits "125" and `point` 2.
        text = digits.substr(0, std::size_t(point)) + '.' + digits.substr(std::size_t(point));
    } else if (-6 < point && point <= 0) {
        // 0.00012 has the digits "12" and `point` -3, so three zeros come before them.
        text = "0." + std::string(std::size_t(-point), '0') + digits;
    } else {
        // One digit stands before the decimal point here, so the exponent is one less: 1.5e-9 has
        // `point` -8.
        const int exponent = point - 1;
        text = digits.substr(0, 1);
        if (digitCount > 1)
            text += '.' + digits.substr(1);
        text += exponent < 0 ? "e-" : "e+";
        text += std::to_string(std::abs(exponent));
    }
    if (value < 0)
        text.insert(text.begin(), '-');
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

QString shortestRealText(double value)
{
    QString text = shortestDecimalText(value);
    // "NaN" and "Infinity" contain neither character, so without the finite test they would gain a
    // ".0".
    if (std::isfinite(value) && !text.contains(QLatin1Char('.')) &&
        !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace pellacorda
