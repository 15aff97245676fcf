/*
 * Turns amounts, counts, percentages and dates into the short Portuguese texts of the dashboard.
 * The functions are independent and stateless; those that print decimals share one helper, so they
 * round alike and use a decimal comma whatever the system's locale.
 */
#include "features/dashboard/ui/dashboard_formatters.h"

#include "core/formatters/money_formatter.h"

#include <cmath>

namespace pellacorda::DashboardFormatters {
namespace {

// `value` with `decimals` digits (halves away from zero) and a decimal comma, no grouping.
QString decimalComma(double value, int decimals)
{
    // Rounding is settled before printing: 1.25 with one digit goes through 12.5 and 13 to 1.3 and
    // prints as 1,3.
    const double scale = std::pow(10.0, decimals);
    // Adding zero turns a rounded -0 into 0.
    const double rounded = std::round(value * scale) / scale + 0.0;
    return QString::number(rounded, 'f', decimals).replace(u'.', u',');
}

} // namespace

// The size is judged without the sign, so losses shorten like gains, with the minus after the
// symbol. 850 stays 850, 2340 gives 2,3k, 12500 gives 13k and 1250000 gives 1,3M.
QString compactMoney(const QString &currencyCode, double value)
{
    const double magnitude = std::fabs(value);
    QString amount;
    if (magnitude >= 1'000'000)
        amount = decimalComma(value / 1'000'000, 1) + u'M';
    else if (magnitude < 1'000)
        amount = decimalComma(value, 0);
    else
        amount = decimalComma(value / 1'000, magnitude < 10'000 ? 1 : 0) + u'k';
    return RegionalMoneyFormatter::symbolFor(currencyCode) + u' ' + amount;
}

QString salesCount(int count)
{
    return count == 1 ? QStringLiteral("1 venda") : QStringLiteral("%1 vendas").arg(count);
}

// The digits come from the absolute value, so the sign is added once: -3.25 gives -3,3%, and zero
// takes a plus. Unsigned output drops the direction.
QString percent(double value, bool isSigned)
{
    const QString digits = decimalComma(std::fabs(value), 1) + u'%';
    if (!isSigned)
        return digits;
    return (value < 0 ? u'-' : u'+') + digits;
}

// Whole quantities print without decimals, others with two: 3 and 2,50.
QString quantity(double value)
{
    if (value == std::trunc(value))
        return QString::number(qint64(value));
    return decimalComma(value, 2);
}

QString dayMonth(const QDate &date)
{
    return date.toString(QStringLiteral("dd/MM"));
}

QString weekdayName(const QDate &date)
{
    static const char *const names[] = {"Segunda-feira", "Terça-feira", "Quarta-feira",
                                        "Quinta-feira",  "Sexta-feira", "Sábado",
                                        "Domingo"};
    // Qt counts Monday as 1 and Sunday as 7, and gives 0 for an invalid date, which yields an
    // empty name.
    const int weekday = date.dayOfWeek();
    return weekday >= 1 && weekday <= 7 ? QString::fromUtf8(names[weekday - 1]) : QString();
}

QString timeHm(const QDateTime &time)
{
    // The hour is printed in the time zone the value carries; nothing is converted here.
    return time.toString(QStringLiteral("HH:mm"));
}

QString monthName(int month)
{
    static const char *const names[] = {"Janeiro",  "Fevereiro", "Março",    "Abril",
                                        "Maio",     "Junho",     "Julho",    "Agosto",
                                        "Setembro", "Outubro",   "Novembro", "Dezembro"};
    // Months count from 1; a number outside 1 to 12 gives an empty string instead of reading past
    // the table.
    return month >= 1 && month <= 12 ? QString::fromUtf8(names[month - 1]) : QString();
}

QString shortMonthName(int month)
{
    static const char *const names[] = {"Jan", "Fev", "Mar", "Abr", "Mai", "Jun",
                                        "Jul", "Ago", "Set", "Out", "Nov", "Dez"};
    // These names are plain ASCII, so Latin-1 decoding suffices; the accented full names need
    // UTF-8.
    return month >= 1 && month <= 12 ? QString::fromLatin1(names[month - 1]) : QString();
}

} // namespace pellacorda::DashboardFormatters
