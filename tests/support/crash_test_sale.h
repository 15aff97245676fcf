#pragma once

// The sale the crash test's child saves over and over: a kitchen product and a kilogram product,
// paid by Pix and in cash with change. Number n's id is "crash-" + n.
#include "features/pdv/domain/sale.h"

namespace pellacorda::fixtures {

inline Sale crashTestSale(int number)
{
    const QString id = QStringLiteral("crash-%1").arg(number);
    const TimePoint createdAt = *parseIsoTimestamp(QStringLiteral("2026-03-05T08:00:00.000")) +
                                std::chrono::milliseconds(number);
    return Sale({
        .id = id,
        .operatorId = QStringLiteral("adm-1"),
        .operatorName = QStringLiteral("Ana"),
        .items = {SaleItem({.id = id + QStringLiteral("-1"),
                            .saleId = id,
                            .productId = QStringLiteral("lanche"),
                            .productName = QStringLiteral("X-Burger"),
                            .unitPrice = 12.5,
                            .quantity = 2,
                            .totalPrice = 25}),
                  SaleItem({.id = id + QStringLiteral("-2"),
                            .saleId = id,
                            .productId = QStringLiteral("queijo"),
                            .productName = QStringLiteral("Queijo"),
                            .unitPrice = 40,
                            .quantity = 0.255,
                            .totalPrice = 10.2})},
        .totalAmount = 35.2,
        .payments =
            {SalePayment(
                 {.id = id + QStringLiteral("-pix"), .method = PaymentMethod::pix, .value = 15.2}),
             SalePayment(
                 {.id = id + QStringLiteral("-cash"), .method = PaymentMethod::cash, .value = 50})},
        .paidAmount = 65.2,
        .changeAmount = 30,
        .createdAt = createdAt,
    });
}

} // namespace pellacorda::fixtures
