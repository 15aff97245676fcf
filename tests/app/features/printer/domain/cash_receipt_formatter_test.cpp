/*
 * Pins the text of three cash register receipts: closing, at 32 or 40 columns, and opening and
 * single movement, at 40. Small builders create movements and an already closed session, which the
 * tests pass on directly or copy through its fields, alter and rebuild. Full texts are compared
 * where the layout is the point; the edge cases split the output into lines and check only the
 * part concerned. Unsupported widths and movement types must raise an error.
 */
#include "features/printer/domain/cash_receipt_formatter.h"

#include "core/domain/errors.h"
#include "support/cash_register_fixture.h"
#include "support/failure_of.h"

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using fixtures::at;

// The optional details (reason, category, reference) travel in the last argument. The id, session,
// type, amount and time in it are overwritten by the function, so setting those there has no
// effect.
CashMovement movement(const char *id,
                      CashMovementType type,
                      double amount,
                      const char *createdAt,
                      CashMovementFields extra = {})
{
    extra.id = QString::fromLatin1(id);
    extra.sessionId = QStringLiteral("caixa-1");
    extra.type = type;
    extra.amount = amount;
    extra.createdAt = at(createdAt);
    return CashMovement(std::move(extra));
}

// Gives a session that opened at 08:00 with 100,00 and closed at 18:30. Leaving out the declared
// cash means nobody counted the drawer, which is different from counting zero.
CashSession session(QList<CashMovement> movements = {},
                    std::optional<double> declaredCash = std::nullopt,
                    QString operatorName = QStringLiteral("Ana Lima"))
{
    return CashSession({
        .id = QStringLiteral("caixa-1"),
        .operatorId = QStringLiteral("op-1"),
        .operatorName = std::move(operatorName),
        .openedAt = at("2026-03-05T08:00:00"),
        .closedAt = at("2026-03-05T18:30:00"),
        .initialAmount = 100,
        .status = CashSessionStatus::closed,
        .declaredCash = declaredCash,
        .movements = std::move(movements),
    });
}

// A day at the counter: a supply, a bleed, one sale paid twice in cash and its cancellation
// (two reversals of the same sale), counted 95,00 against 100,00 expected.
CashSession closedDay(std::optional<double> declaredCash = 95.0)
{
    // Expected cash is 100 + 50 - 50 + (15 + 5) - (15 + 5) = 100, so a count of 95 leaves a
    // difference of -5. Both reversals carry the same sale reference: the receipt counts one
    // cancelled sale but lists two entries.
    return session(
        {movement("sup-1", CashMovementType::supply, 50, "2026-03-05T09:00:00",
                  {.reason = QStringLiteral("Troco extra")}),
         movement("bl-1", CashMovementType::bleed, 50, "2026-03-05T10:00:00",
                  {.reason = QStringLiteral("Gás"), .categoryName = QStringLiteral("Despesas")}),
         movement("v1-a", CashMovementType::sale, 15, "2026-03-05T11:00:00",
                  {.referenceId = QStringLiteral("venda-1")}),
         movement("v1-b", CashMovementType::sale, 5, "2026-03-05T11:00:00",
                  {.referenceId = QStringLiteral("venda-1")}),
         movement("c1-a", CashMovementType::saleCancellation, 15, "2026-03-05T12:00:00",
                  {.reason = QStringLiteral("Cliente desistiu"),
                   .referenceId = QStringLiteral("venda-1")}),
         movement("c1-b", CashMovementType::saleCancellation, 5, "2026-03-05T12:00:00",
                  {.reason = QStringLiteral("Cliente desistiu"),
                   .referenceId = QStringLiteral("venda-1")})},
        declaredCash);
}

// Other payment keys in the order first met: "other" before the app, a key the receipt does
// not know, and the app's name with the blank it was stored with.
ReportSummary daySummary()
{
    // The amounts add up to the net total of 256.50, and 256.50 / 3 sales gives the average ticket
    // of 85.50. The key "unknown" gets no line of its own, so the printed payment lines add up to
    // 1,00 less than the total.
    return {.salesCount = 3,
            .netTotal = 256.5,
            .amountByPaymentKey = {{"cash", 120},
                                   {"pix", 40.5},
                                   {"creditCard", 0},
                                   {"debitCard", 50},
                                   {"other", 5},
                                   {"app:iFood ", 30},
                                   {"unknown", 1},
                                   {"foodVoucher", 10}},
            .discountTotal = 4};
}

