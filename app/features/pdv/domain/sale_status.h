#pragma once

#include <QString>

namespace pellacorda {

// Where a sale stands against the backend.
enum class SaleStatus {
    pendingSync, // not yet uploaded
    synced,      // uploaded, or issued through the backend with an NFC-e
    cancelled,   // read when stored; this program never stores it
};

// "pending_sync", "synced", "cancelled".
QString saleStatusDbValue(SaleStatus status);
// The state whose stored text equals the text exactly; any other text raises ArgumentError
// "ERROR_INVALID_SALE_STATUS".
SaleStatus saleStatusFromDbValue(const QString &text);

} // namespace pellacorda
