#include "core/widgets/tinted_banner.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace pellacorda {

TintedBanner::TintedBanner(QWidget *parent)
    : QFrame(parent), m_icon(new QLabel(this)), m_text(new QLabel(this))
{
    setAttribute(Qt::WA_StyledBackground);
    // A style sheet's type selector does not name a class of a namespace: a property names the
    // banner.
    setProperty("tintedBanner", true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(10);
    layout->addWidget(m_icon, 0, Qt::AlignTop);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_text, 1);
    hide();
}

void TintedBanner::setText(const QString &text)
{
    m_text->setText(text);
    setVisible(!text.isEmpty());
}

QString TintedBanner::message() const
{
    return isHidden() ? QString() : m_text->text();
}

void TintedBanner::toneChanged(const QColor &) {}

void TintedBanner::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

void TintedBanner::restyle()
{
    const QColor colour = tone();
    const QString sheet =
        QStringLiteral("QFrame[tintedBanner=\"true\"] { background: rgba(%1,%2,%3,0.12);"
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
    toneChanged(colour);
}

} // namespace pellacorda
