/*
 * Writes three fixed decimals and trims the text from the right.
 */
#include "core/formatters/quantity_formatter.h"

#include <QLocale>

namespace pellacorda {

QString toBrazilianQuantity(double quantity)
{
    QString text = QLocale(QLocale::Portuguese, QLocale::Brazil).toString(quantity, 'f', 3);
    // The comma stops the loop, so "100,000" becomes "100," and keeps its integer zeros.
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char(',')))
        text.chop(1);
    if (text == QLatin1String("-0"))
        return QStringLiteral("0");
    return text;
}

} // namespace pellacorda
