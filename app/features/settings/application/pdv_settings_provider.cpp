/*
 * Keeps the sale-screen mode and payment options in memory, in step with two stores, and notifies
 * listeners as they change. Loading applies both values together, and a generation counter lets a
 * superseded load finish without effect. Changes check for the administration permission first,
 * then save, and touch the held value only once the store has accepted it.
 */
#include "features/settings/application/pdv_settings_provider.h"

#include "features/auth/application/operator_session_provider.h"
#include "features/settings/domain/pdv_settings_store.h"

namespace pellacorda {

PdvSettingsProvider::PdvSettingsProvider(PdvSettingsStore &modes,
                                         PaymentSettingsStore &payments,
                                         OperatorSessionProvider &operatorSession,
                                         QObject *parent)
    : ChangeNotifier(parent)
    , m_modes(modes)
    , m_payments(payments)
    , m_operatorSession(operatorSession)
{
}

QCoro::Task<> PdvSettingsProvider::load()
{
    // Each load remembers its own number. If a second load raises the counter from 1 to 2, the
    // first finds 1 != 2 and leaves values, error and loading flag alone.
    const int generation = ++m_generation;
    m_loading = true;
    m_errorMessage.reset();
    notifyListeners();
    try {
        const PdvMode mode = co_await m_modes.loadMode();
        PaymentSettings settings = co_await m_payments.loadPaymentSettings();
        // Both reads are complete here, so listeners never see a new mode beside old payment
        // options.
        if (generation == m_generation) {
            m_mode = mode;
            m_paymentSettings = std::move(settings);
        }
    } catch (...) {
        if (generation == m_generation)
            m_errorMessage = QStringLiteral("Não foi possível carregar o modo do PDV.");
    }
    if (generation != m_generation)
        co_return;
    m_loading = false;
    notifyListeners();
}

QCoro::Task<bool> PdvSettingsProvider::selectMode(PdvMode mode)
{
    // Thrown inside a coroutine, a refusal reaches the caller through the returned task, before
    // any state changes.
    m_operatorSession.requirePermission(OperatorPermission::administration);
    if (m_saving || m_loading)
        co_return false;
    m_saving = true;
    m_errorMessage.reset();
    // A load still running must not overwrite the mode chosen now.
    ++m_generation;
    notifyListeners();
    try {
        co_await m_modes.saveMode(mode);
    } catch (...) {
        m_errorMessage = QStringLiteral("Não foi possível salvar o modo do PDV. Tente novamente.");
        m_saving = false;
        notifyListeners();
        co_return false;
    }
    m_mode = mode;
    m_saving = false;
    notifyListeners();
    co_return true;
}

QCoro::Task<> PdvSettingsProvider::savePayments(PaymentSettings settings)
{
    m_operatorSession.requirePermission(OperatorPermission::administration);
    // A failed save leaves by exception here, so the assignment and the notification are skipped.
    co_await m_payments.savePaymentSettings(settings);
    m_paymentSettings = std::move(settings);
    notifyListeners();
}

} // namespace pellacorda
