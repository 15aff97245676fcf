#include "features/issuer/ui/warning_banner.h"

#include "core/theme/application_theme.h"
#include "core/widgets/app_icon.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace pellacorda {
namespace {

// A signal colour with a meaning of its own, paler on the dark theme to stand out from it.
const QColor amber = QColor::fromRgb(0xB45309);
const QColor amberOnDark = QColor::fromRgb(0xFBBF24);

} // namespace

WarningBanner::WarningBanner(const QString &iconName, QWidget *parent)
    : QFrame(parent), m_iconName(iconName), m_icon(new QLabel(this)), m_text(new QLabel(this))
{
    setAttribute(Qt::WA_StyledBackground);
    // Style sheets name a class of a namespace awkwardly; a property names the banner.
    setProperty("warningBanner", true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(10);
    m_icon->setFixedSize(20, 20);
    layout->addWidget(m_icon, 0, Qt::AlignTop);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_text, 1);
    restyle();
    hide();
}

void WarningBanner::setMessage(const QString &text)
{
    m_text->setText(text);
    setVisible(!text.isEmpty());
}

QString WarningBanner::message() const
{
    return isHidden() ? QString() : m_text->text();
}

void WarningBanner::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

void WarningBanner::restyle()
{
    const QColor colour = ApplicationTheme::current().dark ? amberOnDark : amber;
    const QString sheet =
        QStringLiteral("QFrame[warningBanner=\"true\"] { background: rgba(%1,%2,%3,0.12);"
                       " border: 1px solid %4; border-radius: 8px; }"
                       " QLabel { color: %4; background: transparent; }")
            .arg(colour.red())
            .arg(colour.green())
            .arg(colour.blue())
            .arg(colour.name());
    // Applying a sheet changes the palette again; the same sheet must not start another round.
    if (styleSheet() == sheet)
        return;
    setStyleSheet(sheet);
    m_icon->setPixmap(appIcon(m_iconName, colour).pixmap(20, 20));
}

} // namespace pellacorda
