/*
 * Checks that a sale's receipt either reaches a spooler queue as the expected bytes or becomes a
 * PDF in a temporary documents folder, and that the caller can tell which happened. Tests pick the
 * destination through the printer_queue preference, then run printSale or outputSale against a
 * SQLite store, a test spooler and a viewer that records what it was asked to open. Jobs are
 * compared with text formatted separately from the same sale, number and issuer. printSale needs a
 * receipt number row to exist first, while outputSale can do without one. The last two tests
 * bypass the printer and inspect the PDF layout itself.
 */
#include "features/printer/infrastructure/spooler_receipt_printer.h"

#include "features/issuer/infrastructure/sqlite_issuer_repository.h"
#include "features/printer/domain/printer_destination.h"
#include "features/printer/domain/receipt_formatter.h"
#include "features/printer/infrastructure/sale_receipt_pdf.h"
#include "support/await_task.h"
#include "support/counter_sale_fixture.h"
#include "support/failure_of.h"
#include "support/pdf_inspection.h"
#include "support/printing_spooler.h"
#include "support/recording_pdf_viewer.h"
#include "support/recording_printer_host.h"
#include "support/sale_store_fixture.h"

#include <QDir>
#include <QFileInfo>

#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

// SetUp saves this issuer and text() formats with it, so the header of a real job and that of its
// expected copy agree. Changing a field here changes both sides together.
Issuer storeIssuer()
{
    Issuer issuer;
    issuer.id = QStringLiteral("loja-1");
    issuer.name = QStringLiteral("Padaria Central Ltda");
    issuer.fancyName = QStringLiteral("Padaria Central");
    issuer.document = QStringLiteral("11222333000181");
    issuer.address.city = QStringLiteral("Campinas");
    issuer.address.state = QStringLiteral("SP");
    return issuer;
}

// Replaces just the first item's name in the standard counter sale, so the sale keeps its id and a
// number row inserted for that id still applies. The line stays consistent: 2 x 9.50 = 19.00.
Sale saleNamed(const char *firstItemName)
{
    SaleFields fields = fixtures::counterSaleFields();
    fields.items[0] = fixtures::counterSaleItem("i1", firstItemName, 9.50, 2, 19.00);
    return Sale(fields);
}

// Member order matters: receipts is built from the store, the issuers and the documents folder, so
// they are declared before it and destroyed after it. The gateway, the preferences and the spooler
// come from the PrintingSpooler base, which is constructed before any member.
struct SpoolerReceiptPrinterTest : ::testing::Test, fixtures::PrintingSpooler
{
    fixtures::SaleStoreFixture store;
    SqliteIssuerRepository issuers{store.service()};
    QTemporaryDir documents;
    // A raw pointer kept for inspection. Ownership passes to receipts through the unique_ptr
    // below, so it must not be deleted here and is valid only while receipts lives.
    fixtures::RecordingPdfViewer *viewer = new fixtures::RecordingPdfViewer;
    SpoolerReceiptPrinter receipts{store.service(), store.sales,
                                   gateway,         issuers,
                                   writer(),        std::unique_ptr<PdfViewer>(viewer)};
    const Sale sale{fixtures::counterSaleFields()};

    // Starts the spooler first and stops the test with its message if that fails, since later job
    // checks would only time out or compare nothing.
    void SetUp() override
    {
        const QString failure = start();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        issuers.saveIssuer(storeIssuer());
    }

    // The folder is given as a callback, so documents.path() is read when a PDF is saved and not
    // while the fixture is still being constructed.
    PdfReceiptWriter writer()
    {
        return PdfReceiptWriter([this] { return documents.path(); });
    }

    // Inserts the receipt number row directly, without saving the sale. The default of 42 has to
    // match the 42 in text() and the Venda_42_ file names.
    void number(const QString &saleId, qint64 value = 42)
    {
        SQLite::Statement insert(store.database(),
                                 "INSERT INTO sale_receipt_number (number, sale_id) VALUES (?, ?)");
        insert.bind(1, static_cast<int64_t>(value));
        insert.bind(2, saleId.toStdString());
        insert.exec();
    }

    void choose(const QString &choice)
    {
        preferences.setString(QStringLiteral("printer_queue"), choice);
    }

