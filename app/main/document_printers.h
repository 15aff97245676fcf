#pragma once

#include "features/printer/infrastructure/desktop_cancellation_receipt_printer.h"
#include "features/printer/infrastructure/desktop_closing_receipt_printer.h"
#include "features/printer/infrastructure/desktop_movement_receipt_printer.h"
#include "features/printer/infrastructure/desktop_opening_receipt_printer.h"
#include "features/printer/infrastructure/desktop_pdf_viewer.h"
#include "features/printer/infrastructure/desktop_sold_products_printer.h"
#include "features/printer/infrastructure/pdf_receipt_writer.h"
#include "features/printer/infrastructure/spooler_receipt_printer.h"
#include "features/printer/infrastructure/windows_printer_gateway.h"

namespace pellacorda {

class DatabaseService;
class IssuerRepository;
class PreferencesStore;
class SaleRepository;
class SessionSalesSummarySource;

// One consumer's way out for its documents: its own printer gateway, PDF writer and viewer.
struct DocumentOutlet
{
    DocumentOutlet(engine::BinaryMessenger &messenger, PreferencesStore &preferences);

    WindowsPrinterGateway gateway;
    PdfReceiptWriter pdfWriter;
    DesktopPdfViewer viewer;
    DocumentOutput output{gateway, pdfWriter, viewer};
};

// The receipt printers of the cash register (its opening, supply and bleed receipts on the 80 mm
// roll, and the closing receipt the reports screen reprints too), of the sales history's
// cancellations and of the sold-products report.
struct DocumentPrinters
{
    // Everything given must outlive the printers.
    DocumentPrinters(engine::BinaryMessenger &messenger,
                     PreferencesStore &preferences,
                     IssuerRepository &issuers,
                     SessionSalesSummarySource &summaries,
                     SaleRepository &sales);

    DocumentOutlet cashOutlet;
    DesktopOpeningReceiptPrinter opening;
    DesktopMovementReceiptPrinter movement;
    DesktopClosingReceiptPrinter closing;
    DocumentOutlet cancellationOutlet;
    DesktopCancellationReceiptPrinter cancellation;
    DocumentOutlet reportsOutlet;
    DesktopSoldProductsPrinter soldProducts;
};

// The point of sale's sale receipts: a gateway of its own bound to the issuer store, and the
// printer that falls back to a PDF in the documents folder.
struct SaleReceiptOutlet
{
    // Everything given must outlive the outlet.
    SaleReceiptOutlet(engine::BinaryMessenger &messenger,
                      PreferencesStore &preferences,
                      DatabaseService &database,
                      SaleRepository &sales,
                      IssuerRepository &issuers);

    WindowsPrinterGateway gateway;
    SpoolerReceiptPrinter printer;
};

} // namespace pellacorda
