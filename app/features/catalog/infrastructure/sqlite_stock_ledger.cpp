/*
 * Records one stock movement and moves the product's balance to match, inside a transaction the
 * caller has already opened. The stored balance and unit are read first and checked against the
 * movement; then the movement row is inserted and the product row updated. Failures are thrown as
 * exceptions and nothing is rolled back here, so the caller must roll back to discard a half-done
 * change.
 */
#include "features/catalog/infrastructure/sqlite_stock_ledger.h"

#include "core/domain/errors.h"
#include "core/storage/database_service.h"
#include "features/catalog/domain/stock_delta.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <sqlite3.h>

namespace pellacorda {
namespace {

// Makes units comparable regardless of case and outer spaces: " kg " and "KG" both become "KG".
QString normalizedUnit(const QString &unit)
{
    return unit.trimmed().toUpper();
}

struct StoredStock
{
    double balance;
    QString unit;
    bool isActive;
};

// Returns nullopt when no row has this id. An inactive product is still returned, leaving the
// caller to decide whether that matters.
std::optional<StoredStock> storedStockOf(DatabaseService &database, const QString &productId)
{
    StatementLease product = database.statement(
        "SELECT stock_quantity, unit_name, is_active FROM product WHERE id = ? LIMIT 1");
    product->bind(1, productId.toStdString());
    if (!product->executeStep())
        return std::nullopt;
    return StoredStock{product->getColumn(0).getDouble(),
                       QString::fromStdString(product->getColumn(1).getString()),
                       product->getColumn(2).getInt64() == 1};
}

} // namespace

SqliteStockLedger::SqliteStockLedger(DatabaseService &database) : m_database(database) {}

void SqliteStockLedger::applyLocalStockMovement(const LocalStockMovement &movement)
{
    // SQLite reports autocommit as on while no explicit transaction is open; the insert and the
    // update would then commit separately.
    if (sqlite3_get_autocommit(m_database.database().getHandle()))
        throw StateError(QStringLiteral("Movimentação de estoque fora de uma transação."));

    const std::optional<StoredStock> stored = storedStockOf(m_database, movement.productId);
    // An inactive product passes when the movement does not set requireActive; a missing one never
    // does.
    if (!stored || (movement.requireActive && !stored->isActive)) {
        throw StateError(QStringLiteral("Produto %1 não está disponível para movimentar estoque.")
                             .arg(movement.productId));
    }
    if (normalizedUnit(stored->unit) != normalizedUnit(movement.unitName)) {
        throw StateError(
            QStringLiteral("A unidade do produto %1 mudou. Revise o estoque antes de continuar.")
                .arg(movement.productId));
    }
    // The update writes this absolute result, not an increment, so it depends on the balance read
    // above still being current.
    const double newBalance = applyStockDelta(movement.deltaMillis, stored->balance);
    const std::string productId = movement.productId.toStdString();

    // The movement first: its constraints refuse a repeated or empty change before the balance
    // moves.
    StatementLease insert = m_database.statement(R"sql(
        INSERT INTO stock_movement (id, sale_id, product_id, kind, delta_millis, unit_name, created_at)
        VALUES (?, ?, ?, ?, ?, ?, ?)
    )sql");
    insert->bind(1, movement.id.toStdString());
    if (movement.saleId)
        insert->bind(2, movement.saleId->toStdString());
    else
        insert->bind(2);
    insert->bind(3, productId);
    insert->bind(4, stockMovementKindText(movement.kind).toStdString());
    insert->bind(5, static_cast<int64_t>(movement.deltaMillis));
    insert->bind(6, normalizedUnit(movement.unitName).toStdString());
    insert->bind(7, movement.createdAt.toStdString());
    insert->exec();

    // A product still waiting for its first upload stays pending_create.
    StatementLease update = m_database.statement(R"sql(
        UPDATE product
        SET stock_quantity = ?,
            sync_status = CASE WHEN sync_status = 'synced' THEN 'pending_update' ELSE sync_status END
        WHERE id = ?
    )sql");
    update->bind(1, newBalance);
    update->bind(2, productId);
    // exec returns the number of changed rows. By now the movement is inserted, so only the
    // caller's rollback removes it.
    if (update->exec() != 1) {
        throw StateError(QStringLiteral("Não foi possível atualizar o estoque do produto %1.")
                             .arg(movement.productId));
    }
}

} // namespace pellacorda
