#pragma once

#include "features/cash_register/domain/movement_receipt_printer.h"
#include "features/printer/infrastructure/document_output.h"

namespace pellacorda {

class IssuerRepository;

// The receipt of a supply or a bleed, delivered as the opening's is, to a PDF "Suprimento_…" or
// "Sangria_…" when it is not printed.
class DesktopMovementReceiptPrinter : public MovementReceiptPrinter
{
public:
    // `paperWidthMm` 58, 80 or 210, else ArgumentError "Largura inválida.". The collaborators
    // must outlive the printer.
    DesktopMovementReceiptPrinter(int paperWidthMm,
                                  IssuerRepository &issuers,
                                  DocumentOutput output);

    // Another kind of movement raises ArgumentError "Tipo de movimentação não suportado.".
    QCoro::Task<std::optional<QString>> printMovement(CashSession session,
                                                      CashMovement movement) override;

private:
    int m_paperWidthMm;
    IssuerRepository &m_issuers;
    DocumentOutput m_output;
};

} // namespace pellacorda
