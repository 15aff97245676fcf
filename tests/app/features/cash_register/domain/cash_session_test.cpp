/*
 * Follows a cash session from its checked construction through its drawer totals and row form to
 * its closing with copyWith. sessionFields() describes a valid session that starts with 100 and
 * has no movements; tests put movements into the fields before building the CashSession. Totals
 * are worked out from the movements the session holds, whereas its row leaves them out, so fromMap
 * takes them as a second argument. Equality covers only part of the fields, which is why several
 * tests compare maps or single values besides.
 */
#include "features/cash_register/domain/cash_session.h"

#include "support/failure_of.h"
#include "support/sale_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace pellacorda {
namespace {

using Json = nlohmann::ordered_json;

// The status is left at its default, and the copyWith test relies on that default differing from
// closed.
CashSessionFields sessionFields()
{
    return {
        .id = QStringLiteral("s-1"),
        .operatorId = QStringLiteral("op-1"),
        .operatorName = QStringLiteral("Ana"),
        .openedAt = fixedSaleTime(),
        .initialAmount = 100,
    };
}

// Every movement gets the same session and instant, since the totals tested here turn on type,
// amount and method.
CashMovement movement(const char *id,
                      CashMovementType type,
                      double amount,
                      PaymentMethod method = PaymentMethod::cash)
{
    return CashMovement({
        .id = QString::fromLatin1(id),
        .sessionId = QStringLiteral("s-1"),
        .type = type,
        .amount = amount,
        .paymentMethod = method,
        .createdAt = fixedSaleTime(),
    });
}

TEST(CashSessionTest, ConstructorChecksItsRulesInOrder)
{
    struct Row
    {
        const char *name;
        std::function<void(CashSessionFields &)> change;
        const char *failure;
    };
    const char *negative = "Invalid argument(s): O valor inicial do caixa não pode ser negativo.";
    // Zero is allowed as an initial amount, unlike the amount of a movement. NaN and infinity get
    // the text for negative amounts, so a check for less than zero is not enough: it is false for
    // both. The row with both operator fields blank fixes which text comes first.
    const Row rows[] = {
        {"the sample is valid", [](CashSessionFields &) {}, ""},
        {"an initial amount of zero", [](CashSessionFields &f) { f.initialAmount = 0; }, ""},
        {"blank id", [](CashSessionFields &f) { f.id = QStringLiteral(" "); },
         "Invalid argument(s): ID da sessão não pode ser vazio."},
        {"blank operator id", [](CashSessionFields &f) { f.operatorId.clear(); },
         "Invalid argument(s): Operador não identificado."},
        {"the operator id comes before the name",
         [](CashSessionFields &f) { f.operatorId.clear(), f.operatorName.clear(); },
         "Invalid argument(s): Operador não identificado."},
        {"blank operator name", [](CashSessionFields &f) { f.operatorName = QStringLiteral("\t"); },
         "Invalid argument(s): Nome do operador não pode ser vazio."},
        {"a negative initial amount", [](CashSessionFields &f) { f.initialAmount = -0.01; },
         negative},
        {"an initial amount that is not a number",
         [](CashSessionFields &f) { f.initialAmount = std::numeric_limits<double>::quiet_NaN(); },
         negative},
        {"an infinite initial amount",
         [](CashSessionFields &f) { f.initialAmount = std::numeric_limits<double>::infinity(); },
         negative},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CashSessionFields fields = sessionFields();
        row.change(fields);
        EXPECT_EQ(failureTextOf([&] { CashSession{fields}; }), QString::fromUtf8(row.failure));
    }
}

TEST(CashSessionTest, StatusReadsOpenInAnyCaseAndEverythingElseAsClosed)
{
    // The text is not trimmed, so "open " with its trailing blank reads as closed. Unknown words
    // are not refused, as they are for movement types; they end up as closed, and a status that
    // cannot be understood does not leave a session open.
    const std::pair<const char *, CashSessionStatus> rows[] = {
        {"open", CashSessionStatus::open},     {"OPEN", CashSessionStatus::open},
        {"open ", CashSessionStatus::closed},  {"closed", CashSessionStatus::closed},
        {"aberto", CashSessionStatus::closed}, {"", CashSessionStatus::closed},
    };
    for (const auto &[text, status] : rows) {
        SCOPED_TRACE(text);
        EXPECT_EQ(cashSessionStatusFromDbValue(QString::fromLatin1(text)), status);
    }
}

TEST(CashSessionTest, TotalsAndExpectedCashInDrawer)
{
    using Type = CashMovementType;
    CashSessionFields fields = sessionFields();
    // The drawer works out as 100 + 30.1 + 20 - 15 - 10.05 = 125.05. The pix sale of 50 and its
    // cancellation stay out. So does the opening movement, because its 100 is already the initial
    // amount; counting it too would give 225.05.
    fields.movements = {
        movement("m-0", Type::opening, 100),
        movement("m-1", Type::sale, 30.1),
        movement("m-2", Type::sale, 50, PaymentMethod::pix),
        movement("m-3", Type::supply, 20),
        movement("m-4", Type::bleed, 15),
        movement("m-5", Type::saleCancellation, 10.05),
        movement("m-6", Type::saleCancellation, 50, PaymentMethod::pix),
    };
    const CashSession session(fields);
    EXPECT_EQ(session.totalSalesInCash(), 30.1);
    EXPECT_EQ(session.totalSupplies(), 20);
    EXPECT_EQ(session.totalBleeds(), 15);
    EXPECT_EQ(session.totalCancellationsInCash(), 10.05);
    EXPECT_EQ(session.expectedCashInDrawer(), 125.05);

    // Supplies and bleeds count whatever their method.
    fields.movements = {movement("m-1", Type::supply, 5, PaymentMethod::pix),
                        movement("m-2", Type::bleed, 2, PaymentMethod::debitCard)};
    // 100 + 5 - 2 = 103, though neither movement was made in cash.
    EXPECT_EQ(CashSession(fields).expectedCashInDrawer(), 103);

    // EXPECT_EQ compares doubles without tolerance, so the total cannot be a bare sum of doubles:
    // 0.1 + 0.2 misses the literal 0.3 in the last digits.
    fields.initialAmount = 0.1;
    fields.movements = {movement("m-1", Type::sale, 0.2)};
    EXPECT_EQ(CashSession(fields).expectedCashInDrawer(), 0.3); // not 0.30000000000000004

    fields.movements.clear();
    fields.initialAmount = 0;
    EXPECT_EQ(CashSession(fields).expectedCashInDrawer(), 0);
}

TEST(CashSessionTest, RowMapWritesTwelveColumnsAndReadsBack)
{
    CashSessionFields fields = sessionFields();
    fields.closedAt = fixedSaleTime() + std::chrono::hours(8);
    fields.status = CashSessionStatus::closed;
    fields.closingNotes = QStringLiteral("Diferença apurada: R$ 0,00");
    fields.declaredCash = 125.05;
    const CashSession closed(fields);
    const Json map = closed.toMap();
    // Counts that were not declared are written as null and not as 0, which keeps "not counted"
    // apart from "counted and found nothing". The initial amount of 100 appears as 100.0 because
    // it is held as a double.
    EXPECT_EQ(map.dump(), R"({"id":"s-1","operator_id":"op-1","operator_name":"Ana",)"
                          R"("opened_at":"2026-03-05T14:07:09.123456",)"
                          R"("closed_at":"2026-03-05T22:07:09.123456","initial_amount":100.0,)"
                          R"("status":"closed","closing_notes":"Diferença apurada: R$ 0,00",)"
                          R"("declared_cash":125.05,"declared_pix":null,"declared_credit":null,)"
                          R"("declared_debit":null})");

    // The closed session holds no movement and the one read back holds one, yet they compare
    // equal. The movements therefore need a check of their own.
    const QList<CashMovement> movements = {movement("m-1", CashMovementType::sale, 30.1)};
    const CashSession read = CashSession::fromMap(map, movements);
    EXPECT_EQ(read, closed);
    EXPECT_EQ(read.toMap(), map);
    EXPECT_EQ(read.movements(), movements);

    Json row = CashSession(sessionFields()).toMap();
    EXPECT_EQ(row["closed_at"], nullptr);
    // A null initial amount is read as 0, while a missing opening time is refused below.
    row["initial_amount"] = nullptr;
    row["status"] = "OPEN";
    row["declared_pix"] = 3; // an integer column value is a number too
    const CashSession open = CashSession::fromMap(row, {});
    EXPECT_EQ(open.initialAmount(), 0);
    EXPECT_EQ(open.status(), CashSessionStatus::open);
    EXPECT_FALSE(open.closedAt());
    EXPECT_EQ(open.declaredPix(), 3.0);

    struct Bad
    {
        const char *name;
        std::function<void(Json &)> change;
        QString failure;
    };
    // The number -1 is a proper column value and fails on the session's own rule, hence the
    // prefix. The other three are refused by column name. A closing time may be null, as for the
    // open session above, but a text that is present has to be a valid time.
    const Bad rows[] = {
        {"a negative initial amount", [](Json &r) { r["initial_amount"] = -1; },
         QStringLiteral("Invalid argument(s): O valor inicial do caixa não pode ser negativo.")},
        {"an initial amount as text", [](Json &r) { r["initial_amount"] = "100"; },
         QStringLiteral("Campo initial_amount da sessão de caixa deve ser numérico.")},
        {"no opening time", [](Json &r) { r.erase("opened_at"); },
         QStringLiteral("Campo opened_at da sessão de caixa ausente.")},
        {"a closing time that is not a time", [](Json &r) { r["closed_at"] = "amanhã"; },
         QStringLiteral("Campo closed_at da sessão de caixa deve ser data e hora ISO-8601.")},
    };
    for (const Bad &bad : rows) {
        SCOPED_TRACE(bad.name);
        // Built anew for each case, because row was already altered above and the change should be
        // the sole difference from a valid row.
        Json stored = CashSession(sessionFields()).toMap();
        bad.change(stored);
        EXPECT_EQ(failureTextOf([&] { CashSession::fromMap(stored, {}); }), bad.failure);
    }
}

TEST(CashSessionTest, CopyWithClosesAndKeepsEverythingElse)
{
    CashSessionFields fields = sessionFields();
    fields.declaredPix = 7;
    fields.movements = {movement("m-1", CashMovementType::sale, 30.1)};
    const CashSession open(fields);
    const TimePoint closedAt = fixedSaleTime() + std::chrono::hours(8);
    // No status is passed, and still the copy comes out closed.
    const CashSession closed = open.copyWith({
        .closedAt = closedAt,
        .closingNotes = QStringLiteral("Conferido pelo gerente"),
        .declaredCash = 120,
    });
    EXPECT_EQ(closed.status(), CashSessionStatus::closed);
    EXPECT_EQ(closed.closedAt(), closedAt);
    EXPECT_EQ(closed.closingNotes(), QStringLiteral("Conferido pelo gerente"));
    EXPECT_EQ(closed.declaredCash(), 120.0);
    // Not named in the call, so the 7 from before the closing has to be carried over instead of
    // being reset to empty.
    EXPECT_EQ(closed.declaredPix(), 7.0);
    EXPECT_EQ(closed.movements(), open.movements());
    EXPECT_EQ(closed.initialAmount(), 100);
    EXPECT_EQ(closed.openedAt(), open.openedAt());
    // Sessions are told apart by id, operator, status and opening time only.
    EXPECT_NE(closed, open);
    // These fields have no closing time, notes or declared cash and now lose their movement as
    // well, yet the session equals the closed copy. Equal sessions must hash alike, so qHash may
    // not draw on anything that equality ignores.
    fields.status = CashSessionStatus::closed;
    fields.movements.clear();
    EXPECT_EQ(CashSession(fields), closed);
    EXPECT_EQ(qHash(CashSession(fields), 5), qHash(closed, 5));
}

} // namespace
} // namespace pellacorda
