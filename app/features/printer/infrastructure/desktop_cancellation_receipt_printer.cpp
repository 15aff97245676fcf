/*
 * Reloads the sale from storage, formats its cancellation receipt and tries the printer first,
 * then a PDF. The text is built once and serves both routes, and the returned message tells the
 * user which one was taken.
 */
#include "features/printer/infrastructure/desktop_cancellation_receipt_printer.h"

#include "core/domain/errors.h"
#include "features/issuer/domain/issuer_repository.h"
#include "features/pdv/domain/sale_repository.h"
#include "features/printer/domain/cancellation_receipt_formatter.h"

namespace pellacorda {

DesktopCancellationReceiptPrinter::DesktopCancellationReceiptPrinter(SaleRepository &sales,
                                                                     IssuerRepository &issuers,
                                                                     DocumentOutput output)
    : m_sales(sales), m_issuers(issuers), m_output(output)
{
}

QCoro::Task<QString> DesktopCancellationReceiptPrinter::outputCancellation(Sale sale)
{
    const std::optional<Sale> stored = m_sales.getSaleById(sale.id());
    // The sale passed in supplies only its id. Status and content come from the stored copy, so a
    // cancellation that wasn't saved can't be printed.
    if (!stored || stored->saleStatus() != SaleState::cancelled)
        throw StateError(QStringLiteral("Cancelamento não encontrado na venda salva."));
    const std::optional<Issuer> issuer = m_issuers.getActiveIssuer();
    // The stored sale carries its receipt number, when it has one.
    QString text = formatCancellationReceipt(*stored, issuer, stored->receiptNumber());
    // The text is passed without a move because the PDF below needs it if printing returns false.
    QCoro::Task<bool> printing = m_output.printWhenUsable(text, 80);
    if (co_await std::move(printing))
        co_return QStringLiteral("Comprovante de cancelamento enviado à fila de impressão.");
    const SavedPdf pdf =
        m_output.saveAndOpen(text, IssuerReceiptHeader(issuer), QStringLiteral("Cancelamento"), 80);
    // A PDF that was saved but didn't open isn't an error: the message still gives its path, so
    // the user can find the file.
    co_return (pdf.opened ? QStringLiteral(
                                "Não foi possível imprimir. Comprovante de cancelamento salvo em: ")
                          : QStringLiteral("PDF de cancelamento salvo, mas não foi possível abrir "
                                           "automaticamente: ")) +
        pdf.path;
}

} // namespace pellacorda
