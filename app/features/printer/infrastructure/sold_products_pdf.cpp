/*
 * Lays out the sold-products report from top to bottom: company header, titles, product table,
 * totals. The paper width is turned once into a set of font sizes and column weights, which the
 * table builders then share, so a layout change for one paper belongs in that set. Both tables
 * give their numbers a box height derived from the font size, which keeps rows in proportion on
 * rolls and on A4.
 */
#include "features/printer/infrastructure/sold_products_pdf.h"

#include "core/domain/errors.h"
#include "core/formatters/money_formatter.h"
#include "core/formatters/quantity_formatter.h"
#include "features/printer/domain/issuer_receipt_header.h"
#include "features/printer/domain/thermal_print_config.h"
#include "features/printer/infrastructure/issuer_header_pdf.h"
#include "features/printer/infrastructure/receipt_fonts.h"

namespace pellacorda {
namespace {

// The measures that vary with the paper; font sizes are in points.
struct Sizes
{
    double body;
    double title;
    double strongTotal;
    QList<double> columnWeights; // code, description, quantity, total; of 100
};

// Also the width check for the whole report: a width without a case here raises before any font is
// read or block built.
Sizes sizesFor(int paperWidthMm)
{
    switch (paperWidthMm) {
    case 58:
        // The narrow roll takes 15 parts from the description, 47 down to 32, mostly for the code
        // and the total; the four weights still add up to 100.
        return {8.2, 10, 10, {24, 32, 12, 32}};
    case 80:
        return {8.2, 10, 10, {18, 47, 13, 22}};
    case 210:
        return {11, 17, 12, {18, 47, 13, 22}};
    default:
        throw ArgumentError(QStringLiteral("Largura inválida."));
    }
}

constexpr double lineBox = 1.4; // a number's box height, in font sizes

PdfRule dashedDivider()
{
    // Designated initialisers must keep the order in which PdfRule declares its fields, or this
    // does not compile.
    return PdfRule{.dashed = true, .thickness = 0.8, .band = 16, .dash = 3};
}

// One row per product in the report's order; an empty report yields the heading alone.
PdfTable
productTable(const SoldProductsReport &report, const Sizes &sizes, const ReceiptFonts &fonts)
{
    PdfTable table;
    table.columnWeights = sizes.columnWeights;
    table.headerRule = 0.6;
    const QFont bold = fonts.style(true, sizes.body);
    table.header = {{QStringLiteral("Código"), bold, Qt::AlignLeft},
                    {QStringLiteral("Descrição"), bold, Qt::AlignLeft},
                    {QStringLiteral("Qtd"), bold, Qt::AlignRight},
                    {QStringLiteral("Total (R$)"), bold, Qt::AlignRight}};
    const QFont regular = fonts.style(false, sizes.body);
    // At 8.2 pt the box is 11.48 high, at 11 pt 15.4.
    const double box = sizes.body * lineBox;
    for (const SoldProduct &product : report.items()) {
        // Trimmed only to decide whether the code is blank: one made of spaces shows "-", any
        // other is printed just as stored.
        const QString code = product.code.trimmed();
        table.rows.append(
            {{code.isEmpty() ? QStringLiteral("-") : product.code, regular, Qt::AlignLeft},
             {product.description, regular, Qt::AlignLeft},
             {toBrazilianQuantity(product.quantity), regular, Qt::AlignRight, true, box},
             {toBrazilianMoney(double(product.cents) / 100), regular, Qt::AlignRight, true, box}});
    }
    return table;
}

// Label and value rows: the label in 53 parts of the width, the value right-aligned in 47 on one
// line, shrunk to fit its box; the strong row larger and in bold.
PdfTable totalRows(const SoldProductsReport &report, const Sizes &sizes, const ReceiptFonts &fonts)
{
    PdfTable table;
    table.columnWeights = {53, 47};
    const auto row = [&](const QString &label, const QString &value, bool strong) {
        // Only the value grows in the strong row: on A4 its label stays at 11 pt while the value
        // gets 12 pt and a 16.8 high box.
        const double valueSize = strong ? sizes.strongTotal : sizes.body;
        return QList<PdfTableCell>{
            {label, fonts.style(strong, sizes.body), Qt::AlignLeft},
            {value, fonts.style(strong, valueSize), Qt::AlignRight, true, valueSize * lineBox}};
    };
    table.rows = {row(QStringLiteral("Total de itens vendidos:"),
                      toBrazilianQuantity(report.quantity()), false),
                  row(QStringLiteral("Valor total:"),
                      QStringLiteral("R$ ") + toBrazilianMoney(report.total()), true)};
    return table;
}

} // namespace

PdfDocument buildSoldProductsPdf(const SoldProductsReport &report,
                                 const ReportPeriod &period,
                                 const QDateTime &now,
                                 const std::optional<Issuer> &issuer,
                                 int paperWidthMm)
{
    // Kept ahead of the font loading, so a wrong width is reported as such even when the fonts are
    // missing too.
    const Sizes sizes = sizesFor(paperWidthMm);
    const ThermalPrintConfig config(paperWidthMm);
    const ReceiptFonts fonts = ReceiptFonts::load();
    const QFont body = fonts.style(false, sizes.body);

    PdfBlocks blocks = renderIssuerHeaderPdf(IssuerReceiptHeader(issuer), config, fonts);
    blocks.push_back(PdfText{QStringLiteral("RELATÓRIO DE PRODUTOS VENDIDOS"),
                             fonts.style(true, sizes.title), Qt::AlignHCenter, 5});
    blocks.push_back(
        PdfText{QStringLiteral("Período: ") + period.daysText(), body, Qt::AlignHCenter, 5});
    blocks.push_back(
        PdfText{QStringLiteral("Valores dos itens antes de descontos/acréscimos gerais da venda."),
                fonts.style(false, sizes.body - 1), Qt::AlignHCenter});
    blocks.push_back(dashedDivider());
    blocks.push_back(productTable(report, sizes, fonts));
    // The table heading is already in place, so an empty period shows its columns, then this
    // sentence, then the totals.
    if (report.items().isEmpty()) {
        blocks.push_back(PdfGap{8});
        blocks.push_back(
            PdfText{QStringLiteral("Nenhum produto vendido no período."), body, Qt::AlignLeft, 8});
    }
    // The divider belongs to the group, so it moves to the next page together with the totals
    // instead of staying behind alone.
    blocks.push_back(PdfKeepTogether{
        {dashedDivider(), totalRows(report, sizes, fonts), PdfGap{4},
         PdfText{QStringLiteral("Emissão: ") + now.toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                 body, Qt::AlignLeft}}});

    PdfDocument document;
    document.addContent(config, std::move(blocks));
    return document;
}

} // namespace pellacorda
