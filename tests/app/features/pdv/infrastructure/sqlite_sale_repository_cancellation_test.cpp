/*
 * Checks that cancelling a sale gives back its stock and reverses its cash movements exactly once,
 * or else changes nothing. Most tests save the same mixed sale through the fixture, cancel it with
 * an audit record, and compare rows read by plain SQL. Refusals are tried by spoiling one stored
 * fact at a time and comparing a snapshot of the rows before and after. The last test covers the
 * repair, which adds missing reversals for sales already marked cancelled while the session is
 * open, and skips the ones it cannot reconcile.
 */
#include "core/domain/errors.h"
#include "core/logging/app_logger.h"
#include "support/failure_of.h"
#include "support/local_account_fixture.h"
#include "support/sale_store_fixture.h"

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using fixtures::saleLine;
using fixtures::salePaymentOf;
using fixtures::SaleStoreFixture;

const QString kSale = QStringLiteral("sale-1");

// By default one administrator both authorises and operates; tests pass other ids to vary either
// role. The authorisation time is fixed at 15:00, so it can be told apart from the time of the
// cancellation, which comes from f.now.
SaleCancellationAudit audit(const QString &authorizer = QStringLiteral("adm-1"),
                            const QString &operatorId = QStringLiteral("adm-1"))
{
    return SaleCancellationAudit({.authorizerId = authorizer,
                                  .authorizerName = QStringLiteral("Ana"),
                                  .operatorId = operatorId,
                                  .operatorName = QStringLiteral("Ana"),
                                  .reason = QStringLiteral("Cliente desistiu"),
                                  .authorizedAt = fixtures::localTime(2026, 3, 5, 15, 0)});
}

// Net 95.00 (total 100.00, discount 10.00, surcharge 5.00) paid 50.00 in cash and 50.00 by
// credit card with 5.00 change: movements of 45.00 and 50.00; two products written off.
void saveMixedSale(SaleStoreFixture &f)
{
    f.addProduct(QStringLiteral("queijo"), QStringLiteral("KG"), 10);
    SaleFields sale = fixtures::counterSale(kSale);
    // The lines add up to the total: 2 x 25.00 + 1.25 x 40.00 = 100.00. The fractional quantity in
    // KG lets the tests see stock kept in thousandths.
    sale.items = {saleLine(kSale, QStringLiteral("i1"), QStringLiteral("arroz"),
                           QStringLiteral("Arroz"), 2, 25),
                  saleLine(kSale, QStringLiteral("i2"), QStringLiteral("queijo"),
                           QStringLiteral("Queijo"), 1.25, 40)};
    sale.totalAmount = 100;
    sale.discountValue = 10;
    sale.surchargeValue = 5;
    sale.discountAuthorizedBy = QStringLiteral("adm-1");
    sale.payments = {salePaymentOf(QStringLiteral("p1"), PaymentMethod::cash, 50),
                     salePaymentOf(QStringLiteral("p2"), PaymentMethod::creditCard, 50)};
    sale.paidAmount = 100;
    sale.changeAmount = 5;
    f.save(sale);
}

// The session's cash: float, plus cash sales, minus cash reversals.
std::string expectedCash(SaleStoreFixture &f)
{
    // The LEFT JOIN and COALESCE give the plain float when there are no movements. The sum is not
    // grouped by session, so the result is meaningful only while a single session exists.
    return f.valueOf(R"sql(
        SELECT s.initial_amount + COALESCE(SUM(CASE WHEN m.payment_method = 'cash' THEN
               CASE m.type WHEN 'sale' THEN m.amount WHEN 'saleCancellation' THEN -m.amount
               ELSE 0 END ELSE 0 END), 0)
        FROM cash_session s LEFT JOIN cash_movement m ON m.session_id = s.id
    )sql");
}

