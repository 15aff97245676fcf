/*
 * Runs applyStockDelta over a table of balances and checks both its results and its refusals. The
 * change comes in whole thousandths of a unit and the balance as a double, so many rows sit where
 * plain binary arithmetic would drift from the decimal answer. A row either names the exact double
 * expected or leaves it out and gives the refusal text.
 */
#include "features/catalog/domain/stock_delta.h"

#include "core/domain/errors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace pellacorda {
namespace {

TEST(StockDeltaTest, MovesTheBalanceByExactDecimalArithmetic)
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const QString invalid = QStringLiteral("Saldo de estoque inválido.");
    // Near 1e21 neighbouring doubles lie 131072 apart, so a change of one thousandth would simply
    // vanish; this refusal reports that instead of handing back the old balance.
    const QString outOfPrecision =
        QStringLiteral("Saldo fora da precisão suportada para movimentação.");
    struct Row
    {
        const char *name;
        qint64 deltaMillis;
        double balance;
        std::optional<double> result; // none when refused with `refusal`
        QString refusal;
    };
    const Row rows[] = {
        {"a tenth off three tenths", -100, 0.3, 0.2, {}},
        {"a tenth off two tenths", -100, 0.2, 0.1, {}},
        {"the last tenth leaves exactly nothing", -100, 0.1, 0.0, {}},
        {"a reversal gives the tenth back", 100, 0.0, 0.1, {}},
        {"a thousandth onto 2.675", 1, 2.675, 2.676, {}},
        {"a thousandth onto a balance written with an exponent", 1, 1e-7, 0.0010001, {}},
        {"a sale larger than the stock leaves a negative balance", -3000, 2.0, -1.0, {}},
        {"a negative balance comes back to zero", 1500, -1.5, 0.0, {}},
        {"whole units stay exact up to 2^52", 1000, 4503599627370496.0, 4503599627370497.0, {}},
        // 9.87608409810014e+17 is 987608409810013952 in binary: from its shortest digits twenty
        // units cross the midpoint to the next double, from all its digits they do not.
        {"the shortest digits from 2^53 up", 20000, 9.87608409810014e+17, 987608409810014080.0, {}},
        {"no change leaves the balance", 0, 5.5, 5.5, {}},
        {"the largest change", std::numeric_limits<qint64>::max(), 0.0, 9223372036854775.807, {}},
        {"the smallest change", std::numeric_limits<qint64>::min(), 0.0, -9223372036854775.808, {}},
        {"a thousandth off 1e21 is lost to rounding", -1, 1e21, std::nullopt, outOfPrecision},
        {"the largest balance cannot move by a thousandth", 1, std::numeric_limits<double>::max(),
         std::nullopt, outOfPrecision},
        {"not a number", -1000, std::numeric_limits<double>::quiet_NaN(), std::nullopt, invalid},
        {"infinity", -1000, infinity, std::nullopt, invalid},
        {"minus infinity", 1000, -infinity, std::nullopt, invalid},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        if (row.result) {
            // EXPECT_EQ on doubles allows no rounding error: 0.3 - 0.1 in binary gives
            // 0.19999999999999998, which would not match the 0.2 of the first row.
            EXPECT_EQ(applyStockDelta(row.deltaMillis, row.balance), *row.result);
            continue;
        }
        try {
            applyStockDelta(row.deltaMillis, row.balance);
            // Reached only when nothing was thrown. The failure is not fatal, so the remaining
            // rows still run, whereas an exception other than FormatError would leave the loop.
            ADD_FAILURE() << "the change was accepted";
        } catch (const FormatError &error) {
            EXPECT_EQ(error.text(), row.refusal);
        }
    }
}

} // namespace
} // namespace pellacorda
