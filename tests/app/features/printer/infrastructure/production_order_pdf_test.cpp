/*
 * Builds a styled kitchen ticket by hand, converts it to a PDF document, saves it and reads the
 * file back. It checks that the ticket stays on one roll page, uses both embedded faces and keeps
 * its texts, while its dash lines do not survive as characters.
 */
#include "features/printer/infrastructure/production_order_pdf.h"

#include "features/printer/infrastructure/pdf_receipt_writer.h"
#include "support/pdf_inspection.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

TEST(ProductionOrderPdfTest, TicketIsOneRollPageInItsOwnStyles)
{
    // Forty dashes stand for a separator. The converter has to recognise such a line by its text,
    // because the ticket sets no style on it.
    const QString rule(40, QLatin1Char('-'));
    const StyledReceiptDocument ticket({
        {.text = QStringLiteral("LANCHONETE DO PORTO"),
         .bold = true,
         .center = true,
         .doubleSize = true,
         .fontB = true},
        {.text = QStringLiteral("COMANDA"), .bold = true, .center = true, .doubleSize = true},
        {.text = QStringLiteral("SEGUNDA VIA"), .bold = true},
        {.text = rule},
        {.text = QStringLiteral("Pedido: 000042"), .bold = true},
        {.text = QStringLiteral("Cliente: Consumidor Final")},
        {.text = QString()},
        {.text = QStringLiteral("1,25 KG x Queijo minas"), .bold = true},
        {.text = rule},
        {.text = QStringLiteral("OBSERVAÇÕES"), .bold = true},
        {.text = QStringLiteral("Sem cebola")},
        {.text = rule},
        {.text = QStringLiteral("NÃO É CUPOM FISCAL")},
    });
    QTemporaryDir documents;
    // The writer is a temporary that lasts until the save is done, and its function refers to the
    // directory by reference, so the directory has to be declared first. It also has to stay alive
    // while the PDF is read below.
    const QString path =
        PdfReceiptWriter([&documents] {
            return documents.path();
        }).saveDocument(buildStyledProductionOrderPdf(ticket), QStringLiteral("Comanda_Producao"));
    fixtures::keepPdfSample(path, QStringLiteral("comanda.pdf"));
    const QList<QSizeF> pages = fixtures::pdfPageSizes(path);
    ASSERT_EQ(pages.size(), 1);
    // An 80 mm roll in points: 80 × 72 / 25.4 is 226.8, rounded to 227.
    EXPECT_EQ(pages[0].width(), 227);
    EXPECT_EQ(fixtures::pdfFonts(path), (QStringList{"Poppins-Bold yes", "Poppins-Regular yes"}));
    const QString shown = fixtures::pdfPageTexts(path).join(QString()).simplified();
    for (const char *expected :
         {"LANCHONETE DO PORTO", "COMANDA", "SEGUNDA VIA", "Pedido: 000042",
          "1,25 KG x Queijo minas", "OBSERVAÇÕES", "Sem cebola", "NÃO É CUPOM FISCAL"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(expected))) << expected;
    // Dashes left in the page text would mean that a separator was set as text and not drawn as a
    // rule.
    EXPECT_FALSE(shown.contains(QStringLiteral("---")));
}

} // namespace
} // namespace pellacorda
