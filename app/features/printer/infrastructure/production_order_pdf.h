#pragma once

#include "features/printer/domain/styled_receipt_document.h"
#include "features/printer/infrastructure/pdf_document.h"

namespace pellacorda {

// A styled ticket as the PDF that stands in for it, on one 80 mm roll page: each line in its own
// weight and size (12.5 pt double size in font B, 12 pt double size, 9.5 pt otherwise), centred
// or left; blank lines as gaps and dash lines as solid rules.
PdfDocument buildStyledProductionOrderPdf(const StyledReceiptDocument &document);

} // namespace pellacorda
