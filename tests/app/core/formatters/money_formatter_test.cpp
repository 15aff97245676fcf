/*
 * Checks how amounts turn into text: the Brazilian form with dot groups, the plain form without
 * them, and the regional form with a currency symbol in front. Each test but the plain one runs a
 * table of rows through one function and compares the whole text, so spacing, sign and rounding
 * all count. The tests share no state and can run in any order.
 */
#include "core/formatters/money_formatter.h"

#include <gtest/gtest.h>

#include <limits>

namespace pellacorda {
namespace {

TEST(MoneyFormatterTest, BrazilianMoneyHasTwoDecimalsAndDotGroups)
{
    struct Row
    {
        const char *name;
        double amount;
        QString text;
    };
    // Rounding comes before grouping and before the sign is chosen: 999.999 becomes 1000.00 and so
    // gains a dot, while -0.004 becomes zero and loses its minus. 0.125 is exact in binary and
    // rounds up to 0,13, but 1.005 is stored slightly below its written value and gives 1,00.
    const Row rows[] = {
        {"thousands", 1234.5, QStringLiteral("1.234,50")},
        {"zero", 0.0, QStringLiteral("0,00")},
        {"negative", -5.0, QStringLiteral("-5,00")},
        {"negative thousands keep the sign before the first digit", -1234567.891,
         QStringLiteral("-1.234.567,89")},
        {"an exact tie rounds away from zero", 0.125, QStringLiteral("0,13")},
        {"stored just below the tie", 1.005, QStringLiteral("1,00")},
        {"a negative amount that rounds to zero shows no sign", -0.004, QStringLiteral("0,00")},
        {"three digits need no group", 999.999, QStringLiteral("1.000,00")},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), QStringLiteral("NaN")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(toBrazilianMoney(row.amount), row.text);
    }
}

TEST(MoneyFormatterTest, PlainBrazilianMoneyHasNoGroupsAndNoSignedZero)
{
    EXPECT_EQ(toPlainBrazilianMoney(1234.5), QStringLiteral("1234,50"));
    // A real negative keeps its minus here; only one that rounds to zero drops it, as the next
    // line checks.
    EXPECT_EQ(toPlainBrazilianMoney(-5.05), QStringLiteral("-5,05"));
    EXPECT_EQ(toPlainBrazilianMoney(-0.004), QStringLiteral("0,00"));
}

TEST(MoneyFormatterTest, RegionalMoneyPicksSymbolAndStyle)
{
    struct Row
    {
        const char *name;
        double amount;
        QString currency;
        QString locale;
        QString text;
    };
    // EUR and BRL take the comma style even with an English locale, while USD follows the locale:
    // a dot for the decimals in "en", a comma in "PT_br". Letter case matters in neither code, and
    // a minus stands after the symbol and its space.
    const Row rows[] = {
        {"dollars in English", 1234.5, QStringLiteral("usd"), QStringLiteral("en"),
         QStringLiteral("$ 1,234.50")},
        {"euros are written the Brazilian way in English", 1234.5, QStringLiteral("EUR"),
         QStringLiteral("en"), QStringLiteral("€ 1.234,50")},
        {"reais", 1234.5, QStringLiteral("BRL"), QStringLiteral("en_US"),
         QStringLiteral("R$ 1.234,50")},
        {"yuan in Chinese", 1234.5, QStringLiteral("CNY"), QStringLiteral("zh"),
         QStringLiteral("¥ 1,234.50")},
        {"Mexican pesos in Spanish", 1234.5, QStringLiteral("MXN"), QStringLiteral("es_MX"),
         QStringLiteral("MX$ 1.234,50")},
        {"dollars with an upper-case Portuguese locale", 1234.5, QStringLiteral("USD"),
         QStringLiteral("PT_br"), QStringLiteral("$ 1.234,50")},
        {"negative amounts", -1234.5, QStringLiteral("USD"), QStringLiteral("en"),
         QStringLiteral("$ -1,234.50")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(toRegionalMoney(row.amount, row.currency, row.locale), row.text);
    }
}

TEST(MoneyFormatterTest, SymbolForCurrencyCodes)
{
    struct Row
    {
        QString currency;
        QString symbol;
    };
    // Codes are trimmed and compared without regard to case. A code with no symbol of its own,
    // such as JPY, and an empty one both give the dollar sign.
    const Row rows[] = {
        {QStringLiteral("BRL"), QStringLiteral("R$")},
        {QStringLiteral(" eur "), QStringLiteral("€")},
        {QStringLiteral("cny"), QStringLiteral("¥")},
        {QStringLiteral(" mxn "), QStringLiteral("MX$")},
        {QStringLiteral("USD"), QStringLiteral("$")},
        {QStringLiteral("JPY"), QStringLiteral("$")},
        {QString(), QStringLiteral("$")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.currency.toStdString());
        EXPECT_EQ(RegionalMoneyFormatter::symbolFor(row.currency), row.symbol);
    }
}

} // namespace
} // namespace pellacorda
