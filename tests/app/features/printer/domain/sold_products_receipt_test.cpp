/*
 * Lays out sold-product reports as fixed-column text and compares the whole result, or the
 * refusal, with literal expectations. The helpers build the fixed inputs: a period in March 2025,
 * an issue time, an issuer and three products. The first test passes them to
 * formatSoldProductsReceipt at 58, 80 and 210 mm, where each space and line feed counts. The
 * second passes amounts that outgrow the 32 columns of a 58 mm roll, then an unsupported width,
 * and expects an exception in place of text.
 */
#include "features/printer/domain/sold_products_receipt.h"

#include "core/domain/errors.h"

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

// The period ends at midnight after lastDay, so march(1, 7) stops at 8 March 00:00 and still
// prints as 07/03/2025. lastDay must stay below 31, since 32 March is no valid QDate.
ReportPeriod march(int firstDay, int lastDay)
{
    return {QDateTime(QDate(2025, 3, firstDay), QTime(0, 0)),
            QDateTime(QDate(2025, 3, lastDay + 1), QTime(0, 0))};
}

// The 59 seconds show that the printed minute is cut and not rounded: the receipts end with 09:05.
const QDateTime emittedAt(QDate(2025, 3, 7), QTime(9, 5, 59));

const Issuer shop{.name = QStringLiteral("Mercado Sol"),
                  .document = QStringLiteral("11222333000181")};

// The receipts don't keep this order: they print CF-01, AG and then the dash, which fits falling
// quantity and falling value alike. The totals are 12.5 + 0.125 + 2 = 14.625 items and 12345678 +
// 99 + 500 = 12346277 cents, printed as 123.462,77. The accented letters would shift the columns
// if widths were counted in UTF-8 bytes.
SoldProductsReport sample()
{
    return SoldProductsReport({
        {.productId = QStringLiteral("cafe"),
         .code = QStringLiteral("CF-01"),
         .description = QStringLiteral("Café torrado e moído tradicional 500g"),
         .quantity = 12.5,
         .cents = 12345678},
        {.productId = QStringLiteral("pao"),
         .code = QStringLiteral("  "),
         .description = QStringLiteral("Pão"),
         .quantity = 0.125,
         .cents = 99},
        {.productId = QStringLiteral("agua"),
         .code = QStringLiteral("AG"),
         .description = QStringLiteral("Água"),
         .quantity = 2,
         .cents = 500},
    });
}

// Each line ends with a line feed, and two more follow the last.
QString lines(std::initializer_list<const char *> rows)
{
    QStringList all;
    for (const char *row : rows)
        all.append(QString::fromUtf8(row));
    // The join sets a feed between rows only, so the first of these three ends the last row.
    return all.join(QLatin1Char('\n')) + QStringLiteral("\n\n\n");
}

