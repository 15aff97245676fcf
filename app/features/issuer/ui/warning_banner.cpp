#include "features/issuer/ui/warning_banner.h"

#include "core/theme/application_theme.h"
#include "core/widgets/app_icon.h"

#include <QLabel>

namespace pellacorda {

WarningBanner::WarningBanner(const QString &iconName, QWidget *parent)
    : TintedBanner(parent), m_iconName(iconName)
{
    iconLabel()->setFixedSize(20, 20);
    restyle();
}

// A signal colour with a meaning of its own, paler on the dark theme to stand out from it.
QColor WarningBanner::tone() const
{
    return ApplicationTheme::current().dark ? QColor::fromRgb(0xFBBF24) : QColor::fromRgb(0xB45309);
}

void WarningBanner::toneChanged(const QColor &tone)
{
    iconLabel()->setPixmap(appIcon(m_iconName, tone).pixmap(20, 20));
}

} // namespace pellacorda
