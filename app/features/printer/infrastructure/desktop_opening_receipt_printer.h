#pragma once

#include "features/cash_register/domain/opening_receipt_printer.h"
#include "features/printer/infrastructure/document_output.h"

namespace pellacorda {

class IssuerRepository;

// The receipt of a session's opening, laid out at 40 columns whatever the paper: to the usable
// printer on a roll of the paper width, else (also when printing fails) to a PDF "Abertura_…"
// of that width, which is opened. Failing to read the company or to save the PDF propagates.
class DesktopOpeningReceiptPrinter : public OpeningReceiptPrinter
{
public:
    // `paperWidthMm` 58, 80 or 210, else ArgumentError "Largura inválida.". The collaborators
    // must outlive the printer.
    DesktopOpeningReceiptPrinter(int paperWidthMm,
                                 IssuerRepository &issuers,
                                 DocumentOutput output);

    QCoro::Task<std::optional<QString>> printOpening(CashSession session) override;

private:
    int m_paperWidthMm;
    IssuerRepository &m_issuers;
    DocumentOutput m_output;
};

} // namespace pellacorda