// At 58 mm a product row takes 6 + 1 + 8 + 1 + 5 + 1 + 10 = 32 columns for code, description,
// quantity, total and the gaps. Eight columns split "tradicional" into "tradicio" and "nal", which
// then shares its line with "500g". Centred lines are padded on the left only, by half the free
// columns rounded down: (32 - 11) / 2 gives 10 spaces before MERCADO SOL. Wrapped table lines are
// filled up to the full width, so their trailing spaces matter.
TEST(SoldProductsReceiptTest, LaysTheReportOutAtEachPapersColumns)
{
    const struct
    {
        const char *name;
        SoldProductsReport report;
        ReportPeriod period;
        // With no issuer the heading falls back to PELLACORDA PDV and the CNPJ row is left out.
        std::optional<Issuer> issuer;
        int paperWidthMm;
        // Neighbouring literals without a comma between them form a single row, as in the
        // 100-column case; a comma added there would split the row in two.
        QString expected;
    } cases[] = {
        {"58 mm: the description wraps in its column, the wide total widens its column, a blank "
         "code prints a dash",
         sample(), march(1, 7), shop, 58,
         lines({
             "          MERCADO SOL",
             "    CNPJ: 11.222.333/0001-81",
             " RELATÓRIO DE PRODUTOS VENDIDOS",
             "Período: 01/03/2025 a 07/03/2025",
             "   Valores dos itens antes de",
             " descontos/acréscimos gerais da",
             "             venda.",
             "--------------------------------",
             "Código Descriçã   Qtd  Total(R$)",
             "       o                        ",
             "--------------------------------",
             "CF-01  Café      12,5 123.456,78",
             "       torrado                  ",
             "       e moído                  ",
             "       tradicio                 ",
             "       nal 500g                 ",
             "",
             "AG     Água         2       5,00",
             "",
             "-      Pão      0,125       0,99",
             "",
             "--------------------------------",
             "Total de itens vendidos:  14,625",
             "Valor total:       R$ 123.462,77",
             "Emissão: 07/03/2025 09:05",
         })},
        {"80 mm, the empty report of one day", SoldProductsReport(), march(5, 5), std::nullopt, 80,
         lines({
             "             PELLACORDA PDV",
             "     RELATÓRIO DE PRODUTOS VENDIDOS",
             "    Período: 05/03/2025 a 05/03/2025",
             "       Valores dos itens antes de",
             " descontos/acréscimos gerais da venda.",
             "----------------------------------------",
             "Código Descrição          Qtd  Total(R$)",
             "----------------------------------------",
             "Nenhum produto vendido no período.",
             "----------------------------------------",
             "Total de itens vendidos:               0",
             "Valor total:                     R$ 0,00",
             "Emissão: 07/03/2025 09:05",
         })},
        {"A4 at 100 columns", sample(), march(1, 7), shop, 210,
         lines({
             "                                            MERCADO SOL",
             "                                      CNPJ: 11.222.333/0001-81",
             "                                   RELATÓRIO DE PRODUTOS VENDIDOS",
             "                                  Período: 01/03/2025 a 07/03/2025",
             "                  Valores dos itens antes de descontos/acréscimos gerais da venda.",
             "-------------------------------------------------------------------------------------"
             "---------------",
             "Código          Descrição                                                 Qtd        "
             "      Total(R$)",
             "-------------------------------------------------------------------------------------"
             "---------------",
             "CF-01           Café torrado e moído tradicional 500g                    12,5        "
             "     123.456,78",
             "",
             "AG              Água                                                        2        "
             "           5,00",
             "",
             "-               Pão                                                     0,125        "
             "           0,99",
             "",
             "-------------------------------------------------------------------------------------"
             "---------------",
             "Total de itens vendidos:                                                             "
             "         14,625",
             "Valor total:                                                                         "
             "  R$ 123.462,77",
             "Emissão: 07/03/2025 09:05",
         })},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        const QString text = formatSoldProductsReceipt(row.report, row.period, emittedAt,
                                                       row.issuer, row.paperWidthMm);
        EXPECT_EQ(text, row.expected);
    }
}

// Nothing is cut or rounded to make it fit: a value too wide for its place raises FormatError with
// advice to use the PDF.
TEST(SoldProductsReceiptTest, ValuesThatDoNotFitTheRollAreRefusedForThePdf)
{
    QList<SoldProduct> heavy;
    for (int i = 0; i < 1000; ++i)
        heavy.append({.productId = QString::number(i),
                      .description = QStringLiteral("Item"),
                      .quantity = 1,
                      .cents = 9999999999});
    const struct
    {
        const char *name;
        SoldProductsReport report;
        int paperWidthMm;
        const char *message;
    } cases[] = {
        {"a total so wide the description keeps fewer than 4 columns",
         SoldProductsReport({{.productId = QStringLiteral("x"),
                              .description = QStringLiteral("X"),
                              .quantity = 1,
                              .cents = 1234567890123}}),
         58, "Valores não cabem nas colunas térmicas; use o PDF."},
        {"a total quantity longer than the row beside its label",
         SoldProductsReport({{.productId = QStringLiteral("x"),
                              .description = QStringLiteral("X"),
                              .quantity = 1234.5,
                              .cents = 1},
                             {.productId = QStringLiteral("y"),
                              .description = QStringLiteral("Y"),
                              .quantity = 2.125,
                              .cents = 1}}),
         58, "Valores não cabem nas colunas térmicas; use o PDF."},
        {"a report total longer than its row", SoldProductsReport(heavy), 58,
         "Total não cabe na térmica; use o PDF."},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        try {
            formatSoldProductsReceipt(row.report, march(1, 7), emittedAt, shop, row.paperWidthMm);
            // Reached only when no exception came; without it a layout that wrongly succeeds would
            // pass unnoticed.
            ADD_FAILURE() << "the report was laid out";
        } catch (const FormatError &error) {
            EXPECT_EQ(error.message(), QString::fromUtf8(row.message));
        }
    }
    // An unknown paper width is an ArgumentError, not a FormatError, so callers can tell a wrong
    // argument from a value that needs the PDF.
    try {
        formatSoldProductsReceipt(sample(), march(1, 7), emittedAt, shop, 76);
        ADD_FAILURE() << "a 76 mm roll was laid out";
    } catch (const ArgumentError &error) {
        EXPECT_EQ(error.message(), "Largura inválida.");
    }
}

} // namespace
} // namespace pellacorda
