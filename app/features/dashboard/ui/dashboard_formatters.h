#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace pellacorda {

// The dashboard's own texts. Money other than the compact axis amounts goes through
// `toRegionalMoney`.
namespace DashboardFormatters {

// The currency's symbol and the amount in whole units below a thousand, in thousands ("k") with
// one decimal below ten thousand and none above, in millions ("M") with one decimal: "R$ 950",
// "R$ 1,5k", "R$ 15k", "R$ 2,5M".
QString compactMoney(const QString &currencyCode, double value);
// "1 venda", "0 vendas".
QString salesCount(int count);
// "12,5%"; signed "+0,0%", "-8,3%".
QString percent(double value, bool isSigned = false);
// "3", "2,50".
QString quantity(double value);
// "05/03".
QString dayMonth(const QDate &date);
// "Segunda-feira" ... "Domingo".
QString weekdayName(const QDate &date);
// "09:07".
QString timeHm(const QDateTime &time);

// "Janeiro" ... "Dezembro" and "Jan" ... "Dez"; empty outside 1 to 12.
QString monthName(int month);
QString shortMonthName(int month);

} // namespace DashboardFormatters
} // namespace pellacorda
