/*
 * Pins down the rules of one cash movement: what its constructor refuses, how it is turned into a
 * row and back, which texts it shows and how sales are numbered. Tests start from
 * movementFields(), a valid cash sale of 30.1, and change the plain fields before building the
 * CashMovement, because the values are checked at construction. Failures are compared as whole
 * texts through failureTextOf, where an empty text stands for no failure. fixedSaleTime() supplies
 * the base instant, so row texts and equality can be compared exactly.
 */
#include "features/cash_register/domain/cash_movement.h"

#include "support/failure_of.h"
#include "support/sale_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace pellacorda {
namespace {

using Json = nlohmann::ordered_json;

// The defaults meet the constructor's rules, so a test that spoils one field meets that field's
// rule alone. Optional fields stay unset, which the checks for null columns and for a missing
// receipt number rely on.
CashMovementFields movementFields(CashMovementType type = CashMovementType::sale,
                                  double amount = 30.1,
                                  PaymentMethod method = PaymentMethod::cash)
{
    return {
        .id = QStringLiteral("m-1"),
        .sessionId = QStringLiteral("s-1"),
        .type = type,
        .amount = amount,
        .paymentMethod = method,
        .createdAt = fixedSaleTime(),
    };
}

TEST(CashMovementTest, ConstructorChecksIdsAndAmount)
{
    struct Row
    {
        const char *name;
        std::function<void(CashMovementFields &)> change;
        const char *failure;
    };
    // Zero, negative, NaN and infinite amounts share this text, so the rule is wider than its
    // wording. A bare check for amount <= 0 is false for NaN and for positive infinity and would
    // let both in.
    const char *amountRule =
        "Invalid argument(s): O valor da movimentação deve ser maior que zero.";
    // An empty failure text expects construction to succeed. The row that breaks two rules at once
    // fixes the order of the checks: with a blank session id and an amount of 0, the session text
    // has to win.
    const Row rows[] = {
        {"the sample is valid", [](CashMovementFields &) {}, ""},
        {"an id of blanks", [](CashMovementFields &f) { f.id = QStringLiteral("   "); },
         "Invalid argument(s): O id da movimentação não pode ser vazio."},
        {"a blank session id", [](CashMovementFields &f) { f.sessionId.clear(); },
         "Invalid argument(s): O id da sessão não pode ser vazio."},
        {"the session comes before the amount",
         [](CashMovementFields &f) { f.sessionId.clear(), f.amount = 0; },
         "Invalid argument(s): O id da sessão não pode ser vazio."},
        {"an amount of zero", [](CashMovementFields &f) { f.amount = 0; }, amountRule},
        {"a negative amount", [](CashMovementFields &f) { f.amount = -5; }, amountRule},
        {"an amount that is not a number",
         [](CashMovementFields &f) { f.amount = std::numeric_limits<double>::quiet_NaN(); },
         amountRule},
        {"an infinite amount",
         [](CashMovementFields &f) { f.amount = std::numeric_limits<double>::infinity(); },
         amountRule},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Fresh fields for each row, so that one row's change does not leak into the next.
        CashMovementFields fields = movementFields();
        row.change(fields);
        // The braces build a temporary from fields; with parentheses this statement would declare
        // a new variable called fields. The expected text goes through fromUtf8 because it holds
        // accented letters.
        EXPECT_EQ(failureTextOf([&] { CashMovement{fields}; }), QString::fromUtf8(row.failure));
    }
}

TEST(CashMovementTest, TypesReadByTheirExactNamesOnly)
{
    struct Row
    {
        const char *text;
        std::optional<CashMovementType> type; // none: refused
    };
    const Row rows[] = {
        {"opening", CashMovementType::opening},
        {"supply", CashMovementType::supply},
        {"bleed", CashMovementType::bleed},
        {"sale", CashMovementType::sale},
        {"saleCancellation", CashMovementType::saleCancellation},
        {"Bleed", std::nullopt},
        {"xyz", std::nullopt},
        {"", std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        const QString text = QString::fromLatin1(row.text);
        // Known names must hold in both directions, from text to type and back. Since Bleed is
        // refused while bleed is read, the lookup does not fold case.
        if (row.type) {
            EXPECT_EQ(cashMovementTypeFromDbValue(text), *row.type);
            EXPECT_EQ(cashMovementTypeName(*row.type), text);
        } else {
            // The refused text is repeated unchanged at the end of the message, so the one for xyz
            // ends in xyz.
            EXPECT_EQ(failureTextOf([&] { cashMovementTypeFromDbValue(text); }),
                      QStringLiteral("Invalid argument(s): Tipo de movimentação de caixa "
                                     "desconhecido: ") +
                          text);
        }
    }
}

// Fills every column that toMap writes, plus the receipt number. The optional texts all differ
// from one another, so two columns swapped on the way out or back cannot cancel out unnoticed.
CashMovement fullReversal()
{
    CashMovementFields f = movementFields(CashMovementType::saleCancellation, 10.05);
    // This id is itself JSON text, so its quotes have to come out escaped in the dump.
    f.id = QStringLiteral(R"(["saleCancellation","m-0"])");
    f.paymentMethod = PaymentMethod::app;
    f.paymentLabel = QStringLiteral("iFood");
    f.reason = QStringLiteral("Cliente desistiu");
    f.categoryId = QStringLiteral("cat-1");
    f.categoryName = QStringLiteral("Estorno");
    f.reversesMovementId = QStringLiteral("m-0");
    f.operatorId = QStringLiteral("op-1");
    f.operatorName = QStringLiteral("Ana");
    f.authorizedBy = QStringLiteral("adm-1");
    f.authorizedByName = QStringLiteral("Beto");
    f.auditSource = QStringLiteral("sale_cancellation");
    f.receiptNumber = 42;
    f.referenceId = QStringLiteral("sale-1");
    return CashMovement(f);
}

TEST(CashMovementTest, RowMapKeepsTheTableOrderAndReadsBack)
{
    const CashMovement reversal = fullReversal();
    const Json map = reversal.toMap();
    // ordered_json keeps the order of insertion, so comparing the dump checks the column order
    // along with the values. The movement carries receipt number 42, yet toMap does not write it.
    EXPECT_EQ(map.dump(),
              R"({"id":"[\"saleCancellation\",\"m-0\"]","session_id":"s-1",)"
              R"("type":"saleCancellation","amount":10.05,"payment_method":"app",)"
              R"("payment_label":"iFood","reason":"Cliente desistiu","category_id":"cat-1",)"
              R"("category_name":"Estorno","audit_source":"sale_cancellation",)"
              R"("authorized_by_name":"Beto","authorized_by":"adm-1","operator_name":"Ana",)"
              R"("operator_id":"op-1","reverses_movement_id":"m-0","reference_id":"sale-1",)"
              R"("created_at":"2026-03-05T14:07:09.123456"})");

    Json row = map;
    // fromMap does accept a receipt number when the row brings one, so it is added by hand here. A
    // movement that has only been through toMap would lose it.
    row["receipt_number"] = 42;
    const CashMovement read = CashMovement::fromMap(row);
    EXPECT_EQ(read, reversal);
    // Equality passes over some fields, such as the reason, so the maps are compared as well. The
    // map in turn has no receipt number, which is why that gets a check of its own.
    EXPECT_EQ(read.toMap(), map);
    EXPECT_EQ(read.receiptNumber(), 42);

    const Json plain = CashMovement(movementFields()).toMap();
    // Unset fields are written as null rather than left out: this movement sets six fields and
    // still gives all 17 columns.
    EXPECT_EQ(plain.size(), 17U);
    EXPECT_TRUE(plain["payment_label"].is_null());
    EXPECT_TRUE(plain["reference_id"].is_null());
}

TEST(CashMovementTest, FromMapReadsANullMethodAsCashAndRefusesMalformedRows)
{
    Json row = CashMovement(movementFields()).toMap();
    // A null method falls back to cash, whereas a method text that is not known is refused further
    // down.
    row["payment_method"] = nullptr;
    row["amount"] = 30; // an integer column value is a number too
    const CashMovement read = CashMovement::fromMap(row);
    EXPECT_EQ(read.paymentMethod(), PaymentMethod::cash);
    EXPECT_EQ(read.amount(), 30);
    EXPECT_FALSE(read.receiptNumber());

    struct Row
    {
        const char *name;
        std::function<void(Json &)> change;
        QString failure;
    };
    // The texts show two kinds of refusal. Values that break a rule, like an amount of 0.0, carry
    // the "Invalid argument(s)" prefix; columns that are missing or of the wrong JSON type are
    // named by their column without it. The text "30.10" is therefore not converted to a number.
    const Row rows[] = {
        {"an unknown method", [](Json &r) { r["payment_method"] = "cheque"; },
         QStringLiteral("Invalid argument(s): ERROR_INVALID_PAYMENT_METHOD")},
        {"an unknown type", [](Json &r) { r["type"] = "Bleed"; },
         QStringLiteral("Invalid argument(s): Tipo de movimentação de caixa desconhecido: Bleed")},
        {"an amount of zero", [](Json &r) { r["amount"] = 0.0; },
         QStringLiteral("Invalid argument(s): O valor da movimentação deve ser maior que zero.")},
        {"an amount as text", [](Json &r) { r["amount"] = "30.10"; },
         QStringLiteral("Campo amount da movimentação de caixa deve ser numérico.")},
        {"no created time", [](Json &r) { r["created_at"] = nullptr; },
         QStringLiteral("Campo created_at da movimentação de caixa ausente.")},
        {"a reason as a number", [](Json &r) { r["reason"] = 3; },
         QStringLiteral("Campo reason da movimentação de caixa deve ser texto.")},
    };
    for (const Row &bad : rows) {
        SCOPED_TRACE(bad.name);
        // Each case spoils a copy of the row that was just read without failure, so the refusal
        // comes from the one changed column.
        Json stored = row;
        bad.change(stored);
        EXPECT_EQ(failureTextOf([&] { CashMovement::fromMap(stored); }), bad.failure);
    }
}

TEST(CashMovementTest, DescriptionJoinsCategoryAndReason)
{
    struct Row
    {
        const char *name;
        std::optional<QString> categoryName;
        std::optional<QString> reason;
        std::optional<QString> description;
    };
    const QString rent = QStringLiteral("Aluguel");
    // With a category, the reason is trimmed, dropped if it is blank or repeats the category, and
    // otherwise joined with a bullet: "Aluguel" and "  de março " give "Aluguel • de março".
    // Without a category the reason is returned untouched, outer blanks included.
    const Row rows[] = {
        {"the reason as stored without a category", std::nullopt, QStringLiteral(" Troco "),
         QStringLiteral(" Troco ")},
        {"nothing without category and reason", std::nullopt, std::nullopt, std::nullopt},
        {"a reason that repeats the category", rent, rent, rent},
        {"a reason trimmed before it is joined", rent, QStringLiteral("  de março "),
         QStringLiteral("Aluguel • de março")},
        {"a reason of blanks", rent, QStringLiteral("   "), rent},
        {"no reason", rent, std::nullopt, rent},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CashMovementFields fields = movementFields(CashMovementType::bleed, 15);
        fields.categoryName = row.categoryName;
        fields.reason = row.reason;
        EXPECT_EQ(CashMovement(fields).description(), row.description);
    }
}

TEST(CashMovementTest, PaymentDisplayNameNamesTheApp)
{
    struct Row
    {
        PaymentMethod method;
        std::optional<QString> label;
        QString shown;
    };
    // For the app method the label is trimmed and appended, so "  iFood " shows as "App - iFood",
    // while a missing or blank label falls back to "Aplicativo". Pix ignores the label it is
    // given.
    const Row rows[] = {
        {PaymentMethod::app, QStringLiteral("  iFood "), QStringLiteral("App - iFood")},
        {PaymentMethod::app, std::nullopt, QStringLiteral("Aplicativo")},
        {PaymentMethod::app, QStringLiteral("   "), QStringLiteral("Aplicativo")},
        {PaymentMethod::pix, QStringLiteral("iFood"), QStringLiteral("Pix")},
        {PaymentMethod::cash, std::nullopt, QStringLiteral("Dinheiro")},
        {PaymentMethod::creditCard, std::nullopt, QStringLiteral("Cartão de Crédito")},
        {PaymentMethod::debitCard, std::nullopt, QStringLiteral("Cartão de Débito")},
        {PaymentMethod::foodVoucher, std::nullopt, QStringLiteral("Alimentação")},
        {PaymentMethod::voucher, std::nullopt, QStringLiteral("Voucher")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.shown.toStdString());
        CashMovementFields fields = movementFields(CashMovementType::sale, 10, row.method);
        fields.paymentLabel = row.label;
        EXPECT_EQ(CashMovement(fields).paymentDisplayName(), row.shown);
    }
}

// The second is an offset from fixedSaleTime(), so two movements given the same offset share one
// instant and can be ordered by id alone.
CashMovement
movementAt(const char *id, CashMovementType type, int second, std::optional<QString> referenceId)
{
    CashMovementFields fields = movementFields(type, 10);
    fields.id = QString::fromLatin1(id);
    fields.createdAt = fixedSaleTime() + std::chrono::seconds(second);
    fields.referenceId = std::move(referenceId);
    return CashMovement(fields);
}

TEST(CashMovementTest, SaleNumbersFollowTimeThenIdAndSharePerSale)
{
    using Type = CashMovementType;
    // The list is not in time order, so numbering has to sort first. At second 10, m-1 and m-2
    // share sale-a and number 1; m-9 at 30 gets 2; m-x and m-y at 40 get 3 and 4; m-z at 50 gets
    // 5. The supply at 20 uses up no number.
    const QList<CashMovement> movements = {
        movementAt("m-9", Type::sale, 30, QStringLiteral("sale-b")),
        movementAt("m-2", Type::sale, 10, QStringLiteral("sale-a")),
        movementAt("m-5", Type::supply, 20, std::nullopt),
        movementAt("m-1", Type::sale, 10, QStringLiteral("sale-a")),
        // Two sales at the same instant are numbered by movement id.
        movementAt("m-y", Type::sale, 40, QStringLiteral("sale-d")),
        movementAt("m-x", Type::sale, 40, QStringLiteral("sale-c")),
        // Without a reference the movement stands for its own sale.
        movementAt("m-z", Type::sale, 50, std::nullopt),
        movementAt("m-r", Type::saleCancellation, 60, QStringLiteral("sale-a")),
    };
    // Comparing the whole hash also proves absence: the supply m-5 and the cancellation m-r must
    // have no entry, although m-r refers to sale-a, which is numbered.
    const QHash<QString, int> expected = {
        {QStringLiteral("m-1"), 1}, {QStringLiteral("m-2"), 1}, {QStringLiteral("m-9"), 2},
        {QStringLiteral("m-x"), 3}, {QStringLiteral("m-y"), 4}, {QStringLiteral("m-z"), 5},
    };
    EXPECT_EQ(saleNumbersByMovement(movements), expected);
    EXPECT_TRUE(saleNumbersByMovement({}).isEmpty());
}

TEST(CashMovementTest, EqualityHashAndLogText)
{
    const CashMovement movement(movementFields());
    CashMovementFields fields = movementFields();
    fields.reason = QStringLiteral("Venda #sale-1");
    fields.referenceId = QStringLiteral("sale-1");
    // Reason and reference take no part in equality, so a movement that differs in those two is
    // still the same.
    EXPECT_EQ(CashMovement(fields), movement);

    // A single microsecond tells two movements apart, so times are compared at full precision.
    fields.createdAt += std::chrono::microseconds(1);
    EXPECT_NE(CashMovement(fields), movement);
    // A hash may leave out a compared field: equal movements still hash alike, and unequal ones
    // are allowed to collide.
    EXPECT_EQ(qHash(CashMovement(fields), 7), qHash(movement, 7)); // the time takes no part
    // Starts again from the defaults, because the shifted time left in fields would make the two
    // unequal whatever the method.
    fields = movementFields(CashMovementType::sale, 30.1, PaymentMethod::pix);
    EXPECT_NE(CashMovement(fields), movement);

    // Whole amounts keep one decimal in the log text: 20 is printed as 20.0.
    EXPECT_EQ(movement.toString(),
              QStringLiteral("CashMovement(id: m-1, type: sale, amount: 30.1, method: cash)"));
    EXPECT_EQ(CashMovement(movementFields(CashMovementType::supply, 20)).toString(),
              QStringLiteral("CashMovement(id: m-1, type: supply, amount: 20.0, method: cash)"));
}

} // namespace
} // namespace pellacorda
