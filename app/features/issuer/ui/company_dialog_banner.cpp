/*
 * Draws a tinted strip with an icon and a text, and shows it while it has a text to carry. The
 * tone and the current theme choose one colour, which then drives the background tint, the border,
 * the text and the icon alike. The constructor styles the strip once, and later palette changes
 * style it again.
 */
#include "features/issuer/ui/company_dialog_banner.h"

#include "core/theme/application_theme.h"
#include "core/widgets/app_icon.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace pellacorda {
namespace {

// Signal colours with a meaning of their own, kept in both themes; only the tint behind the text
// follows the theme.
const QColor amber = QColor::fromRgb(0xB45309);
const QColor amberOnDark = QColor::fromRgb(0xFBBF24);

QColor toneColour(CompanyDialogBanner::Tone tone, bool dark)
{
    if (tone == CompanyDialogBanner::Tone::warning)
        return dark ? amberOnDark : amber;
    return ApplicationTheme::current().colors.error;
}

} // namespace

CompanyDialogBanner::CompanyDialogBanner(Tone tone, const QString &iconName, QWidget *parent)
    : QFrame(parent)
    , m_tone(tone)
    , m_iconName(iconName)
    , m_icon(new QLabel(this))
    , m_text(new QLabel(this))
{
    setAttribute(Qt::WA_StyledBackground);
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

void CompanyDialogBanner::setMessage(const QString &text)
{
    m_text->setText(text);
    setVisible(!text.isEmpty());
}

QString CompanyDialogBanner::message() const
{
    // isHidden() reads the banner's own flag, not whether its window is on screen, so a message
    // set before the dialog opens is already returned.
    return isHidden() ? QString() : m_text->text();
}

void CompanyDialogBanner::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

void CompanyDialogBanner::restyle()
{
    const QColor colour = toneColour(m_tone, ApplicationTheme::current().dark);
    // One arg() call replaces every %4, so border and text share a colour. Amber 0xB45309 gives
    // rgba(180,83,9,0.12) and #b45309.
    const QString sheet = QStringLiteral("CompanyDialogBanner { background: rgba(%1,%2,%3,0.12);"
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
    // A stylesheet does not recolour a pixmap, so the icon is drawn anew whenever the sheet has
    // changed.
    m_icon->setPixmap(appIcon(m_iconName, colour).pixmap(20, 20));
}

} // namespace pellacorda
