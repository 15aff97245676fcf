#pragma once

#include <QString>

#include <array>

namespace pellacorda {

// Where a product stands against the backend; the product keeps the stored text.
enum class ProductSyncStatus { synced, pendingCreate, pendingUpdate, pendingDelete };

inline constexpr std::array<ProductSyncStatus, 4> allProductSyncStatuses = {
    ProductSyncStatus::synced, ProductSyncStatus::pendingCreate, ProductSyncStatus::pendingUpdate,
    ProductSyncStatus::pendingDelete};

inline QString productSyncStatusText(ProductSyncStatus status)
{
    switch (status) {
    case ProductSyncStatus::synced:
        return QStringLiteral("synced");
    case ProductSyncStatus::pendingCreate:
        return QStringLiteral("pending_create");
    case ProductSyncStatus::pendingUpdate:
        return QStringLiteral("pending_update");
    case ProductSyncStatus::pendingDelete:
        return QStringLiteral("pending_delete");
    }
    return QStringLiteral("synced");
}

// The state whose stored text equals the text exactly; anything else counts as synced.
inline ProductSyncStatus productSyncStatusFromString(const QString &text)
{
    for (ProductSyncStatus status : allProductSyncStatuses) {
        if (productSyncStatusText(status) == text)
            return status;
    }
    return ProductSyncStatus::synced;
}

} // namespace pellacorda
