/*
 * Sends an opening, a cash movement, a closing and a cancellation receipt through four printers
 * that share one DocumentOutput, then compares the bytes received by a played printer with bytes
 * built from the same formatters. The stores come first: one kept and one cancelled sale, then a
 * closed session whose summary feeds the closing receipt. The spooler must be started and its
 * queue selected before anything is printed. Each print task is awaited before the next starts,
 * and the received jobs are compared in that same order.
 */
#include "features/printer/domain/cancellation_receipt_formatter.h"
#include "features/printer/domain/cash_receipt_formatter.h"
#include "features/printer/infrastructure/desktop_cancellation_receipt_printer.h"
#include "features/printer/infrastructure/desktop_closing_receipt_printer.h"
#include "features/printer/infrastructure/desktop_movement_receipt_printer.h"
#include "features/printer/infrastructure/desktop_opening_receipt_printer.h"
#include "support/await_task.h"
#include "support/document_printers_fixture.h"
#include "support/printing_spooler.h"

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using fixtures::localTime;

// Each cash document and the cancellation receipt through the host's own printer channel and a
// private CUPS scheduler to a receipt printer played by the test.
struct DocumentSpoolingTest : ::testing::Test,
                              fixtures::PrintingSpooler,
                              fixtures::DocumentPrinterStores
{
    void SetUp() override
    {
        // A failed start ends SetUp here and GoogleTest then skips the test body, so no test runs
        // without its scheduler. The selection is saved afterwards because every receipt is
        // expected to go to this queue.
        const QString failure = start();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        gateway.saveSelection(queue);
    }

    // Base classes are constructed before members, so the gateway, the PDF writer and the viewer
    // already exist when this is built from them.
    DocumentOutput output{gateway, pdfs.writer, viewer};
};

TEST_F(DocumentSpoolingTest, EveryDocumentArrivesAsOneJobInCodePage850)
{
    SaleFields kept = fixtures::counterSale(QStringLiteral("kept"));
    kept.payments = {fixtures::salePaymentOf(QStringLiteral("kept-p1"), PaymentMethod::pix, 10)};
    sales.save(kept);
    const Sale cancelled = cancelledSale(QStringLiteral("cancelled"));
    const CashMovement supply({.id = QStringLiteral("sup-1"),
                               .sessionId = QStringLiteral("cx-1"),
                               .type = CashMovementType::supply,
                               .amount = 50,
                               .reason = QStringLiteral("Troco para a feira"),
                               .createdAt = localTime(2026, 3, 5, 9, 30)});
    // The supply is part of the closed session and is also printed alone below, so the closing
    // receipt and the movement receipt describe the same movement.
    const CashSession session = fixtures::closedDaySession(150, {supply});
    const ReportSummary summary = reports.sessionSummary(session.id());
    // Two sales were prepared but one is counted. The cancelled one must stay out of the summary,
    // or the closing receipt would carry its money too.
    ASSERT_EQ(summary.salesCount, 1);

    // The paper width reaches the printers in different ways: opening and movement take it when
    // built, closing takes it with the call, and cancellation is given none and is expected at 80
    // mm.
    DesktopOpeningReceiptPrinter opening{80, issuers, output};
    DesktopMovementReceiptPrinter movement{58, issuers, output};
    DesktopClosingReceiptPrinter closing{output, reports, issuers};
    DesktopCancellationReceiptPrinter cancellation{sales.sales, issuers, output};
    EXPECT_EQ(fixtures::awaitTask(opening.printOpening(session)), std::nullopt);
    EXPECT_EQ(fixtures::awaitTask(movement.printMovement(session, supply)), std::nullopt);
    fixtures::awaitTask(closing.printThermalWithWidth(session, 58));
    EXPECT_EQ(fixtures::awaitTask(cancellation.outputCancellation(cancelled)),
              "Comprovante de cancelamento enviado à fila de impressão.");
    // An empty viewer and an empty PDF folder show that no receipt fell back to a file.
    EXPECT_TRUE(viewer.opened.isEmpty());
    EXPECT_TRUE(pdfs.files().isEmpty());

    // An accepted task does not mean the job has already arrived at the printer, so the test waits
    // for four jobs before reading them. The scheduler's log explains a timeout.
    ASSERT_TRUE(printer.waitForJobs(4)) << cups.errorLog().toStdString();
    const std::optional<Issuer> issuer = issuers.active;
    // These bytes come from the same formatters the printers use, so they check delivery, width
    // and encoding, not the wording. The closing receipt is laid out in 32 columns for its 58 mm
    // roll.
    const QByteArray expected[] = {
        expectedJob(formatOpeningReceipt(session, issuer), 80),
        expectedJob(formatMovementReceipt(session, supply, issuer), 58),
        expectedJob(formatClosingReceipt(session, issuer, summary, 32), 58),
        expectedJob(
            formatCancellationReceipt(cancelled, issuer, cancelled.receiptNumber()), 80),
    };
    ASSERT_EQ(printer.jobs().size(), 4);
    // Hex with spaces makes a mismatch readable, since the jobs hold control bytes as well as
    // text.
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
