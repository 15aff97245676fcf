/*
 * Produces a session's closing receipt either on a roll or as a PDF, with both routes sharing
 * closingText(). The methods without a width forward to their width-aware versions with 80. The
 * active issuer and the sales summary are read again on each call, so nothing is cached between a
 * print and a later PDF.
 */
#include "features/printer/infrastructure/desktop_closing_receipt_printer.h"

#include "core/domain/errors.h"
#include "features/cash_register/domain/session_sales_summary_source.h"
#include "features/issuer/domain/issuer_repository.h"
#include "features/printer/domain/cash_receipt_formatter.h"
#include "features/printer/domain/printer_destination.h"
#include "features/printer/domain/receipt_output_gateway.h"

namespace pellacorda {

DesktopClosingReceiptPrinter::DesktopClosingReceiptPrinter(DocumentOutput output,
                                                           SessionSalesSummarySource &summaries,
                                                           IssuerRepository &issuers)
    : m_output(output), m_summaries(summaries), m_issuers(issuers)
{
}

QCoro::Task<> DesktopClosingReceiptPrinter::printThermal(CashSession session)
{
    QCoro::Task<> printing = printThermalWithWidth(std::move(session), 80);
    co_await std::move(printing);
}

QCoro::Task<QString> DesktopClosingReceiptPrinter::savePdf(CashSession session)
{
    QCoro::Task<QString> saving = savePdfWithWidth(std::move(session), 80);
    co_return co_await std::move(saving);
}

QString DesktopClosingReceiptPrinter::closingText(const CashSession &session,
                                                  const std::optional<Issuer> &issuer,
                                                  int paperWidthMm)
{
    const int columns = IssuerReceiptHeader::columnsForPaper(paperWidthMm);
    // The summary is looked up by the session's id on every call, and the layout follows the
    // columns of the requested paper, so a text made for one width shouldn't be reused for
    // another.
    return formatClosingReceipt(session, issuer, m_summaries.sessionSummary(session.id()), columns);
}

QCoro::Task<> DesktopClosingReceiptPrinter::printThermalWithWidth(CashSession session,
                                                                  int paperWidthMm)
{
    // This check has to be explicit because 210 is a valid width for closingText(), which
    // savePdfWithWidth() uses for A4.
    if (paperWidthMm == 210)
        throw ArgumentError(QStringLiteral("Use Gerar PDF para A4."));
    // The text is built before a printer is sought, so a bad width or a failed read is reported
    // ahead of a missing printer.
    QString text = closingText(session, m_issuers.getActiveIssuer(), paperWidthMm);
    QCoro::Task<std::optional<QString>> choosing = usablePrinter(m_output.gateway());
    const std::optional<QString> printer = co_await std::move(choosing);
    // Having no printer is raised as an error rather than turned into a PDF, which leaves the
    // caller free to offer savePdf() instead.
    if (!printer)
        throw PrinterNotConfigured();
    QCoro::Task<> printing =
        m_output.gateway().printReceipt(*printer, std::move(text), paperWidthMm);
    co_await std::move(printing);
}

QCoro::Task<QString> DesktopClosingReceiptPrinter::savePdfWithWidth(CashSession session,
                                                                    int paperWidthMm)
{
    // One issuer is read for both the receipt text and the PDF header, so the two can't show
    // different companies.
    const std::optional<Issuer> issuer = m_issuers.getActiveIssuer();
    const QString text = closingText(session, issuer, paperWidthMm);
    co_return DocumentOutput::savedMessage(m_output.saveAndOpen(
        text, IssuerReceiptHeader(issuer), QStringLiteral("Fechamento"), paperWidthMm));
}

} // namespace pellacorda
