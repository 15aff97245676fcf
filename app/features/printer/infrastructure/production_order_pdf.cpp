/*
 * Maps a styled ticket line by line, in order, to PDF blocks that all go into one content section.
 */
#include "features/printer/infrastructure/production_order_pdf.h"

#include "features/printer/domain/thermal_print_config.h"
#include "features/printer/infrastructure/receipt_fonts.h"

#include <QRegularExpression>

namespace pellacorda {

PdfDocument buildStyledProductionOrderPdf(const StyledReceiptDocument &document)
{
    const ReceiptFonts fonts = ReceiptFonts::load();
    // Anchored at both ends, so "-----" becomes a rule while "- 2x" stays text.
    static const QRegularExpression dashes(QStringLiteral("^-+$"));
    PdfBlocks blocks;
    for (const StyledReceiptLine &line : document.lines()) {
        if (line.text.isEmpty()) {
            blocks.push_back(PdfGap{5});
        } else if (dashes.match(line.text).hasMatch()) {
            blocks.push_back(PdfRule{});
        } else {
            // Font B counts only at double size: a normal-size font B line still gets 9.5.
            const double size = line.doubleSize ? (line.fontB ? 12.5 : 12) : 9.5;
            blocks.push_back(PdfText{line.text, fonts.style(line.bold, size),
                                     line.center ? Qt::AlignHCenter : Qt::AlignLeft, 2});
        }
    }
    PdfDocument pdf;
    pdf.addContent(ThermalPrintConfig(80), std::move(blocks));
    return pdf;
}

} // namespace pellacorda
