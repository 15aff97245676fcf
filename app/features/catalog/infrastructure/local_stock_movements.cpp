/*
 * Books a stock change as two writes on the caller's transaction: a movement row and the product's
 * new balance. The product is read and checked first, then the balance is computed, the movement
 * inserted and the product updated. Nothing is committed or rolled back here; a failure leaves as
 * an exception, and the caller must roll back to drop a movement already inserted.
 */
#include "features/catalog/infrastructure/local_stock_movements.h"

#include "core/domain/errors.h"
#include "features/catalog/domain/stock_delta.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <sqlite3.h>

namespace pellacorda {
namespace {

// Applied to both sides of the comparison, so " kg" and "KG" count as the same unit.
QString normalizedUnit(const QString &unit)
{
    return unit.trimmed().toUpper();
}

} // namespace

QString stockMovementKindText(StockMovementKind kind)
{
    switch (kind) {
    case StockMovementKind::sale:
        return QStringLiteral("sale");
    case StockMovementKind::reversal:
        return QStringLiteral("reversal");
    case StockMovementKind::adjustment:
        return QStringLiteral("adjustment");
    }
    Q_UNREACHABLE();
}

void applyLocalStockMovement(SQLite::Database &transaction, const LocalStockMovement &movement)
{
    // SQLite reports autocommit as on while no transaction is open; each statement below would
    // then be committed by itself.
    if (sqlite3_get_autocommit(transaction.getHandle()))
        throw StateError(QStringLiteral("Movimentação de estoque fora de uma transação."));

    SQLite::Statement product(transaction, R"sql(
        SELECT stock_quantity, unit_name, is_active FROM product WHERE id = ? LIMIT 1
    )sql");
    product.bind(1, movement.productId.toStdString());
    // A missing product and, when the movement asks for an active one, an inactive product end in
    // the same message. Without requireActive an inactive product can still be booked, as long as
    // its row exists.
    if (!product.executeStep() ||
        (movement.requireActive && product.getColumn(2).getInt64() != 1)) {
        throw StateError(QStringLiteral("Produto %1 não está disponível para movimentar estoque.")
                             .arg(movement.productId));
    }
    const double balance = product.getColumn(0).getDouble();
    const QString storedUnit = QString::fromStdString(product.getColumn(1).getString());
    // The change is counted in thousandths of the unit the caller saw, so after a change of unit
    // the same number would mean another amount: 500 is half a KG but half a G.
    if (normalizedUnit(storedUnit) != normalizedUnit(movement.unitName)) {
        throw StateError(
            QStringLiteral("A unidade do produto %1 mudou. Revise o estoque antes de continuar.")
                .arg(movement.productId));
    }
    // Computed before the first write, so an overflow or a change lost to rounding is refused with
    // nothing written yet.
    const double newBalance = applyStockDelta(movement.deltaMillis, balance);

    // The movement first: its constraints refuse a repeated or empty change before the balance
    // moves.
    SQLite::Statement insert(transaction, R"sql(
        INSERT INTO stock_movement (id, sale_id, product_id, kind, delta_millis, unit_name, created_at)
        VALUES (?, ?, ?, ?, ?, ?, ?)
    )sql");
    insert.bind(1, movement.id.toStdString());
    // A bind without a value stores NULL, which marks a movement that belongs to no sale.
    if (movement.saleId)
        insert.bind(2, movement.saleId->toStdString());
    else
        insert.bind(2);
    insert.bind(3, movement.productId.toStdString());
    insert.bind(4, stockMovementKindText(movement.kind).toStdString());
    insert.bind(5, static_cast<int64_t>(movement.deltaMillis));
    insert.bind(6, normalizedUnit(movement.unitName).toStdString());
    insert.bind(7, movement.createdAt.toStdString());
    insert.exec();

    // A product still waiting for its first upload stays pending_create.
    SQLite::Statement update(transaction, R"sql(
        UPDATE product
        SET stock_quantity = ?,
            sync_status = CASE WHEN sync_status = 'synced' THEN 'pending_update' ELSE sync_status END
        WHERE id = ?
    )sql");
    // The balance is written as an absolute value, which relies on the transaction to keep it in
    // step with the read above. A sync status other than 'synced' is kept, so a product awaiting
    // deletion stays so.
    update.bind(1, newBalance);
    update.bind(2, movement.productId.toStdString());
    // Exactly one row must change; otherwise the movement inserted above would stand without its
    // balance, and the exception makes the caller undo it.
    if (update.exec() != 1) {
        throw StateError(QStringLiteral("Não foi possível atualizar o estoque do produto %1.")
                             .arg(movement.productId));
    }
}

} // namespace pellacorda