// The fourteen bare digits are expected on the receipt with CNPJ punctuation.
const Issuer mercadoSol{.name = QStringLiteral("Mercado Sol"),
                        .document = QStringLiteral("11222333000181")};

TEST(CashReceiptFormatterTest, ClosingAtFortyColumns)
{
    // The four fixed payment lines come first, even at zero, as the credit card shows. Further
    // keys follow in the order met, and OUTROS goes last although "other" was met before the app.
    // The sale movements themselves are not listed; cancellations, bleeds and supplies each get a
    // section. The text ends without a line break.
    EXPECT_EQ(formatClosingReceipt(closedDay(), std::nullopt, daySummary(), 40).toStdString(),
              "             PELLACORDA PDV\n"
              "          FECHAMENTO DE CAIXA\n"
              "               NAO FISCAL\n"
              "----------------------------------------\n"
              "ABERTURA: 05/03/2026 08:00\n"
              "FECHADO: 05/03/2026 18:30\n"
              "OPERADOR: Ana Lima\n"
              "----------------------------------------\n"
              "RESUMO DE VENDAS\n"
              "VENDAS VALIDAS                         3\n"
              "TOTAL LIQUIDO VENDAS           R$ 256,50\n"
              "DESCONTOS                        R$ 4,00\n"
              "TICKET MEDIO                    R$ 85,50\n"
              "DINHEIRO                       R$ 120,00\n"
              "PIX                             R$ 40,50\n"
              "CARTAO DE CREDITO                R$ 0,00\n"
              "CARTAO DE DEBITO                R$ 50,00\n"
              "APP - iFood                     R$ 30,00\n"
              "ALIMENTACAO                     R$ 10,00\n"
              "OUTROS                           R$ 5,00\n"
              "----------------------------------------\n"
              "CONFERENCIA DO CAIXA\n"
              "SUPRIMENTOS                     R$ 50,00\n"
              "SANGRIAS                        R$ 50,00\n"
              "FUNDO INICIAL                  R$ 100,00\n"
              "ESPERADO EM GAVETA             R$ 100,00\n"
              "DINHEIRO CONTADO                R$ 95,00\n"
              "DIFERENCA / QUEBRA              R$ -5,00\n"
              "Diferenca = contado - esperado\n"
              "----------------------------------------\n"
              "VENDAS CANCELADAS\n"
              "QUANTIDADE DE VENDAS                   1\n"
              "Cliente desistiu\n"
              "REFERENCIA: venda-1\n"
              "05/03/2026 12:00                R$ 15,00\n"
              "Cliente desistiu\n"
              "REFERENCIA: venda-1\n"
              "05/03/2026 12:00                 R$ 5,00\n"
              "----------------------------------------\n"
              "SANGRIAS EFETIVAS\n"
              "Despesas • Gás\n"
              "05/03/2026 10:00                R$ 50,00\n"
              "----------------------------------------\n"
              "SUPRIMENTOS\n"
              "JUSTIFICATIVA: Troco extra\n"
              "05/03/2026 09:00                R$ 50,00\n"
              "----------------------------------------\n"
              "               ASSINATURA\n"
              "----------------------------------------\n"
              "DOCUMENTO SEM VALOR FISCAL");
}