    // Listing a folder that does not exist yields an empty list, so an empty result also covers
    // the case where no PDF ever made the folder.
    QStringList savedPdfs() const
    {
        return QDir(documents.filePath(QStringLiteral("Pellacorda/Comprovantes")))
            .entryList(QDir::Files);
    }

    // Builds the expected receipt outside the class under test. The callers pair 32 columns with
    // 58 mm paper and 40 columns with 80 mm.
    QString text(int columns, const Sale &printed) const
    {
        return ReceiptFormatter(columns, true).format(printed, 42, storeIssuer());
    }
};

// printSale takes no width, and the expected job shows that it prints at 80 mm with 40 columns. A
// printed receipt must leave no trace on the PDF side: no path, no failure flag, no file and
// nothing opened.
TEST_F(SpoolerReceiptPrinterTest, PrintSaleSendsTheReceiptToTheChosenQueue)
{
    number(sale.id());
    choose(queue);
    fixtures::awaitTask(receipts.printSale(sale));
    EXPECT_EQ(onlyJob().toHex(' '), expectedJob(text(40, sale), 80).toHex(' '));
    EXPECT_EQ(receipts.lastPdfPath(), std::nullopt);
    EXPECT_FALSE(receipts.lastPdfOpenFailed());
    EXPECT_TRUE(savedPdfs().isEmpty());
    EXPECT_TRUE(viewer->opened.isEmpty());
}

TEST_F(SpoolerReceiptPrinterTest, OutputSalePrintsAtBothRollWidths)
{
    number(sale.id());
    choose(queue);
    int jobs = 0;
    for (const auto &[width, columns] : {std::pair{58, 32}, std::pair{80, 40}}) {
        SCOPED_TRACE(width);
        EXPECT_EQ(fixtures::awaitTask(receipts.outputSale(sale, width, true)),
                  QStringLiteral("Comprovante enviado à fila de impressão."));
        // The jobs of both widths pile up in the same printer, so the wait is for a running total
        // of 1, then 2. Without it, last() could still return the 58 mm job while the 80 mm one is
        // being checked.
        ASSERT_TRUE(printer.waitForJobs(++jobs));
        EXPECT_EQ(printer.jobs().last().toHex(' '),
                  expectedJob(text(columns, sale), width).toHex(' '));
    }
    EXPECT_TRUE(savedPdfs().isEmpty());
}

