/*
 * Checks rounding to cents, as text, as a double and as a whole number of cents. The tables centre
 * on halves of a cent, where the value really stored in binary decides the direction.
 */
#include "core/utils/money.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pellacorda {
namespace {

TEST(MoneyTest, RoundsTheExactBinaryValueWithTiesAwayFromZero)
{
    struct Row
    {
        const char *name;
        double value;
        const char *fixed;
        double rounded;
    };
    // 0.125 is exact in binary and so a true tie, while 1.005 is stored slightly lower and goes
    // down to 1.00.
    const Row rows[] = {
        {"an exact tie goes up, where printf would go to the even 0.12", 0.125, "0.13", 0.13},
        {"a negative tie goes away from zero", -0.125, "-0.13", -0.13},
        {"1.005 is stored just below the tie", 1.005, "1.00", 1.0},
        {"2.675 is stored just below the tie", 2.675, "2.67", 2.67},
        {"0.005 is stored just above the tie", 0.005, "0.01", 0.01},
        {"a sum with binary noise comes back clean", 0.1 + 0.2, "0.30", 0.3},
        {"a large tie keeps every digit", 123456789.125, "123456789.13", 123456789.13},
        {"a whole number stays exact", 1e21, "1000000000000000000000.00", 1e21},
        {"less than half a cent from below zero", -0.001, "-0.00", -0.0},
        {"the smallest positive double", std::numeric_limits<double>::denorm_min(), "0.00", 0.0},
        {"zero", 0.0, "0.00", 0.0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(fixedTwoDecimals(row.value), QString::fromLatin1(row.fixed));
        // Compares doubles exactly, without a tolerance. Since -0.0 equals 0.0, the kept minus
        // sign is proved only by the text "-0.00".
        EXPECT_EQ(round2(row.value), row.rounded);
    }
}

TEST(MoneyTest, LeavesValuesThatAreNotNumbersAlone)
{
    // NaN is unequal even to itself, so it needs isnan() where infinity can be compared.
    EXPECT_TRUE(std::isnan(round2(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_EQ(round2(std::numeric_limits<double>::infinity()),
              std::numeric_limits<double>::infinity());
}

TEST(MoneyTest, CentsOfAmountsOnWholeCents)
{
    struct Row
    {
        const char *name;
        double amount;
        qint64 cents;
    };
    // 0.1 + 0.2 is rounded first and gives 30. -0.125 is -12.5 cents, which becomes -13 and not
    // -12.
    const Row rows[] = {
        {"a rounded sum", round2(0.1 + 0.2), 30},
        {"a negative amount", -5.0, -500},
        {"thousands", 1234.56, 123456},
        {"half a cent goes away from zero", -0.125, -13},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(toCents(row.amount), row.cents);
    }
}

} // namespace
} // namespace pellacorda