TEST(CashReceiptFormatterTest, ClosingAtThirtyTwoColumns)
{
    // The same data as at 40 columns, with the same lines in the same order: only the rules, the
    // centring and the gap before each value shrink. Centring rounds down, so the 19-character
    // title gets 6 blanks from (32 - 19) / 2 = 6.5. The tightest row, TOTAL LIQUIDO VENDAS, still
    // keeps 3 blanks (20 + 3 + 9 = 32).
    EXPECT_EQ(formatClosingReceipt(closedDay(), std::nullopt, daySummary(), 32).toStdString(),
              "         PELLACORDA PDV\n"
              "      FECHAMENTO DE CAIXA\n"
              "           NAO FISCAL\n"
              "--------------------------------\n"
              "ABERTURA: 05/03/2026 08:00\n"
              "FECHADO: 05/03/2026 18:30\n"
              "OPERADOR: Ana Lima\n"
              "--------------------------------\n"
              "RESUMO DE VENDAS\n"
              "VENDAS VALIDAS                 3\n"
              "TOTAL LIQUIDO VENDAS   R$ 256,50\n"
              "DESCONTOS                R$ 4,00\n"
              "TICKET MEDIO            R$ 85,50\n"
              "DINHEIRO               R$ 120,00\n"
              "PIX                     R$ 40,50\n"
              "CARTAO DE CREDITO        R$ 0,00\n"
              "CARTAO DE DEBITO        R$ 50,00\n"
              "APP - iFood             R$ 30,00\n"
              "ALIMENTACAO             R$ 10,00\n"
              "OUTROS                   R$ 5,00\n"
              "--------------------------------\n"
              "CONFERENCIA DO CAIXA\n"
              "SUPRIMENTOS             R$ 50,00\n"
              "SANGRIAS                R$ 50,00\n"
              "FUNDO INICIAL          R$ 100,00\n"
              "ESPERADO EM GAVETA     R$ 100,00\n"
              "DINHEIRO CONTADO        R$ 95,00\n"
              "DIFERENCA / QUEBRA      R$ -5,00\n"
              "Diferenca = contado - esperado\n"
              "--------------------------------\n"
              "VENDAS CANCELADAS\n"
              "QUANTIDADE DE VENDAS           1\n"
              "Cliente desistiu\n"
              "REFERENCIA: venda-1\n"
              "05/03/2026 12:00        R$ 15,00\n"
              "Cliente desistiu\n"
              "REFERENCIA: venda-1\n"
              "05/03/2026 12:00         R$ 5,00\n"
              "--------------------------------\n"
              "SANGRIAS EFETIVAS\n"
              "Despesas • Gás\n"
              "05/03/2026 10:00        R$ 50,00\n"
              "--------------------------------\n"
              "SUPRIMENTOS\n"
              "JUSTIFICATIVA: Troco extra\n"
              "05/03/2026 09:00        R$ 50,00\n"
              "--------------------------------\n"
              "           ASSINATURA\n"
              "--------------------------------\n"
              "DOCUMENTO SEM VALOR FISCAL");
}

TEST(CashReceiptFormatterTest, ClosingWithoutCountOrSummary)
{
    // Neither a count nor a summary is given; the receipt must still print and say so, not show
    // zeros.
    const QStringList lines =
        formatClosingReceipt(closedDay(std::nullopt), std::nullopt, std::nullopt, 32).split('\n');
    // A row stays on one line while label, one blank and value fit. CARTAO DE CREDITO just does
    // (17 + 1 + 14 = 32); TOTAL LIQUIDO VENDAS would need 35, so its value moves to the next line,
    // aligned right. The closing rule belongs to the expectation: it proves that no payment line
    // follows the four fixed ones.
    const QStringList expected = {"RESUMO DE VENDAS",
                                  "Resumo de vendas indisponivel",
                                  "VENDAS VALIDAS    NAO DISPONIVEL",
                                  "TOTAL LIQUIDO VENDAS",
                                  "                  NAO DISPONIVEL",
                                  "DESCONTOS         NAO DISPONIVEL",
                                  "TICKET MEDIO      NAO DISPONIVEL",
                                  "DINHEIRO          NAO DISPONIVEL",
                                  "PIX               NAO DISPONIVEL",
                                  "CARTAO DE CREDITO NAO DISPONIVEL",
                                  "CARTAO DE DEBITO  NAO DISPONIVEL",
                                  "--------------------------------"};
    // The search compares whole lines, so it finds the section heading and not a longer line that
    // contains it.
    EXPECT_EQ(lines.mid(lines.indexOf("RESUMO DE VENDAS"), expected.size()), expected);
    EXPECT_TRUE(lines.contains("DINHEIRO CONTADO   NAO INFORMADO"));
    // Another exact fit: 18 + 1 + 13 = 32.
    EXPECT_TRUE(lines.contains("DIFERENCA / QUEBRA NAO INFORMADO"));
}

