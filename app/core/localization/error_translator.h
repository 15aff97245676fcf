#pragma once

#include <QString>

namespace pellacorda {

class AppLocalizations;

// Turns the text of a caught failure into the message a screen shows: a fixed Portuguese message
// for a broken secure connection or a lost network, the message of the first known ERROR_ code the
// text contains, in the language of `texts`, else the text itself cleaned of failure prefixes.
class ErrorTranslator
{
public:
    ErrorTranslator() = delete;

    // `texts` is the active text set, or none where no language is known.
    static QString translate(const AppLocalizations *texts, const QString &text);
};

} // namespace pellacorda
