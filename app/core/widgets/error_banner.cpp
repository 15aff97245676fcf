/*
 * Shows an error strip that grows from zero to its natural height when a message arrives while it
 * is hidden.
 */
#include "core/widgets/error_banner.h"

#include "core/theme/application_theme.h"

#include <QLabel>
#include <QPropertyAnimation>

namespace pellacorda {

ErrorBanner::ErrorBanner(QWidget *parent)
    : TintedBanner(parent), m_opening(new QPropertyAnimation(this, "maximumHeight", this))
{
    iconLabel()->setText(QStringLiteral("⚠"));
    m_opening->setDuration(300);
    m_opening->setEasingCurve(QEasingCurve::OutCubic);
    // Lifts the height cap the animation leaves behind, so a longer message can still grow the
    // banner.
    connect(m_opening, &QPropertyAnimation::finished, this,
            [this] { setMaximumHeight(QWIDGETSIZE_MAX); });
    restyle();
}

void ErrorBanner::showMessage(const QString &text)
{
    // Read before the text is set; a banner already open changes its message without animating.
    const bool opening = !text.isEmpty() && isHidden();
    setText(text);
    if (opening) {
        m_opening->stop();
        m_opening->setStartValue(0);
        m_opening->setEndValue(qMax(sizeHint().height(), 48));
        m_opening->start();
    }
}

QColor ErrorBanner::tone() const
{
    return ApplicationTheme::current().colors.error;
}

} // namespace pellacorda
