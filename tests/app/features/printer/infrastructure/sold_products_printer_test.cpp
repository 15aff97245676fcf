/*
 * Runs the sold-products report down its two paths, a job for the receipt printer or a PDF that is
 * saved and opened. Printing needs a usable queue, a roll width and figures that fit its columns;
 * otherwise the report becomes a PDF and the message says so, except that A4 printing is refused
 * outright. Every test starts the spooler but chooses its own printer, so a test that expects a
 * job must save the selection first. The time zone and the emission time are fixed, which makes
 * the printed dates predictable.
 */
#include "core/domain/errors.h"
#include "features/printer/domain/printer_destination.h"
#include "features/printer/domain/sold_products_receipt.h"
#include "features/printer/infrastructure/desktop_sold_products_printer.h"
#include "features/printer/infrastructure/sold_products_pdf.h"
#include "support/await_task.h"
#include "support/document_printers_fixture.h"
#include "support/pdf_inspection.h"
#include "support/printing_spooler.h"
#include "support/scoped_time_zone.h"

#include <QFile>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

// The end is exclusive: midnight on 8 March closes a period that the heading prints as 01/03/2025
// a 07/03/2025.
const ReportPeriod week{QDateTime(QDate(2025, 3, 1), QTime(0, 0)),
                        QDateTime(QDate(2025, 3, 8), QTime(0, 0))};

TimePoint emission()
{
    // The local time is turned into an instant when the function is called, inside the fixture's
    // time zone, so converting it back gives 09:05 again.
    return TimePoint(
        std::chrono::milliseconds(QDateTime(QDate(2025, 3, 7), QTime(9, 5)).toMSecsSinceEpoch()));
}

SoldProductsReport products(int count)
{
    QList<SoldProduct> items;
    for (int i = 0; i < count; ++i) {
        // The values follow from the index so that totals can be worked out by hand. Every seventh
        // product, starting with the first, has no code, which puts empty cells in the table.
        // Quantities fall from 1000 while amounts rise from 100 cents.
        items.append({.productId = QStringLiteral("p%1").arg(i, 3, 10, QLatin1Char('0')),
                      .code = i % 7 == 0 ? QString() : QStringLiteral("C%1").arg(i),
                      .description = QStringLiteral("Produto número %1 da prateleira").arg(i),
                      .quantity = 1000.0 - i,
                      .cents = 100 + i});
    }
    return SoldProductsReport(items);
}

// The sold-products report through the host's own printer channel and a private CUPS scheduler
// to a receipt printer played by the test, or into PDFs in a documents folder of its own.
struct SoldProductsPrinterTest : ::testing::Test, fixtures::PrintingSpooler
{
    void SetUp() override
    {
        const QString failure = start();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        // No printer is selected here, because some tests need to begin without a choice. The long
        // issuer name makes each output cope with a header that is hard to fit.
        issuers.active = fixtures::longNamedIssuer();
    }

    QString output(const SoldProductsReport &report, int paperWidthMm, bool print)
    {
        return fixtures::awaitTask(reportPrinter.output(report, week, paperWidthMm, print));
    }

    // First among the members, so the zone is in force while the others are built and is put back
    // only after they are destroyed.
    fixtures::ScopedTimeZone zone{"America/Sao_Paulo"};
    fixtures::ReceiptPdfFolder pdfs;
    fixtures::RecordingPdfViewer viewer;
    fixtures::FixedIssuers issuers;
    // Built from the writer, the viewer and the issuers above, so it has to stay declared after
    // them. The emission function takes the place of a clock.
    DesktopSoldProductsPrinter reportPrinter{DocumentOutput{gateway, pdfs.writer, viewer}, issuers,
                                             emission};
};

