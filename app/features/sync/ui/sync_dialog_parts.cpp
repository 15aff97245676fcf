#include "features/sync/ui/sync_dialog_parts.h"

#include "core/theme/theme_roles.h"
#include "core/utils/destroyed_awaiter.h"
#include "core/utils/provider_tree.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/snack_bar.h"
#include "features/auth/application/operator_session_provider.h"
#include "features/auth/domain/operator_failure.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace pellacorda {

SyncTintedBox::SyncTintedBox(QWidget *parent)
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

void SyncTintedBox::setTint(const QColor &colour, const QString &iconName)
{
    m_tint = colour;
    m_icon->setPixmap(appIcon(iconName, colour).pixmap(28, 28));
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

QLabel *syncNoticeLabel(const QString &objectName, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    setTextRole(label, TextRole::bodySmall);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    return label;
}

QToolButton *syncIconButton(const QString &icon, const QString &tooltip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(appIcon(icon, parent->palette().color(QPalette::WindowText)));
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    return button;
}

SyncCollapsibleSection::SyncCollapsibleSection(const QString &title,
                                               const QString &sectionName,
                                               const QString &toggleName,
                                               QWidget *parent)
    : QWidget(parent), m_toggle(new QToolButton(this)), m_content(new QWidget(this))
{
    setObjectName(sectionName);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_toggle->setObjectName(toggleName);
    m_toggle->setText(title);
    m_toggle->setCheckable(true);
    m_toggle->setAutoRaise(true);
    m_toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toggle->setArrowType(Qt::RightArrow);
    layout->addWidget(m_toggle);
    m_content->setVisible(false);
    layout->addWidget(m_content);
    connect(m_toggle, &QToolButton::toggled, this, [this](bool open) {
        m_toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_content->setVisible(open);
        window()->adjustSize();
    });
}

QCoro::Task<> openForAdministrator(ProviderTree &providers,
                                   QWidget *parent,
                                   const std::function<QDialog *()> &create)
{
    try {
        providers.read<OperatorSessionProvider>().requirePermission(
            OperatorPermission::administration);
    } catch (const OperatorFailure &refusal) {
        showSnackBar(parent, refusal.message(), {SnackBarKind::failure});
        co_return;
    }
    QPointer<QDialog> dialog = create();
    QObject::connect(dialog.data(), &QDialog::finished, dialog.data(), &QObject::deleteLater);
    dialog->open();
    co_await untilDestroyed(dialog);
}

} // namespace pellacorda
