/*
 * Lays out an icon, two stacked wrapping texts and a slot for extra buttons in one row, and
 * colours the frame from a single tint. The constructor builds the row without any colour. setTint
 * then supplies the icon's pixmap and the frame's style sheet, and a later call replaces both.
 */
#include "core/widgets/tinted_box.h"

#include "core/theme/theme_roles.h"
#include "core/widgets/app_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace pellacorda {

TintedBox::TintedBox(QWidget *parent)
    : QFrame(parent)
    , m_icon(new QLabel(this))
    , m_title(new QLabel(this))
    , m_subtitle(new QLabel(this))
    , m_trailing(new QHBoxLayout)
{
    setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    m_icon->setFixedSize(28, 28);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title->setWordWrap(true);
    setTextRole(m_title, TextRole::titleSmall);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_subtitle->setWordWrap(true);
    setTextRole(m_subtitle, TextRole::bodySmall);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    row->addLayout(m_trailing);
}

void TintedBox::setTint(const QColor &colour, const QString &iconName)
{
    m_tint = colour;
    m_icon->setPixmap(appIcon(iconName, colour).pixmap(28, 28));
    // Fill and border are the tint at alpha 0.10 and 0.45; they go into the sheet as HexArgb
    // because the plain colour name would drop the alpha.
    QColor background = colour;
    background.setAlphaF(0.10f);
    QColor border = colour;
    border.setAlphaF(0.45f);
    // Only the box itself: its labels keep the theme's look.
    setStyleSheet(
        QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; "
                       "border-radius: 8px; }")
            .arg(objectName(), background.name(QColor::HexArgb), border.name(QColor::HexArgb)));
}

} // namespace pellacorda