TEST(CashReceiptFormatterTest, ClosingOfAQuietSessionWithLongTexts)
{
    // No movement at all, an open session, an operator name and a reference longer than a line.
    CashSessionFields fields =
        session({}, std::nullopt, QStringLiteral("Maria\x1b@Aparecida da Silva Souza")).fields();
    // Only the closing time is removed and the status stays closed, so the NAO INFORMADO below
    // comes from the missing time.
    fields.closedAt.reset();
    // This single supply has no reason, which brings out the fallback text, and its 36-character
    // reference is longer than a whole line.
    fields.movements = {
        movement("sup-9", CashMovementType::supply, 1234567.89, "2026-03-05T09:00:00",
                 {.referenceId = QStringLiteral("ref-0123456789abcdefghijklmnopqrstuv")})};
    const QStringList lines =
        formatClosingReceipt(CashSession(fields), std::nullopt, ReportSummary{}, 32).split('\n');
    EXPECT_TRUE(lines.contains("FECHADO: NAO INFORMADO"));
    // The escape byte in the name prints as a blank. The first line holds 29 characters, and
    // "Silva" with its blank would make 35, so the wrap falls before it.
    EXPECT_EQ(lines.mid(lines.indexOf("FECHADO: NAO INFORMADO") + 1, 2),
              (QStringList{"OPERADOR: Maria @Aparecida da", "Silva Souza"}));
    const qsizetype cancelled = lines.indexOf("VENDAS CANCELADAS");
    // With no cancellation the section still appears, with a count of zero and a sentence in place
    // of the entries.
    EXPECT_EQ(lines.mid(cancelled, 3),
              (QStringList{"VENDAS CANCELADAS", "QUANTIDADE DE VENDAS           0",
                           "Nenhuma venda cancelada"}));
    EXPECT_TRUE(lines.contains("Nenhuma sangria efetiva"));
    // The totals block uses the same label earlier. Searching from the end finds the section
    // heading even if an amount grew so long that the totals label stood on a line by itself.
    const qsizetype supplies = lines.lastIndexOf("SUPRIMENTOS");
    // A word that cannot fit on any line starts on a fresh one and is cut at the width: 32
    // characters of the reference, then the remaining 4.
    EXPECT_EQ(lines.mid(supplies + 1, 5),
              (QStringList{"JUSTIFICATIVA: Suprimento", "(Entrada)",
                           "REFERENCIA:", "ref-0123456789abcdefghijklmnopqr", "stuv"}));
    // Amounts here have no thousands separator, unlike those on the sale cancellation receipt.
    // Date and amount fill the line exactly: 16 + 3 + 13 = 32.
    EXPECT_EQ(lines.mid(supplies + 6, 1), (QStringList{"05/03/2026 09:00   R$ 1234567,89"}));
}

TEST(CashReceiptFormatterTest, ClosingRowTooLongForOneLine)
{
    CashSessionFields fields = session().fields();
    // Chosen for the boundary: the label has 13 characters and the formatted amount 19, which
    // fills 32 columns with no room for a blank between them. The row must therefore break. A
    // double still holds the cents exactly enough at this size.
    fields.initialAmount = 1234567890123.45;
    const QStringList lines =
        formatClosingReceipt(CashSession(fields), std::nullopt, ReportSummary{}, 32).split('\n');
    // Looking up the bare label finds it only when it has a line to itself, so the search already
    // depends on the break.
    EXPECT_EQ(lines.mid(lines.indexOf("FUNDO INICIAL"), 2),
              (QStringList{"FUNDO INICIAL", "             R$ 1234567890123,45"}));
}

TEST(CashReceiptFormatterTest, ClosingRefusesOtherColumnCounts)
{
    // The data is the same that prints at 32 and 40, so the width alone causes the error. The
    // message must repeat the rejected number.
    EXPECT_EQ(failureOf([] { formatClosingReceipt(closedDay(), std::nullopt, daySummary(), 48); }),
              "ArgumentError: Use 32 ou 40 colunas. (width: 48)");
}

TEST(CashReceiptFormatterTest, Opening)
{
    // The session is still a closed one with a closing time; the opening receipt shows only its
    // opening time, operator and initial amount.
    CashSessionFields fields = session().fields();
    fields.initialAmount = 50;
    // The amount carries no currency sign here, and the text ends with a line break after the
    // signature caption, unlike the closing and movement receipts.
    EXPECT_EQ(formatOpeningReceipt(CashSession(fields), mercadoSol).toStdString(),
              "              MERCADO SOL\n"
              "        CNPJ: 11.222.333/0001-81\n"
              "           ABERTURA DE CAIXA\n"
              "----------------------------------------\n"
              "\n"
              "DATA: 05/03/2026 08:00\n"
              "OPERADOR: Ana Lima\n"
              "DINHEIRO: 50,00\n"
              "\n"
              "----------------------------------------\n"
              "               ASSINATURA\n");
}

