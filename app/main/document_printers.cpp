/*
 * Wires the receipt printers to their outputs purely through construction. Members are initialised
 * in declaration order and destroyed in reverse, so an outlet must stay declared ahead of the
 * printers that are built on its output.
 */
#include "main/document_printers.h"

#include "core/utils/app_paths.h"

namespace pellacorda {

// The output is not listed here: its default initialiser in the header runs last and combines the
// gateway, writer and viewer, which must therefore be declared before it.
DocumentOutlet::DocumentOutlet(engine::BinaryMessenger &messenger, PreferencesStore &preferences)
    : gateway(messenger, preferences), pdfWriter(&AppPaths::documentsFolder)
{
}

DocumentPrinters::DocumentPrinters(engine::BinaryMessenger &messenger,
                                   PreferencesStore &preferences,
                                   IssuerRepository &issuers,
                                   SessionSalesSummarySource &summaries,
                                   SaleRepository &sales)
    : cashOutlet(messenger, preferences)
    , opening(80, issuers, cashOutlet.output)
    , movement(80, issuers, cashOutlet.output)
    , closing(cashOutlet.output, summaries, issuers)
    , cancellationOutlet(messenger, preferences)
    , cancellation(sales, issuers, cancellationOutlet.output)
    , reportsOutlet(messenger, preferences)
    , soldProducts(reportsOutlet.output, issuers)
{
}

// The gateway must exist before the printer that is built from it; each gets a PDF writer of its
// own.
SaleReceiptOutlet::SaleReceiptOutlet(engine::BinaryMessenger &messenger,
                                     PreferencesStore &preferences,
                                     DatabaseService &database,
                                     SaleRepository &sales,
                                     IssuerRepository &issuers)
    : gateway(messenger, preferences, &issuers, PdfReceiptWriter(&AppPaths::documentsFolder))
    , printer(database, sales, gateway, issuers, PdfReceiptWriter(&AppPaths::documentsFolder))
{
}

} // namespace pellacorda
