#pragma once

#include "features/pdv/domain/cancellation_receipt.h"
#include "features/printer/infrastructure/document_output.h"

namespace pellacorda {

class IssuerRepository;
class SaleRepository;

// The cancellation receipt of a sale as it is stored, on the usable printer's 80 mm roll, else
// (also when printing fails) as an 80 mm PDF "Cancelamento_…" that is opened. The collaborators
// must outlive the printer.
class DesktopCancellationReceiptPrinter : public CancellationReceiptOutput
{
public:
    DesktopCancellationReceiptPrinter(SaleRepository &sales,
                                      IssuerRepository &issuers,
                                      DocumentOutput output);

    // Reads the sale again by its id: one not stored, or not stored as cancelled, raises
    // StateError "Cancelamento não encontrado na venda salva." before anything is printed.
    // Failing to read the company or to save the PDF propagates.
    QCoro::Task<QString> outputCancellation(Sale sale) override;

private:
    SaleRepository &m_sales;
    IssuerRepository &m_issuers;
    DocumentOutput m_output;
};

} // namespace pellacorda
