#pragma once

#include "core/domain/payment_method.h"

#include <QString>

namespace pellacorda {

// How a payment method's button reads at the checkout, and in the preview of it the payment
// settings show: a short label, the name of its line icon and the checkout's key for it.
struct PaymentMethodLook
{
    QString label;   // "Dinheiro", "Débito", ... (shorter than `paymentMethodLabel`)
    QString icon;    // an icon of assets/icons
    QString keyHint; // "F2" to "F5"; empty for a method without a key
};

PaymentMethodLook paymentMethodLook(PaymentMethod method);

} // namespace pellacorda
