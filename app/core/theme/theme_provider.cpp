/*
 * Holds the theme mode and announces a toggle after storing it, so listeners read the new mode.
 */
#include "core/theme/theme_provider.h"

namespace pellacorda {

ThemeProvider::ThemeProvider(ThemeMode mode, QObject *parent) : ChangeNotifier(parent), m_mode(mode)
{
}

void ThemeProvider::toggleTheme()
{
    m_mode = m_mode == ThemeMode::light ? ThemeMode::dark : ThemeMode::light;
    notifyListeners();
}

} // namespace pellacorda