TEST(CashReceiptFormatterTest, Movements)
{
    // The expected body covers only what varies, from the title to the last detail line. The
    // heading before it and the footer after it are added in the loop.
    struct Row
    {
        const char *name;
        CashMovement movement;
        std::string expectedBody;
    };
    // A bleed prints its category, and its reason only when that says something else. A supply
    // prints JUSTIFICATIVA even when empty, with no blank after the colon. The last row has a tab
    // that becomes a blank and a first line of exactly 40 characters (14 + 1 + 25); the blank at
    // the break is dropped, so "cedo" starts the next line cleanly.
    const Row rows[] = {
        {"a bleed with its category and another reason",
         movement(
             "bl-1", CashMovementType::bleed, 1250.5, "2026-03-05T10:15:00",
             {.reason = QStringLiteral(" Gás \n"), .categoryName = QStringLiteral("Despesas")}),
         "            SANGRIA DE CAIXA\n"
         "----------------------------------------\n"
         "\n"
         "DATA: 05/03/2026 10:15\n"
         "OPERADOR: Ana Lima\n"
         "VALOR DA SANGRIA: 1250,50\n"
         "\n"
         "CATEGORIA: Despesas\n"
         "JUSTIFICATIVA: Gás\n"},
        {"a bleed whose reason repeats its category",
         movement(
             "bl-2", CashMovementType::bleed, 10, "2026-03-05T10:15:00",
             {.reason = QStringLiteral("Despesas"), .categoryName = QStringLiteral("Despesas")}),
         "            SANGRIA DE CAIXA\n"
         "----------------------------------------\n"
         "\n"
         "DATA: 05/03/2026 10:15\n"
         "OPERADOR: Ana Lima\n"
         "VALOR DA SANGRIA: 10,00\n"
         "\n"
         "CATEGORIA: Despesas\n"},
        {"a supply without reason",
         movement("sup-1", CashMovementType::supply, 20, "2026-03-05T09:00:00"),
         "          SUPRIMENTO DE CAIXA\n"
         "----------------------------------------\n"
         "\n"
         "DATA: 05/03/2026 09:00\n"
         "OPERADOR: Ana Lima\n"
         "VALOR DO SUPRIMENTO: 20,00\n"
         "\n"
         "JUSTIFICATIVA:\n"},
        {"a supply whose reason fills the line up to a space after the 40th character",
         movement("sup-2", CashMovementType::supply, 20, "2026-03-05T09:00:00",
                  {.reason = QStringLiteral("Troco\tpara a feira de dom cedo")}),
         "          SUPRIMENTO DE CAIXA\n"
         "----------------------------------------\n"
         "\n"
         "DATA: 05/03/2026 09:00\n"
         "OPERADOR: Ana Lima\n"
         "VALOR DO SUPRIMENTO: 20,00\n"
         "\n"
         "JUSTIFICATIVA: Troco para a feira de dom\n"
         "cedo\n"},
    };
    // Each body already ends its last line, so these three line breaks leave three empty lines for
    // the signature. Nothing follows the caption, not even a line break.
    const std::string footer = "\n\n\n________________________________________\n"
                               "               ASSINATURA";
    for (const Row &row : rows) {
        // The rows share one expectation, so the row's name is what tells which case failed.
        SCOPED_TRACE(row.name);
        // The operator's name comes from the session, since these movements carry none. No issuer
        // is passed, hence the default heading.
        EXPECT_EQ(formatMovementReceipt(session(), row.movement, std::nullopt).toStdString(),
                  "             PELLACORDA PDV\n" + row.expectedBody + footer);
    }
}

TEST(CashReceiptFormatterTest, MovementReceiptRefusesOtherMovements)
{
    // These types are recorded in a session but have no movement receipt; the opening has a
    // formatter of its own, which takes the session.
    for (CashMovementType type :
         {CashMovementType::opening, CashMovementType::sale, CashMovementType::saleCancellation}) {
        // The amount and the time are ordinary values, so only the type can cause the refusal.
        EXPECT_EQ(failureOf([type] {
                      formatMovementReceipt(
                          session(), movement("m", type, 1, "2026-03-05T09:00:00"), std::nullopt);
                  }),
                  "ArgumentError: Tipo de movimentação não suportado.");
    }
}

} // namespace
} // namespace pellacorda