TEST_F(SoldProductsPrinterTest, OneJobReachesTheQueueBytesExact)
{
    gateway.saveSelection(queue);
    const SoldProductsReport report = products(3);
    EXPECT_EQ(output(report, 58, true), "Relatório enviado à fila de impressão.");
    const QString text =
        formatSoldProductsReceipt(report, week, toLocalDateTime(emission()), issuers.active, 58);
    // The expected text is formatted with the same issuer, period and instant, so a difference
    // points to the path through the channel, the scheduler or the encoding.
    EXPECT_EQ(onlyJob().toHex(' '), expectedJob(text, 58).toHex(' '));
    EXPECT_TRUE(pdfs.files().isEmpty());
}

TEST_F(SoldProductsPrinterTest, PaperAtA4IsRefusedAndNothingIsMade)
{
    gateway.saveSelection(queue);
    try {
        output(products(3), 210, true);
        // Reached only when no exception came out of the awaited task. Without this line, an A4
        // job that was accepted would pass unnoticed.
        ADD_FAILURE() << "A4 was printed";
    } catch (const ArgumentError &error) {
        EXPECT_EQ(error.message(), "Use Gerar PDF para A4.");
    }
    EXPECT_TRUE(pdfs.files().isEmpty());
    EXPECT_TRUE(viewer.opened.isEmpty());
    // A job takes time to arrive, so its absence is shown by waiting a little and still seeing
    // none.
    EXPECT_FALSE(printer.waitForJobs(1, 300));
}

TEST_F(SoldProductsPrinterTest, WithoutAUsablePrinterOrRollColumnsTheReportIsAPdf)
{
    // The selection persists from one case to the next, and a row without one leaves it untouched.
    // "No printer chosen" therefore has to stay first, since after any other row a choice would
    // already be stored.
    const struct
    {
        const char *name;
        std::optional<QString> selection;
        SoldProductsReport report;
        bool viewerFails;
        const char *prefix;
    } cases[] = {
        {"no printer chosen", std::nullopt, products(2), false,
         "Impressora indisponível. Relatório salvo em: "},
        {"a queue named like a PDF printer", QStringLiteral("Microsoft Print to PDF"), products(2),
         false, "Impressora indisponível. Relatório salvo em: "},
        {"a total too wide for the roll", QStringLiteral("Termica_Caixa"),
         SoldProductsReport({{.productId = QStringLiteral("x"),
                              .description = QStringLiteral("X"),
                              .quantity = 1,
                              .cents = 1234567890123}}),
         false, "Impressora indisponível. Relatório salvo em: "},
        {"the PDF choice, and a viewer that cannot start", PrinterDestination::pdfChoice,
         products(2), true,
         "Impressora indisponível. PDF salvo, mas não foi possível abrir automaticamente: "},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        if (row.selection)
            gateway.saveSelection(*row.selection);
        // The viewer is shared by the cases, so its failure flag and its list of opened files are
        // set again for each one.
        viewer.fails = row.viewerFails;
        viewer.opened.clear();
        const QString message = output(row.report, 58, true);
        // The recording viewer notes the path even when it is told to fail, so the last case has
        // an entry too. The message must end with exactly that path.
        ASSERT_EQ(viewer.opened.size(), 1);
        EXPECT_EQ(message, QString::fromUtf8(row.prefix) + viewer.opened[0]);
        EXPECT_TRUE(QFileInfo(viewer.opened[0]).fileName().startsWith("ProdutosVendidos_"));
        EXPECT_EQ(fixtures::pdfFonts(viewer.opened[0]),
                  (QStringList{"Poppins-Bold yes", "Poppins-Regular yes"}));
    }
    // One wait covers the four cases, as none of them may have sent a job.
    EXPECT_FALSE(printer.waitForJobs(1, 300));
    // Asked for as a PDF it says so without the prefix.
    viewer.fails = false;
    EXPECT_TRUE(output(products(1), 80, false).startsWith("Relatório salvo em: "));
}

