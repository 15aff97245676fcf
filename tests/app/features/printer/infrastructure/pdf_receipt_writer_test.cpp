/*
 * Turns receipt lines, an issuer header and a hand-built table into PDF blocks or files and checks
 * what comes out. Block tests reduce each block to a short description, so layout rules can be
 * compared without drawing a page. File tests save through a writer rooted in a temporary
 * documents folder, then read page sizes, fonts and text back from the PDF. The writer creates its
 * receipt folder on a successful save, which lets the failure test use the folder's absence as
 * proof that nothing was written.
 */
#include "features/printer/infrastructure/pdf_receipt_writer.h"

#include "features/printer/domain/issuer_receipt_header.h"
#include "features/printer/domain/thermal_print_config.h"
#include "features/printer/infrastructure/issuer_header_pdf.h"
#include "features/printer/infrastructure/receipt_fonts.h"
#include "support/failure_of.h"
#include "support/pdf_inspection.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

// What a block says about its text, for comparing with a table row.
QString describe(const PdfBlock &block)
{
    // The size is formatted without trailing zeros, so 10 points reads "10" and 8.2 points reads
    // "8.2", as the expected lists spell them.
    const auto font = [](const QFont &f) {
        return QStringLiteral("%1 %2").arg(f.bold() ? "bold" : "regular").arg(f.pointSizeF());
    };
    if (const auto *text = std::get_if<PdfText>(&block)) {
        // The three values are filled in one pass, so a receipt text holding something like %2 is
        // not substituted again. Only the horizontal centre bit is looked at, so a right-aligned
        // text would also be described as left.
        return QStringLiteral("text '%1' %2 %3")
            .arg(text->text, font(text->font),
                 text->alignment & Qt::AlignHCenter ? QStringLiteral("centred")
                                                    : QStringLiteral("left"));
    }
    if (const auto *row = std::get_if<PdfTwoColumnRow>(&block))
        return QStringLiteral("row '%1' | '%2' %3").arg(row->left, row->right, font(row->font));
    if (const auto *gap = std::get_if<PdfGap>(&block))
        return QStringLiteral("gap %1").arg(gap->height);
    if (const auto *rule = std::get_if<PdfRule>(&block))
        return QStringLiteral("%1 rule").arg(rule->dashed ? "dashed" : "solid");
    // Tables and kept-together groups end up here, so one appearing where a text or row is
    // expected makes the comparison fail.
    return QStringLiteral("other");
}

QStringList describeAll(const PdfBlocks &blocks)
{
    QStringList descriptions;
    for (const PdfBlock &block : blocks)
        descriptions.append(describe(block));
    return descriptions;
}

struct PdfReceiptWriterTest : ::testing::Test
{
    QTemporaryDir documents;
    // The folder is supplied by a function that reads the temporary directory, so that directory
    // must be declared before the writer and outlive its use.
    PdfReceiptWriter writer{[this] { return documents.path(); }};
    ReceiptFonts fonts = ReceiptFonts::load();

    QString receiptFolder() const
    {
        return QDir(documents.path()).filePath(QStringLiteral("Pellacorda/Comprovantes"));
    }
};

TEST_F(PdfReceiptWriterTest, ReceiptLinesBecomeTitlesRulesRowsAndTexts)
{
    // One line for each rule of the conversion. Before the first rule line, leading spaces are
    // dropped and the text is centred; after it, text stays on the left. A single wide gap splits
    // a line into a left and a right part, while "A  B  C" has two gaps and stays one text.
    // Underscores make a rule just as dashes do, and an empty line becomes a gap of 4.
    const QStringList cancellation = {
        QStringLiteral("   COMPROVANTE DE CANCELAMENTO"),
        QStringLiteral("           NAO FISCAL"),
        QStringLiteral("----------------------------------------"),
        QStringLiteral("CONFERENCIA DO CAIXA"),
        QStringLiteral(""),
        QStringLiteral("TOTAL R$                          12,50"),
        QStringLiteral("A  B  C"),
        QStringLiteral("VENDA CANCELADA"),
        QStringLiteral("___"),
    };
    // With false as the last argument the first heading is bold 10 and the second regular 8.2. The
    // call further down leaves it out and gets bold 12.5 and bold 10. Changing the default would
    // therefore change heading sizes for callers that rely on it.
    EXPECT_EQ(describeAll(receiptTextWidgets(cancellation, fonts, false)),
              (QStringList{
                  "text 'COMPROVANTE DE CANCELAMENTO' bold 10 centred",
                  "text 'NAO FISCAL' regular 8.2 centred",
                  "dashed rule",
                  "text 'CONFERENCIA DO CAIXA' regular 8.2 left",
                  "gap 4",
                  "row 'TOTAL R$' | '12,50' bold 10",
                  "text 'A  B  C' regular 8.2 left",
                  "text 'VENDA CANCELADA' bold 8.2 left",
                  "dashed rule",
              }));

    // Blank lines above the first text do not take the title; lines below the rule never do.
    const QStringList titled = {QStringLiteral(""), QStringLiteral("LOJA"),
                                QStringLiteral("CAIXA 1"), QStringLiteral("-----"),
                                QStringLiteral("Outro")};
    EXPECT_EQ(
        describeAll(receiptTextWidgets(titled, fonts)),
        (QStringList{"gap 4", "text 'LOJA' bold 12.5 centred", "text 'CAIXA 1' bold 10 centred",
                     "dashed rule", "text 'Outro' regular 8.2 left"}));
}

