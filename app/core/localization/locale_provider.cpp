/*
 * Works out language, country and currency as a chain of fallbacks: each getter returns its stored
 * value when there is one and otherwise derives the answer from the step before it. Nothing
 * derived is stored, so after setLocale the next call to a getter already gives the new language
 * and what follows from it. The saved values are read once, in the constructor; later only
 * setLocale writes, and only the language.
 */
#include "core/localization/locale_provider.h"

#include "core/config/preferences_store.h"
#include "core/domain/errors.h"
#include "core/localization/app_localizations.h"

namespace pellacorda {
namespace {

const QString selectedLocaleKey = QStringLiteral("selected_locale");
const QString selectedCountryCodeKey = QStringLiteral("selected_country_code");
const QString selectedCurrencyCodeKey = QStringLiteral("selected_currency_code");

QString languageCodeOf(const QLocale &locale)
{
    return QLocale::languageToCode(locale.language()).toLower();
}

} // namespace

LocaleProvider::LocaleProvider(PreferencesStore &preferences,
                               const QLocale &systemLocale,
                               QObject *parent)
    : ChangeNotifier(parent)
    , m_preferences(preferences)
    , m_systemLanguage(languageCodeOf(systemLocale))
{
    loadSaved();
}

void LocaleProvider::loadSaved()
{
    // An unreadable preferences file reads as empty, which leaves the defaults.
    // The saved language is taken only as it was written: "PT" is not a choice.
    const QString language = m_preferences.getString(selectedLocaleKey).value_or(QString());
    if (AppLocalizations::isSupported(language))
        m_selectedLanguage = language;
    // An empty override means none, so a missing entry leaves the country to be derived. Unlike
    // the language, the overrides are not checked against a list: "mx" simply becomes "MX".
    m_countryCodeOverride =
        m_preferences.getString(selectedCountryCodeKey).value_or(QString()).toUpper();
    m_currencyCodeOverride =
        m_preferences.getString(selectedCurrencyCodeKey).value_or(QString()).toUpper();
}

QString LocaleProvider::languageCode() const
{
    if (!m_selectedLanguage.isEmpty())
        return m_selectedLanguage;
    if (AppLocalizations::isSupported(m_systemLanguage))
        return m_systemLanguage;
    return QStringLiteral("en");
}

QLocale LocaleProvider::effectiveLocale() const
{
    // Built from the language alone; a country override does not change this locale.
    return QLocale(languageCode());
}

QString LocaleProvider::countryCode() const
{
    if (!m_countryCodeOverride.isEmpty())
        return m_countryCodeOverride;
    const QString language = languageCode();
    if (language == QStringLiteral("pt"))
        return QStringLiteral("BR");
    if (language == QStringLiteral("es"))
        return QStringLiteral("ES");
    if (language == QStringLiteral("zh"))
        return QStringLiteral("CN");
    return QStringLiteral("US");
}

QString LocaleProvider::currencyCode() const
{
    if (!m_currencyCodeOverride.isEmpty())
        return m_currencyCodeOverride;
    // An override is the only way "PT" or "MX" gets here, since no language leads to them. With
    // "MX" and no currency override the result is "MXN"; an unlisted country such as "AR" gives
    // "USD".
    const QString country = countryCode();
    if (country == QStringLiteral("BR"))
        return QStringLiteral("BRL");
    if (country == QStringLiteral("ES") || country == QStringLiteral("PT"))
        return QStringLiteral("EUR");
    if (country == QStringLiteral("MX"))
        return QStringLiteral("MXN");
    if (country == QStringLiteral("CN"))
        return QStringLiteral("CNY");
    return QStringLiteral("USD");
}

const AppLocalizations &LocaleProvider::localizations() const
{
    return AppLocalizations::load(languageCode());
}

void LocaleProvider::setLocale(const QLocale &locale)
{
    const QString language = languageCodeOf(locale);
    if (!AppLocalizations::isSupported(language))
        return;
    m_selectedLanguage = language;
    // Listeners run before the save, so they see the new language even when writing it fails.
    notifyListeners();
    try {
        m_preferences.setString(selectedLocaleKey, language);
    } catch (const PellacordaError &) {
        // The choice holds for this run; it is offered again next time.
    }
}

} // namespace pellacorda
