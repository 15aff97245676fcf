/*
 * Builds the common frame of the dashboard cards and the placeholder shown when a card has no
 * data. The shell stacks an optional heading row over one content widget; the heading is created
 * by the first setHeading call, and a trailing control is accepted only after that. Icon name and
 * accent are remembered so that the icon can be drawn again when the palette changes. The
 * placeholder lays out its texts as labels but paints its badge by hand, placed from the title's
 * position.
 */
#include "features/dashboard/ui/dashboard_card_shell.h"

#include "core/theme/application_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/elided_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace pellacorda {
namespace {

// Shared by the layout and innerWidth, which must agree on it.
constexpr int cardMargin = 20;

} // namespace

DashboardCardShell::DashboardCardShell(QWidget *parent) : QFrame(parent)
{
    setThemeRole(this, ThemeRole::card);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(cardMargin, cardMargin, cardMargin, cardMargin);
    m_layout->setSpacing(16);
}

void DashboardCardShell::setHeading(const QString &title,
                                    const QString &subtitle,
                                    const QString &icon,
                                    std::optional<QColor> accent)
{
    // The row is built once; later calls only refresh its texts and icon, so a trailing control
    // survives a new heading.
    if (!m_heading) {
        m_heading = new QWidget(this);
        m_headingRow = new QHBoxLayout(m_heading);
        m_headingRow->setContentsMargins(0, 0, 0, 0);
        m_headingRow->setSpacing(12);
        m_icon = new QLabel(m_heading);
        m_icon->setFixedSize(36, 36);
        m_icon->setAlignment(Qt::AlignCenter);
        auto *titles = new QVBoxLayout;
        titles->setSpacing(2);
        m_title = new ElidedLabel(m_heading);
        m_title->setObjectName(QStringLiteral("card_title"));
        setTextRole(m_title, TextRole::titleMedium);
        m_subtitle = new ElidedLabel(m_heading);
        m_subtitle->setObjectName(QStringLiteral("card_subtitle"));
        setTextRole(m_subtitle, TextRole::bodySmall);
        titles->addWidget(m_title);
        titles->addWidget(m_subtitle);
        m_headingRow->addWidget(m_icon);
        // The stretch gives the titles all spare width, which pushes a trailing control to the
        // right edge.
        m_headingRow->addLayout(titles, 1);
        // Position 0 puts the heading on top even if the content was set first.
        m_layout->insertWidget(0, m_heading);
    }
    m_title->setFullText(title);
    setSubtitle(subtitle);
    m_iconName = icon;
    // An absent accent is stored as absent and resolved in restyleIcon, so it follows the primary
    // colour after a theme change.
    m_accent = accent;
    m_icon->setVisible(!icon.isEmpty());
    restyleIcon();
}

// Does nothing before the first setHeading. An empty subtitle is hidden, so it takes no height
// under the title.
void DashboardCardShell::setSubtitle(const QString &subtitle)
{
    if (!m_subtitle)
        return;
    m_subtitle->setFullText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

void DashboardCardShell::setTrailing(QWidget *trailing)
{
    // Before setHeading there is no row to hold the control, so it is not taken and stays with the
    // caller. Passing the present control again must return here, or it would be deleted and then
    // added.
    if (!m_heading || trailing == m_trailing)
        return;
    // The QPointer turns null if the control was destroyed elsewhere, and deleting null does
    // nothing. A null argument thus just removes the old control.
    delete m_trailing;
    m_trailing = trailing;
    if (trailing)
        m_headingRow->addWidget(trailing, 0, Qt::AlignVCenter);
}

// Needs no heading. The previous content is deleted, so callers must drop their pointers to it;
// setting the same widget again changes nothing, and null leaves the card without content.
void DashboardCardShell::setContent(QWidget *content)
{
    if (content == m_content)
        return;
    delete m_content;
    m_content = content;
    if (content)
        m_layout->addWidget(content, 1);
}

int DashboardCardShell::innerWidth() const
{
    // A card 300 wide gives 260; one narrower than both margins gives 0, not a negative width.
    return std::max(width() - 2 * cardMargin, 0);
}

void DashboardCardShell::changeEvent(QEvent *event)
{
    // The pixmap and the style sheet have their colours baked in, so a palette change does not
    // reach them by itself.
    if (event->type() == QEvent::PaletteChange)
        restyleIcon();
    QFrame::changeEvent(event);
}

void DashboardCardShell::restyleIcon()
{
    if (!m_icon || m_iconName.isEmpty())
        return;
    const QColor accent = m_accent.value_or(ApplicationTheme::current().colors.primary);
    QColor tint = accent;
    tint.setAlphaF(0.12);
    m_icon->setPixmap(appIcon(m_iconName, accent).pixmap(20, 20));
    // The ARGB form keeps the tint's alpha; the plain colour name would drop it and give a solid
    // background.
    m_icon->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 8px;").arg(tint.name(QColor::HexArgb)));
}

DashboardEmptyState::DashboardEmptyState(const QString &icon,
                                         const QString &title,
                                         const QString &message,
                                         QWidget *parent)
    : QWidget(parent), m_icon(icon)
{
    setObjectName(QStringLiteral("dashboard_empty_state"));
    setFixedHeight(230);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->setSpacing(6);
    layout->addStretch();
    // Keeps room above the title for the badge, which is no widget and so unknown to the layout.
    // The stretches at both ends centre the badge space and texts as one group.
    layout->addSpacing(64);
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("empty_state_title"));
    setTextRole(m_title, TextRole::titleSmall);
    m_message = new QLabel(message, this);
    m_message->setObjectName(QStringLiteral("empty_state_message"));
    setTextRole(m_message, TextRole::bodySmall);
    m_message->setWordWrap(true);
    for (QLabel *label : {m_title, m_message}) {
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    layout->addStretch();
}

QString DashboardEmptyState::title() const
{
    return m_title->text();
}

QString DashboardEmptyState::message() const
{
    return m_message->text();
}

void DashboardEmptyState::paintEvent(QPaintEvent *)
{
    // The badge stands above the title, in the space the layout keeps for it.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = ApplicationTheme::current().colors.primary;
    QColor tint = accent;
    tint.setAlphaF(ApplicationTheme::current().dark ? 0.22 : 0.10);
    // The 64 matches the spacing reserved in the constructor: a badge 52 high leaves 12 above the
    // title. Reading the title's position keeps them together when the message wraps to more
    // lines.
    const QRect badge(width() / 2 - 26, m_title->y() - 64, 52, 52);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawEllipse(badge);
    // Insetting the badge by 14 on each side leaves a 24-pixel square for the icon.
    appIcon(m_icon, accent).paint(&painter, badge.adjusted(14, 14, -14, -14));
}

} // namespace pellacorda
