/*
 * Builds a sale's receipt from two sources: the item table straight from the sale's items, and the
 * other sale data from the formatter's plain text. That text is split into lines and cut at three
 * landmarks: the first rule, the item heading and the item count. What precedes the first rule
 * gives way to the typeset company header and two fixed titles, and the textual item list is left
 * out in favour of the table. The landmarks are matched by their wording, so the headings here
 * must agree with what the formatter writes.
 */
#include "features/printer/infrastructure/sale_receipt_pdf.h"

#include "core/formatters/money_formatter.h"
#include "core/formatters/quantity_formatter.h"
#include "features/printer/domain/issuer_receipt_header.h"
#include "features/printer/domain/receipt_formatter.h"
#include "features/printer/domain/thermal_print_config.h"
#include "features/printer/infrastructure/issuer_header_pdf.h"
#include "features/printer/infrastructure/pdf_receipt_writer.h"
#include "features/printer/infrastructure/receipt_fonts.h"

#include <QRegularExpression>

namespace pellacorda {
namespace {

// Scans from the top and returns the first match's index, or `otherwise` when nothing matches;
// callers pick that value so their slice still makes sense.
qsizetype firstLine(const QStringList &lines,
                    const std::function<bool(const QString &)> &matches,
                    qsizetype otherwise)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (matches(lines.at(i)))
            return i;
    }
    return otherwise;
}

PdfTable itemTable(const Sale &sale, int paperWidthMm, const ReceiptFonts &fonts)
{
    PdfTable table;
    // Each set adds up to 100. The 58 mm roll takes 12 parts from the description and gives 6 to
    // each money column, since amounts need about the same room on any paper.
    table.columnWeights =
        paperWidthMm == 58 ? QList<double>{34, 12, 27, 27} : QList<double>{46, 12, 21, 21};
    const QFont bold = fonts.style(true);
    table.header = {{QStringLiteral("Descrição"), bold, Qt::AlignLeft},
                    {QStringLiteral("Qtd"), bold, Qt::AlignRight},
                    {QStringLiteral("Unit. (R$)"), bold, Qt::AlignRight},
                    {QStringLiteral("Total (R$)"), bold, Qt::AlignRight}};
    const QFont regular = fonts.style();
    for (const SaleItem &item : sale.items()) {
        table.rows.append({{item.productName(), regular, Qt::AlignLeft},
                           {toBrazilianQuantity(item.quantity()), regular, Qt::AlignRight, true},
                           {toBrazilianMoney(item.unitPrice()), regular, Qt::AlignRight, true},
                           {toBrazilianMoney(item.totalPrice()), regular, Qt::AlignRight, true}});
    }
    return table;
}

} // namespace

PdfDocument buildSaleReceiptPdf(const Sale &sale,
                                const std::optional<qint64> &receiptNumber,
                                const std::optional<Issuer> &issuer,
                                int paperWidthMm)
{
    const ThermalPrintConfig config(paperWidthMm);
    const ReceiptFonts fonts = ReceiptFonts::load();
    // Without the multiline option `$` matches only at the end of the text, so this drops trailing
    // blank lines and leaves the ends of inner lines alone.
    static const QRegularExpression trailingSpace(QStringLiteral("\\s+$"));
    const QStringList lines = ReceiptFormatter(100, false)
                                  .format(sale, receiptNumber, issuer)
                                  .remove(trailingSpace)
                                  .split(QLatin1Char('\n'));
    static const QRegularExpression rule(QStringLiteral("^-+$"));
    const qsizetype firstRule = firstLine(
        lines, [](const QString &line) { return rule.match(line.trimmed()).hasMatch(); }, 0);
    const qsizetype itemHeader = firstLine(
        lines, [](const QString &line) { return line.startsWith(QLatin1String("QTD / PRODUTO")); },
        lines.size());
    const qsizetype itemCount = firstLine(
        lines, [](const QString &line) { return line.startsWith(QLatin1String("TOTAL DE ITENS")); },
        lines.size());

    PdfBlocks blocks = renderIssuerHeaderPdf(IssuerReceiptHeader(issuer), config, fonts);
    blocks.push_back(
        PdfText{QStringLiteral("CUPOM DE VENDA"), fonts.style(true, 10), Qt::AlignHCenter});
    blocks.push_back(PdfText{QStringLiteral("NAO FISCAL"), fonts.style(), Qt::AlignHCenter});
    for (PdfBlock &block : receiptTextWidgets(
             lines.mid(firstRule, std::max<qsizetype>(0, itemHeader - firstRule)), fonts))
        blocks.push_back(std::move(block));
    blocks.push_back(itemTable(sale, paperWidthMm, fonts));
    // The rule above the totals, the totals, payments and closing lines, never split.
    blocks.push_back(PdfKeepTogether{
        receiptTextWidgets(lines.mid(std::max<qsizetype>(0, itemCount - 1)), fonts)});

    PdfDocument document;
    document.addContent(config, std::move(blocks));
    return document;
}

} // namespace pellacorda
