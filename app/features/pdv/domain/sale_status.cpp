/*
 * Translates sale states to their stored text and back, with the words written once, in the
 * switch, which the reverse search calls.
 */
#include "features/pdv/domain/sale_status.h"

#include "core/domain/errors.h"

namespace pellacorda {

QString saleStatusDbValue(SaleStatus status)
{
    switch (status) {
    case SaleStatus::pendingSync:
        return QStringLiteral("pending_sync");
    case SaleStatus::synced:
        return QStringLiteral("synced");
    case SaleStatus::cancelled:
        return QStringLiteral("cancelled");
    }
    // Reached only by a value outside the enum.
    return QStringLiteral("pending_sync");
}

SaleStatus saleStatusFromDbValue(const QString &text)
{
    // A new state must join this list, or its own text is refused.
    for (SaleStatus status : {SaleStatus::pendingSync, SaleStatus::synced, SaleStatus::cancelled}) {
        if (saleStatusDbValue(status) == text)
            return status;
    }
    throw ArgumentError(QStringLiteral("ERROR_INVALID_SALE_STATUS"));
}

} // namespace pellacorda
