/*
 * Turns cash sessions, closed shifts and movements into the Portuguese text that the cash screens
 * display. The functions hold no state and build on each other: money goes through cashMoney, and
 * both the closing status and the closing difference start from closingDifferenceCents, so the two
 * cannot disagree. A figure that is missing becomes a fixed phrase instead of a zero, which would
 * read as a real amount.
 */
#include "features/cash_register/ui/cash_register_display.h"

#include "core/formatters/money_formatter.h"
#include "core/utils/money.h"

#include <functional>

namespace pellacorda {
namespace {

const QString unavailable = QStringLiteral("Indisponível");
const QString notInformed = QStringLiteral("Não informado");

// Pads with a leading zero, so 7 becomes "07"; a longer number is not cut.
QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// Takes a function instead of a finished text because the figure may only be read when a summary
// exists; without one the function is never called.
QString salesFigure(const std::optional<ReportSummary> &summary,
                    const std::function<QString(const ReportSummary &)> &figure)
{
    return summary ? figure(*summary) : unavailable;
}

} // namespace

QString cashMoney(double amount)
{
    return QStringLiteral("R$ ") + toBrazilianMoney(amount);
}

QString cashDateTime(TimePoint instant)
{
    const QDateTime local = toLocalDateTime(instant);
    return cashDay(local.date()) + QLatin1Char(' ') + twoDigits(local.time().hour()) +
           QLatin1Char(':') + twoDigits(local.time().minute());
}

QString cashDay(const QDate &day)
{
    return twoDigits(day.day()) + QLatin1Char('/') + twoDigits(day.month()) + QLatin1Char('/') +
           QString::number(day.year());
}

std::optional<qint64> closingDifferenceCents(const ClosedShift &shift)
{
    // No count is kept apart from a count of zero, which is a real closing with an empty drawer.
    if (!shift.session.declaredCash())
        return std::nullopt;
    // Both amounts become whole cents before the subtraction, so the test for zero in
    // closingStatusText is exact. With 150,00 counted and 152,50 expected, 15000 - 15250 gives
    // -250, a shortage.
    return toCents(*shift.session.declaredCash()) - toCents(shift.expectedCashInDrawer);
}

QString closingStatusText(const ClosedShift &shift)
{
    const std::optional<qint64> cents = closingDifferenceCents(shift);
    if (!cents)
        return QStringLiteral("Fechado • Contagem não informada");
    if (*cents == 0)
        return QStringLiteral("Fechado • Conferido");
    return *cents < 0 ? QStringLiteral("Fechado • Quebra") : QStringLiteral("Fechado • Sobra");
}

QString closingDifferenceText(const ClosedShift &shift)
{
    const std::optional<qint64> cents = closingDifferenceCents(shift);
    return cents ? cashMoney(double(*cents) / 100) : notInformed;
}

double averageTicket(const ReportSummary &summary)
{
    // The guard avoids dividing by zero in a shift that sold nothing.
    return summary.salesCount == 0 ? 0 : summary.netTotal / summary.salesCount;
}

QStringList closingMetricLines(const CashSession &session,
                               const std::optional<ReportSummary> &summary)
{
    const QString counted =
        session.declaredCash() ? cashMoney(*session.declaredCash()) : notInformed;
    // The first two lines depend on the sales summary, the last two on the session alone, so a
    // missing summary leaves the drawer figures readable.
    return {
        QStringLiteral("Vendas: ") +
            salesFigure(summary, [](const ReportSummary &s) { return cashMoney(s.netTotal); }) +
            QStringLiteral(" • Quantidade: ") +
            salesFigure(summary,
                        [](const ReportSummary &s) { return QString::number(s.salesCount); }),
        QStringLiteral("Ticket médio: ") +
            salesFigure(summary,
                        [](const ReportSummary &s) { return cashMoney(averageTicket(s)); }) +
            QStringLiteral(" • Descontos: ") +
            salesFigure(summary, [](const ReportSummary &s) { return cashMoney(s.discountTotal); }),
        QStringLiteral("Esperado em gaveta: ") + cashMoney(session.expectedCashInDrawer()),
        QStringLiteral("Dinheiro contado: ") + counted + QStringLiteral(" • Diferença: ") +
            closingDifferenceText(ClosedShift::of(session)),
    };
}

MovementTileContent movementTile(const CashMovement &movement, std::optional<int> saleNumber)
{
    const CashMovementType type = movement.type();
    const bool reversal = type == CashMovementType::saleCancellation;
    MovementTileContent tile;
    // Every type other than a bleed or a cancelled sale counts as money in, so a new type would
    // get the plus sign unless it is excluded here.
    tile.incoming = type != CashMovementType::bleed && !reversal;
    tile.title = reversal ? QStringLiteral("Venda Cancelada") : cashMovementTypeLabel(type);
    tile.icon = reversal        ? QStringLiteral("cancel")
                : tile.incoming ? QStringLiteral("arrow_down")
                                : QStringLiteral("arrow_up");

    QString reference;
    // The receipt number wins when present: 42 reads "Venda #000042". Otherwise a sale number of 7
    // reads "Venda #007", and a movement without either shows its description.
    if (movement.receiptNumber()) {
        reference =
            QStringLiteral("Venda #%1").arg(*movement.receiptNumber(), 6, 10, QLatin1Char('0'));
    } else if (!reversal) {
        reference = saleNumber
                        ? QStringLiteral("Venda #%1").arg(*saleNumber, 3, 10, QLatin1Char('0'))
                        : movement.description().value_or(QStringLiteral("Sem observação"));
    } else {
        // A cancellation without a receipt number skips the session's sale number and names the
        // sale by its reference id.
        reference = QStringLiteral("Venda ") + movement.referenceId().value_or(QStringLiteral("-"));
    }
    tile.detail = reference + QStringLiteral(" • Pagamento: ") + movement.paymentDisplayName();
    if (reversal) {
        tile.detail += QStringLiteral(" • Autorizado por: ") +
                       movement.authorizedByName().value_or(
                           QStringLiteral("Não informado (registro anterior)")) +
                       QStringLiteral(" • Motivo: ") +
                       movement.reason().value_or(QStringLiteral("-"));
    }

    // The sign comes from the movement's type, not from the amount.
    tile.amount = (tile.incoming ? QStringLiteral("+ ") : QStringLiteral("- ")) +
                  cashMoney(movement.amount());
    const QDateTime created = toLocalDateTime(movement.createdAt());
    tile.time = twoDigits(created.date().day()) + QLatin1Char('/') +
                twoDigits(created.date().month()) + QStringLiteral(" às ") +
                twoDigits(created.time().hour()) + QLatin1Char(':') +
                twoDigits(created.time().minute());
    return tile;
}

} // namespace pellacorda
