/*
 * Prints kitchen tickets to the chosen queue and checks what happens when that does not work. The
 * printer lists the queues, sends the styled ticket if the choice is among them, and otherwise
 * saves a contingency PDF and tries to open it. The result separates a ticket that was surely not
 * sent from one whose job met an error after being handed over, because reprinting the second
 * could give the kitchen a duplicate. A quantity that cannot be printed stops the work before the
 * host or the disk is touched.
 */
#include "features/printer/infrastructure/spooler_production_order_printer.h"

#include "features/printer/domain/printer_destination.h"
#include "features/printer/domain/production_order_formatter.h"
#include "features/printer/domain/styled_receipt_esc_pos.h"
#include "support/await_task.h"
#include "support/pdf_inspection.h"
#include "support/printing_spooler.h"
#include "support/production_order_fixture.h"
#include "support/recording_pdf_viewer.h"
#include "support/recording_printer_host.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pellacorda {
namespace {

const QString notSent = QStringLiteral("Comanda não enviada à impressora.");
// Used when the host reported an error for a job it was given. The sender cannot tell whether
// paper came out, so the text asks for a look at the printer first.
const QString maybeSent =
    QStringLiteral("Não foi possível confirmar o envio da comanda. Confira a impressora antes de "
                   "reimprimir: pode haver duplicidade.");
const QString notOpened = QStringLiteral("Não foi possível abrir o PDF automaticamente.");

// A ticket the host refuses to print: "€" is outside the printer's code page.
ProductionOrder refusedTicket()
{
    ProductionOrderFields fields{.saleId = QStringLiteral("venda-2"),
                                 .companyName = QStringLiteral("Lanchonete Boa Vista"),
                                 .orderNumber = QStringLiteral("8"),
                                 .items = {{QStringLiteral("p-1"), QString(),
                                            QStringLiteral("Combo € 10"), 1, QStringLiteral("UN")}},
                                 .customerName = QStringLiteral("Bia")};
    return ProductionOrder(fields);
}

struct SpoolerProductionOrderPrinterTest : ::testing::Test, fixtures::PrintingSpooler
{
    QTemporaryDir documents;
    // Kept apart from the temporary directory so that a test can point it elsewhere after the
    // printer has been built.
    QString documentsFolder = documents.path();
    // The printer's unique_ptr owns this object, and the raw pointer only lets tests read and set
    // it. It must not be deleted here, and it is valid while the printer lives.
    fixtures::RecordingPdfViewer *viewer = new fixtures::RecordingPdfViewer;
    SpoolerProductionOrderPrinter tickets{gateway, writer(), std::unique_ptr<PdfViewer>(viewer)};
    const ProductionOrder order = fixtures::sampleProductionOrder(QStringLiteral("venda-1"));

    void SetUp() override
    {
        const QString failure = start();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    }

    PdfReceiptWriter writer()
    {
        // The function reads the member at each save, not when the writer is made. That is why
        // changing the folder later affects a printer that already exists.
        return PdfReceiptWriter([this] { return documentsFolder; });
    }

    void choose(const std::optional<QString> &choice)
    {
        // Writes the stored preference directly, so a test can leave it blank, padded with spaces
        // or absent. No value removes the key, which differs from storing an empty text.
        if (choice)
            preferences.setString(WindowsPrinterGateway::selectionKey, *choice);
        else
            preferences.remove(WindowsPrinterGateway::selectionKey);
    }

    QStringList savedPdfs() const
    {
        // A folder that does not exist gives an empty list, so this also works before the first
        // save.
        return QDir(documents.filePath(QStringLiteral("Pellacorda/Comprovantes")))
            .entryList(QDir::Files);
    }

