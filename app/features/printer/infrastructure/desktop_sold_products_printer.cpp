/*
 * Delivers the sold-products report to a roll printer or as a PDF and returns the message for the
 * user. Printing uses the plain-text receipt, while the PDF is built from the report itself, so
 * text too wide for a roll can still be delivered. Both ways out of printing meet in the same PDF
 * step.
 */
#include "features/printer/infrastructure/desktop_sold_products_printer.h"

#include "core/domain/errors.h"
#include "core/logging/app_logger.h"
#include "features/issuer/domain/issuer_repository.h"
#include "features/printer/domain/sold_products_receipt.h"
#include "features/printer/infrastructure/sold_products_pdf.h"

namespace pellacorda {

DesktopSoldProductsPrinter::DesktopSoldProductsPrinter(DocumentOutput output,
                                                       IssuerRepository &issuers,
                                                       Clock clock)
    : m_output(output), m_issuers(issuers), m_clock(std::move(clock))
{
}

QCoro::Task<QString> DesktopSoldProductsPrinter::output(SoldProductsReport report,
                                                        ReportPeriod period,
                                                        int paperWidthMm,
                                                        bool print)
{
    if (print && paperWidthMm == 210)
        throw ArgumentError(QStringLiteral("Use Gerar PDF para A4."));
    // Time and issuer are read once, so the PDF made after a failed print carries the same
    // emission time and company as the receipt.
    const QDateTime now = toLocalDateTime(m_clock());
    const std::optional<Issuer> issuer = m_issuers.getActiveIssuer();
    bool fallback = false;
    if (print) {
        std::optional<QString> text;
        // Only values that don't fit lead to the PDF. An unsupported width raises ArgumentError,
        // which passes through, and printing stays outside this try, so its errors aren't taken
        // for layout problems.
        try {
            text = formatSoldProductsReceipt(report, period, now, issuer, paperWidthMm);
        } catch (const FormatError &error) {
            AppLogger::instance().warning(QStringLiteral("PRINTER"),
                                          QStringLiteral("Relatório gerado em PDF: ") +
                                              error.message());
        }
        if (text) {
            QCoro::Task<bool> printing = m_output.printWhenUsable(*text, paperWidthMm);
            if (co_await std::move(printing))
                co_return QStringLiteral("Relatório enviado à fila de impressão.");
        }
        // Reached when the text didn't fit or printing returned false, so the message prefix
        // covers both cases. A PDF asked for directly gets no prefix.
        fallback = true;
    }
    const SavedPdf pdf =
        m_output.saveAndOpen(buildSoldProductsPdf(report, period, now, issuer, paperWidthMm),
                             QStringLiteral("ProdutosVendidos"));
    const QString prefix = fallback ? QStringLiteral("Impressora indisponível. ") : QString();
    co_return prefix +
        (pdf.opened ? QStringLiteral("Relatório salvo em: ")
                    : QStringLiteral("PDF salvo, mas não foi possível abrir automaticamente: ")) +
        pdf.path;
}

} // namespace pellacorda
