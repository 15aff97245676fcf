/*
 * Builds one sale whose content depends on nothing but the line count, with fixed ids and names,
 * so repeated benchmark runs handle identical data.
 */
#pragma once

// The sale the receipt benchmarks print: `lineCount` lines of 1,5 × 4,99, paid by credit card in
// three instalments.
#include "features/pdv/domain/sale.h"

namespace pellacorda {

inline Sale saleOf(int lineCount)
{
    const QString id = QStringLiteral("9b1deb4d-3b7d-4bad-9bdd-2b0d7b3dcb6d");
    QList<SaleItem> items;
    for (int i = 0; i < lineCount; ++i) {
        items.append(
            SaleItem({.id = QString::number(i),
                      .saleId = id,
                      .productId = QStringLiteral("p-%1").arg(i),
                      .productName = QStringLiteral("Biscoito recheado chocolate %1").arg(i),
                      .unitPrice = 4.99,
                      .quantity = 1.5,
                      .totalPrice = 7.49}));
    }
    // A line's 7.49 is 1.5 × 4.99 = 7.485 taken to cents, and the total multiplies that rounded
    // figure: 10 lines give 74.90, not 74.85. The single payment and the paid amount carry this
    // same total.
    const double total = 7.49 * lineCount;
    return Sale({.id = id,
                 .operatorId = QStringLiteral("op-1"),
                 .operatorName = QStringLiteral("Maria Souza"),
                 .items = items,
                 .totalAmount = total,
                 .payments = {SalePayment({.id = QStringLiteral("pay-1"),
                                           .method = PaymentMethod::creditCard,
                                           .value = total,
                                           .installments = 3})},
                 .paidAmount = total});
}

} // namespace pellacorda
