/*
 * Checks the JSON text sets built into the resources and the lookup that reads them. One test
 * compares the keys of the files directly; the others go through AppLocalizations, first with a
 * loaded language and then with none, where a fallback text must appear. The last one fixes which
 * language codes are accepted and what happens to others.
 */
#include "core/localization/app_localizations.h"

#include "core/domain/errors.h"

#include <QFile>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>

namespace pellacorda {
namespace {

// Returns a sorted set, so the order of the texts in a file does not affect a comparison.
std::set<std::string> keysOf(const QString &resource)
{
    QFile file(resource);
    // EXPECT is used because ASSERT needs a function that returns nothing. If the file does not
    // open, the empty text then makes parse throw, which fails the test as well.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << resource.toStdString();
    const auto json = nlohmann::ordered_json::parse(file.readAll().toStdString());
    std::set<std::string> keys;
    for (const auto &[key, value] : json.items()) {
        // A nested object or a number would still have a key and go unnoticed in the comparison of
        // sets, so the kind of each value is checked here.
        EXPECT_TRUE(value.is_string()) << key;
        keys.insert(key);
    }
    return keys;
}

TEST(AppLocalizationsTest, EveryLanguageHasEveryText)
{
    // Portuguese is the reference for the other languages. Comparing for equality catches a
    // missing key as well as one that exists in a translation alone.
    const std::set<std::string> portuguese = keysOf(QStringLiteral(":/l10n/pt.json"));
    for (const QString &language : AppLocalizations::supportedLanguages()) {
        SCOPED_TRACE(language.toStdString());
        EXPECT_EQ(keysOf(QStringLiteral(":/l10n/%1.json").arg(language)), portuguese);
    }
    // The fallback file may hold fewer texts than the languages do, so it is only checked for keys
    // that Portuguese lacks.
    for (const std::string &key : keysOf(QStringLiteral(":/l10n/fallback.json")))
        EXPECT_TRUE(portuguese.count(key)) << key;
}

TEST(AppLocalizationsTest, TextsOfEachLanguageWithTheirValuesFilledIn)
{
    struct Row
    {
        const char *name;
        QString language;
        QString key;
        AppLocalizations::Values values;
        QString text;
    };
    // Values are put in as ready text: "1.234,50" shows up unchanged even in the English sentence,
    // and the R$ before it belongs to the translation. An unknown key comes back as itself, so a
    // missing text shows on screen as its key instead of as a blank.
    const Row rows[] = {
        {"Portuguese tab",
         QStringLiteral("pt"),
         QStringLiteral("home_tab_pdv"),
         {},
         QStringLiteral("PDV")},
        {"Chinese tab",
         QStringLiteral("zh"),
         QStringLiteral("home_tab_pdv"),
         {},
         QStringLiteral("销售点 (POS)")},
        {"Spanish has no word of its own for stock",
         QStringLiteral("es"),
         QStringLiteral("products_column_stock"),
         {},
         QStringLiteral("Stock")},
        {"Chinese uses the English e-mail hint",
         QStringLiteral("zh"),
         QStringLiteral("login_email_hint"),
         {},
         QStringLiteral("youremail@example.com")},
        {"a line break in the tagline",
         QStringLiteral("en"),
         QStringLiteral("login_tagline"),
         {},
         QStringLiteral("The ultimate solution for your offline-first POS.\nManage sales, cash "
                        "register and products with agility.")},
        {"a count in Portuguese",
         QStringLiteral("pt"),
         QStringLiteral("products_found"),
         {{QStringLiteral("count"), QStringLiteral("3")}},
         QStringLiteral("3 itens encontrados")},
        {"a count inside the Chinese text",
         QStringLiteral("zh"),
         QStringLiteral("products_found"),
         {{QStringLiteral("count"), QStringLiteral("3")}},
         QStringLiteral("找到 3 个项目")},
        {"an amount in reais reads R$ in English too",
         QStringLiteral("en"),
         QStringLiteral("sale_completed"),
         {{QStringLiteral("total"), QStringLiteral("1.234,50")}},
         QStringLiteral("Sale successfully completed! Total: R$ 1.234,50")},
        {"and in Spanish",
         QStringLiteral("es"),
         QStringLiteral("sale_change"),
         {{QStringLiteral("change"), QStringLiteral("5,00")}},
         QStringLiteral(" (Cambio: R$ 5,00)")},
        {"and in Chinese",
         QStringLiteral("zh"),
         QStringLiteral("sale_change"),
         {{QStringLiteral("change"), QStringLiteral("5,00")}},
         QStringLiteral(" (找零：R$ 5,00)")},
        {"an unknown key reads as itself",
         QStringLiteral("pt"),
         QStringLiteral("no_such_text"),
         {},
         QStringLiteral("no_such_text")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const AppLocalizations &texts = AppLocalizations::load(row.language);
        // Makes sure that the requested language was loaded, which the row for the unknown key
        // could not show, as its text is the same in any language.
        EXPECT_EQ(texts.languageCode(), row.language);
        EXPECT_EQ(texts.text(row.key, row.values), row.text);
    }
}

TEST(AppLocalizationsTest, WithoutATextSetTheFallbackOrThePortugueseText)
{
    struct Row
    {
        QString key;
        AppLocalizations::Values values;
        QString text;
    };
    // A value that the text has no place for is ignored: sale_completed is given a total, but the
    // expected text does not show it. sale_change does have a place, and its value is filled in
    // without a text set too.
    const Row rows[] = {
        {QStringLiteral("home_welcome_back"), {}, QStringLiteral("Bem-vindo!")},
        {QStringLiteral("login_or"), {}, QStringLiteral("OU")},
        {QStringLiteral("sale_completed"),
         {{QStringLiteral("total"), QStringLiteral("9,90")}},
         QStringLiteral("Venda concluída!")},
        {QStringLiteral("home_tab_pdv"), {}, QStringLiteral("PDV")},
        {QStringLiteral("sale_change"),
         {{QStringLiteral("change"), QStringLiteral("0,10")}},
         QStringLiteral(" (Troco: R$ 0,10)")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.key.toStdString());
        EXPECT_EQ(AppLocalizations::textOrFallback(nullptr, row.key, row.values), row.text);
    }
    // With a text set present its own text wins over the fallback, here "Welcome back!" over
    // "Bem-vindo!".
    EXPECT_EQ(AppLocalizations::textOrFallback(&AppLocalizations::load(QStringLiteral("en")),
                                               QStringLiteral("home_welcome_back")),
              QStringLiteral("Welcome back!"));
}

TEST(AppLocalizationsTest, OnlyTheFourLanguagesHaveTexts)
{
    // The lists are compared in order, so a change in the order of the languages fails here too.
    EXPECT_EQ(AppLocalizations::supportedLanguages(),
              (QStringList{QStringLiteral("en"), QStringLiteral("es"), QStringLiteral("pt"),
                           QStringLiteral("zh")}));
    EXPECT_TRUE(AppLocalizations::isSupported(QStringLiteral("zh")));
    // Codes are matched by exact case, so a caller has to pass "pt" in lower case.
    EXPECT_FALSE(AppLocalizations::isSupported(QStringLiteral("PT")));
    // An unknown language is an error for load and does not quietly turn into another language.
    EXPECT_THROW(AppLocalizations::load(QStringLiteral("de")), ArgumentError);
    // The null result can go straight into textOrFallback, which takes null to mean that no text
    // set is there.
    EXPECT_EQ(AppLocalizations::of(nullptr), nullptr);
}

} // namespace
} // namespace pellacorda
