/*
 * Turns amounts into money text by working on the digits of a two-decimal string, not on the
 * number. The Brazilian and regional styles share one grouping helper and differ in separators and
 * symbol; the plain style only swaps the decimal point.
 */
#include "core/formatters/money_formatter.h"

#include "core/utils/money.h"

#include <algorithm>
#include <cmath>

namespace pellacorda {
namespace {

// The amount rounded to cents, with `groupSeparator` between groups of three integer digits and
// `decimalSeparator` before the two decimals. A sign stays only on an amount that is not zero.
QString groupedMoney(double amount, QChar groupSeparator, QChar decimalSeparator)
{
    // These have no digits to slice, so they must leave before the steps below, which count on two
    // decimals at the end.
    if (std::isnan(amount))
        return QStringLiteral("NaN");
    if (std::isinf(amount))
        return amount < 0 ? QStringLiteral("-∞") : QStringLiteral("∞");

    QString fixed = fixedTwoDecimals(amount);
    const bool negative = fixed.startsWith(u'-');
    // The sign goes before grouping, or it would be counted as a digit: "-123" would become
    // "-.123".
    if (negative)
        fixed.remove(0, 1);
    // Drops the decimal point and the two decimals.
    const QString integerDigits = fixed.chopped(3);
    QString grouped;
    for (qsizetype i = 0; i < integerDigits.size(); ++i) {
        // A separator goes in wherever the digits still to come are a multiple of three: 1234567
        // gets one at i = 1 and i = 4, giving 1.234.567.
        if (i > 0 && (integerDigits.size() - i) % 3 == 0)
            grouped += groupSeparator;
        grouped += integerDigits[i];
    }
    // Looks at the rounded text, not the amount: -0.004 rounds to zero cents and so loses its
    // sign.
    const bool zero =
        !std::any_of(fixed.begin(), fixed.end(), [](QChar c) { return c >= u'1' && c <= u'9'; });
    return (negative && !zero ? QStringLiteral("-") : QString()) + grouped + decimalSeparator +
           fixed.right(2);
}

} // namespace

QString toBrazilianMoney(double amount)
{
    return groupedMoney(amount, u'.', u',');
}

QString toPlainBrazilianMoney(double amount)
{
    QString fixed = fixedTwoDecimals(amount);
    // Just the rounded zero loses its sign; "-0.01" still becomes "-0,01".
    if (fixed == QLatin1String("-0.00"))
        fixed.remove(0, 1);
    return fixed.replace(QLatin1Char('.'), QLatin1Char(','));
}

QString toRegionalMoney(double amount, const QString &currencyCode, const QString &localeCode)
{
    const QString language = localeCode.toLower();
    const QString currency = currencyCode.trimmed().toUpper();
    // Prefix tests let codes with a region, such as "pt_BR", match too. Either the language or the
    // currency is enough, so reais keep the Brazilian style under an English locale.
    const bool brazilianStyle =
        language.startsWith(QStringLiteral("pt")) || language.startsWith(QStringLiteral("es")) ||
        currency == QStringLiteral("BRL") || currency == QStringLiteral("EUR");
    // The symbol comes before any sign: "R$ -5,00".
    return RegionalMoneyFormatter::symbolFor(currencyCode) + u' ' +
           (brazilianStyle ? groupedMoney(amount, u'.', u',') : groupedMoney(amount, u',', u'.'));
}

QString RegionalMoneyFormatter::symbolFor(const QString &currencyCode)
{
    const QString currency = currencyCode.trimmed().toUpper();
    if (currency == QStringLiteral("BRL"))
        return QStringLiteral("R$");
    if (currency == QStringLiteral("EUR"))
        return QStringLiteral("€");
    if (currency == QStringLiteral("CNY"))
        return QStringLiteral("¥");
    if (currency == QStringLiteral("MXN"))
        return QStringLiteral("MX$");
    return QStringLiteral("$");
}

} // namespace pellacorda
