/*
 * Adds a stock change to a balance in decimal digits instead of binary floating point. The balance
 * is split into sign, digits and scale, both operands are brought to one scale, their digit
 * strings are added or subtracted as on paper, and the sum is read back as a double in a single
 * rounding. The digit strings carry no leading zeros from step to step, and the comparison and the
 * tests for zero rely on that.
 */
#include "features/catalog/domain/stock_delta.h"

#include "core/domain/errors.h"
#include "core/utils/decimal_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace pellacorda {
namespace {

// A signed decimal: (negative ? -1 : 1) * digits * 10^-scale, digits without leading zeros.
struct Decimal
{
    bool negative = false;
    std::string digits;
    int scale = 0;
};

std::string withoutLeadingZeros(std::string digits)
{
    const auto first = digits.find_first_not_of('0');
    return first == std::string::npos ? std::string("0") : digits.substr(first);
}

// The exact value of the double's shortest round-trip text. Plain `std::to_chars` would write
// every digit of the binary value from 2^53 up, not the shortest ones.
Decimal exactDecimalOf(double value)
{
    const std::string shortest = shortestDecimalText(value).toStdString();

    Decimal decimal;
    std::size_t position = 0;
    if (shortest[position] == '-') {
        decimal.negative = true;
        ++position;
    }
    const auto exponentAt = shortest.find_first_of("eE", position);
    const std::string mantissa = shortest.substr(position, exponentAt - position);
    const int exponent = exponentAt == std::string::npos ? 0 : std::atoi(&shortest[exponentAt + 1]);
    const auto pointAt = mantissa.find('.');
    const std::string fraction = pointAt == std::string::npos ? "" : mantissa.substr(pointAt + 1);
    decimal.digits = mantissa.substr(0, pointAt) + fraction;
    // Digits after the point raise the scale and the exponent lowers it: "1.5e-7" gives digits 15
    // and scale 1 + 7 = 8.
    decimal.scale = int(fraction.size()) - exponent;
    // A negative scale stands for zeros before the decimal point, so they are written out: "2e+20"
    // has scale -20 and becomes 2 followed by 20 zeros at scale 0.
    if (decimal.scale < 0) {
        decimal.digits.append(std::size_t(-decimal.scale), '0');
        decimal.scale = 0;
    }
    decimal.digits = withoutLeadingZeros(decimal.digits);
    return decimal;
}

// Needs a scale no smaller than the decimal's own, since the difference is cast to an unsigned
// count. Zero stays a single "0" so that it gains no leading zeros.
void rescale(Decimal &decimal, int scale)
{
    if (decimal.digits != "0")
        decimal.digits.append(std::size_t(scale - decimal.scale), '0');
    decimal.scale = scale;
}

// The longer number is the larger one, and equal lengths compare as text: 99 < 100 by length, 120
// < 125 by digits.
bool magnitudeLess(const std::string &left, const std::string &right)
{
    return left.size() != right.size() ? left.size() < right.size() : left < right;
}

// Works from the last digit and runs once more while a carry is left, so 95 + 7 gives 102.
std::string addMagnitudes(const std::string &left, const std::string &right)
{
    std::string sum;
    int carry = 0;
    for (std::size_t i = 0; i < std::max(left.size(), right.size()) || carry; ++i) {
        const int a = i < left.size() ? left[left.size() - 1 - i] - '0' : 0;
        const int b = i < right.size() ? right[right.size() - 1 - i] - '0' : 0;
        const int digit = a + b + carry;
        sum.push_back(char('0' + digit % 10));
        carry = digit / 10;
    }
    std::reverse(sum.begin(), sum.end());
    return sum;
}

// larger - smaller, both magnitudes with larger >= smaller.
std::string subtractMagnitudes(const std::string &larger, const std::string &smaller)
{
    std::string difference;
    int borrow = 0;
    for (std::size_t i = 0; i < larger.size(); ++i) {
        const int a = larger[larger.size() - 1 - i] - '0';
        const int b = i < smaller.size() ? smaller[smaller.size() - 1 - i] - '0' : 0;
        int digit = a - b - borrow;
        // A negative digit borrows from the next one: 100 - 1 yields 9, 9, 0 from the right, and
        // the zero left in front is stripped on return.
        borrow = digit < 0;
        difference.push_back(char('0' + (digit + 10) % 10));
    }
    std::reverse(difference.begin(), difference.end());
    return withoutLeadingZeros(difference);
}

// Both at the same scale.
Decimal add(const Decimal &left, const Decimal &right)
{
    Decimal sum;
    sum.scale = left.scale;
    if (left.negative == right.negative) {
        sum.negative = left.negative;
        sum.digits = addMagnitudes(left.digits, right.digits);
    } else if (magnitudeLess(left.digits, right.digits)) {
        sum.negative = right.negative;
        sum.digits = subtractMagnitudes(right.digits, left.digits);
    } else {
        sum.negative = left.negative;
        sum.digits = subtractMagnitudes(left.digits, right.digits);
    }
    // Zero drops its sign, so an emptied stock reads 0 and not -0.
    if (sum.digits == "0")
        sum.negative = false;
    return sum;
}

} // namespace

double applyStockDelta(qint64 deltaMillis, double balance)
{
    if (!std::isfinite(balance))
        throw FormatError(QStringLiteral("Saldo de estoque inválido."));

    Decimal current = exactDecimalOf(balance);
    // At least the three places of the change and no fewer than the balance has, so rescale only
    // adds zeros. A balance of 0.3 and a change of -100 become 300 - 100 = 200 at scale 3, which
    // reads 0.2.
    const int scale = std::max(current.scale, 3);
    rescale(current, scale);

    Decimal change;
    change.negative = deltaMillis < 0;
    // Negated as unsigned, because the smallest qint64 has no positive counterpart.
    const std::uint64_t magnitude =
        change.negative ? 0 - std::uint64_t(deltaMillis) : std::uint64_t(deltaMillis);
    change.digits = std::to_string(magnitude);
    change.scale = 3;
    rescale(change, scale);

    const Decimal next = add(current, change);
    // Digits and an exponent only: no decimal point, so the locale cannot change the reading.
    const std::string text =
        (next.negative ? "-" : "") + next.digits + "e-" + std::to_string(scale);
    const double result = std::strtod(text.c_str(), nullptr);

    if (!std::isfinite(result))
        throw FormatError(QStringLiteral("Saldo excede o limite numérico."));
    // Near 1e17 neighbouring doubles are 16 apart, so a change of one thousandth would round back
    // to the same balance.
    if (deltaMillis != 0 && result == balance)
        throw FormatError(QStringLiteral("Saldo fora da precisão suportada para movimentação."));
    return result;
}

} // namespace pellacorda
