/*
 * Tests the plain-text sales receipt that ReceiptFormatter makes from a sale, an optional receipt
 * number and an optional issuer. One test compares a whole 40-column receipt; the others change
 * the sample sale, split the text into lines and compare only the stretch that the change affects.
 * Both item layouts are covered: the table chosen by the second constructor argument, and the
 * default one with the name above its figures. The fixture holds a fixed time zone while each test
 * runs, so the printed date does not depend on the machine.
 */
#include "features/printer/domain/receipt_formatter.h"

#include "support/counter_sale_fixture.h"
#include "support/failure_of.h"
#include "support/scoped_time_zone.h"

#include <gtest/gtest.h>

#include <functional>

namespace pellacorda {
namespace {

using fixtures::counterSaleFields;
using fixtures::counterSaleId;
using fixtures::counterSaleItem;

// Checks the paper feed at the end of each receipt it is given, then splits the text. The final
// line feed makes split return one extra empty string, which removeLast drops: "A" followed by
// four line feeds gives "A" and three empty lines.
QStringList linesOf(const QString &text)
{
    EXPECT_TRUE(text.endsWith(QStringLiteral("\n\n\n\n"))) << "three empty lines and a final LF";
    QStringList lines = text.split(QLatin1Char('\n'));
    lines.removeLast();
    return lines;
}

struct ReceiptFormatterTest : ::testing::Test
{
    // The formatter prints local time, so the expected 14:30 holds only in this zone. A member is
    // enough, since googletest creates a new fixture object for each test.
    fixtures::ScopedTimeZone zone{"America/Sao_Paulo"};
};

TEST_F(ReceiptFormatterTest, CounterSaleAt40ColumnsAsATable)
{
    // With no issuer, the receipt opens with the program's name.
    const QString text =
        ReceiptFormatter(40, true).format(Sale(counterSaleFields()), 42, std::nullopt);
    const QString rule(40, QLatin1Char('-'));
    // In the table, quantity ends at column 23, unit price at 31 and total at 40, and an empty
    // line follows each item. The item count adds quantities, 2 + 0,5 = 2,5, rather than counting
    // rows. The subtotal is 19,00 + 6,45 = 25,45, and 30,00 in cash leaves 4,55 as change. The
    // receipt number is filled with zeros to six digits.
    EXPECT_EQ(linesOf(text), (QStringList{
                                 "             PELLACORDA PDV",
                                 "",
                                 "             CUPOM DE VENDA",
                                 "               NAO FISCAL",
                                 rule,
                                 "VENDA                             000042",
                                 "DATA: 26/12/2026 14:30",
                                 "OPERADOR: Maria Souza",
                                 rule,
                                 "DADOS DO CLIENTE",
                                 "Cliente: Consumidor Final",
                                 rule,
                                 "DESCRICAO           QTD   UNIT.    TOTAL",
                                 rule,
                                 "Refrigerante 2L       2    9,50    19,00",
                                 "",
                                 "Pão francês         0,5   12,90     6,45",
                                 "",
                                 rule,
                                 "TOTAL DE ITENS                       2,5",
                                 "SUBTOTAL                           25,45",
                                 "TOTAL R$                           25,45",
                                 rule,
                                 "PAGAMENTOS",
                                 "DINHEIRO                           30,00",
                                 "TROCO                               4,55",
                                 rule,
                                 "       Obrigado pela preferencia!",
                                 "       DOCUMENTO SEM VALOR FISCAL",
                                 "",
                                 "",
                                 "",
                             }));
}

// The lines of a receipt from the first one that starts with `from` up to the one before the next
// that starts with `to` once trimmed.
QStringList section(const QStringList &lines, const QString &from, const QString &to)
{
    // The line must start with the marker without trimming, so "VENDA" skips the centred "CUPOM DE
    // VENDA" and finds the row with the number. If nothing matches, begin is the end of the list
    // and the section is empty.
    const auto begin = std::find_if(lines.begin(), lines.end(),
                                    [&](const QString &l) { return l.startsWith(from); });
    // The search starts at begin, so earlier lines with the same text are ignored. Trimming lets a
    // centred line such as "Obrigado" close a section. Without a match the section runs to the
    // last line.
    const auto end = std::find_if(begin, lines.end(),
                                  [&](const QString &l) { return l.trimmed().startsWith(to); });
    return QStringList(begin, end);
}

TEST_F(ReceiptFormatterTest, VariantsOfTheSale)
{
    struct Row
    {
        const char *name;
        std::function<void(SaleFields &)> change;
        // Empty means that the sale has no receipt number, and the sale id is printed in its
        // place.
        std::optional<qint64> number;
        QString from;
        QString to;
        // Only the section between the two markers is compared, so a case says nothing about the
        // rest of the receipt.
        QStringList lines;
    };
    const QString rule(40, QLatin1Char('-'));
    const Row rows[] = {
        {"without a receipt number the sale id, wrapped",
         [](SaleFields &) {},
         std::nullopt,
         "VENDA",
         "DATA",
         {"VENDA:", counterSaleId}},
        {"cancelled with its authoriser and reason",
         [](SaleFields &s) {
             // When both are stored, the authoriser's name is printed and the id is not.
             s.saleStatus = SaleState::cancelled;
             s.canceledBy = "adm-1";
             s.canceledByName = "Carlos Lima";
             s.cancelReason = "  Cliente desistiu da compra  ";
         },
         42,
         "OPERADOR",
         "DADOS",
         {"OPERADOR: Maria Souza", "            VENDA CANCELADA",
          "CANCELAMENTO AUTORIZADO POR: Carlos Lima", "MOTIVO DO CANCELAMENTO: Cliente",
          "desistiu da compra", rule}},
        {"cancelled without authoriser, a blank reason and the authoriser's id alone",
         [](SaleFields &s) {
             // The change sets no authoriser and the reason is only spaces, so neither gets a
             // line, not even an empty label. The cancelled mark is still printed.
             s.saleStatus = SaleState::cancelled;
             s.cancelReason = "   ";
         },
         42,
         "OPERADOR",
         "DADOS",
         {"OPERADOR: Maria Souza", "            VENDA CANCELADA", rule}},
        {"the authoriser's id when no name is kept",
         [](SaleFields &s) {
             // With no name stored, the id takes its place on the same line.
             s.saleStatus = SaleState::cancelled;
             s.canceledBy = "adm-1";
         },
         42,
         "CANCELAMENTO",
         "DADOS",
         {"CANCELAMENTO AUTORIZADO POR: adm-1", rule}},
        {"discount with its authoriser",
         [](SaleFields &s) {
             // The discount lowers the total to 25,45 - 0,45 = 25,00, so the change from 30,00
             // becomes 5,00. The line for the authoriser depends on the discount: the next case
             // stores one without a discount and expects no such line.
             s.discountValue = 0.45;
             s.changeAmount = 5.00;
             s.discountAuthorizedBy = "adm-1";
             s.discountAuthorizedByName = "Carlos Lima";
         },
         42,
         "SUBTOTAL",
         "PAGAMENTOS",
         {"SUBTOTAL                           25,45", "DESCONTO                            0,45",
          "TOTAL R$                           25,00", "DESCONTO AUTORIZADO POR: Carlos Lima",
          rule}},
        {"no discount shows no authoriser even when one is stored",
         [](SaleFields &s) { s.discountAuthorizedBy = "adm-1"; },
         42,
         "SUBTOTAL",
         "PAGAMENTOS",
         {"SUBTOTAL                           25,45", "TOTAL R$                           25,45",
          rule}},
        {"surcharge, customer and kitchen notes",
         [](SaleFields &s) {
             // The markers enclose the customer block alone; the lines for the surcharge and the
             // notes are compared in SurchargeAndNotesHaveTheirLines. The line feed inside the
             // name becomes a space, so a stored name cannot start a line of its own. Eleven
             // digits are punctuated as a CPF, while the phone is only trimmed.
             s.surchargeValue = 2.00;
             s.changeAmount = 2.55;
             s.customerName = "  Ana\nPaula ";
             s.customerDocument = " 12345678909 ";
             s.customerPhone = " (11) 99999-0000 ";
             s.productionNotes = " Sem gelo ";
         },
         42,
         "DADOS",
         "DESCRICAO",
         {"DADOS DO CLIENTE", "Cliente: Ana Paula", "CPF/CNPJ: 123.456.789-09",
          "Telefone: (11) 99999-0000", rule}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Each case changes new fields, so nothing carries over from the one before.
        SaleFields fields = counterSaleFields();
        row.change(fields);
        const QStringList lines =
            linesOf(ReceiptFormatter(40, true).format(Sale(fields), row.number, std::nullopt));
        EXPECT_EQ(section(lines, row.from, row.to), row.lines);
    }
}

TEST_F(ReceiptFormatterTest, SurchargeAndNotesHaveTheirLines)
{
    SaleFields fields = counterSaleFields();
    fields.surchargeValue = 2.00;
    // The total rises to 25,45 + 2,00 = 27,45, which leaves 2,55 of the 30,00 paid.
    fields.changeAmount = 2.55;
    fields.productionNotes = QStringLiteral(" Sem gelo ");
    const QStringList lines =
        linesOf(ReceiptFormatter(40, true).format(Sale(fields), 42, std::nullopt));
    // The surcharge stands between subtotal and total, and the notes get a block between two
    // rules, before the payments.
    EXPECT_EQ(section(lines, "SUBTOTAL", "DINHEIRO"),
              (QStringList{"SUBTOTAL                           25,45",
                           "ACRESCIMO                           2,00",
                           "TOTAL R$                           27,45", QString(40, '-'),
                           "OBSERVACAO: Sem gelo", QString(40, '-'), "PAGAMENTOS"}));
}

// A sale of one item paid exactly, with no change due, so the amounts stay fixed and only the
// number of instalments varies. The long item name is there to force wrapping at 32 columns.
SaleFields creditSale(qint64 instalments)
{
    SaleFields fields = counterSaleFields();
    fields.items = {
        counterSaleItem("i1", "Cesta de café da manhã completa com frutas", 100.00, 1, 100.00)};
    fields.totalAmount = 100.00;
    fields.payments = {SalePayment({.id = QStringLiteral("pay-1"),
                                    .method = PaymentMethod::creditCard,
                                    .value = 100.00,
                                    .installments = instalments})};
    fields.paidAmount = 100.00;
    fields.changeAmount = 0;
    return fields;
}

TEST_F(ReceiptFormatterTest, CreditInInstalmentsInTheTwoLineLayout)
{
    const QStringList at32 =
        linesOf(ReceiptFormatter(32).format(Sale(creditSale(3)), 7, std::nullopt));
    // 100,00 does not divide evenly by three. Two instalments of 33,33 and a last one of 33,34 add
    // up to the full amount, and equal instalments share a line.
    EXPECT_EQ(section(at32, "QTD / PRODUTO", "Obrigado"),
              (QStringList{"QTD / PRODUTO              VALOR", QString(32, '-'),
                           "Cesta de café da manhã completa", "com frutas",
                           "1 x 100,00                100,00", QString(32, '-'),
                           "TOTAL DE ITENS                 1", "SUBTOTAL                  100,00",
                           "TOTAL R$                  100,00", QString(32, '-'), "PAGAMENTOS",
                           "CARTÃO DE CRÉDITO         100,00", "2x DE R$ 33,33", "1x DE R$ 33,34",
                           QString(32, '-')}));

    const QStringList at100 =
        linesOf(ReceiptFormatter(100).format(Sale(creditSale(2)), 7, std::nullopt));
    // Two instalments of 50,00 are equal, so one line is enough. The payment row fills the paper
    // exactly: 17 characters of label, 77 spaces and 6 of value make 100.
    EXPECT_EQ(section(at100, "PAGAMENTOS", "Obrigado"),
              (QStringList{"PAGAMENTOS", "CARTÃO DE CRÉDITO" + QString(77, ' ') + "100,00",
                           "2x DE R$ 50,00", QString(100, '-')}));
    // Using value instead of an index gives an empty string when the line does not exist, so a
    // short receipt fails the comparison instead of reading out of range.
    EXPECT_EQ(at100.value(0), QString(43, ' ') + "PELLACORDA PDV");
    EXPECT_EQ(at100.value(5), "VENDA" + QString(89, ' ') + "000007");
}

TEST_F(ReceiptFormatterTest, OtherPaymentsNeverShowInstalments)
{
    SaleFields fields = creditSale(1);
    // These replace the payment made by creditSale, so its instalment count plays no part here.
    // The values still add up to the sale's 100,00. The credit payment sets no instalments and
    // therefore prints one line, like the debit one.
    fields.payments = {
        SalePayment({.id = "a", .method = PaymentMethod::debitCard, .value = 60.00}),
        SalePayment({.id = "b", .method = PaymentMethod::creditCard, .value = 40.00})};
    const QStringList lines = linesOf(ReceiptFormatter(32).format(Sale(fields), 7, std::nullopt));
    EXPECT_EQ(section(lines, "PAGAMENTOS", "-"),
              (QStringList{"PAGAMENTOS", "CARTÃO DE DÉBITO           60,00",
                           "CARTÃO DE CRÉDITO          40,00"}));
}

TEST_F(ReceiptFormatterTest, LongValuesTakeLinesOfTheirOwn)
{
    SaleFields fields = counterSaleFields();
    fields.items = {counterSaleItem("i1", "Queijo", 1234567.89, 1.125, 1388888.88)};
    fields.totalAmount = 1388888.88;
    fields.payments = {SalePayment({.id = "a", .method = PaymentMethod::pix, .value = 1388888.88})};
    fields.paidAmount = 1388888.88;
    fields.changeAmount = 0;
    const Sale sale(fields);
    // Quantity and price take 20 characters and the total 12, which would fill all 32 columns with
    // no gap between them. The total therefore moves to the next line, still aligned to the right.
    EXPECT_EQ(section(linesOf(ReceiptFormatter(32).format(sale, 1, std::nullopt)), "Queijo", "-"),
              (QStringList{"Queijo", "1,125 x 1.234.567,89", QString(20, ' ') + "1.388.888,88"}));
    // No room is left for the name beside numbers this long: each takes its own lines.
    EXPECT_EQ(
        section(linesOf(ReceiptFormatter(32, true).format(sale, 1, std::nullopt)), "Queijo", "-"),
        (QStringList{"Queijo", "1,125 x 1.234.567,89", "1.388.888,88", ""}));
}

TEST_F(ReceiptFormatterTest, LongNamesContinueWithTheNumberColumnsBlank)
{
    SaleFields fields = counterSaleFields();
    // The second item of the sample is kept because its name, "Pão francês", marks where the
    // section ends.
    fields.items = {counterSaleItem("i1", "Refrigerante de guaraná zero açúcar", 9.50, 2, 19.00),
                    counterSaleFields().items.at(1)};
    const QStringList lines =
        linesOf(ReceiptFormatter(32, true).format(Sale(fields), 42, std::nullopt));
    // At 32 columns the name gets 11. "Refrigerante" has 12 characters, so it is cut and its last
    // letter starts the next line. "e de guaraná" would also need 12 and breaks between words,
    // while "zero açúcar" fits exactly. Continuation lines are padded with spaces to the full 32
    // columns.
    EXPECT_EQ(section(lines, "DESCRICAO", "Pão"),
              (QStringList{"DESCRICAO   QTD   UNIT.    TOTAL", QString(32, '-'),
                           "Refrigerant   2    9,50    19,00", QString("e de").leftJustified(32),
                           QString("guaraná").leftJustified(32),
                           QString("zero açúcar").leftJustified(32), ""}));
}

TEST_F(ReceiptFormatterTest, HeaderOfTheIssuerOpensTheReceipt)
{
    // Only name and document are set, so the header is two rows and an empty line. They replace
    // the program's name; with no fancy name, the name itself is printed in capitals.
    const Issuer issuer{.name = QStringLiteral("Mercado Sol Ltda"),
                        .document = QStringLiteral("11222333000181")};
    const QStringList lines =
        linesOf(ReceiptFormatter(40).format(Sale(counterSaleFields()), 42, issuer));
    EXPECT_EQ(lines.mid(0, 3), (QStringList{"            MERCADO SOL LTDA",
                                            "        CNPJ: 11.222.333/0001-81", ""}));
}

TEST_F(ReceiptFormatterTest, OnlyTheThreeWidthsAreAccepted)
{
    // These are the same column counts that IssuerReceiptHeader::columnsForPaper returns for its
    // paper widths, so the two lists have to change together.
    for (int width : {32, 40, 100})
        EXPECT_EQ(ReceiptFormatter(width).width(), width);
    // The constructor itself refuses the width, so no formatter with an unsupported layout can
    // exist.
    EXPECT_EQ(failureOf([] { ReceiptFormatter(48); }),
              QStringLiteral("ArgumentError: Largura inválida."));
}

} // namespace
} // namespace pellacorda
