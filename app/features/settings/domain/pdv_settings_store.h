#pragma once

#include "features/settings/domain/payment_settings.h"
#include "features/settings/domain/pdv_mode.h"

#include <qcoro/qcorotask.h>

namespace pellacorda {

// Where this computer keeps its sale-screen mode.
class PdvSettingsStore
{
public:
    virtual ~PdvSettingsStore() = default;

    // `touch` unless `supermarket` was stored.
    virtual QCoro::Task<PdvMode> loadMode() = 0;
    virtual QCoro::Task<> saveMode(PdvMode mode) = 0;
};

// Where this computer keeps its checkout's payment options.
class PaymentSettingsStore
{
public:
    virtual ~PaymentSettingsStore() = default;

    // The defaults when none are stored; a stored value that cannot be read fails.
    virtual QCoro::Task<PaymentSettings> loadPaymentSettings() = 0;
    virtual QCoro::Task<> savePaymentSettings(PaymentSettings settings) = 0;
};

} // namespace pellacorda
