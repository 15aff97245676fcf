#pragma once

#include <QMap>
#include <QString>

namespace pellacorda {

// Payment key ("cash", "creditCard", "debitCard", "pix") → the backend's payment-method id.
using PaymentMethodIds = QMap<QString, QString>;

// The ids the backend is known to use, until a login reads its own list.
const PaymentMethodIds &builtInPaymentMethodIds();

} // namespace pellacorda
