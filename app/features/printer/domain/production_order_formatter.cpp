/*
 * Lays out the kitchen ticket from top to bottom as styled lines. The formatter hands each text
 * with its style to a collector, which wraps it to the columns that style leaves and gives every
 * piece the same style. The finished list is then moved into the returned document, and an invalid
 * quantity raises before any document exists.
 */
#include "features/printer/domain/production_order_formatter.h"

#include "core/domain/errors.h"
#include "core/formatters/receipt_text_wrap.h"
#include "core/utils/decimal_text.h"

#include <cmath>

namespace pellacorda {
namespace {

struct Style
{
    bool bold = false;
    bool center = false;
    bool doubleSize = false;
    bool fontB = false;
};

class TicketLines
{
public:
    // One line per wrapped piece, at the columns the style leaves on the roll.
    void add(const QString &text, Style style = {})
    {
        // Double size halves the 40 columns to 20, while the narrower font B still fits 26; font B
        // without double size is wrapped at 40.
        const int columns = style.doubleSize ? (style.fontB ? 26 : 20) : 40;
        const QStringList pieces = wrapReceiptText(text, columns);
        // Text that wraps to nothing still takes one blank, unstyled line.
        if (pieces.isEmpty()) {
            m_lines.append(StyledReceiptLine{});
            return;
        }
        for (const QString &piece : pieces)
            m_lines.append({piece, style.bold, style.center, style.doubleSize, style.fontB});
    }

    void rule() { add(QString(40, QLatin1Char('-'))); }

    // Callable only on an expiring collector, since it moves the lines out and leaves nothing to
    // reuse.
    StyledReceiptDocument document() && { return StyledReceiptDocument(std::move(m_lines)); }

private:
    QList<StyledReceiptLine> m_lines;
};

// "2" for 2.0, "0,5" for 0.5.
QString quantityText(double quantity)
{
    // The finiteness test is needed for NaN, which would pass the comparison with zero.
    if (!std::isfinite(quantity) || quantity <= 0)
        throw FormatError(QStringLiteral("Quantidade inválida na comanda."));
    return shortestDecimalText(quantity).replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace

StyledReceiptDocument ProductionOrderFormatter::format(const ProductionOrder &order, bool reprint)
{
    TicketLines ticket;
    const QString company = order.companyName().trimmed();
    // The name is trimmed first, so one made only of spaces also gets the fallback.
    ticket.add(company.isEmpty() ? QStringLiteral("PELLACORDA") : company,
               {.bold = true, .center = true, .doubleSize = true, .fontB = true});
    ticket.add(QStringLiteral("COMANDA"), {.bold = true, .center = true, .doubleSize = true});
    if (reprint)
        ticket.add(QStringLiteral("SEGUNDA VIA"), {.bold = true});
    ticket.rule();
    ticket.add(QStringLiteral("Pedido: ") + order.orderNumber(), {.bold = true});
    ticket.add(QStringLiteral("Data/Hora: ") +
               toLocalDateTime(order.saleCreatedAt()).toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    ticket.add(QStringLiteral("Operador: ") + order.operatorName());
    const QString customer = order.customerName().trimmed();
    ticket.add(QStringLiteral("Cliente: ") +
               (customer.isEmpty() ? QStringLiteral("Consumidor Final") : customer));
    ticket.rule();
    for (const ProductionOrderItem &item : order.items()) {
        // A quantity of 0.5 with unit "KG" starts the line as "0,5 KG x " before the name.
        ticket.add(quantityText(item.quantity) + QLatin1Char(' ') + item.unit +
                       QStringLiteral(" x ") + item.name,
                   {.bold = true});
    }
    // Absent and blank notes are treated alike, and both omit the whole section with its rule.
    const QString notes = order.notes().value_or(QString()).trimmed();
    if (!notes.isEmpty()) {
        ticket.rule();
        ticket.add(QStringLiteral("OBSERVAÇÕES"), {.bold = true});
        ticket.add(notes);
    }
    ticket.rule();
    ticket.add(QStringLiteral("NÃO É CUPOM FISCAL"));
    return std::move(ticket).document();
}

} // namespace pellacorda
