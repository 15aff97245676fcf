/*
 * Formats the receipt of one cash movement and hands it to the shared output, which prints it or
 * saves a PDF. The paper width is fixed at construction and checked there, so a bad width fails
 * before any movement is handled.
 */
#include "features/printer/infrastructure/desktop_movement_receipt_printer.h"

#include "features/issuer/domain/issuer_repository.h"
#include "features/printer/domain/cash_receipt_formatter.h"

namespace pellacorda {

DesktopMovementReceiptPrinter::DesktopMovementReceiptPrinter(int paperWidthMm,
                                                             IssuerRepository &issuers,
                                                             DocumentOutput output)
    : m_paperWidthMm(paperWidthMm), m_issuers(issuers), m_output(output)
{
    IssuerReceiptHeader::columnsForPaper(paperWidthMm); // refuses any other width
}

QCoro::Task<std::optional<QString>>
DesktopMovementReceiptPrinter::printMovement(CashSession session, CashMovement movement)
{
    const std::optional<Issuer> issuer = m_issuers.getActiveIssuer();
    QString text = formatMovementReceipt(session, movement, issuer);
    // The type only selects the PDF's name here. Anything but a supply takes "Sangria", so a new
    // movement type would need its own case.
    const bool supply = movement.type() == CashMovementType::supply;
    QCoro::Task<std::optional<QString>> delivery =
        m_output.printOrSave(std::move(text), IssuerReceiptHeader(issuer),
                             supply ? QStringLiteral("Suprimento") : QStringLiteral("Sangria"),
                             m_paperWidthMm, cashDocumentColumns);
    co_return co_await std::move(delivery);
}

} // namespace pellacorda