    // A documents folder that is a file, so no receipts folder can be made in it.
    void makeDocumentsUnwritable()
    {
        documentsFolder = documents.filePath(QStringLiteral("arquivo"));
        QFile file(documentsFolder);
        // Opening for writing creates the file, and it is closed when the function returns. From
        // then on the path exists but cannot be a parent folder.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
};

TEST_F(SpoolerProductionOrderPrinterTest, TicketGoesToTheChosenQueueInItsStyles)
{
    // The ticket's choice is trimmed before it is looked up.
    choose(QStringLiteral("  ") + queue + QStringLiteral(" "));
    const ProductionPrintResult result = fixtures::awaitTask(tickets.print(order, true));
    EXPECT_EQ(result, (ProductionPrintResult{QStringLiteral("submitted"),
                                             QStringLiteral("Comanda de produção enviada à fila "
                                                            "de impressão. Confira a saída na "
                                                            "impressora."),
                                             std::nullopt}));
    // The ticket is already encoded in its own styles, so only the frame around the job is added.
    // The second argument of the formatter must match the one given to print, or the marking of a
    // second copy would differ.
    const QByteArray expected =
        framedJob(StyledReceiptEscPos::encode(ProductionOrderFormatter::format(order, true)), 80);
    EXPECT_EQ(onlyJob().toHex(' '), expected.toHex(' '));
    EXPECT_TRUE(savedPdfs().isEmpty());
    EXPECT_TRUE(viewer->opened.isEmpty());
}

TEST_F(SpoolerProductionOrderPrinterTest, TicketNotSentIsSavedAsAContingencyPdf)
{
    struct Row
    {
        const char *name;
        std::optional<QString> choice;
        ProductionOrder ticket;
        bool viewerFails;
        QString status;
        QString opening;
    };
    // The first five rows never hand over a job: there is no choice, a blank one, the PDF choice
    // or a queue the host does not list. They are known not to be sent. The last two reach the
    // host and are refused, which makes the outcome uncertain.
    const std::vector<Row> rows = {
        {"PDF choice", PrinterDestination::pdfChoice, order, false, "pdf_saved", notSent},
        {"nothing chosen", std::nullopt, order, false, "pdf_saved", notSent},
        {"blank choice", QStringLiteral("   "), order, false, "pdf_saved", notSent},
        {"queue no longer installed", QStringLiteral("Termica_Antiga"), order, false, "pdf_saved",
         notSent},
        {"viewer fails", PrinterDestination::pdfChoice, order, true, "pdf_saved", notSent},
        {"job refused by the host", queue, refusedTicket(), false, "uncertain", maybeSent},
        {"job refused and viewer fails", queue, refusedTicket(), true, "uncertain", maybeSent},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Choice, failure flag and opened files are shared by the rows, so each is set again
        // before printing. A row without a choice removes the one stored before it.
        choose(row.choice);
        viewer->fails = row.viewerFails;
        viewer->opened.clear();
        const ProductionPrintResult result = fixtures::awaitTask(tickets.print(row.ticket, false));
        EXPECT_EQ(result.status, row.status);
        // The path is read in the next line, so a result without one has to end the test here.
        ASSERT_TRUE(result.pdfPath);
        const QString path = *result.pdfPath;
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("Comanda_Producao_")));
        EXPECT_TRUE(QFileInfo::exists(path));
        // The message is put together in order: what happened to the ticket, where the PDF is,
        // and, only if the viewer failed, one more sentence. A viewer failure changes neither the
        // status nor the saved path.
        QString message = row.opening + QStringLiteral(" PDF de contingência salvo em: ") + path +
                          QLatin1Char('.');
        if (row.viewerFails)
            message += QLatin1Char(' ') + notOpened;
        EXPECT_EQ(result.message, message);
        EXPECT_EQ(viewer->opened, QStringList{path});
    }
    EXPECT_TRUE(printer.jobs().isEmpty());
    // The folder is not emptied between rows, so seven rows must leave seven files. A reused name
    // would overwrite one and lower the count.
    EXPECT_EQ(savedPdfs().size(), int(rows.size()));
}

TEST_F(SpoolerProductionOrderPrinterTest, ContingencyPdfIsTheTicketOnAnEightyMillimetreRoll)
{
    choose(PrinterDestination::pdfChoice);
    const ProductionPrintResult result = fixtures::awaitTask(tickets.print(order, true));
    ASSERT_TRUE(result.pdfPath);
    fixtures::keepPdfSample(*result.pdfPath, QStringLiteral("comanda_contingencia.pdf"));
    const QList<QSizeF> pages = fixtures::pdfPageSizes(*result.pdfPath);
    ASSERT_EQ(pages.size(), 1);
    // 80 mm is 226.8 points, rounded to 227, the same roll width the printed ticket is framed for.
    EXPECT_EQ(pages[0].width(), 227);
    const QString shown = fixtures::pdfPageTexts(*result.pdfPath).join(QString()).simplified();
    // "SEGUNDA VIA" is expected because the ticket is printed with true. Quantities use a decimal
    // comma and drop needless decimals, as in "0,5 KG" and "2 UN".
    for (const char *expected :
         {"Lanchonete Boa Vista", "COMANDA", "SEGUNDA VIA", "Pedido: 7",
          "Data/Hora: 01/03/2025 "
          "14:05",
          "Operador: Ana", "Cliente: Bia", "2 UN x X-Burger", "0,5 KG x Batata", "OBSERVAÇÕES",
          "sem cebola", "NÃO É CUPOM FISCAL"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(expected))) << expected;
}

