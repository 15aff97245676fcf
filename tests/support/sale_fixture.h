#pragma once

#include "features/pdv/domain/sale.h"

namespace pellacorda {

// A fixed instant with microseconds, so stored texts and equality do not depend on the clock.
inline TimePoint fixedSaleTime()
{
    return *parseIsoTimestamp(QStringLiteral("2026-03-05T14:07:09.123456"));
}

inline SaleItem sampleSaleItem(const QString &saleId = QStringLiteral("sale-1"))
{
    return SaleItem({
        .id = QStringLiteral("item-1"),
        .saleId = saleId,
        .productId = QStringLiteral("p-1"),
        .productName = QStringLiteral("Arroz 5kg"),
        .unitPrice = 50,
        .quantity = 2,
        .totalPrice = 100,
    });
}

inline SalePayment
salePayment(PaymentMethod method, double value, const QString &id = QStringLiteral("pay-1"))
{
    return SalePayment(
        {.id = id, .saleId = QStringLiteral("sale-1"), .method = method, .value = value});
}

// A plain valid counter sale: total 100.00, discount 10.00, surcharge 5.00, so a net of 95.00
// paid in full by Pix. Tests change what they are about.
inline SaleFields sampleSaleFields()
{
    return {
        .id = QStringLiteral("sale-1"),
        .operatorId = QStringLiteral("op-7"),
        .operatorName = QStringLiteral("Ana Caixa"),
        .items = {sampleSaleItem()},
        .totalAmount = 100,
        .discountValue = 10,
        .surchargeValue = 5,
        .payments = {salePayment(PaymentMethod::pix, 95)},
        .paidAmount = 95,
        .changeAmount = 0,
        .createdAt = fixedSaleTime(),
    };
}

} // namespace pellacorda
