#pragma once

#include <QString>

#include <optional>

namespace pellacorda {

enum class StockMovementKind { sale, reversal, adjustment };

// The text stored in `stock_movement.kind`.
QString stockMovementKindText(StockMovementKind kind);

// One change of a product's stock, in thousandths of its unit.
struct LocalStockMovement
{
    QString id;                    // the movement key; a key is used once
    std::optional<QString> saleId; // the sale of a sale or reversal; none for an adjustment
    QString productId;
    StockMovementKind kind = StockMovementKind::adjustment;
    qint64 deltaMillis = 0;     // never 0
    QString unitName;           // the unit the caller saw; must still be the product's
    QString createdAt;          // ISO-8601
    bool requireActive = false; // refuse an inactive product
};

// The only writer of stock movements and balances. Another feature's store (the sale, its
// cancellation) books through this interface, inside the transaction it holds open on the local
// database, so the movement stands or falls with the rest of its write.
class StockLedger
{
public:
    virtual ~StockLedger() = default;

    // Records the movement and moves the product's balance by exactly that amount, inside the
    // caller's open transaction (outside one it is refused, so a movement can never stand without
    // its balance). Throws StateError or FormatError with the product's message, or SQLite's
    // constraint error for a used key, a second movement of the same kind for one sale and
    // product, or a zero change; the caller then rolls back.
    virtual void applyLocalStockMovement(const LocalStockMovement &movement) = 0;
};

} // namespace pellacorda
