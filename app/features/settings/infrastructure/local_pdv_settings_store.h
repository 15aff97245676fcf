#pragma once

#include "features/settings/domain/pdv_settings_store.h"

namespace pellacorda {

class PreferencesStore;

// The mode under "pdv_operation_mode" and the payment options as JSON under "pdv_payments", in
// the preferences. Keeps no state of its own.
class LocalPdvSettingsStore : public PdvSettingsStore, public PaymentSettingsStore
{
public:
    inline static const QString modeKey = QStringLiteral("pdv_operation_mode");
    inline static const QString paymentsKey = QStringLiteral("pdv_payments");

    explicit LocalPdvSettingsStore(PreferencesStore &preferences);

    // `supermarket` only for exactly that text.
    QCoro::Task<PdvMode> loadMode() override;
    // StateError "Não foi possível salvar o modo do PDV." when it is not written.
    QCoro::Task<> saveMode(PdvMode mode) override;
    // FormatError when the stored text is not JSON, not an object, or has a member of the wrong
    // kind.
    QCoro::Task<PaymentSettings> loadPaymentSettings() override;
    // StateError "Não foi possível salvar os pagamentos." when it is not written.
    QCoro::Task<> savePaymentSettings(PaymentSettings settings) override;

private:
    PreferencesStore &m_preferences;
};

} // namespace pellacorda
