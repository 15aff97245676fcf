/*
 * Keeps at most one Qt translator installed in the application and swaps it when the language
 * changes. The two members change together: both are set after a successful load and both are
 * empty otherwise.
 */
#include "core/localization/toolkit_translations.h"

#include "core/logging/app_logger.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace pellacorda {
namespace {

// The name Qt's translation files give each language the program offers; English has none.
QString translationSuffix(const QString &languageCode)
{
    if (languageCode == QLatin1String("pt"))
        return QStringLiteral("pt_BR");
    if (languageCode == QLatin1String("es"))
        return QStringLiteral("es");
    if (languageCode == QLatin1String("zh"))
        return QStringLiteral("zh_CN");
    return QString();
}

} // namespace

ToolkitTranslations::ToolkitTranslations() = default;

ToolkitTranslations::~ToolkitTranslations()
{
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator.get());
}

void ToolkitTranslations::apply(const QString &languageCode)
{
    const QString suffix = translationSuffix(languageCode);
    // A language without a suffix counts as empty here, so "en" with nothing installed returns at
    // once, as does a repeat of the installed language.
    if ((suffix.isEmpty() ? QString() : languageCode) == m_installed)
        return;
    if (m_translator) {
        QCoreApplication::removeTranslator(m_translator.get());
        m_translator.reset();
    }
    // Cleared before loading, so after a failed load the next call for the same language tries
    // again.
    m_installed.clear();
    if (suffix.isEmpty())
        return;
    auto translator = std::make_unique<QTranslator>();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QStringLiteral("qtbase_") + suffix, folder)) {
        AppLogger::instance().warning(
            QStringLiteral("LOCALE"),
            QStringLiteral("Traduções do Qt para %1 não encontradas em %2; os textos do Qt "
                           "ficam em inglês.")
                .arg(suffix, folder));
        return;
    }
    // The application does not take ownership, so the object must stay alive in m_translator for
    // as long as it is installed.
    QCoreApplication::installTranslator(translator.get());
    m_translator = std::move(translator);
    m_installed = languageCode;
}

} // namespace pellacorda
