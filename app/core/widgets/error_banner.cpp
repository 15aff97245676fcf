#include "core/widgets/error_banner.h"

#include "core/theme/application_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>

namespace pellacorda {

ErrorBanner::ErrorBanner(QWidget *parent)
    : QFrame(parent)
    , m_icon(new QLabel(this))
    , m_text(new QLabel(this))
    , m_opening(new QPropertyAnimation(this, "maximumHeight", this))
{
    setAttribute(Qt::WA_StyledBackground);
    // A style sheet's type selector does not name a class of a namespace: a property names the
    // banner.
    setProperty("errorBanner", true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(10);
    m_icon->setText(QStringLiteral("⚠"));
    m_icon->setAlignment(Qt::AlignTop);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_icon);
    layout->addWidget(m_text, 1);
    m_opening->setDuration(300);
    m_opening->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_opening, &QPropertyAnimation::finished, this,
            [this] { setMaximumHeight(QWIDGETSIZE_MAX); });
    restyle();
    hide();
}

void ErrorBanner::showMessage(const QString &text)
{
    const bool opening = !text.isEmpty() && isHidden();
    m_text->setText(text);
    setVisible(!text.isEmpty());
    if (opening) {
        m_opening->stop();
        m_opening->setStartValue(0);
        m_opening->setEndValue(qMax(sizeHint().height(), 48));
        m_opening->start();
    }
}

QString ErrorBanner::message() const
{
    return isHidden() ? QString() : m_text->text();
}

void ErrorBanner::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

void ErrorBanner::restyle()
{
    const QColor error = ApplicationTheme::current().colors.error;
    QColor tint = error;
    tint.setAlphaF(0.12);
    const QString sheet =
        QStringLiteral(
            "QFrame[errorBanner=\"true\"] { background: rgba(%1,%2,%3,%4); border: 1px solid %5;"
            " border-radius: 8px; } QLabel { color: %5; background: transparent; }")
            .arg(tint.red())
            .arg(tint.green())
            .arg(tint.blue())
            .arg(tint.alphaF())
            .arg(error.name());
    // Applying a sheet changes the palette again; the same sheet must not start another round.
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
}

} // namespace pellacorda