TEST(SqliteSaleRepositoryCancellationTest, ACancellationReversesStockAndMoneyOnce)
{
    SaleStoreFixture f;
    f.openSession();
    saveMixedSale(f);
    // A float of 100.00 plus the 45.00 of cash kept after change; the 50.00 by credit card does
    // not enter the drawer.
    EXPECT_EQ(expectedCash(f), "145.0");
    // One minute after the authorisation, so the checks below can tell cancel_date, 15:01, from
    // cancellation_authorized_at, 15:00.
    f.now = fixtures::localTime(2026, 3, 5, 15, 1);

    // Validation must leave the sale open to cancelling: the real cancellation right after it
    // still answers true.
    EXPECT_TRUE(f.sales.validateCancellation(kSale, audit()));
    EXPECT_TRUE(f.sales.cancelSaleWithAudit(kSale, audit()));

    EXPECT_EQ(expectedCash(f), "100.0");
    // The inner query sorts by id so that group_concat joins the products in a fixed order.
    EXPECT_EQ(f.valueOf("SELECT group_concat(id || '=' || stock_quantity, ' ') FROM "
                        "(SELECT * FROM product ORDER BY id)"),
              "arroz=20.0 queijo=10.0");
    // One reversal per product, with an id built from the kind, the sale and the product, so it
    // can be predicted. Amounts are positive thousandths of the unit: 2 UN gives 2000 and 1.25 KG
    // gives 1250.
    EXPECT_EQ(f.rowsOf("stock_movement", "rowid").filter(QStringLiteral("kind=reversal")),
              (QStringList{QStringLiteral("id=[\"reversal\",\"sale-1\",\"arroz\"]|"
                                          "sale_id=sale-1|product_id=arroz|kind=reversal|"
                                          "delta_millis=2000|unit_name=UN|"
                                          "created_at=2026-03-05T15:01:00.000"),
                           QStringLiteral("id=[\"reversal\",\"sale-1\",\"queijo\"]|"
                                          "sale_id=sale-1|product_id=queijo|kind=reversal|"
                                          "delta_millis=1250|unit_name=KG|"
                                          "created_at=2026-03-05T15:01:00.000")}));

    // The join pairs each reversal with the movement it undoes. A reversal pointing at no existing
    // movement would drop out and leave the list below too short.
    SQLite::Statement reversals(f.database(), R"sql(
        SELECT r.id, r.reverses_movement_id, m.id, r.session_id, r.amount, r.payment_method,
               r.payment_label, r.reference_id, r.created_at, r.reason, r.operator_id,
               r.operator_name, r.authorized_by, r.authorized_by_name, r.audit_source,
               r.category_id, r.category_name
        FROM cash_movement r JOIN cash_movement m ON m.id = r.reverses_movement_id
        WHERE r.type = 'saleCancellation' ORDER BY r.rowid
    )sql");
    QStringList rows;
    while (reversals.executeStep()) {
        const std::string reversed = reversals.getColumn(2).getString();
        // The original ids are random, so the reversal's id is checked against the one it was
        // built from instead of a fixed text.
        EXPECT_EQ(reversals.getColumn(0).getString(),
                  "[\"saleCancellation\",\"" + reversed + "\"]");
        EXPECT_EQ(reversals.getColumn(1).getString(), reversed);
        QStringList columns;
        // Starts at column 3 because the first three hold the random ids, checked above; the rest
        // can be compared as fixed text.
        for (int i = 3; i < reversals.getColumnCount(); ++i)
            columns.append(reversals.getColumn(i).isNull()
                               ? QStringLiteral("<null>")
                               : QString::fromStdString(reversals.getColumn(i).getString()));
        rows.append(columns.join(QLatin1Char('|')));
    }
    rows.sort(); // movements of one time come in the order of their random ids
    EXPECT_EQ(rows,
              (QStringList{QStringLiteral("cx-1|45.0|cash|<null>|sale-1|2026-03-05T15:01:00.000|"
                                          "Cliente desistiu|adm-1|Ana|adm-1|Ana|sale_cancellation|"
                                          "<null>|<null>"),
                           QStringLiteral("cx-1|50.0|creditCard|<null>|sale-1|"
                                          "2026-03-05T15:01:00.000|Cliente desistiu|adm-1|Ana|"
                                          "adm-1|Ana|sale_cancellation|<null>|<null>")}));

    // A null in any of these columns would turn the whole joined text null, so the match also
    // proves that each one was filled.
    EXPECT_EQ(f.valueOf("SELECT status || '|' || cancel_date || '|' || sync_status || '|' || "
                        "canceled_by || '|' || canceled_by_name || '|' || cancel_reason || '|' || "
                        "cancellation_operator_id || '|' || cancellation_operator_name || '|' || "
                        "cancellation_authorized_at FROM sale"),
              "3|2026-03-05T15:01:00.000|pending_sync|adm-1|Ana|Cliente desistiu|adm-1|Ana|"
              "2026-03-05T15:00:00.000");
    const std::optional<Sale> cancelled = f.sales.getSaleById(kSale);
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(cancelled->saleStatus(), 3);
    EXPECT_EQ(cancelled->cancelReason(), QStringLiteral("Cliente desistiu"));

    // Once is all: a second cancellation answers false and writes nothing.
    const QStringList stored = f.everyRow();
    EXPECT_FALSE(f.sales.cancelSaleWithAudit(kSale, audit()));
    EXPECT_FALSE(f.sales.validateCancellation(kSale, audit()));
    EXPECT_EQ(f.everyRow(), stored);
}