// Each row makes printing impossible in another way and expects the same fallback: a PDF named
// after receipt 42 and handed to the viewer. A viewer failure does not fail the call; it shows up
// in lastPdfOpenFailed while the path stays available.
TEST_F(SpoolerReceiptPrinterTest, PrintSaleWritesAndOpensAPdfWhenNoPrinterTakesIt)
{
    number(sale.id());
    struct Row
    {
        const char *name;
        QString choice;
        Sale printed;
        bool viewerFails;
    };
    const std::vector<Row> rows = {
        {"queue no longer installed", QStringLiteral("Termica_Antiga"), sale, false},
        // The host refuses a character outside code page 850.
        {"job refused", queue, saleNamed("Café € grande"), false},
        {"viewer fails", queue, saleNamed("Café € grande"), true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        choose(row.choice);
        viewer->fails = row.viewerFails;
        // The viewer is shared by the rows, so its list is emptied to make the later equality
        // cover this row's file alone.
        viewer->opened.clear();
        fixtures::awaitTask(receipts.printSale(row.printed));
        ASSERT_TRUE(receipts.lastPdfPath());
        const QFileInfo pdf(*receipts.lastPdfPath());
        EXPECT_TRUE(pdf.exists());
        EXPECT_TRUE(pdf.fileName().startsWith(QStringLiteral("Venda_42_")));
        EXPECT_EQ(viewer->opened, QStringList{pdf.filePath()});
        EXPECT_EQ(receipts.lastPdfOpenFailed(), row.viewerFails);
    }
    EXPECT_TRUE(printer.jobs().isEmpty());

    // The next receipt that prints clears both facts.
    viewer->fails = false;
    // No new choice is made here: the preference still holds the working queue from the last row,
    // and the plain sale has no refused character, so this one prints.
    fixtures::awaitTask(receipts.printSale(sale));
    EXPECT_EQ(receipts.lastPdfPath(), std::nullopt);
    EXPECT_FALSE(receipts.lastPdfOpenFailed());
}

// Uses a printer of its own over a recording host, so that a single request to the host would be
// noticed. It shares the fixture's preferences, which is why choose() steers it too.
TEST_F(SpoolerReceiptPrinterTest, PdfChoiceAndMissingNumberNeverAskTheHost)
{
    fixtures::RecordingPrinterHost host;
    WindowsPrinterGateway recorded(host.messenger, preferences);
    // Owned by pdfOnly once passed below; the pointer serves to read what was opened.
    auto *quietViewer = new fixtures::RecordingPdfViewer;
    SpoolerReceiptPrinter pdfOnly(store.service(), store.sales, recorded, issuers, writer(),
                                  std::unique_ptr<PdfViewer>(quietViewer));
    choose(PrinterDestination::pdfChoice);

    // The number is looked up before anything is written: without a row the call fails and leaves
    // no PDF behind. Inserting the row afterwards makes the same call succeed.
    EXPECT_EQ(failureOf([&] { fixtures::awaitTask(pdfOnly.printSale(sale)); }),
              QStringLiteral("StateError: Número do cupom não encontrado."));
    EXPECT_TRUE(savedPdfs().isEmpty());

    number(sale.id());
    fixtures::awaitTask(pdfOnly.printSale(sale));
    EXPECT_TRUE(host.calls.empty());
    ASSERT_TRUE(pdfOnly.lastPdfPath());
    EXPECT_TRUE(QFileInfo(*pdfOnly.lastPdfPath()).fileName().startsWith("Venda_42_"));
    EXPECT_EQ(quietViewer->opened, QStringList{*pdfOnly.lastPdfPath()});
}

// The caller holds a copy of the sale loaded before the cancellation. Both outputs must follow the
// stored state instead of that copy, or a cancelled sale would get a receipt that looks valid.
TEST_F(SpoolerReceiptPrinterTest, ASaleCancelledSinceItWasLoadedPrintsAsCancelled)
{
    const SaleFields loaded = fixtures::counterSale(QStringLiteral("venda-1"));
    store.openSession();
    store.save(loaded);
    // Puts store.now at 15:01, one minute after the authorization time of 15:00 given in the
    // audit.
    store.now = fixtures::localTime(2026, 3, 5, 15, 1);
    ASSERT_TRUE(store.sales.cancelSaleWithAudit(
        loaded.id,
        SaleCancellationAudit({.authorizerId = QStringLiteral("adm-1"),
                               .authorizerName = QStringLiteral("Ana"),
                               .operatorId = QStringLiteral("adm-1"),
                               .operatorName = QStringLiteral("Ana"),
                               .reason = QStringLiteral("Cliente desistiu"),
                               .authorizedAt = fixtures::localTime(2026, 3, 5, 15, 0)})));
    const std::optional<Sale> stored = store.sales.getSaleById(loaded.id);
    ASSERT_TRUE(stored);
    // Here saving the sale created the number row, so the value is read back instead of assuming
    // 42. This local hides the fixture's number() for the rest of the test.
    const qint64 number = std::stoll(store.valueOf("SELECT number FROM sale_receipt_number"));
    const QString cancelled = ReceiptFormatter(40, true).format(*stored, number, storeIssuer());
    // Guards the comparison below: if the expected text lacked the mark, two receipts that both
    // ignore the cancellation would compare as equal.
    ASSERT_TRUE(cancelled.contains(QStringLiteral("VENDA CANCELADA")));

    choose(queue);
    fixtures::awaitTask(receipts.printSale(Sale(loaded)));
    EXPECT_EQ(onlyJob().toHex(' '), expectedJob(cancelled, 80).toHex(' '));

    const QString saved = fixtures::awaitTask(receipts.outputSale(Sale(loaded), 80, false));
    const QString prefix = QStringLiteral("Comprovante salvo em: ");
    ASSERT_TRUE(saved.startsWith(prefix)) << saved.toStdString();
    fixtures::keepPdfSample(saved.mid(prefix.size()), QStringLiteral("venda_cancelada.pdf"));
    EXPECT_TRUE(fixtures::pdfPageTexts(saved.mid(prefix.size()))
                    .join(QString())
                    .contains(QStringLiteral("VENDA CANCELADA")));
}

// The width is checked against the kind of output: 210 is refused for printing although it is
// accepted for a PDF, and 100 is refused for both. The argument error must come before the store
// is read.
TEST_F(SpoolerReceiptPrinterTest, OutputSaleRefusesWidthsBeforeReadingAnything)
{
    // A store whose file cannot be opened: any read would fail with another error.
    DatabaseService unreadable(documents.filePath(QStringLiteral("sem/pasta/alguma.db")));
    // Creates sem as a plain file, so the folder sem/pasta cannot be made beneath it and the
    // database path stays unusable. The temporary QFile closes at the end of the statement, but
    // the file remains.
    QFile(documents.filePath(QStringLiteral("sem"))).open(QIODevice::WriteOnly);
    SpoolerReceiptPrinter refusing(unreadable, store.sales, gateway, issuers, writer(),
                                   std::make_unique<fixtures::RecordingPdfViewer>());
    for (const auto &[width, print] :
         {std::pair{210, true}, std::pair{100, false}, std::pair{100, true}}) {
        SCOPED_TRACE(width);
        EXPECT_EQ(failureOf([&] { fixtures::awaitTask(refusing.outputSale(sale, width, print)); }),
                  QStringLiteral("ArgumentError: Largura inválida para esta saída."));
    }
    EXPECT_TRUE(savedPdfs().isEmpty());
}

// outputSale reports through the text it returns: a plain save, a save because the printer was
// unavailable, or a save the viewer could not open. It leaves the lastPdf facts alone, as those
// describe printSale.
TEST_F(SpoolerReceiptPrinterTest, OutputSaleAsPdfTellsWhereItWent)
{
    // Without a number row the receipt names the sale by its id.
    const QString saved = fixtures::awaitTask(receipts.outputSale(sale, 58, false));
    const QString prefix = QStringLiteral("Comprovante salvo em: ");
    ASSERT_TRUE(saved.startsWith(prefix)) << saved.toStdString();
    const QString path = saved.mid(prefix.size());
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("Reimpressao_")));
    fixtures::keepPdfSample(path, QStringLiteral("venda_58.pdf"));
    // A point is 1/72 inch, so 58 mm is 58 / 25.4 x 72 = 164.4, expected as 164. value(0) gives an
    // invalid size when there are no pages, which fails the check without reading out of range.
    EXPECT_EQ(fixtures::pdfPageSizes(path).value(0).width(), 164);
    QString shown = fixtures::pdfPageTexts(path).join(QString());
    // The narrow page can break the label and the id across lines, so all white space is removed
    // before searching for them as one piece.
    shown.remove(QRegularExpression(QStringLiteral("\\s")));
    EXPECT_TRUE(shown.contains(QStringLiteral("VENDA:") + sale.id())) << shown.toStdString();
    EXPECT_EQ(receipts.lastPdfPath(), std::nullopt);

    choose(QStringLiteral("Termica_Antiga"));
    const QString unavailable = fixtures::awaitTask(receipts.outputSale(sale, 80, true));
    EXPECT_TRUE(unavailable.startsWith(QStringLiteral("Impressora indisponível. ") + prefix))
        << unavailable.toStdString();
    viewer->fails = true;
    const QString notOpened = fixtures::awaitTask(receipts.outputSale(sale, 210, false));
    EXPECT_TRUE(notOpened.startsWith(
        QStringLiteral("PDF salvo, mas não foi possível abrir automaticamente: ")))
        << notOpened.toStdString();
    // One file for each of the three calls, at 58, 80 and 210 mm. Equal names would overwrite each
    // other and lower the count.
    EXPECT_EQ(savedPdfs().size(), 3);
    EXPECT_FALSE(receipts.lastPdfOpenFailed());
    EXPECT_TRUE(printer.jobs().isEmpty());
}

