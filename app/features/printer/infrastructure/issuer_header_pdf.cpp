/*
 * Sets the issuer's header rows as centred PDF text, one block for each row, for the caller to put
 * ahead of the receipt's body.
 */
#include "features/printer/infrastructure/issuer_header_pdf.h"

#include "features/printer/domain/issuer_receipt_header.h"
#include "features/printer/domain/thermal_print_config.h"
#include "features/printer/infrastructure/receipt_fonts.h"

namespace pellacorda {

PdfBlocks renderIssuerHeaderPdf(const IssuerReceiptHeader &header,
                                const ThermalPrintConfig &config,
                                const ReceiptFonts &fonts)
{
    PdfBlocks blocks;
    // The column count decides how the header splits into rows, so it follows the paper and not
    // the width the body was composed at.
    const int columns = IssuerReceiptHeader::columnsForPaper(config.paperWidthMm());
    for (const IssuerHeaderRow &row : header.lines(columns)) {
        blocks.push_back(PdfText{row.left, row.title ? fonts.style(true, 12.5) : fonts.style(),
                                 Qt::AlignHCenter});
    }
    blocks.push_back(PdfGap{6});
    return blocks;
}

} // namespace pellacorda
