#pragma once

#include "core/theme/brand_colors.h"

#include <QString>

namespace pellacorda {

// Style sheets of the catalog screens' messages, on the brand's colours.
inline QString errorTextStyle()
{
    return QStringLiteral("color: %1;").arg(BrandColors::dangerRed.name());
}

// A warning that is no error: the brand's danger colour would overstate it.
inline QString warningTextStyle()
{
    return QStringLiteral("color: #B26A00;");
}

inline QString errorBannerStyle()
{
    QColor background = BrandColors::dangerRed;
    background.setAlpha(28);
    return QStringLiteral("QLabel { color: %1; background: %2; padding: 8px; border-radius: 6px; }")
        .arg(BrandColors::dangerRed.name(), background.name(QColor::HexArgb));
}

} // namespace pellacorda