TEST_F(SpoolerProductionOrderPrinterTest, ListingThatFailsSavesThePdfAsNotSent)
{
    fixtures::RecordingPrinterHost host;
    // Every call to this host fails, beginning with the listing. The chosen queue can therefore
    // not be confirmed as installed.
    host.answer = [](const engine::MethodCall &, const engine::MethodResult &r) {
        r.error("spooler_error", "Erro do spooler do Windows: 1801");
    };
    // This gateway talks to the recording host but shares the fixture's preferences, so the choice
    // made below reaches it.
    WindowsPrinterGateway failing(host.messenger, preferences);
    SpoolerProductionOrderPrinter unlisted(failing, writer(),
                                           std::make_unique<fixtures::RecordingPdfViewer>());
    choose(queue);
    const ProductionPrintResult result = fixtures::awaitTask(unlisted.print(order, false));
    // Only the listing was called and no print followed, so the ticket is certainly not sent. The
    // status has to be "pdf_saved" and not "uncertain".
    EXPECT_EQ(host.methods(), std::vector<std::string>{"list"});
    EXPECT_EQ(result.status, QStringLiteral("pdf_saved"));
    EXPECT_TRUE(result.message.startsWith(notSent + QLatin1Char(' ')))
        << result.message.toStdString();
}

TEST_F(SpoolerProductionOrderPrinterTest, UnwritableFolderLeavesNoPdf)
{
    makeDocumentsUnwritable();
    choose(PrinterDestination::pdfChoice);
    // Nothing was sent and nothing was saved, so trying again is harmless and the message says so.
    EXPECT_EQ(fixtures::awaitTask(tickets.print(order, false)),
              (ProductionPrintResult{QStringLiteral("failed"),
                                     QStringLiteral("Não foi possível enviar ou salvar a comanda "
                                                    "de produção. Tente novamente pelo "
                                                    "histórico."),
                                     std::nullopt}));
    choose(queue);
    // The same unwritable folder after a refused job gives a different answer. The job may still
    // have printed, so the result stays "uncertain" and warns of a duplicate even though there is
    // no PDF.
    EXPECT_EQ(fixtures::awaitTask(tickets.print(refusedTicket(), false)),
              (ProductionPrintResult{QStringLiteral("uncertain"),
                                     QStringLiteral("Não foi possível confirmar o envio da comanda "
                                                    "nem salvar o PDF. Confira a impressora antes "
                                                    "de reimprimir: pode haver duplicidade."),
                                     std::nullopt}));
    EXPECT_TRUE(printer.jobs().isEmpty());
    // Without a saved file there is nothing to open, so the viewer must not be called.
    EXPECT_TRUE(viewer->opened.isEmpty());
    EXPECT_TRUE(savedPdfs().isEmpty());
}

TEST_F(SpoolerProductionOrderPrinterTest, QuantityThatCannotBePrintedSendsAndSavesNothing)
{
    fixtures::RecordingPrinterHost host;
    WindowsPrinterGateway recorded(host.messenger, preferences);
    // Owned by the printer built next; the pointer is kept to check afterwards that nothing was
    // opened.
    auto *quietViewer = new fixtures::RecordingPdfViewer;
    SpoolerProductionOrderPrinter refusing(recorded, writer(),
                                           std::unique_ptr<PdfViewer>(quietViewer));
    choose(queue);
    // Zero, a negative number, infinity and not-a-number need separate cases. A simple test for
    // "zero or less" would let infinity and NaN through, as comparisons with NaN are false.
    for (double quantity : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
        SCOPED_TRACE(quantity);
        ProductionOrderFields fields{.items = order.items()};
        // Only the second item is spoiled and the first keeps a good quantity, so one bad item
        // must refuse the whole ticket and not just drop its line.
        fields.items[1].quantity = quantity;
        EXPECT_EQ(
            fixtures::awaitTask(refusing.print(ProductionOrder(fields), false)),
            (ProductionPrintResult{
                QStringLiteral("failed"),
                QStringLiteral("Não foi possível preparar a comanda de produção."), std::nullopt}));
    }
    // Not even the listing may be asked for, which shows that the ticket is prepared before the
    // host is contacted.
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(quietViewer->opened.isEmpty());
    EXPECT_TRUE(savedPdfs().isEmpty());
}

} // namespace
} // namespace pellacorda