// Draws the same discounted sale at each width and checks page size, fonts and texts. The widths
// in points are rounded: 80 mm is 226.8, expected as 227, and 210 mm is 595.3, expected as 595.
TEST_F(SpoolerReceiptPrinterTest, ReceiptPdfsAtEachWidth)
{
    SaleFields fields = fixtures::counterSaleFields();
    // The amounts are chosen to fit together: 25.45 less 0.45 gives the 25,00 looked for below,
    // just as 0,5 x 12,90 gives the 6,45 of the weighed item.
    fields.discountValue = 0.45;
    fields.totalAmount = 25.45;
    fields.changeAmount = 5.00;
    const Sale discounted(fields);
    for (const auto &[width, pageWidth] :
         {std::pair{58, 164.0}, std::pair{80, 227.0}, std::pair{210, 595.0}}) {
        SCOPED_TRACE(width);
        const QString path =
            PdfReceiptWriter([this] { return documents.path(); })
                .saveDocument(buildSaleReceiptPdf(discounted, 42, storeIssuer(), width),
                              QStringLiteral("Venda_42"));
        fixtures::keepPdfSample(path, QStringLiteral("venda_%1.pdf").arg(width));
        const QList<QSizeF> pages = fixtures::pdfPageSizes(path);
        // Has to stop the test when it fails, because pages[0] is read next.
        ASSERT_EQ(pages.size(), 1);
        EXPECT_EQ(pages[0].width(), pageWidth);
        EXPECT_EQ(fixtures::pdfFonts(path),
                  (QStringList{"Poppins-Bold yes", "Poppins-Regular yes"}));
        // simplified() turns each run of white space into one space, so a phrase broken over two
        // lines is still found.
        const QString shown = fixtures::pdfPageTexts(path).join(QString()).simplified();
        for (const char *expected :
             {"PADARIA CENTRAL", "CUPOM DE VENDA", "NAO FISCAL", "Descrição", "Qtd", "0,5", "12,90",
              "6,45", "TOTAL R$", "25,00", "DESCONTO", "PAGAMENTOS", "DINHEIRO", "TROCO",
              "DOCUMENTO SEM VALOR FISCAL"})
            EXPECT_TRUE(shown.contains(QString::fromUtf8(expected))) << expected;
        // The narrow roll wraps names and headings inside their columns.
        if (width != 58) {
            for (const char *expected : {"Unit. (R$)", "Refrigerante 2L", "Pão francês"})
                EXPECT_TRUE(shown.contains(QString::fromUtf8(expected))) << expected;
        }
    }
}

