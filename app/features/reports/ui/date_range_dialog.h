#pragma once

#include <QDate>

#include <optional>
#include <utility>

class QWidget;

namespace pellacorda {

// The days a custom report covers, first and last, in order.
using DayRange = std::pair<QDate, QDate>;

// Asks for a range of days between `firstDate` and `lastDate`, starting from `initial`. The two
// days come back in order whichever was picked first; none when the user cancels.
std::optional<DayRange>
showDateRangeDialog(QWidget *parent, QDate firstDate, QDate lastDate, DayRange initial);

} // namespace pellacorda
