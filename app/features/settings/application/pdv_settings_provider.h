#pragma once

#include "core/utils/change_notifier.h"
#include "features/settings/domain/payment_settings.h"
#include "features/settings/domain/pdv_mode.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace pellacorda {

class OperatorSessionProvider;
class PaymentSettingsStore;
class PdvSettingsStore;

// This computer's sale-screen mode and checkout payment options, as the screens read them. Until
// the first load ends they are `touch` and the defaults. Only administrators change them.
class PdvSettingsProvider : public ChangeNotifier
{
    Q_OBJECT
public:
    // All must outlive the provider.
    PdvSettingsProvider(PdvSettingsStore &modes,
                        PaymentSettingsStore &payments,
                        OperatorSessionProvider &operatorSession,
                        QObject *parent = nullptr);

    PdvMode mode() const { return m_mode; }
    const PaymentSettings &paymentSettings() const { return m_paymentSettings; }
    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_saving; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    int generation() const { return m_generation; }

    // Reads the mode, then the payment options, and applies both, or neither when a read fails
    // ("Não foi possível carregar o modo do PDV."). Only the newest load applies anything, and it
    // alone ends the loading state. Never fails.
    QCoro::Task<> load();
    // Saves and applies the mode; false while a load or another mode change runs, or when it is
    // not saved ("Não foi possível salvar o modo do PDV. Tente novamente."). OperatorFailure for
    // an operator who may not administer.
    QCoro::Task<bool> selectMode(PdvMode mode);
    // Saves and applies the payment options; the failure to save, or OperatorFailure, reaches the
    // caller and the old options stay.
    QCoro::Task<> savePayments(PaymentSettings settings);

private:
    PdvSettingsStore &m_modes;
    PaymentSettingsStore &m_payments;
    OperatorSessionProvider &m_operatorSession;
    PdvMode m_mode = PdvMode::touch;
    PaymentSettings m_paymentSettings = PaymentSettings::defaults();
    bool m_loading = false;
    bool m_saving = false;
    std::optional<QString> m_errorMessage;
    int m_generation = 0;
};

} // namespace pellacorda
