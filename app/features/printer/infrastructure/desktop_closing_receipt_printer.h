#pragma once

#include "features/cash_register/domain/closing_receipt_printer.h"
#include "features/printer/infrastructure/document_output.h"

namespace pellacorda {

class IssuerRepository;
class SessionSalesSummarySource;

// The closing receipt of a session with its sales summary, at the columns of the paper. Printing
// never falls back to a PDF: the caller decides. The collaborators must outlive the printer.
class DesktopClosingReceiptPrinter : public WidthAwareClosingReceiptPrinter
{
public:
    DesktopClosingReceiptPrinter(DocumentOutput output,
                                 SessionSalesSummarySource &summaries,
                                 IssuerRepository &issuers);

    // On the 80 mm roll.
    QCoro::Task<> printThermal(CashSession session) override;
    QCoro::Task<QString> savePdf(CashSession session) override;
    // 210 raises ArgumentError "Use Gerar PDF para A4." before anything is read, a width but
    // 58 and 80 "Largura inválida."; without a usable printer PrinterNotConfigured. Failures of
    // listing and printing propagate.
    QCoro::Task<> printThermalWithWidth(CashSession session, int paperWidthMm) override;
    // A PDF "Fechamento_…", opened: 58 and 80 give a roll page, 210 an A4 document at 100
    // columns.
    QCoro::Task<QString> savePdfWithWidth(CashSession session, int paperWidthMm) override;

private:
    QString
    closingText(const CashSession &session, const std::optional<Issuer> &issuer, int paperWidthMm);

    DocumentOutput m_output;
    SessionSalesSummarySource &m_summaries;
    IssuerRepository &m_issuers;
};

} // namespace pellacorda
