/*
 * Keeps the sale-screen mode and the payment options as one text each in the preferences. Loading
 * is lenient for the mode and strict for the payments, where unreadable text raises an error. Both
 * saves go through `writeOrFail`, which swaps the preferences' error for a message about the
 * setting concerned.
 */
#include "features/settings/infrastructure/local_pdv_settings_store.h"

#include "core/config/preferences_store.h"
#include "core/domain/errors.h"
#include "core/utils/json_values.h"

namespace pellacorda {
namespace {

// A value the user is told was not saved must not be read back later in this run either.
void writeOrFail(PreferencesStore &preferences,
                 const QString &key,
                 const QString &value,
                 const QString &failure)
{
    try {
        preferences.setStringOrRevert(key, value);
    } catch (const StateError &) {
        // Only a `StateError` is reworded; other exceptions pass through unchanged.
        throw StateError(failure);
    }
}

} // namespace

LocalPdvSettingsStore::LocalPdvSettingsStore(PreferencesStore &preferences)
    : m_preferences(preferences)
{
}

QCoro::Task<PdvMode> LocalPdvSettingsStore::loadMode()
{
    // Nothing stored and an unknown text both compare unequal to the name, so both give `touch`.
    co_return m_preferences.getString(modeKey) == pdvModeName(PdvMode::supermarket)
        ? PdvMode::supermarket
        : PdvMode::touch;
}

QCoro::Task<> LocalPdvSettingsStore::saveMode(PdvMode mode)
{
    writeOrFail(m_preferences, modeKey, pdvModeName(mode),
                QStringLiteral("Não foi possível salvar o modo do PDV."));
    co_return;
}

QCoro::Task<PaymentSettings> LocalPdvSettingsStore::loadPaymentSettings()
{
    const std::optional<QString> stored = m_preferences.getString(paymentsKey);
    if (!stored)
        co_return PaymentSettings::defaults();
    const std::optional<nlohmann::ordered_json> object = JsonValues::parseObject(stored->toUtf8());
    // Text that is present but is no JSON object fails here instead of turning into the defaults.
    if (!object)
        throw FormatError(QStringLiteral("Configuração de pagamentos ilegível."));
    co_return PaymentSettings::fromJson(*object);
}

QCoro::Task<> LocalPdvSettingsStore::savePaymentSettings(PaymentSettings settings)
{
    writeOrFail(m_preferences, paymentsKey, QString::fromStdString(settings.toJson().dump()),
                QStringLiteral("Não foi possível salvar os pagamentos."));
    co_return;
}

} // namespace pellacorda
