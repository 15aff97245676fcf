/*
 * Maps the movement kinds to their stored texts.
 */
#include "features/catalog/domain/stock_ledger.h"

namespace pellacorda {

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
    // Every enumerator returns above; a new kind needs its own case, since arriving here is
    // undefined behaviour.
    Q_UNREACHABLE();
}

} // namespace pellacorda
