#pragma once

#include "core/theme/theme_data.h"
#include "core/theme/theme_mode.h"

namespace pellacorda {

// The application's two themes. Each call builds a new description; building one also loads the
// shipped fonts, so the Qt application must exist.
class AppTheme
{
public:
    static ThemeData lightTheme();
    static ThemeData darkTheme();
    // The theme `mode` stands for; `system` takes the dark one when the desktop is dark.
    static ThemeData forMode(ThemeMode mode, bool systemIsDark);
};

} // namespace pellacorda
