#pragma once

// The stock movement that the crash test and the benchmark book over and over: one thousandth
// more of `productId`, under the key "m-" plus `number`.
#include "features/catalog/domain/stock_ledger.h"

namespace pellacorda::fixtures {

inline LocalStockMovement numberedAdjustment(int number, const QString &productId)
{
    return {.id = QStringLiteral("m-%1").arg(number),
            .saleId = std::nullopt,
            .productId = productId,
            .kind = StockMovementKind::adjustment,
            .deltaMillis = 1,
            .unitName = QStringLiteral("UN"),
            .createdAt = QStringLiteral("2024-05-01T10:00:00.000"),
            .requireActive = false};
}

} // namespace pellacorda::fixtures
