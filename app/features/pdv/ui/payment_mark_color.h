#pragma once

#include "core/theme/application_theme.h"

#include <QColor>

namespace pellacorda {

// The colour of the payment marks: navy, or the dark theme's blue, where navy would not show.
inline QColor paymentMarkColor()
{
    const ThemeData &theme = ApplicationTheme::current();
    return theme.dark ? theme.colors.primary : QColor(0x0A, 0x2B, 0x82);
}

} // namespace pellacorda
