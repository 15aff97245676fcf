/*
 * Checks the two ways of writing a double as its shortest exact text, one table row per value.
 * They differ only for whole numbers in plain notation, where the real form adds ".0".
 */
#include "core/utils/decimal_text.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <limits>

namespace pellacorda {
namespace {

TEST(DecimalTextTest, ShortestTextReadsBackAndSwitchesToExponentsOutsideTheUsualRange)
{
    struct Row
    {
        double value;
        const char *shortest;
        const char *real;
    };
    const double infinity = std::numeric_limits<double>::infinity();
    // The rows sit on both sides of each switch to exponents: 0.000001 and 1e20 are still written
    // out, 1e-7 and 1e21 are not. Negative zero loses its sign, and a whole number in exponent
    // form, such as 1e+21, gets no ".0".
    const Row rows[] = {
        {0, "0", "0.0"},
        {-0.0, "0", "0.0"},
        {12, "12", "12.0"},
        {-3, "-3", "-3.0"},
        {1.5, "1.5", "1.5"},
        {0.125, "0.125", "0.125"},
        {0.1 + 0.2, "0.30000000000000004", "0.30000000000000004"},
        {123456.789, "123456.789", "123456.789"},
        {0.000001, "0.000001", "0.000001"},
        {0.0000001, "1e-7", "1e-7"},
        {1.5e-10, "1.5e-10", "1.5e-10"},
        {1e20, "100000000000000000000", "100000000000000000000.0"},
        {1e21, "1e+21", "1e+21"},
        {-2.5e22, "-2.5e+22", "-2.5e+22"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN", "NaN"},
        {infinity, "Infinity", "Infinity"},
        {-infinity, "-Infinity", "-Infinity"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.shortest);
        EXPECT_EQ(shortestDecimalText(row.value), QString::fromLatin1(row.shortest));
        EXPECT_EQ(shortestRealText(row.value), QString::fromLatin1(row.real));
    }
}

} // namespace
} // namespace pellacorda
