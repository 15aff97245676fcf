/*
 * Builds one fixed, fully paid sale as plain fields, which a test can change before it makes a
 * sale of them; the lines take their sale id from the same constant as the sale, so the two stay
 * in step.
 */
#pragma once

// The counter sale the receipt tests print: "Refrigerante 2L" 2 × 9,50 and "Pão francês"
// 0,5 × 12,90, paid with 30,00 in cash and 4,55 change, on 26/12/2026 at 14:30 local time.

#include "features/pdv/domain/sale.h"

namespace pellacorda::fixtures {

inline const QString counterSaleId = QStringLiteral("9b1deb4d-3b7d-4bad-9bdd-2b0d7b3dcb6d");

// The name is read as UTF-8 because "Pão francês" has letters outside ASCII. `total` is stored as
// given, not computed from price and quantity.
inline SaleItem
counterSaleItem(const char *id, const char *name, double unitPrice, double quantity, double total)
{
    return SaleItem({.id = QString::fromLatin1(id),
                     .saleId = counterSaleId,
                     .productId = QStringLiteral("p-") + QString::fromLatin1(id),
                     .productName = QString::fromUtf8(name),
                     .unitPrice = unitPrice,
                     .quantity = quantity,
                     .totalPrice = total});
}

inline SaleFields counterSaleFields()
{
    // The amounts have to agree: 19.00 + 6.45 = 25.45, and 30.00 - 25.45 = 4.55.
    return {
        .id = counterSaleId,
        .operatorId = QStringLiteral("op-7"),
        .operatorName = QStringLiteral("Maria Souza"),
        .items = {counterSaleItem("i1", "Refrigerante 2L", 9.50, 2, 19.00),
                  counterSaleItem("i2", "Pão francês", 12.90, 0.5, 6.45)},
        .totalAmount = 25.45,
        .payments = {SalePayment(
            {.id = QStringLiteral("pay-1"), .method = PaymentMethod::cash, .value = 30.00})},
        .paidAmount = 30.00,
        .changeAmount = 4.55,
        .createdAt = *parseIsoTimestamp(QStringLiteral("2026-12-26T14:30:15")),
    };
}

} // namespace pellacorda::fixtures
