#pragma once

#include "features/pdv/domain/production_order_printer.h"
#include "features/printer/domain/pdf_viewer.h"
#include "features/printer/infrastructure/pdf_receipt_writer.h"

#include <memory>
#include <optional>

namespace pellacorda {

class StyledReceiptDocument;
class WindowsPrinterGateway;

// Prints kitchen tickets on the chosen thermal queue at 80 mm; when no usable queue is chosen, or
// the print call fails, it saves the ticket as a contingency PDF and opens it. A print call that
// failed may still have reached the printer, so its result warns of duplicates ("uncertain")
// instead of saying nothing was printed. It never raises: every failure is a result.
class SpoolerProductionOrderPrinter : public ProductionOrderPrinter
{
public:
    // The gateway must outlive the printer. The writer and the viewer default to the user's
    // documents folder and the desktop's viewer.
    explicit SpoolerProductionOrderPrinter(WindowsPrinterGateway &gateway,
                                           std::optional<PdfReceiptWriter> writer = std::nullopt,
                                           std::unique_ptr<PdfViewer> viewer = nullptr);
    ~SpoolerProductionOrderPrinter() override;

    QCoro::Task<ProductionPrintResult> print(ProductionOrder order, bool reprint) override;

private:
    // The ticket as a PDF; `uncertain` when the print call had failed.
    ProductionPrintResult saveContingencyPdf(const StyledReceiptDocument &ticket, bool uncertain);

    WindowsPrinterGateway &m_gateway;
    PdfReceiptWriter m_writer;
    std::unique_ptr<PdfViewer> m_viewer;
};

} // namespace pellacorda
