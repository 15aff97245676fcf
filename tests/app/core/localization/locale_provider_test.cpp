/*
 * Checks how the provider settles on a language, a country and a currency from two inputs: the
 * saved preferences and the system locale passed to its constructor. Each case builds a store over
 * a file from the fixture and then a provider over that store, so no case sees another's choices.
 * The table test reads derived values; the later tests call setLocale and watch the signal, the
 * saved key and the values that follow.
 */
#include "core/localization/locale_provider.h"

#include "core/config/preferences_store.h"
#include "core/localization/app_localizations.h"
#include "support/preference_files.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

class LocaleProviderTest : public ::testing::Test
{
protected:
    fixtures::PreferenceFiles m_files;
};

TEST_F(LocaleProviderTest, DerivesLanguageCountryAndCurrencyFromWhatIsSaved)
{
    struct Row
    {
        const char *name;
        QByteArray saved;
        QLocale system;
        QString language;
        QString country;
        QString currency;
    };
    // A saved country is upper-cased; without one it comes from the language, not from the
    // system's own country: a Mexican Spanish system gives es, ES and EUR. The currency then
    // follows the country unless one is saved: "mx" on a French system gives en, MX and MXN.
    const Row rows[] = {
        {"nothing saved, Portuguese system", "", QLocale(QLocale::Portuguese, QLocale::Brazil),
         QStringLiteral("pt"), QStringLiteral("BR"), QStringLiteral("BRL")},
        {"nothing saved, Chinese system", "", QLocale(QLocale::Chinese), QStringLiteral("zh"),
         QStringLiteral("CN"), QStringLiteral("CNY")},
        {"nothing saved, English system", "", QLocale(QLocale::English), QStringLiteral("en"),
         QStringLiteral("US"), QStringLiteral("USD")},
        {"nothing saved, Spanish system", "", QLocale(QLocale::Spanish, QLocale::Mexico),
         QStringLiteral("es"), QStringLiteral("ES"), QStringLiteral("EUR")},
        {"a French system falls back to English; a lower-case country is kept upper-cased",
         "selected_country_code=mx\n", QLocale(QLocale::French), QStringLiteral("en"),
         QStringLiteral("MX"), QStringLiteral("MXN")},
        {"a Portuguese country override gives euros", "selected_country_code=PT\n",
         QLocale(QLocale::English), QStringLiteral("en"), QStringLiteral("PT"),
         QStringLiteral("EUR")},
        {"a saved language wins over the system's", "selected_locale=zh\n",
         QLocale(QLocale::Portuguese), QStringLiteral("zh"), QStringLiteral("CN"),
         QStringLiteral("CNY")},
        {"a saved language in upper case is ignored", "selected_locale=PT\n",
         QLocale(QLocale::Spanish), QStringLiteral("es"), QStringLiteral("ES"),
         QStringLiteral("EUR")},
        {"a saved lower-case currency holds whatever the language", "selected_currency_code=eur\n",
         QLocale(QLocale::Chinese), QStringLiteral("zh"), QStringLiteral("CN"),
         QStringLiteral("EUR")},
        {"empty overrides count as none", "selected_country_code=\nselected_currency_code=\n",
         QLocale(QLocale::Portuguese), QStringLiteral("pt"), QStringLiteral("BR"),
         QStringLiteral("BRL")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The section header is written even for the "nothing saved" rows, so they read a file
        // without keys rather than a missing one.
        PreferencesStore preferences(m_files.fileWith("[General]\n" + row.saved));
        const LocaleProvider locale(preferences, row.system);
        EXPECT_EQ(locale.languageCode(), row.language);
        // Compares the language alone, since the country inside the effective locale is not pinned
        // down by these rows.
        EXPECT_EQ(QLocale::languageToCode(locale.effectiveLocale().language()), row.language);
        EXPECT_EQ(locale.localizations().languageCode(), row.language);
        EXPECT_EQ(locale.countryCode(), row.country);
        EXPECT_EQ(locale.currencyCode(), row.currency);
    }
}

TEST_F(LocaleProviderTest, AChosenLanguageIsAnnouncedAndSaved)
{
    const QString path = m_files.newPath();
    PreferencesStore preferences(path);
    LocaleProvider locale(preferences, QLocale(QLocale::Portuguese));
    // The spy has to exist before setLocale, because it records just the emissions that follow its
    // construction.
    QSignalSpy changed(&locale, &LocaleProvider::changed);

    // The country in the argument is dropped on saving: "es" is stored, not "es_ES".
    locale.setLocale(QLocale(QLocale::Spanish, QLocale::Spain));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(locale.languageCode(), QStringLiteral("es"));
    EXPECT_EQ(AppLocalizations::of(&locale)->languageCode(), QStringLiteral("es"));

    // Reads a copy of the file through a second store, so the value must have reached the disk.
    // The English system below would give "en" if it had not.
    PreferencesStore nextRun(m_files.copyOf(path));
    EXPECT_EQ(nextRun.getString(QStringLiteral("selected_locale")), QStringLiteral("es"));
    EXPECT_EQ(LocaleProvider(nextRun, QLocale(QLocale::English)).languageCode(),
              QStringLiteral("es"));
}

TEST_F(LocaleProviderTest, AnUnsupportedLanguageChangesNothing)
{
    const QString path = m_files.newPath();
    PreferencesStore preferences(path);
    LocaleProvider locale(preferences, QLocale(QLocale::Portuguese));
    QSignalSpy changed(&locale, &LocaleProvider::changed);

    // At construction an unsupported system language falls back to English, but an unsupported
    // choice leaves the current language, here Portuguese, in place.
    locale.setLocale(QLocale(QLocale::German));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(locale.languageCode(), QStringLiteral("pt"));
    EXPECT_FALSE(preferences.contains(QStringLiteral("selected_locale")));
}

TEST_F(LocaleProviderTest, AChoiceHoldsForThisRunWhenSavingItFails)
{
    PreferencesStore preferences(m_files.unwritablePath());
    LocaleProvider locale(preferences, QLocale(QLocale::Portuguese));
    QSignalSpy changed(&locale, &LocaleProvider::changed);

    // The save fails, yet the signal fires and the derived values move with the language: zh leads
    // to CN and so to CNY.
    locale.setLocale(QLocale(QLocale::Chinese));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(locale.languageCode(), QStringLiteral("zh"));
    EXPECT_EQ(locale.currencyCode(), QStringLiteral("CNY"));
}

} // namespace
} // namespace pellacorda
