#pragma once

#include "core/utils/change_notifier.h"

#include <QLocale>
#include <QString>

namespace pellacorda {

class AppLocalizations;
class PreferencesStore;

// The language the application runs in (chosen, else the system's when supported, else English),
// with the country and currency derived from it unless the preferences override them. The choice
// is kept under `selected_locale`; the overrides are read from `selected_country_code` and
// `selected_currency_code`. Failures of the preferences store are ignored.
class LocaleProvider : public ChangeNotifier
{
    Q_OBJECT
public:
    // Reads the saved choice and overrides at once, so the first screen already shows them.
    explicit LocaleProvider(PreferencesStore &preferences,
                            const QLocale &systemLocale = QLocale::system(),
                            QObject *parent = nullptr);

    // "en", "es", "pt" or "zh".
    QString languageCode() const;
    QLocale effectiveLocale() const;
    // Upper-case codes: "BR", "ES", "CN" or "US" from the language; "BRL", "EUR", "MXN", "CNY"
    // or "USD" from the country.
    QString countryCode() const;
    QString currencyCode() const;
    const AppLocalizations &localizations() const;

    // Chooses and saves a supported language; any other changes nothing. The choice holds for
    // this run even when saving it fails.
    void setLocale(const QLocale &locale);

private:
    void loadSaved();

    PreferencesStore &m_preferences;
    QString m_systemLanguage;
    QString m_selectedLanguage;
    QString m_countryCodeOverride;
    QString m_currencyCodeOverride;
};

} // namespace pellacorda