TEST_F(SoldProductsPrinterTest, AnA4ReportRepeatsItsHeadingOnEveryPageAndKeepsItsTotalsWhole)
{
    const QString message = output(products(300), 210, false);
    ASSERT_EQ(viewer.opened.size(), 1);
    const QString path = viewer.opened[0];
    EXPECT_EQ(message, "Relatório salvo em: " + path);
    fixtures::keepPdfSample(path, QStringLiteral("produtos_vendidos_a4.pdf"));
    const QList<QSizeF> sizes = fixtures::pdfPageSizes(path);
    // Three hundred rows must spread over several pages, otherwise the checks for a repeated
    // heading would prove little.
    ASSERT_GE(sizes.size(), 5);
    for (const QSizeF &size : sizes)
        EXPECT_EQ(size.toSize(), QSize(595, 842));
    EXPECT_EQ(fixtures::pdfFonts(path), (QStringList{"Poppins-Bold yes", "Poppins-Regular yes"}));
    const QStringList pages = fixtures::pdfPageTexts(path);
    ASSERT_EQ(pages.size(), sizes.size());
    EXPECT_TRUE(pages[0].contains("RELATÓRIO DE PRODUTOS VENDIDOS"));
    EXPECT_TRUE(pages[0].contains("Período: 01/03/2025 a 07/03/2025"));
    for (const QString &page : pages) {
        // The spaces between column titles depend on how the text is read from the page, so one or
        // more are accepted. The brackets and the dollar sign are escaped because they have a
        // meaning in the expression.
        EXPECT_TRUE(page.contains(QRegularExpression("Código +Descrição +Qtd +Total \\(R\\$\\)")))
            << page.toStdString();
    }
    const QString last = pages.last();
    // Worked out from the generated products: quantities are 300 × 1000 − 44,850 = 255,150, and
    // amounts are 300 × 100 + 44,850 = 74,850 cents, or R$ 748,50. The 44,850 is the sum of the
    // indexes 0 to 299.
    for (const char *total : {"Total de itens vendidos:", "255.150", "Valor total:", "R$ 748,50",
                              "Emissão: 07/03/2025 09:05"})
        EXPECT_TRUE(last.contains(QString::fromUtf8(total))) << total;
    EXPECT_TRUE(pages.join(QString()).contains("Produto número 299 da prateleira"));
    // The total may not appear before the last page, so the group is neither split nor repeated
    // with the heading.
    EXPECT_FALSE(pages.mid(0, pages.size() - 1).join(QString()).contains("Valor total:"));
}

TEST_F(SoldProductsPrinterTest, AnEmptyRollPdfSaysNothingWasSold)
{
    // Everything after the first ": " of the message is the path. A later ": " inside the path
    // would be kept, because the section runs to the end.
    const QString path =
        fixtures::awaitTask(reportPrinter.output(SoldProductsReport(), week, 80, false))
            .section(QStringLiteral(": "), 1);
    const QList<QSizeF> sizes = fixtures::pdfPageSizes(path);
    ASSERT_EQ(sizes.size(), 1);
    EXPECT_NEAR(sizes[0].width(), 80 * 72 / 25.4, 1);
    const QString text = fixtures::pdfPageTexts(path).join(QString()).simplified();
    // An empty report still prints its column titles and zero totals, with a sentence in place of
    // the rows.
    for (const char *part :
         {"Código Descrição Qtd Total (R$)", "Nenhum produto vendido no período.",
          "Total de itens vendidos: 0", "Valor total: R$ 0,00"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << "\n" << text.toStdString();
    try {
        // The builder is called directly to show that it checks the width itself, without relying
        // on the printer in front of it. 100 mm is refused with an exception, so no document is
        // returned.
        buildSoldProductsPdf(SoldProductsReport(), week, QDateTime(), std::nullopt, 100);
        ADD_FAILURE() << "a 100 mm page was made";
    } catch (const ArgumentError &error) {
        EXPECT_EQ(error.message(), "Largura inválida.");
    }
}

} // namespace
} // namespace pellacorda
