/*
 * Prints through the real gateway and a private scheduler and compares what reaches the played
 * printer, byte for byte, with the expected job. It covers listing the queue, both roll widths, a
 * text that cannot be encoded and complete sale receipts. SetUp starts the scheduler, and each
 * test prints to the queue by name, so no saved selection is needed.
 */
#include "features/printer/infrastructure/windows_printer_gateway.h"

#include "core/network/platform_channel.h"
#include "features/printer/domain/issuer_receipt_header.h"
#include "features/printer/domain/receipt_formatter.h"
#include "features/printer/domain/thermal_esc_pos.h"
#include "support/await_task.h"
#include "support/counter_sale_fixture.h"
#include "support/esc_pos_lines.h"
#include "support/printing_spooler.h"

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

// The gateway over the host's own printer channel and spooler.
struct SpoolerPrintingTest : ::testing::Test, fixtures::PrintingSpooler
{
    void SetUp() override
    {
        const QString failure = start();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    }
};

TEST_F(SpoolerPrintingTest, ListsTheSpoolersQueue)
{
    EXPECT_EQ(fixtures::awaitTask(gateway.listPrinters()), QStringList{queue});
}

TEST_F(SpoolerPrintingTest, FiftyEightMillimetreRollGetsItsMarginAndWidth)
{
    const QString text = QStringLiteral("LOJA\n--------\nCafé   2,00");
    // The same width goes into the call and into the expected job. The accented é also makes this
    // a check of the encoding.
    fixtures::awaitTask(gateway.printReceipt(queue, text, 58));
    EXPECT_EQ(onlyJob().toHex(' '), expectedJob(text, 58).toHex(' '));
}

TEST_F(SpoolerPrintingTest, TextOutsideCodePage850FailsAndPrintsNothing)
{
    try {
        // Code page 850 has no "€". The failure must cover the whole job, since replacing or
        // dropping the character would print a wrong receipt without telling anyone.
        fixtures::awaitTask(gateway.printReceipt(queue, QStringLiteral("LOJA\n-\nTotal € 10")));
        ADD_FAILURE() << "the job was accepted";
    } catch (const PlatformChannelError &error) {
        EXPECT_EQ(error.code(), "spooler_error");
        EXPECT_EQ(error.message(), "Erro do spooler do Windows: 1113");
    }
    // The next receipt is the only job the printer ever got.
    const QString text = QStringLiteral("LOJA\n-\nTotal R$ 10");
    // No width is given, and the expected job is built for 80 mm, so this also fixes the default.
    fixtures::awaitTask(gateway.printReceipt(queue, text));
    EXPECT_EQ(onlyJob().toHex(' '), expectedJob(text, 80).toHex(' '));
}

Sale counterSale()
{
    return Sale(fixtures::counterSaleFields());
}

TEST_F(SpoolerPrintingTest, SaleReceiptArrivesAsOneJobInCodePage850)
{
    const QString text = ReceiptFormatter(IssuerReceiptHeader::columnsForPaper(80), true)
                             .format(counterSale(), 42, std::nullopt);
    fixtures::awaitTask(gateway.printReceipt(queue, text, 80));
    const QByteArray job = onlyJob();
    EXPECT_EQ(job.toHex(' '), expectedJob(text, 80).toHex(' '));
    // In code page 850 the byte c6 is ã and 88 is ê. In UTF-8 each letter would take two bytes and
    // print as two wrong characters.
    EXPECT_TRUE(job.contains(QByteArray::fromHex("50c66f206672616e638873"))) << "Pão francês";
}

TEST_F(SpoolerPrintingTest, CompanyNameWithALineBreakPrintsOnOneLine)
{
    // The line break sits inside the name on purpose. If it got through, "SOL" would become a
    // heading line of its own and push the tax number down.
    const Issuer issuer{.name = QStringLiteral("Mercado\nSol"),
                        .document = QStringLiteral("11222333000181")};
    const QString text = ReceiptFormatter(40).format(counterSale(), 42, issuer);
    fixtures::awaitTask(gateway.printReceipt(queue, text));
    EXPECT_EQ(onlyJob().toHex(' '), expectedJob(text, 80).toHex(' '));
    // The heading is read from a locally prepared copy of the job. The comparison above ties that
    // copy to the bytes the printer received.
    const QStringList lines = fixtures::printedLines(ThermalEscPos::prepare(text, 80));
    EXPECT_EQ(lines.mid(0, 3),
              (QStringList{"CB2F|MERCADO SOL", "CB--|CNPJ: 11.222.333/0001-81", "CB--|"}));
}

} // namespace
} // namespace pellacorda
