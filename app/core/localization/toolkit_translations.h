#pragma once

#include <QString>

#include <memory>

class QTranslator;

namespace pellacorda {

// Qt's own texts (the standard buttons, the text fields' context menu, the file dialogs) in the
// chosen language, from the translations the Qt installation ships. English keeps Qt's own
// texts. Installed for the whole application while this object lives.
class ToolkitTranslations
{
public:
    ToolkitTranslations();
    ~ToolkitTranslations();
    ToolkitTranslations(const ToolkitTranslations &) = delete;
    ToolkitTranslations &operator=(const ToolkitTranslations &) = delete;

    // "pt", "es", "zh" or "en"; the open windows take the new texts at once.
    void apply(const QString &languageCode);

private:
    std::unique_ptr<QTranslator> m_translator;
    // The language of the installed translation; empty while Qt's own English texts show.
    QString m_installed;
};

} // namespace pellacorda