TEST_F(PdfReceiptWriterTest, IssuerHeaderIsCentredWithTheNameLarger)
{
    Issuer issuer;
    issuer.name = QStringLiteral("Padaria Pão Quente");
    issuer.document = QStringLiteral("11222333000181");
    issuer.address.city = QStringLiteral("Campinas");
    // The name is put in capitals and the bare digits are punctuated, 11222333000181 becoming
    // 11.222.333/0001-81. Of the address only the city is set, and the missing parts add no empty
    // lines. A gap of 6 closes the header.
    EXPECT_EQ(describeAll(renderIssuerHeaderPdf(IssuerReceiptHeader(issuer), ThermalPrintConfig(80),
                                                fonts)),
              (QStringList{"text 'PADARIA PÃO QUENTE' bold 12.5 centred",
                           "text 'CNPJ: 11.222.333/0001-81' regular 8.2 centred",
                           "text 'Campinas' regular 8.2 centred", "gap 6"}));
}

TEST_F(PdfReceiptWriterTest, SavedReceiptsArePdfsOfTheirPaperWithTheTwoFacesEmbedded)
{
    // Without an issuer the header falls back to "PELLACORDA PDV", which the loop below looks for
    // in each saved file.
    const IssuerReceiptHeader header(std::nullopt);
    const QString text = header.centeredLines(40).join(QLatin1Char('\n')) +
                         QStringLiteral("\n\n    COMPROVANTE DE CANCELAMENTO\n"
                                        "----------------------------------------\n"
                                        "Descrição do item\n"
                                        "TOTAL R$                          12,50\n\n\n");
    // The folder must be missing at first, so that the first save proves the writer creates it.
    ASSERT_FALSE(QDir(receiptFolder()).exists());
    // Widths are in millimetres and page sizes in points of 1/72 inch, rounded: 80 × 72 / 25.4 is
    // 226.8, so 227; 58 mm gives 164 and 210 mm gives 595. A height of 0 marks a roll, whose page
    // has no fixed height.
    for (const auto &[width, size] : {std::pair{80, QSizeF(227, 0)}, std::pair{58, QSizeF(164, 0)},
                                      std::pair{210, QSizeF(595, 842)}}) {
        SCOPED_TRACE(width);
        const QString path = writer.save(text, header, QStringLiteral("Cancelamento"), width);
        EXPECT_EQ(QFileInfo(path).absolutePath(), receiptFolder());
        // The name is the prefix followed by a random version 4 UUID: the third group starts with
        // 4 and the fourth with 8, 9, a or b. Uniqueness rests on this part, not on the time of
        // saving.
        EXPECT_TRUE(QFileInfo(path).fileName().contains(QRegularExpression(
            QStringLiteral("^Cancelamento_[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-"
                           "[0-9a-f]{12}\\.pdf$"))));
        fixtures::keepPdfSample(path, QStringLiteral("cancelamento_%1.pdf").arg(width));
        const QList<QSizeF> pages = fixtures::pdfPageSizes(path);
        ASSERT_EQ(pages.size(), 1);
        EXPECT_EQ(pages[0].width(), size.width());
        if (size.height() > 0)
            EXPECT_EQ(pages[0].height(), size.height());
        else
            EXPECT_LT(pages[0].height(), 300); // as tall as its content
        // Each entry is a font name and whether it is embedded. Both faces must be in the file, so
        // that it looks the same on a machine without Poppins.
        EXPECT_EQ(fixtures::pdfFonts(path),
                  (QStringList{"Poppins-Bold yes", "Poppins-Regular yes"}));
        // Whitespace is collapsed because the text read from a page depends on positions. The
        // total's label and amount are looked for separately, since they stand at opposite ends of
        // the row.
        const QString shown = fixtures::pdfPageTexts(path).join(QString()).simplified();
        for (const char *expected : {"PELLACORDA PDV", "COMPROVANTE DE CANCELAMENTO",
                                     "Descrição do item", "TOTAL R$", "12,50"})
            EXPECT_TRUE(shown.contains(QString::fromUtf8(expected))) << expected;
    }
    // One file for each of the three widths, with no temporary file left beside them.
    EXPECT_EQ(QDir(receiptFolder()).entryList(QDir::Files).size(), 3);

    // The same prefix in the same second still gives a file of its own.
    writer.save(text, header, QStringLiteral("Teste"));
    writer.save(text, header, QStringLiteral("Teste"));
    EXPECT_EQ(QDir(receiptFolder()).entryList({QStringLiteral("Teste_*.pdf")}).size(), 2);
}

