#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace pellacorda {

class LocaleProvider;

// The texts of one language, read once from ":/l10n/<language>.json" and looked up by key.
class AppLocalizations
{
public:
    // Values for the "{name}" places of a text, by name.
    using Values = QHash<QString, QString>;

    // "en", "es", "pt", "zh", in the order the application offers them.
    static const QStringList &supportedLanguages();
    static bool isSupported(const QString &languageCode);

    // The text set of a supported language; any other language is an ArgumentError.
    static const AppLocalizations &load(const QString &languageCode);

    // The text set active where `locale` is reachable, or none without it.
    static const AppLocalizations *of(const LocaleProvider *locale);

    // The text of `key` in `texts`; without a text set, the key's own fallback where it has one,
    // else the Portuguese text.
    static QString
    textOrFallback(const AppLocalizations *texts, const QString &key, const Values &values = {});

    const QString &languageCode() const { return m_languageCode; }
    // An unknown key reads as itself, so a missing text shows up instead of an empty label.
    QString text(const QString &key, const Values &values = {}) const;

private:
    AppLocalizations(QString languageCode, QHash<QString, QString> texts);
    static AppLocalizations fromResource(const QString &name);

    QString m_languageCode;
    QHash<QString, QString> m_texts;
};

} // namespace pellacorda
