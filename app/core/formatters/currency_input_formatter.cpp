/*
 * Treats a money field as a row of digits: each edit re-reads all of them as whole cents and
 * rewrites the text, while parse reads such a text back into an amount.
 */
#include "core/formatters/currency_input_formatter.h"

#include "core/formatters/money_formatter.h"

#include <QRegularExpression>

namespace pellacorda {

TextEditValue CurrencyInputFormatter::formatEditUpdate(const TextEditValue &oldValue,
                                                       const TextEditValue &newValue) const
{
    QString digits;
    for (const QChar c : newValue.text) {
        if (c >= u'0' && c <= u'9')
            digits += c;
    }
    if (digits.isEmpty())
        return TextEditValue::withCaret(QString(), 0);

    // Leading zeros don't count, as the mask adds them itself: typing 2 after 0,01 gives the
    // digits 0012, then 0,12. A text of zeros alone finds no match and shows 0,00.
    const qsizetype firstSignificant = digits.indexOf(QRegularExpression(QStringLiteral("[1-9]")));
    if (firstSignificant >= 0 && digits.size() - firstSignificant > maximumDigits)
        return oldValue;
    const QString text = toBrazilianMoney(static_cast<double>(digits.toLongLong()) / 100.0);
    return TextEditValue::withCaret(text, static_cast<int>(text.size()));
}

double CurrencyInputFormatter::parse(const QString &text)
{
    // Plain decimal numbers only: no exponent, no "NaN" or "Infinity" in a money field.
    static const QRegularExpression decimalNumber(
        QRegularExpression::anchoredPattern(u"[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)"));

    QString number = text.trimmed();
    // With both separators present the dots can only be grouping, so they must go before the comma
    // becomes the decimal point.
    if (number.contains(u',') && number.contains(u'.')) {
        number.remove(u'.');
        number.replace(u',', u'.');
    } else {
        number.replace(u',', u'.');
    }
    if (!decimalNumber.match(number).hasMatch())
        return 0.0;
    return number.toDouble();
}

QString CurrencyInputFormatter::format(double amount)
{
    return toBrazilianMoney(amount);
}

} // namespace pellacorda
