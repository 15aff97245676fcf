#pragma once

#include <QString>

namespace pellacorda {

// Brazilian money text: two decimals after ",", thousands grouped by "." (1.234,56), no symbol;
// a screen that wants one writes "R$ " in front. Not-a-number reads "NaN".
QString toBrazilianMoney(double amount);

// The amount with two decimals after "," and no grouping (1234,56), as receipts and closing notes
// print it; a zero is never signed ("0,00", not "-0,00").
QString toPlainBrazilianMoney(double amount);

// The dashboard's regional style: the currency's symbol, a space and the amount, written the
// Brazilian way for Portuguese and Spanish locale codes, reais and euros, else 1,234.56.
QString toRegionalMoney(double amount, const QString &currencyCode, const QString &localeCode);

namespace RegionalMoneyFormatter {
// "R$", "€", "¥" or "MX$" for BRL, EUR, CNY and MXN (in any case, blanks ignored), else "$".
QString symbolFor(const QString &currencyCode);
} // namespace RegionalMoneyFormatter

} // namespace pellacorda