// Covers page breaks on A4: column headings must repeat on each page, while the totals block must
// move to a page as a whole.
TEST_F(SpoolerReceiptPrinterTest, LongA4ReceiptContinuesWithItsHeaderAndKeepsTheTotalsWhole)
{
    SaleFields fields = fixtures::counterSaleFields();
    fields.items.clear();
    for (int i = 1; i <= 80; ++i) {
        // The qPrintable buffers last only until the end of this statement, so the item must not
        // depend on them afterwards.
        fields.items.append(fixtures::counterSaleItem(
            qPrintable(QStringLiteral("i%1").arg(i)),
            qPrintable(QStringLiteral("Produto %1").arg(i)), 2.00, 1, 2.00));
    }
    // 80 items at 2.00 make 160.00, paid in full by one PIX payment, hence no change.
    fields.totalAmount = 160.00;
    fields.payments = {SalePayment(
        {.id = QStringLiteral("pay-1"), .method = PaymentMethod::pix, .value = 160.00})};
    fields.paidAmount = 160.00;
    fields.changeAmount = 0;
    const QString path =
        PdfReceiptWriter([this] { return documents.path(); })
            .saveDocument(buildSaleReceiptPdf(Sale(fields), 42, storeIssuer(), 210),
                          QStringLiteral("Reimpressao"));
    fixtures::keepPdfSample(path, QStringLiteral("venda_a4_80_itens.pdf"));
    const QStringList pages = fixtures::pdfPageTexts(path);
    ASSERT_GE(pages.size(), 2);
    EXPECT_EQ(fixtures::pdfPageSizes(path).size(), pages.size());
    int totalsPages = 0;
    for (const QString &page : pages) {
        EXPECT_TRUE(page.contains(QStringLiteral("Descrição")));
        EXPECT_TRUE(page.contains(QStringLiteral("Unit. (R$)")));
        // TOTAL DE ITENS marks the page holding the totals, and the other closing lines must be on
        // that same page. The count of 1 after the loop also proves that these inner checks ran at
        // all.
        if (page.contains(QStringLiteral("TOTAL DE ITENS"))) {
            ++totalsPages;
            for (const char *line :
                 {"SUBTOTAL", "TOTAL R$", "PAGAMENTOS", "PIX", "DOCUMENTO SEM VALOR FISCAL"})
                EXPECT_TRUE(page.contains(QString::fromUtf8(line))) << line;
        }
    }
    EXPECT_EQ(totalsPages, 1);
    EXPECT_TRUE(pages.join(QString()).contains(QStringLiteral("Produto 80")));
}

} // namespace
} // namespace pellacorda
