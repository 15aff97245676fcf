/*
 * Reads each language's texts from a JSON resource into a hash and hands out shared, read-only
 * sets. load keeps the sets for the life of the program, so references to them stay valid. Lookups
 * go through text, which fills the named places; textOrFallback also serves callers that have no
 * set, from a separate fallback resource and then from Portuguese.
 */
#include "core/localization/app_localizations.h"

#include "core/domain/errors.h"
#include "core/localization/locale_provider.h"

#include <QFile>

#include <nlohmann/json.hpp>

namespace pellacorda {
namespace {

QString filled(QString text, const AppLocalizations::Values &values)
{
    // Replaces each "{name}" that has a value, wherever it occurs; a place without a value stays
    // as written.
    for (auto value = values.begin(); value != values.end(); ++value)
        text.replace(u'{' + value.key() + u'}', value.value());
    return text;
}

} // namespace

AppLocalizations::AppLocalizations(QString languageCode, QHash<QString, QString> texts)
    : m_languageCode(std::move(languageCode)), m_texts(std::move(texts))
{
}

AppLocalizations AppLocalizations::fromResource(const QString &name)
{
    QFile file(QStringLiteral(":/l10n/%1.json").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        throw StateError(QStringLiteral("Textos de %1 ausentes.").arg(name));
    // With exceptions turned off, broken JSON gives a discarded value, which is not an object and
    // so ends in the same StateError as a wrong top-level type.
    const auto json = nlohmann::ordered_json::parse(file.readAll().toStdString(), nullptr, false);
    if (!json.is_object())
        throw StateError(QStringLiteral("Textos de %1 ilegíveis.").arg(name));
    QHash<QString, QString> texts;
    for (const auto &[key, value] : json.items()) {
        // Entries that aren't strings are skipped, so their keys read as unknown.
        if (value.is_string())
            texts.insert(QString::fromStdString(key),
                         QString::fromStdString(value.get<std::string>()));
    }
    return AppLocalizations(name, std::move(texts));
}

// load has its own list of the same four languages; a new one must be added in both places, or
// isSupported would accept a code that load refuses.
const QStringList &AppLocalizations::supportedLanguages()
{
    static const QStringList languages = {QStringLiteral("en"), QStringLiteral("es"),
                                          QStringLiteral("pt"), QStringLiteral("zh")};
    return languages;
}

bool AppLocalizations::isSupported(const QString &languageCode)
{
    return supportedLanguages().contains(languageCode);
}

const AppLocalizations &AppLocalizations::load(const QString &languageCode)
{
    // The first call reads all four sets, whichever language it asks for, so one unreadable
    // resource fails every language. A static whose set-up throws is tried again on the next call.
    static const AppLocalizations english = fromResource(QStringLiteral("en"));
    static const AppLocalizations spanish = fromResource(QStringLiteral("es"));
    static const AppLocalizations portuguese = fromResource(QStringLiteral("pt"));
    static const AppLocalizations chinese = fromResource(QStringLiteral("zh"));
    if (languageCode == english.languageCode())
        return english;
    if (languageCode == spanish.languageCode())
        return spanish;
    if (languageCode == portuguese.languageCode())
        return portuguese;
    if (languageCode == chinese.languageCode())
        return chinese;
    throw ArgumentError(QStringLiteral("Idioma sem textos: \"%1\".").arg(languageCode));
}

const AppLocalizations *AppLocalizations::of(const LocaleProvider *locale)
{
    // The set belongs to the provider's current state; the null result is what sends
    // textOrFallback to its fallbacks.
    return locale ? &locale->localizations() : nullptr;
}

QString AppLocalizations::textOrFallback(const AppLocalizations *texts,
                                         const QString &key,
                                         const Values &values)
{
    if (texts)
        return texts->text(key, values);
    static const AppLocalizations fallbacks = fromResource(QStringLiteral("fallback"));
    // The key must be looked for first: text gives an unknown key back as itself, which would hide
    // the Portuguese text.
    if (fallbacks.m_texts.contains(key))
        return fallbacks.text(key, values);
    return load(QStringLiteral("pt")).text(key, values);
}

QString AppLocalizations::text(const QString &key, const Values &values) const
{
    // filled works on its own copy, so the stored text keeps its places for the next call.
    return filled(m_texts.value(key, key), values);
}

} // namespace pellacorda
