#pragma once

#include <QColor>

namespace pellacorda::BrandColors {

// The brand's own colours, the same in both themes: the sidebar and app bars, the selected
// sidebar entry with its marker, and danger (errors, logout).
inline const QColor primaryBlue = QColor::fromRgba(0xFF0A2B82);
inline const QColor secondaryBlue = QColor::fromRgba(0xFF0575D7);
inline const QColor accentYellow = QColor::fromRgba(0xFFF1CC01);
inline const QColor dangerRed = QColor::fromRgba(0xFFDC3545);

} // namespace pellacorda::BrandColors
