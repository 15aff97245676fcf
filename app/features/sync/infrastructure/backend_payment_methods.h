#pragma once

#include "core/domain/payment_method.h"
#include "features/sync/domain/payment_method_ids.h"

#include <QString>

#include <optional>

namespace pellacorda {

// The backend's payment-method list (a JSON list, or an object whose `results` is one) over the
// built-in table: an item's name decides its key ("dinheiro", "pix", "débito", "crédito", first
// match, a later item overriding an earlier one); items without an id change nothing. Anything
// unreadable gives the built-in table.
PaymentMethodIds parsePaymentMethods(const QString &text);

// The backend id for a payment method from the learned table (the built-in one while none is
// learned); `app`, `foodVoucher` and `voucher` have none and raise StateError.
QString resolvePaymentMethodId(PaymentMethod method,
                               const std::optional<PaymentMethodIds> &learned);

} // namespace pellacorda