TEST_F(PdfReceiptWriterTest, FailuresRaiseAndLeaveNoFile)
{
    const IssuerReceiptHeader header(std::nullopt);
    // 100 mm is neither a roll nor A4 here. The width must be refused before the receipt folder is
    // made, because the last check of this test expects that folder to be still missing.
    EXPECT_TRUE(failureOf([&] {
                    writer.save(QStringLiteral("x"), header, "Teste", 100);
                }).startsWith(QStringLiteral("ArgumentError: paperWidthMm")));

    // A documents folder that is a file cannot hold the receipt folder.
    const QString blocked = documents.filePath(QStringLiteral("arquivo"));
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    PdfReceiptWriter unwritable([blocked] { return blocked; });
    EXPECT_TRUE(failureOf([&] {
                    unwritable.save(QStringLiteral("x"), header, "Teste");
                }).startsWith(QStringLiteral("StateError: Não foi possível criar a pasta")));
    EXPECT_FALSE(QDir(receiptFolder()).exists());
}

TEST_F(PdfReceiptWriterTest, A4FlowRepeatsTheTableHeaderAndKeepsBlocksWhole)
{
    PdfTable table;
    // The weights add up to 100, so each one can be read as a percentage: the description gets 46
    // and each money column 21.
    table.columnWeights = {46, 12, 21, 21};
    for (const char *title : {"Descrição", "Qtd", "Unit. (R$)", "Total (R$)"})
        table.header.append({QString::fromUtf8(title), fonts.style(true), Qt::AlignRight});
    for (int i = 1; i <= 80; ++i) {
        // The number cells set a last value that the description cells leave out. It goes with the
        // check below that the long unit price is shrunk and not broken over lines. Eighty rows
        // are enough to pass one A4 page.
        table.rows.append(
            {{QStringLiteral("Produto %1").arg(i), fonts.style(), Qt::AlignLeft},
             {QStringLiteral("1"), fonts.style(), Qt::AlignRight, true},
             {QStringLiteral("1.234.567.890,00"), fonts.style(), Qt::AlignRight, true},
             {QStringLiteral("2,00"), fonts.style(), Qt::AlignRight, true}});
    }
    PdfKeepTogether totals;
    // Splitting happens at the double space, so "TOTAL R$  160,00" gives "TOTAL R$" and "160,00"
    // while its single space stays in the label. The amount fits the table: 80 rows of 2,00 make
    // 160,00.
    for (const char *line : {"SUBTOTAL  160,00", "TOTAL R$  160,00", "TROCO  0,00"})
        totals.blocks.push_back(PdfTwoColumnRow{QString::fromUtf8(line).section("  ", 0, 0),
                                                QString::fromUtf8(line).section("  ", 1),
                                                fonts.style(true, 10)});
    PdfDocument document;
    PdfBlocks blocks;
    // The table and the totals are moved into the list, so neither variable may be read
    // afterwards.
    blocks.push_back(std::move(table));
    blocks.push_back(std::move(totals));
    document.addContent(ThermalPrintConfig(210), std::move(blocks));
    const QString path = writer.saveDocument(document, QStringLiteral("Reimpressao"));

    fixtures::keepPdfSample(path, QStringLiteral("tabela_a4.pdf"));
    const QList<QSizeF> sizes = fixtures::pdfPageSizes(path);
    // With a single page the repeated header could not be tested, so fewer than two pages stops
    // the test.
    ASSERT_GE(sizes.size(), 2);
    for (const QSizeF &size : sizes)
        EXPECT_EQ(size, QSizeF(595, 842));
    const QStringList pages = fixtures::pdfPageTexts(path);
    ASSERT_EQ(pages.size(), sizes.size());
    int totalsPages = 0;
    for (const QString &page : pages) {
        // Both checks run on each page, the one with the totals included, so the totals may not
        // end up on a page without the table's header and rows.
        EXPECT_TRUE(page.contains(QStringLiteral("Descrição")));
        // Shrunk to fit its box, the number stays whole.
        EXPECT_TRUE(page.contains(QStringLiteral("1.234.567.890,00")));
        if (page.contains(QStringLiteral("SUBTOTAL"))) {
            ++totalsPages;
            // "SUBTOTAL" does not contain "TOTAL R$", so this finds the total's own row. Together
            // with the count of one after the loop, it shows that the group was neither split nor
            // repeated.
            EXPECT_TRUE(page.contains(QStringLiteral("TOTAL R$")));
            EXPECT_TRUE(page.contains(QStringLiteral("TROCO")));
        }
    }
    EXPECT_EQ(totalsPages, 1);
    EXPECT_TRUE(pages.join(QString()).contains(QStringLiteral("Produto 80")));
}

} // namespace
} // namespace pellacorda
