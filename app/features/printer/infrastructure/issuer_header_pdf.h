#pragma once

#include "features/printer/infrastructure/pdf_document.h"

namespace pellacorda {

class IssuerReceiptHeader;
class ReceiptFonts;
class ThermalPrintConfig;

// The company header of a receipt PDF: each header line at the paper's columns centred across the
// content width, the name in bold 12.5 pt and the rest in regular 8.2 pt, then a 6 pt gap.
PdfBlocks renderIssuerHeaderPdf(const IssuerReceiptHeader &header,
                                const ThermalPrintConfig &config,
                                const ReceiptFonts &fonts);

} // namespace pellacorda
