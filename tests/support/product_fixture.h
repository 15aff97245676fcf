/*
 * Returns a fresh set of product fields by value, so a test can change one without affecting
 * another test.
 */
#pragma once

#include "features/catalog/domain/product.h"

namespace pellacorda {

// A plain valid product's fields; tests change what they are about.
inline ProductFields sampleProductFields()
{
    // Both wholesale fields stay empty as a pair; stock 12 lies above the minimum 2, and price
    // 25.90 above cost 18.50.
    return {
        .id = QStringLiteral("p-1"),
        .name = QStringLiteral("Arroz 5kg"),
        .barcode = QStringLiteral("7891234567890"),
        .price = 25.9,
        .unit = QStringLiteral("UN"),
        .stock = 12,
        .stockMin = 2,
        .code = QStringLiteral("10"),
        .costPrice = 18.5,
        .wholesalePrice = std::nullopt,
        .wholesaleMinQuantity = std::nullopt,
        .category = QStringLiteral("Mercearia"),
        .icmsCst = QStringLiteral("102"),
        .isActive = true,
        .printProductionOrder = false,
    };
}

} // namespace pellacorda
