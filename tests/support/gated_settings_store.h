#pragma once

// PDV settings kept in a preferences file, whose reads and writes can be held until the test lets
// them go, so a test sees the screens while a load or a save is running.
#include "features/settings/infrastructure/local_pdv_settings_store.h"

#include <coroutine>
#include <vector>

namespace pellacorda::fixtures {

class GatedSettingsStore : public PdvSettingsStore, public PaymentSettingsStore
{
public:
    explicit GatedSettingsStore(PreferencesStore &preferences) : m_store(preferences) {}

    // While set, every operation waits for `open`.
    bool holding = false;

    // Lets every waiting operation go on.
    void open()
    {
        std::vector<std::coroutine_handle<>> waiting;
        waiting.swap(m_waiting);
        for (std::coroutine_handle<> operation : waiting)
            operation.resume();
    }
    qsizetype waiting() const { return qsizetype(m_waiting.size()); }

    QCoro::Task<PdvMode> loadMode() override
    {
        co_await gate();
        co_return co_await m_store.loadMode();
    }
    QCoro::Task<> saveMode(PdvMode mode) override
    {
        co_await gate();
        co_await m_store.saveMode(mode);
    }
    QCoro::Task<PaymentSettings> loadPaymentSettings() override
    {
        co_await gate();
        co_return co_await m_store.loadPaymentSettings();
    }
    QCoro::Task<> savePaymentSettings(PaymentSettings settings) override
    {
        co_await gate();
        co_await m_store.savePaymentSettings(std::move(settings));
    }

private:
    struct Gate
    {
        GatedSettingsStore &store;
        bool await_ready() const noexcept { return !store.holding; }
        void await_suspend(std::coroutine_handle<> operation)
        {
            store.m_waiting.push_back(operation);
        }
        void await_resume() const noexcept {}
    };
    Gate gate() { return Gate{*this}; }

    LocalPdvSettingsStore m_store;
    std::vector<std::coroutine_handle<>> m_waiting;
};

} // namespace pellacorda::fixtures