TEST(SqliteSaleRepositoryCancellationTest, RefusalsChangeNothing)
{
    // A case that leaves out the last two fields gets the valid default audit and the saved sale,
    // so that its arrange step alone is what causes the refusal.
    struct Case
    {
        const char *name;
        std::function<void(SaleStoreFixture &)> arrange;
        QString failure;
        // The qualified name is needed because the member audit hides the function of the same
        // name inside this struct.
        SaleCancellationAudit audit = pellacorda::audit();
        QString saleId = kSale;
    };
    const QList<Case> cases = {
        {"an unknown sale", [](SaleStoreFixture &) {},
         QStringLiteral("StateError: Venda não encontrada."), audit(), QStringLiteral("nada")},
        {"an authoriser who may not administer", [](SaleStoreFixture &) {},
         QStringLiteral("StateError: O administrador autorizador não está mais ativo."),
         audit(QStringLiteral("operator-default"))},
        {"an operator who is gone", [](SaleStoreFixture &) {},
         QStringLiteral("StateError: O operador não está mais ativo."),
         audit(QStringLiteral("adm-1"), QStringLiteral("seller-gone"))},
        {"a closed session",
         [](SaleStoreFixture &f) {
             f.database().exec("UPDATE cash_session SET status = 'closed'");
         },
         QStringLiteral("StateError: Não é permitido cancelar vendas de turnos já fechados ou de "
                        "outro turno.")},
        {"movements in two sessions",
         [](SaleStoreFixture &f) {
             // Moves just the cash movement to a second open session, leaving the card movement in
             // the first. Both sessions are open, so the refusal comes from the sale being split
             // between them.
             f.openSession(QStringLiteral("cx-2"), fixtures::localTime(2026, 3, 5, 9, 0));
             f.database().exec("UPDATE cash_movement SET session_id = 'cx-2' "
                               "WHERE payment_method = 'cash'");
         },
         QStringLiteral("StateError: Não é permitido cancelar vendas de turnos já fechados ou de "
                        "outro turno.")},
        {"no sale movement",
         [](SaleStoreFixture &f) { f.database().exec("DELETE FROM cash_movement"); },
         QStringLiteral("StateError: Venda sem movimentação financeira de origem confiável. "
                        "Cancelamento bloqueado.")},
        {"a movement off the cents",
         [](SaleStoreFixture &f) {
             // 10.005 is 1000.5 cents, which is not a whole number of cents. It is refused as an
             // invalid amount, with another message than a sum that does not match.
             f.database().exec("UPDATE cash_movement SET amount = 10.005 "
                               "WHERE payment_method = 'cash'");
         },
         QStringLiteral("StateError: Movimentação financeira de origem inválida.")},
        {"a movement of an amount in text",
         [](SaleStoreFixture &f) {
             // SQLite keeps 'x' as text even in a numeric column, so the code has to cope with an
             // amount that is no number.
             f.database().exec("UPDATE cash_movement SET amount = 'x' "
                               "WHERE payment_method = 'cash'");
         },
         QStringLiteral("StateError: Movimentação financeira de origem inválida.")},
        {"an unknown method",
         [](SaleStoreFixture &f) {
             f.database().exec("UPDATE cash_movement SET payment_method = 'cheque' "
                               "WHERE payment_method = 'cash'");
         },
         QStringLiteral("StateError: Forma de pagamento histórica não identificada.")},
        {"movements a cent short",
         [](SaleStoreFixture &f) {
             // A valid amount in itself, but 44.99 + 50.00 = 94.99 does not match the net 95.00 of
             // the sale.
             f.database().exec("UPDATE cash_movement SET amount = 44.99 "
                               "WHERE payment_method = 'cash'");
         },
         QStringLiteral(
             "StateError: Movimentações da venda inconsistentes. Cancelamento bloqueado.")},
        {"a reversal already written",
         [](SaleStoreFixture &f) {
             // The sale is not marked cancelled, yet a reversal refers to it. Going on could
             // return money twice, so the cancellation stops instead of completing what is there.
             f.database().exec(R"sql(
                 INSERT INTO cash_movement (id, session_id, type, amount, payment_method,
                                            reference_id, created_at)
                 VALUES ('r', 'cx-1', 'saleCancellation', 1, 'cash', 'sale-1', 't')
             )sql");
         },
         QStringLiteral("StateError: Estorno anterior inconsistente. Revise a venda antes de "
                        "cancelar.")},
        {"a product whose unit changed",
         [](SaleStoreFixture &f) {
             // The sale wrote off 1.25 KG; adding that number to a stock now counted in UN would
             // mix two units.
             f.database().exec("UPDATE product SET unit_name = 'UN' WHERE id = 'queijo'");
         },
         QStringLiteral("StateError: A unidade do produto queijo mudou. Revise o estoque antes "
                        "de continuar.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case keeps one case's damage out of the next.
        SaleStoreFixture f;
        f.openSession();
        saveMixedSale(f);
        c.arrange(f);
        // Taken after arrange, so the spoiled data belongs to the snapshot and just the effects of
        // the refused calls would show up.
        const QStringList before = f.everyRow();
        EXPECT_EQ(failureOf([&] { f.sales.cancelSaleWithAudit(c.saleId, c.audit); }), c.failure);
        // The check run before an NFC-e is cancelled refuses alike; the stock is only met
        // when writing.
        if (!QString::fromLatin1(c.name).startsWith(QLatin1String("a product"))) {
            EXPECT_EQ(failureOf([&] { f.sales.validateCancellation(c.saleId, c.audit); }),
                      c.failure);
        }
        // Compared after both calls. For the changed unit this matters most, since that refusal
        // comes during writing and anything already written must be rolled back.
        EXPECT_EQ(f.everyRow(), before);
    }
}

TEST(SqliteSaleRepositoryCancellationTest, ADeactivatedProductStillGetsItsStockBack)
{
    SaleStoreFixture f;
    f.openSession();
    saveMixedSale(f);
    // No WHERE, so both products of the sale are inactive when their stock comes back.
    f.database().exec("UPDATE product SET is_active = 0");
    // A salesperson cancels with the consent of an administrator account of this computer.
    f.accounts.registerLocalAccount(
        fixtures::syncedLocalAccount(QStringLiteral("adm-local"), QStringLiteral("Gil"),
                                     QStringLiteral("gil@loja.com"), QStringLiteral("senha"), 1));
    // From here the operator is seller-1, the id given as operator in the audit below, while
    // adm-local authorises.
    f.operatorSession.bindSalesperson();
    EXPECT_TRUE(f.sales.cancelSaleWithAudit(
        kSale, audit(QStringLiteral("adm-local"), QStringLiteral("seller-1"))));
    // The sale had left 10 - 1.25 = 8.75, and the cancellation brings it back to 10.
    EXPECT_EQ(f.valueOf("SELECT stock_quantity FROM product WHERE id = 'queijo'"), "10.0");
}

// A sale cancelled by an earlier version, whose money was never reversed.
void cancelLikeAnEarlierVersion(SaleStoreFixture &f, const QString &saleId, const char *cancelDate)
{
    // The payment ids start with the sale's id because several such sales are saved into one
    // database.
    SaleFields sale = fixtures::counterSale(saleId);
    sale.payments = {salePaymentOf(saleId + QStringLiteral("-p1"), PaymentMethod::cash, 4),
                     salePaymentOf(saleId + QStringLiteral("-p2"), PaymentMethod::pix, 6)};
    f.save(sale);
    // Updating the row directly bypasses the repository, so the sale is marked cancelled with no
    // reversal movements and no stock returned.
    SQLite::Statement cancel(f.database(),
                             "UPDATE sale SET status = 3, cancel_date = ? WHERE id = ?");
    cancel.bind(1, cancelDate);
    cancel.bind(2, saleId.toStdString());
    cancel.exec();
}

// Just "legacy" qualifies: its cancel date lies between the opening of the session and now, and
// its movements add up. Each of the other sales breaks one condition and is passed over without an
// exception, so one bad sale does not hold up the repair of the others.
TEST(SqliteSaleRepositoryCancellationTest, TheRepairReversesWhatEarlierCancellationsLeft)
{
    SaleStoreFixture f;
    f.openSession(); // opened at 08:00; now is 14:07:10
    cancelLikeAnEarlierVersion(f, QStringLiteral("legacy"), "2026-03-05T12:30:00.250");
    // One millisecond before the session opened at 08:00.
    cancelLikeAnEarlierVersion(f, QStringLiteral("before-opening"), "2026-03-05T07:59:59.999");
    // One millisecond after the current time of 14:07:10.
    cancelLikeAnEarlierVersion(f, QStringLiteral("future"), "2026-03-05T14:07:10.001");
    cancelLikeAnEarlierVersion(f, QStringLiteral("unreadable-date"), "ontem");
    cancelLikeAnEarlierVersion(f, QStringLiteral("text-amount"), "2026-03-05T12:30:00.000");
    // Spoils the cash movement alone. The pix movement of 6.00 is still valid but is not reversed
    // either: a sale is repaired whole or not at all.
    f.database().exec("UPDATE cash_movement SET amount = 'quatro' "
                      "WHERE reference_id = 'text-amount' AND payment_method = 'cash'");
    cancelLikeAnEarlierVersion(f, QStringLiteral("off-by-a-cent"), "2026-03-05T12:30:00.000");
    // 4.00 + 5.99 = 9.99, one cent short of the 10.00 that was paid.
    f.database().exec("UPDATE cash_movement SET amount = 5.99 "
                      "WHERE reference_id = 'off-by-a-cent' AND payment_method = 'pix'");
    f.save(fixtures::counterSale(QStringLiteral("confirmed")));
    const std::string stockBefore = f.valueOf("SELECT group_concat(stock_quantity) FROM product");
    const std::string salesBefore =
        f.valueOf("SELECT group_concat(status || cancel_date) FROM sale");

    // Counts movements, not sales: the cash and the pix reversal of "legacy" make 2.
    EXPECT_EQ(f.sales.repairOpenSessionCancellations(), 2);
    // The reversals carry the date of the old cancellation, not the time of the repair. Who
    // operated and who authorised is unknown, so both ids stay null, shown here as '-', and a
    // fixed text takes the place of the authoriser's name.
    EXPECT_EQ(f.valueOf(R"sql(
                  SELECT group_concat(r.amount || ' ' || r.payment_method || ' ' || r.created_at
                      || ' ' || r.reason || ' ' || COALESCE(r.operator_id, '-') || ' ' ||
                      COALESCE(r.authorized_by, '-') || ' ' || r.authorized_by_name || ' ' ||
                      r.audit_source || ' ' || r.reference_id, ' / ')
                  FROM (SELECT * FROM cash_movement WHERE type = 'saleCancellation'
                        ORDER BY payment_method) r
              )sql"),
              "4.0 cash 2026-03-05T12:30:00.250 Cancelamento anterior reconciliado - - "
              "Não informado (registro anterior) legacy_open_session_repair legacy / "
              "6.0 pix 2026-03-05T12:30:00.250 Cancelamento anterior reconciliado - - "
              "Não informado (registro anterior) legacy_open_session_repair legacy");
    // The repair deals with money alone: product stock and the sales' own status and dates must be
    // as they were.
    EXPECT_EQ(f.valueOf("SELECT group_concat(stock_quantity) FROM product"), stockBefore);
    EXPECT_EQ(f.valueOf("SELECT group_concat(status || cancel_date) FROM sale"), salesBefore);
    EXPECT_EQ(f.sales.repairOpenSessionCancellations(), 0) << "the next start-up has nothing left";
}

} // namespace
} // namespace pellacorda
