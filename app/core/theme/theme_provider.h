#pragma once

#include "core/theme/theme_mode.h"
#include "core/utils/change_notifier.h"

namespace pellacorda {

// The theme mode in use. It is not saved: every start begins in light mode.
class ThemeProvider : public ChangeNotifier
{
    Q_OBJECT
public:
    explicit ThemeProvider(ThemeMode mode = ThemeMode::light, QObject *parent = nullptr);

    ThemeMode themeMode() const { return m_mode; }

    // Light becomes dark; dark and system become light.
    void toggleTheme();

private:
    ThemeMode m_mode;
};

} // namespace pellacorda
