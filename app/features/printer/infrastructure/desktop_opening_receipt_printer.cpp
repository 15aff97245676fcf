/*
 * Formats a session's opening receipt with the active issuer and leaves the choice between printer
 * and PDF to the shared output, whose optional result is returned unchanged.
 */
#include "features/printer/infrastructure/desktop_opening_receipt_printer.h"

#include "features/issuer/domain/issuer_repository.h"
#include "features/printer/domain/cash_receipt_formatter.h"

namespace pellacorda {

DesktopOpeningReceiptPrinter::DesktopOpeningReceiptPrinter(int paperWidthMm,
                                                           IssuerRepository &issuers,
                                                           DocumentOutput output)
    : m_paperWidthMm(paperWidthMm), m_issuers(issuers), m_output(output)
{
    IssuerReceiptHeader::columnsForPaper(paperWidthMm); // refuses any other width
}

QCoro::Task<std::optional<QString>> DesktopOpeningReceiptPrinter::printOpening(CashSession session)
{
    const std::optional<Issuer> issuer = m_issuers.getActiveIssuer();
    QString text = formatOpeningReceipt(session, issuer);
    // The paper width sets the roll or page, while cashDocumentColumns states the width the text
    // was laid out at. They are passed separately because the layout doesn't follow the paper.
    QCoro::Task<std::optional<QString>> delivery =
        m_output.printOrSave(std::move(text), IssuerReceiptHeader(issuer),
                             QStringLiteral("Abertura"), m_paperWidthMm, cashDocumentColumns);
    co_return co_await std::move(delivery);
}

} // namespace pellacorda
