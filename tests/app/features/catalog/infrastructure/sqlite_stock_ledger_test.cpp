/*
 * Applies local stock movements to a fresh test database and checks both the product's balance and
 * the rows kept in stock_movement. Every movement concerns one product, p1: insertProduct stores
 * it, saleOf builds a sale of it, and book applies the movement in a transaction that it commits
 * afterwards. The tests read balance, sync status and movements back with plain SQL, so they
 * compare what was stored and not what the ledger reports. A refused movement must leave no trace,
 * and a booked one must change the balance and add its row together.
 */
#include "features/catalog/infrastructure/sqlite_stock_ledger.h"

#include "core/domain/errors.h"
#include "core/storage/transaction_guard.h"
#include "support/test_database.h"

#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

namespace pellacorda {
namespace {

using fixtures::TestDatabase;

// The opening balance is written straight into the row, with no movement behind it. The id is
// fixed because saleOf, balanceOf and syncStatusOf all name p1.
void insertProduct(SQLite::Database &database,
                   double balance,
                   const char *syncStatus = "synced",
                   int active = 1)
{
    SQLite::Statement insert(database, R"sql(
        INSERT INTO product (id, sellable_name, sellable_barcode, sellable_price, unit_name,
                             stock_quantity, is_active, sync_status, created_date)
        VALUES ('p1', 'Queijo', '', 30.0, 'kg', ?, ?, ?, 't')
    )sql");
    insert.bind(1, balance);
    insert.bind(2, active);
    insert.bind(3, syncStatus);
    insert.exec();
}

// The change is in thousandths of the unit and negative for stock that leaves. The key joins kind,
// sale and product, so s1 gives ["sale","s1","p1"]. The unit is KG with spaces around it while the
// product row holds kg, so a booking passes only if case and outer spaces are ignored.
LocalStockMovement saleOf(const char *saleId, qint64 deltaMillis)
{
    return {.id = QStringLiteral("[\"sale\",\"%1\",\"p1\"]").arg(QString::fromLatin1(saleId)),
            .saleId = QString::fromLatin1(saleId),
            .productId = QStringLiteral("p1"),
            .kind = StockMovementKind::sale,
            .deltaMillis = deltaMillis,
            .unitName = QStringLiteral(" KG "),
            .createdAt = QStringLiteral("2024-05-01T10:00:00.000"),
            .requireActive = true};
}

void book(TestDatabase &test, const LocalStockMovement &movement)
{
    // The commit is reached only if the movement was applied. When applying throws, the scope ends
    // uncommitted, and the refusal cases rely on nothing of it staying behind.
    TransactionGuard transaction(test.database());
    SqliteStockLedger(test.service()).applyLocalStockMovement(movement);
    transaction.commit();
}

double balanceOf(SQLite::Database &database)
{
    return database.execAndGet("SELECT stock_quantity FROM product WHERE id = 'p1'").getDouble();
}

std::string syncStatusOf(SQLite::Database &database)
{
    return database.execAndGet("SELECT sync_status FROM product WHERE id = 'p1'").getString();
}

TEST(SqliteStockLedgerTest, BalanceFollowsEveryMovementExactly)
{
    TestDatabase test;
    SQLite::Database &database = test.database();
    insertProduct(database, 0.3);

    // Plain subtraction of doubles would miss these values: 0.3 - 0.1 gives 0.19999999999999998,
    // and the third step would end slightly below zero. The exact comparison holds only if the
    // balance is worked out in whole thousandths, 300 - 100 = 200, and then turned back into 0.2.
    const double expected[] = {0.2, 0.1, 0.0};
    const char *sales[] = {"s1", "s2", "s3"};
    for (int i = 0; i < 3; ++i) {
        book(test, saleOf(sales[i], -100));
        EXPECT_EQ(balanceOf(database), expected[i]);
    }
    // The reversal keeps the sale id s2 but needs its own key and kind, since a second movement of
    // kind sale for the same sale and product is refused. It takes the balance from 0 back to 0.1.
    LocalStockMovement reversal = saleOf("s2", 100);
    reversal.id = QStringLiteral("[\"reversal\",\"s2\",\"p1\"]");
    reversal.kind = StockMovementKind::reversal;
    book(test, reversal);
    EXPECT_EQ(balanceOf(database), 0.1);
    EXPECT_EQ(syncStatusOf(database), "pending_update");

    // Ordering by rowid lists the movements as they were booked. The unit must come out as KG,
    // without the spaces the caller sent.
    SQLite::Statement rows(database, "SELECT id, sale_id, kind, delta_millis, unit_name "
                                     "FROM stock_movement ORDER BY rowid");
    std::string stored;
    while (rows.executeStep()) {
        for (int column = 0; column < 5; ++column)
            stored += rows.getColumn(column).getString() + (column < 4 ? "|" : "\n");
    }
    EXPECT_EQ(stored, "[\"sale\",\"s1\",\"p1\"]|s1|sale|-100|KG\n"
                      "[\"sale\",\"s2\",\"p1\"]|s2|sale|-100|KG\n"
                      "[\"sale\",\"s3\",\"p1\"]|s3|sale|-100|KG\n"
                      "[\"reversal\",\"s2\",\"p1\"]|s2|reversal|100|KG\n");
}

TEST(SqliteStockLedgerTest, RefusedMovementsLeaveBalanceAndLedgerAsTheyWere)
{
    // Any SQLite exception counts as constraintError. Its text is not kept, so those rows expect
    // an empty message.
    enum class Outcome { booked, stateError, formatError, constraintError };
    struct Row
    {
        const char *name;
        // SQL run once the product and the movement with the key used are in place, just before
        // the movement is booked.
        std::string setup;
        std::function<void(LocalStockMovement &)> change;
        Outcome outcome;
        QString message;
        // The defaults describe a refusal: balance and status as inserted. A row that books must
        // state its own result, such as 10 - 1 = 9.
        double balanceAfter = 10.0;
        std::string syncStatusAfter = "synced";
    };
    const auto unchanged = [](LocalStockMovement &) {};
    // Two rows rest on the limits of a double. 1e999 overflows to infinity, which still equals
    // infinity when read back. Near 1e21 neighbouring doubles lie 131072 apart, so taking off one
    // thousandth would leave the balance as it was while the ledger gained a row.
    const Row rows[] = {
        {"a missing product", "",
         [](LocalStockMovement &m) { m.productId = QStringLiteral("ghost"); }, Outcome::stateError,
         QStringLiteral("Produto ghost não está disponível para movimentar estoque.")},
        {"an inactive product when the sale requires an active one",
         "UPDATE product SET is_active = 0", unchanged, Outcome::stateError,
         QStringLiteral("Produto p1 não está disponível para movimentar estoque.")},
        {"an inactive product still gets the stock of a cancelled sale back",
         "UPDATE product SET is_active = 0",
         [](LocalStockMovement &m) {
             m.kind = StockMovementKind::reversal;
             m.deltaMillis = 1000;
             // Without this the inactive product would be refused as in the row before.
             m.requireActive = false;
         },
         Outcome::booked,
         {},
         11.0,
         "pending_update"},
        {"a unit changed since the caller read it", "",
         [](LocalStockMovement &m) { m.unitName = QStringLiteral("UN"); }, Outcome::stateError,
         QStringLiteral("A unidade do produto p1 mudou. Revise o estoque antes de continuar.")},
        {"a stored balance that is not finite", "UPDATE product SET stock_quantity = 1e999",
         unchanged, Outcome::formatError, QStringLiteral("Saldo de estoque inválido."),
         std::numeric_limits<double>::infinity()},
        {"a change lost to the balance's magnitude", "UPDATE product SET stock_quantity = 1e21",
         [](LocalStockMovement &m) { m.deltaMillis = -1; }, Outcome::formatError,
         QStringLiteral("Saldo fora da precisão suportada para movimentação."), 1e21},
        {"a key used before",
         "",
         [](LocalStockMovement &m) { m.id = QStringLiteral("used"); },
         Outcome::constraintError,
         {}},
        {"a second sale movement for the same sale and product under another key",
         "",
         [](LocalStockMovement &m) { m.saleId = QStringLiteral("s0"); },
         Outcome::constraintError,
         {}},
        {"a zero change",
         "",
         [](LocalStockMovement &m) { m.deltaMillis = 0; },
         Outcome::constraintError,
         {}},
        {"a product waiting for its first upload stays pending_create",
         "UPDATE product SET sync_status = 'pending_create'",
         unchanged,
         Outcome::booked,
         {},
         9.0,
         "pending_create"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TestDatabase test;
        SQLite::Database &database = test.database();
        insertProduct(database, 10.0);
        // Seeds one movement for the duplicate cases to collide with, by its key or by sale s0.
        // The balance is not lowered for it and still starts at 10.
        database.exec(
            "INSERT INTO stock_movement (id, sale_id, product_id, kind, delta_millis, "
            "unit_name, created_at) VALUES ('used', 's0', 'p1', 'sale', -1000, 'KG', 't')");
        database.exec(row.setup);
        LocalStockMovement movement = saleOf("s9", -1000);
        row.change(movement);

        Outcome outcome = Outcome::booked;
        QString message;
        try {
            book(test, movement);
        } catch (const StateError &error) {
            outcome = Outcome::stateError;
            message = error.message();
        } catch (const FormatError &error) {
            outcome = Outcome::formatError;
            message = error.message();
        } catch (const SQLite::Exception &) {
            outcome = Outcome::constraintError;
        }
        EXPECT_EQ(outcome, row.outcome);
        EXPECT_EQ(message, row.message);
        EXPECT_EQ(balanceOf(database), row.balanceAfter);
        EXPECT_EQ(syncStatusOf(database), row.syncStatusAfter);
        // The seeded movement is counted too, so a booking makes two rows and a refusal leaves
        // one.
        EXPECT_EQ(database.execAndGet("SELECT COUNT(*) FROM stock_movement").getInt(),
                  row.outcome == Outcome::booked ? 2 : 1);
    }
}

TEST(SqliteStockLedgerTest, AMovementOutsideATransactionIsRefused)
{
    TestDatabase test;
    SQLite::Database &database = test.database();
    insertProduct(database, 10.0);
    // The same sale would be accepted inside book: the product is active, in the same unit and has
    // 10 in stock. Only the absent transaction is left as the reason for the refusal.
    EXPECT_THROW(SqliteStockLedger(test.service()).applyLocalStockMovement(saleOf("s1", -1000)),
                 StateError);
    EXPECT_EQ(database.execAndGet("SELECT COUNT(*) FROM stock_movement").getInt(), 0);
}

} // namespace
} // namespace pellacorda
