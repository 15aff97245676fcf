#include "core/config/preferences_store.h"
#include "engine/local_binary_messenger.h"
#include "features/printer/domain/cancellation_receipt_formatter.h"
#include "features/printer/domain/cash_receipt_formatter.h"
#include "features/printer/infrastructure/desktop_cancellation_receipt_printer.h"
#include "features/printer/infrastructure/desktop_closing_receipt_printer.h"
#include "features/printer/infrastructure/desktop_movement_receipt_printer.h"
#include "features/printer/infrastructure/desktop_opening_receipt_printer.h"
#include "features/printer/infrastructure/windows_printer_gateway.h"
#include "features/reports/infrastructure/sqlite_report_repository.h"
#include "host/platform/linux/cups_print_spooler.h"
#include "host/printer_channel.h"
#include "support/await_task.h"
#include "support/document_printers_fixture.h"
#include "support/preference_files.h"
#include "support/private_cups_server.h"
#include "support/sale_store_fixture.h"
#include "support/spooled_job.h"

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using fixtures::localTime;

// Each cash document and the cancellation receipt through the host's own printer channel and a
// private CUPS scheduler to a receipt printer played by the test.
struct DocumentSpoolingTest : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        const QString failure = cups.start(queue, printer.port());
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        gateway.saveSelection(queue);
        issuers.active = fixtures::longNamedIssuer();
    }

    const QString queue = QStringLiteral("Termica_Caixa");
    QTemporaryDir folder;
    fixtures::RawCaptureServer printer;
    fixtures::PrivateCupsServer cups{folder.filePath(QStringLiteral("cups"))};
    engine::LocalBinaryMessenger messenger;
    host::PrinterChannel channel{messenger, std::make_shared<host::CupsPrintSpooler>()};
    fixtures::PreferenceFiles files;
    PreferencesStore preferences{files.newPath()};
    WindowsPrinterGateway gateway{messenger, preferences};
    fixtures::SaleStoreFixture sales;
    fixtures::ReceiptPdfFolder pdfs;
    fixtures::RecordingPdfViewer viewer;
    fixtures::FixedIssuers issuers;
    SqliteReportRepository reports{sales.service()};
    DocumentOutput output{gateway, pdfs.writer, viewer};
};

TEST_F(DocumentSpoolingTest, EveryDocumentArrivesAsOneJobInCodePage850)
{
    sales.openSession();
    SaleFields kept = fixtures::counterSale(QStringLiteral("kept"));
    kept.payments = {fixtures::salePaymentOf(QStringLiteral("kept-p1"), PaymentMethod::pix, 10)};
    sales.save(kept);
    sales.save(fixtures::counterSale(QStringLiteral("cancelled")));
    sales.now = localTime(2026, 3, 5, 15, 1);
    ASSERT_TRUE(sales.sales.cancelSaleWithAudit(
        QStringLiteral("cancelled"),
        SaleCancellationAudit({.authorizerId = QStringLiteral("adm-1"),
                               .authorizerName = QStringLiteral("Ana Gerente"),
                               .operatorId = QStringLiteral("adm-1"),
                               .operatorName = QStringLiteral("João"),
                               .reason = QStringLiteral("Cliente desistiu"),
                               .authorizedAt = localTime(2026, 3, 5, 15, 0)})));
    const Sale cancelled = *sales.sales.getSaleById(QStringLiteral("cancelled"));
    const CashMovement supply({.id = QStringLiteral("sup-1"),
                               .sessionId = QStringLiteral("cx-1"),
                               .type = CashMovementType::supply,
                               .amount = 50,
                               .reason = QStringLiteral("Troco para a feira"),
                               .createdAt = localTime(2026, 3, 5, 9, 30)});
    const CashSession session({.id = QStringLiteral("cx-1"),
                               .operatorId = QStringLiteral("adm-1"),
                               .operatorName = QStringLiteral("Ana"),
                               .openedAt = localTime(2026, 3, 5, 8, 0),
                               .closedAt = localTime(2026, 3, 5, 18, 0),
                               .initialAmount = 100,
                               .status = CashSessionStatus::closed,
                               .declaredCash = 150,
                               .movements = {supply}});
    const ReportSummary summary = reports.sessionSummary(session.id());
    ASSERT_EQ(summary.salesCount, 1);

    DesktopOpeningReceiptPrinter opening{80, issuers, output};
    DesktopMovementReceiptPrinter movement{58, issuers, output};
    DesktopClosingReceiptPrinter closing{output, reports, issuers};
    DesktopCancellationReceiptPrinter cancellation{sales.sales, issuers, output};
    EXPECT_EQ(fixtures::awaitTask(opening.printOpening(session)), std::nullopt);
    EXPECT_EQ(fixtures::awaitTask(movement.printMovement(session, supply)), std::nullopt);
    fixtures::awaitTask(closing.printThermalWithWidth(session, 58));
    EXPECT_EQ(fixtures::awaitTask(cancellation.outputCancellation(cancelled)),
              "Comprovante de cancelamento enviado à fila de impressão.");
    EXPECT_TRUE(viewer.opened.isEmpty());
    EXPECT_TRUE(pdfs.files().isEmpty());

    ASSERT_TRUE(printer.waitForJobs(4)) << cups.errorLog().toStdString();
    const std::optional<Issuer> issuer = issuers.active;
    const QByteArray expected[] = {
        fixtures::expectedSpooledJob(formatOpeningReceipt(session, issuer), 80),
        fixtures::expectedSpooledJob(formatMovementReceipt(session, supply, issuer), 58),
        fixtures::expectedSpooledJob(formatClosingReceipt(session, issuer, summary, 32), 58),
        fixtures::expectedSpooledJob(
            formatCancellationReceipt(cancelled, issuer, cancelled.receiptNumber()), 80),
    };
    ASSERT_EQ(printer.jobs().size(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(printer.jobs().at(i).toHex(' '), expected[i].toHex(' '));
    }
    // The receipt texts themselves, as printed: "Cancelamento" and "Responsável" in code page
    // 850, the closing's sales from the store.
    EXPECT_TRUE(printer.jobs().at(2).contains("PIX                     R$ 10,00"));
    EXPECT_TRUE(printer.jobs().at(3).contains("AUTORIZADO POR: Ana Gerente"));
    EXPECT_TRUE(printer.jobs().at(3).contains(QByteArray::fromHex("526573706f6e73a076656c")));
}

} // namespace
} // namespace pellacorda
