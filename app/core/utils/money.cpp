#include "core/utils/money.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace pellacorda {
namespace {

constexpr int significandBits = 53;

} // namespace

QString fixedTwoDecimals(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);

    // value = significand / 2^shift exactly, with a whole significand below 2^53.
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent);
    const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, significandBits));
    const int shift = significandBits - exponent;
    const QString sign = std::signbit(value) ? QStringLiteral("-") : QString();

    if (shift <= 0) {
        // A whole number: the fixed text is exact already.
        char buffer[400];
        const auto written =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
        return QString::fromLatin1(buffer, written.ptr - buffer);
    }

    // cents = significand × 100 / 2^shift, rounded half away from zero on the magnitude. The
    // product stays below 2^60; past a shift of 61 it is below half a cent.
    const std::uint64_t scaled = significand * 100U;
    std::uint64_t cents = 0;
    if (shift <= 61) {
        const std::uint64_t remainderMask = (std::uint64_t{1} << shift) - 1;
        const std::uint64_t half = std::uint64_t{1} << (shift - 1);
        cents = (scaled >> shift) + ((scaled & remainderMask) >= half ? 1 : 0);
    }
    const QString digits = QString::number(cents).rightJustified(3, QLatin1Char('0'));
    return sign + digits.chopped(2) + QLatin1Char('.') + digits.right(2);
}

double round2(double value)
{
    if (!std::isfinite(value))
        return value;
    const QByteArray text = fixedTwoDecimals(value).toLatin1();
    double rounded = 0.0;
    std::from_chars(text.constData(), text.constData() + text.size(), rounded);
    return rounded;
}

qint64 toCents(double amount)
{
    return std::llround(amount * 100.0);
}

} // namespace pellacorda
