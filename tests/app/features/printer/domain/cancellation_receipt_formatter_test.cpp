/*
 * Pins the printed text of the receipt for a cancelled sale, forty columns wide. A shared builder
 * supplies a complete cancelled sale, and each test changes only the fields it is about before
 * handing the sale to the formatter. The two successful cases compare the whole output, so a
 * shifted blank or a reordered line fails them; both end in the same footer. The last case checks
 * that a sale in another state is refused.
 */
#include "features/printer/domain/cancellation_receipt_formatter.h"

#include "support/counter_sale_fixture.h"
#include "support/failure_of.h"

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

// The literal must be a valid timestamp, because the parse result is dereferenced without a check.
TimePoint at(const char *localIso)
{
    return *parseIsoTimestamp(QString::fromLatin1(localIso));
}

// A sale of R$ 1.234,50 paid by Pix, cancelled.
SaleFields cancelledSale()
{
    // The sale id, the sale time (26/12/2026 14:30) and the seller's name in the expected texts
    // come from this fixture, so changing it breaks these tests too.
    SaleFields fields = fixtures::counterSaleFields();
    // Item, total, payment and paid amount agree at 1234.50 with no change due; the footer repeats
    // that figure and has to follow it.
    fields.items = {fixtures::counterSaleItem("i1", "Cafeteira", 1234.50, 1, 1234.50)};
    fields.totalAmount = 1234.50;
    fields.payments = {SalePayment(
        {.id = QStringLiteral("pay-1"), .method = PaymentMethod::pix, .value = 1234.50})};
    fields.paidAmount = 1234.50;
    fields.changeAmount = 0;
    fields.saleStatus = SaleState::cancelled;
    return fields;
}

// The label (15 characters) and the amount (11) are pushed apart by 14 blanks to fill 40 columns.
// Accented letters count as one column: the 25-character signature caption gets (40 - 25) / 2 = 7
// blanks.
const std::string footer = "----------------------------------------\n"
                           "VALOR CANCELADO              R$ 1.234,50\n"
                           "----------------------------------------\n"
                           "       DOCUMENTO SEM VALOR FISCAL\n"
                           "\n"
                           "________________________________________\n"
                           "       Assinatura do Responsável\n";

TEST(CancellationReceiptFormatterTest, AuditedCancellationWithReceiptNumber)
{
    SaleFields fields = cancelledSale();
    fields.cancelDate = at("2026-12-26T15:02:00");
    fields.cancellationOperatorId = QStringLiteral("op-7");
    // The surrounding blanks must not reach the EXECUTADO POR line.
    fields.cancellationOperatorName = QStringLiteral(" Maria Souza ");
    fields.canceledBy = QStringLiteral("adm-1");
    // The escape byte prints as one blank while the @ after it stays. The \x1b escape ends there
    // only because @ is not a hex digit; a letter from a to f would be read as part of it.
    fields.canceledByName = QStringLiteral("Carlos\x1b@Gerente");
    fields.cancellationAuthorizedAt = at("2026-12-26T15:01:00");
    fields.customerName = QStringLiteral("João Pereira");
    // Trimmed but printed as bare digits, unlike the issuer's document, which gets CNPJ
    // punctuation.
    fields.customerDocument = QStringLiteral(" 12345678909 ");
    fields.cancelReason = QStringLiteral("  Produto com defeito\r\n");
    const Issuer issuer{.name = QStringLiteral("Mercado Sol"),
                        .document = QStringLiteral("11222333000181")};
    // Receipt number 7 is padded to six digits, and the times lose their seconds.
    EXPECT_EQ(formatCancellationReceipt(Sale(fields), issuer, 7).toStdString(),
              "              MERCADO SOL\n"
              "        CNPJ: 11.222.333/0001-81\n"
              "      COMPROVANTE DE CANCELAMENTO\n"
              "               NAO FISCAL\n"
              "----------------------------------------\n"
              "VENDA                            #000007\n"
              "DATA DA VENDA: 26/12/2026 14:30\n"
              "CANCELADO EM: 26/12/2026 15:02\n"
              "OPERADOR DA VENDA: Maria Souza\n"
              "----------------------------------------\n"
              "EXECUTADO POR: Maria Souza\n"
              "AUTORIZADO POR: Carlos @Gerente\n"
              "AUTORIZACAO EM: 26/12/2026 15:01\n"
              "----------------------------------------\n"
              "CLIENTE: João Pereira\n"
              "CPF/CNPJ: 12345678909\n"
              "MOTIVO: Produto com defeito\n" +
                  footer);
}

TEST(CancellationReceiptFormatterTest, EarlierVersionsCancellationWithoutNumber)
{
    SaleFields fields = cancelledSale();
    // With no name stored, EXECUTADO POR falls back to this id.
    fields.cancellationOperatorId = QStringLiteral("op-3"); // only the id was kept
    // A reason made only of blanks counts as missing.
    fields.cancelReason = QStringLiteral("   ");
    // Without an issuer the default heading appears and no CNPJ line; without a number the sale id
    // takes its own line. "MOTIVO: Não informado (registro anterior)" is 41 characters, one too
    // many, so its last word wraps.
    EXPECT_EQ(formatCancellationReceipt(Sale(fields), std::nullopt, std::nullopt).toStdString(),
              "             PELLACORDA PDV\n"
              "      COMPROVANTE DE CANCELAMENTO\n"
              "               NAO FISCAL\n"
              "----------------------------------------\n"
              "VENDA (ID):\n"
              "9b1deb4d-3b7d-4bad-9bdd-2b0d7b3dcb6d\n"
              "DATA DA VENDA: 26/12/2026 14:30\n"
              "CANCELADO EM: Não informado (registro\n"
              "anterior)\n"
              "OPERADOR DA VENDA: Maria Souza\n"
              "----------------------------------------\n"
              "EXECUTADO POR: op-3\n"
              "AUTORIZADO POR: Não informado (registro\n"
              "anterior)\n"
              "AUTORIZACAO EM: Não informado (registro\n"
              "anterior)\n"
              "----------------------------------------\n"
              "CLIENTE: Consumidor Final\n"
              "MOTIVO: Não informado (registro\n"
              "anterior)\n" +
                  footer);
}

TEST(CancellationReceiptFormatterTest, RefusesASaleThatIsNotCancelled)
{
    SaleFields fields = cancelledSale();
    // Only the state differs from the printable sale, so the refusal can have no other cause.
    fields.saleStatus = SaleState::confirmed;
    EXPECT_EQ(failureOf([&] { formatCancellationReceipt(Sale(fields), std::nullopt, 7); }),
              "StateError: O comprovante exige uma venda já cancelada.");
}

} // namespace
} // namespace pellacorda
