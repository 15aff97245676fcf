/*
 * Tests the kitchen ticket that ProductionOrderFormatter builds from an order, as a list of lines
 * that each carry text and print styles. Small helpers build the input items and the expected
 * lines, so a test reads as the ticket from top to bottom. One test fills the optional parts and
 * asks for a second copy, one leaves names and notes blank on a first copy, and the last feeds
 * quantities that must stop the ticket from being produced.
 */
#include "features/printer/domain/production_order_formatter.h"

#include "support/failure_of.h"
#include "support/production_order_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pellacorda {

// Lines read in a failure message as their text and the styles they carry.
static void PrintTo(const StyledReceiptLine &line, std::ostream *out)
{
    *out << '"' << line.text.toStdString() << '"' << (line.bold ? " bold" : "")
         << (line.center ? " center" : "") << (line.doubleSize ? " double" : "")
         << (line.fontB ? " fontB" : "");
}

namespace {

// The separator spans the full 40 columns, the same width at which plain and bold text wraps in
// these tests.
const QString rule(40, QLatin1Char('-'));

// Only name, quantity and unit vary between tests; the other values are fixed. The name is read as
// UTF-8 so that it may hold accents.
ProductionOrderItem item(const char *name, double quantity, const char *unit)
{
    return {QStringLiteral("p"), QString(), QString::fromUtf8(name), quantity,
            QString::fromLatin1(unit)};
}

ProductionOrder ticket(ProductionOrderFields fields)
{
    return ProductionOrder(std::move(fields));
}

StyledReceiptLine plain(const QString &text)
{
    return {.text = text};
}

// Styles left out of the initialiser keep their defaults, so an expected line states just the ones
// it turns on.
StyledReceiptLine bold(const QString &text)
{
    return {.text = text, .bold = true};
}

// The company's lines: large letters of the narrower font B.
StyledReceiptLine company(const QString &text)
{
    return {.text = text, .bold = true, .center = true, .doubleSize = true, .fontB = true};
}

// Unlike the company's lines, the title stays out of font B.
const StyledReceiptLine title{
    .text = QStringLiteral("COMANDA"), .bold = true, .center = true, .doubleSize = true};

TEST(ProductionOrderFormatterTest, SecondCopyWithEverythingItCanHold)
{
    // 30 characters in several words: two double-size lines of at most 26 in font B.
    const ProductionOrder order = ticket({
        .saleId = QStringLiteral("venda-1"),
        .companyName = QStringLiteral("Restaurante Sabor da Casa Ltda"),
        .orderNumber = QStringLiteral("7"),
        .saleCreatedAt = fixtures::localTime(2025, 3, 1, 14, 5, 59),
        .operatorName = QStringLiteral("Ana"),
        .items = {item("X-Burger", 2, "UN"), item("Queijo minas", 1.25, "KG"),
                  item("Batata", 0.5, "KG")},
        .customerName = QStringLiteral("  Bia  "),
        .serviceType = QStringLiteral("mesa"),
        .tableNumber = QStringLiteral("12"),
        .notes = QStringLiteral("  sem cebola, molho à parte e bem passado por favor "),
    });
    // The seconds are cut, not rounded: 14:05:59 prints as 14:05. Quantities use a decimal comma
    // and no trailing zeros, so 2 stays "2" and 1.25 becomes "1,25". The first line of the notes
    // holds 39 characters once trimmed, and adding " por" would make 43, past the 40 columns. The
    // sale id, service type and table number are given but have no line on the ticket.
    const QList<StyledReceiptLine> expected = {
        company(QStringLiteral("Restaurante Sabor da Casa")),
        company(QStringLiteral("Ltda")),
        title,
        bold(QStringLiteral("SEGUNDA VIA")),
        plain(rule),
        bold(QStringLiteral("Pedido: 7")),
        plain(QStringLiteral("Data/Hora: 01/03/2025 14:05")),
        plain(QStringLiteral("Operador: Ana")),
        plain(QStringLiteral("Cliente: Bia")),
        plain(rule),
        bold(QStringLiteral("2 UN x X-Burger")),
        bold(QStringLiteral("1,25 KG x Queijo minas")),
        bold(QStringLiteral("0,5 KG x Batata")),
        plain(rule),
        bold(QStringLiteral("OBSERVAÇÕES")),
        plain(QStringLiteral("sem cebola, molho à parte e bem passado")),
        plain(QStringLiteral("por favor")),
        plain(rule),
        plain(QStringLiteral("NÃO É CUPOM FISCAL")),
    };
    EXPECT_EQ(ProductionOrderFormatter::format(order, true).lines(), expected);
}

TEST(ProductionOrderFormatterTest, FirstCopyWithBlankNamesAndNoNotes)
{
    // Text made only of spaces or line breaks counts as absent. The company falls back to
    // PELLACORDA and the customer to "Consumidor Final", while blank notes drop their heading and
    // the separator that would follow them.
    const ProductionOrder order = ticket({
        .companyName = QStringLiteral("   "),
        .orderNumber = QStringLiteral("8"),
        .saleCreatedAt = fixtures::localTime(2025, 12, 31, 23, 59),
        .operatorName = QStringLiteral("Caio"),
        .items = {item("Pizza grande de calabresa com borda recheada", 1, "UN")},
        .customerName = QStringLiteral(" "),
        .notes = QStringLiteral(" \n "),
    });
    const QList<StyledReceiptLine> expected = {
        company(QStringLiteral("PELLACORDA")),
        title,
        plain(rule),
        bold(QStringLiteral("Pedido: 8")),
        plain(QStringLiteral("Data/Hora: 31/12/2025 23:59")),
        plain(QStringLiteral("Operador: Caio")),
        plain(QStringLiteral("Cliente: Consumidor Final")),
        plain(rule),
        // A long item wraps at 40 columns, every piece bold.
        bold(QStringLiteral("1 UN x Pizza grande de calabresa com")),
        bold(QStringLiteral("borda recheada")),
        plain(rule),
        plain(QStringLiteral("NÃO É CUPOM FISCAL")),
    };
    EXPECT_EQ(ProductionOrderFormatter::format(order, false).lines(), expected);
}

// A single bad quantity refuses the whole ticket, even after a valid item, so the kitchen does not
// get a partial order.
TEST(ProductionOrderFormatterTest, QuantitiesThatCannotBePreparedRefuseTheTicket)
{
    // Positive infinity passes a test for being greater than zero, and NaN makes every ordered
    // comparison false, so a plain check for zero or less would let both through.
    for (double quantity : {0.0, -1.0, std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(), std::nan("")}) {
        SCOPED_TRACE(quantity);
        // The order is built outside failureOf, so the expected error has to come from format and
        // not from the constructor.
        const ProductionOrder order =
            ticket({.items = {item("Suco", 1, "UN"), item("Bolo", quantity, "KG")}});
        EXPECT_EQ(failureOf([&] { ProductionOrderFormatter::format(order, false); }),
                  QStringLiteral("FormatError: Quantidade inválida na comanda."));
    }
}

} // namespace
} // namespace pellacorda
