#pragma once

#include "core/theme/theme_data.h"

#include <QObject>
#include <QPointer>

namespace pellacorda {

class ThemeProvider;

// The look of the whole application. `apply` sets the style, palette, base font and style sheet
// at once, without a transition: every widget restyles, and widgets that paint themselves get a
// palette change event and read `current()` again. An instance keeps the application in the
// theme of a theme state's mode for as long as it lives.
class ApplicationTheme : public QObject
{
    Q_OBJECT
public:
    // Applies the theme of `themeState`'s mode now and after each change. Without a theme state
    // (or in the system mode) the desktop's choice holds.
    explicit ApplicationTheme(ThemeProvider *themeState, QObject *parent = nullptr);

    static void apply(const ThemeData &theme);
    // The theme last applied; the light theme before any.
    static const ThemeData &current();
    // Whether the desktop is dark, as its palette showed before the first theme replaced it.
    static bool desktopIsDark();
    // Whether a palette shows light text on a dark window.
    static bool isDark(const QPalette &palette);

private:
    void applyMode();

    QPointer<ThemeProvider> m_themeState;
};

} // namespace pellacorda
