#pragma once

#include "core/utils/clock.h"
#include "features/cash_register/domain/cash_movement.h"
#include "features/cash_register/domain/cash_register_repository.h"
#include "features/cash_register/domain/cash_session.h"
#include "features/cash_register/domain/report_summary.h"

#include <QColor>
#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace pellacorda {

// The colours the cash screens give meaning to.
namespace CashColors {
inline const QColor incoming = QColor::fromRgba(0xFF28A745); // money in, open, no difference
inline const QColor outgoing = QColor::fromRgba(0xFFDC3545); // money out, shortage, errors
inline const QColor surplus = QColor::fromRgba(0xFF17A2B8);
inline const QColor closing = QColor::fromRgba(0xFF0575D7); // the close action
} // namespace CashColors

// "R$ 1.234,56", "R$ -5,05".
QString cashMoney(double amount);
// "05/03/2024 14:07" in local time.
QString cashDateTime(TimePoint instant);
// "05/03/2024".
QString cashDay(const QDate &day);
// The cash counted at closing minus the cash expected, in whole cents; none without a count.
std::optional<qint64> closingDifferenceCents(const ClosedShift &shift);
// "Fechado • Conferido", "Fechado • Quebra", "Fechado • Sobra" or "Fechado • Contagem não
// informada".
QString closingStatusText(const ClosedShift &shift);
// The difference as money, or "Não informado" without a count.
QString closingDifferenceText(const ClosedShift &shift);
// The four lines of a closing's figures; the summary's read "Indisponível" without one.
QStringList closingMetricLines(const CashSession &session,
                               const std::optional<ReportSummary> &summary);
// The net total per sale, 0 without sales.
double averageTicket(const ReportSummary &summary);

// One row of a session's movement list, as the operator reads it.
struct MovementTileContent
{
    QString title;
    QString detail;
    QString amount; // "+ R$ 10,00" or "- R$ 10,00"
    QString time;   // "05/03 às 14:07"
    bool incoming = true;
    QString icon; // its icon's name
};

// `saleNumber` is the sale's number within its session, when it has one.
MovementTileContent movementTile(const CashMovement &movement, std::optional<int> saleNumber);

} // namespace pellacorda
