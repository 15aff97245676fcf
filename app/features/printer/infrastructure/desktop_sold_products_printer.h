#pragma once

#include "core/utils/clock.h"
#include "features/printer/infrastructure/document_output.h"
#include "features/reports/domain/sold_products_output.h"

namespace pellacorda {

class IssuerRepository;

// The sold-products report on the usable receipt printer, else as a PDF in the receipts folder
// that is opened for the user; the message says where it went. The collaborators must outlive
// the printer.
class DesktopSoldProductsPrinter : public SoldProductsOutput
{
public:
    DesktopSoldProductsPrinter(DocumentOutput output,
                               IssuerRepository &issuers,
                               Clock clock = systemClock());

    // Paper at 210 mm raises ArgumentError "Use Gerar PDF para A4." before anything is made. A
    // report that does not fit the roll's columns, no usable printer or a refused job give the
    // PDF, its message after "Impressora indisponível. ". A PDF that cannot be written fails.
    QCoro::Task<QString>
    output(SoldProductsReport report, ReportPeriod period, int paperWidthMm, bool print) override;

private:
    DocumentOutput m_output;
    IssuerRepository &m_issuers;
    Clock m_clock;
};

} // namespace pellacorda
