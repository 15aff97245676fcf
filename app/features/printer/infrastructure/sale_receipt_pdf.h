#pragma once

#include "features/issuer/domain/issuer.h"
#include "features/pdv/domain/sale.h"
#include "features/printer/infrastructure/pdf_document.h"

#include <optional>

namespace pellacorda {

// A sale's receipt as a PDF at 58, 80 or 210 (A4) mm: the company header, the sale's data, the
// items as a table whose header repeats on every page, and the totals and payments kept on one
// page. Not yet saved.
PdfDocument buildSaleReceiptPdf(const Sale &sale,
                                const std::optional<qint64> &receiptNumber,
                                const std::optional<Issuer> &issuer,
                                int paperWidthMm = 80);

} // namespace pellacorda
