/*
 * Builds the small widgets the sync dialogs share and lets those dialogs open only for operators
 * with the administration permission. The label, the button and the collapsible section belong to
 * the parent they are given. The opener checks the permission, opens the dialog and waits for its
 * destruction, so a caller that awaits it goes on after the dialog is gone.
 */
#include "features/sync/ui/sync_dialog_parts.h"

#include "core/theme/theme_roles.h"
#include "core/utils/destroyed_awaiter.h"
#include "core/utils/provider_tree.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/snack_bar.h"
#include "features/auth/application/operator_session_provider.h"
#include "features/auth/domain/operator_failure.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace pellacorda {

QLabel *syncNoticeLabel(const QString &objectName, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    setTextRole(label, TextRole::bodySmall);
    // QColor::name() gives #rrggbb without alpha, so SyncTint::warning becomes "color: #d97706;".
    label->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    return label;
}

QToolButton *syncIconButton(const QString &icon, const QString &tooltip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    // The icon colour is read from the parent's palette, so `parent` must not be null.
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
    // A new toggle is unchecked and emits nothing, so the closed state is set by hand, here and on
    // the content.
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
        // The check comes before `create`, so a refusal builds no dialog.
        providers.read<OperatorSessionProvider>().requirePermission(
            OperatorPermission::administration);
    } catch (const OperatorFailure &refusal) {
        showSnackBar(parent, refusal.message(), {SnackBarKind::failure});
        co_return;
    }
    QPointer<QDialog> dialog = create();
    // Accepting or rejecting emits finished, which schedules the deletion that the await below
    // waits for.
    QObject::connect(dialog.data(), &QDialog::finished, dialog.data(), &QObject::deleteLater);
    dialog->open();
    co_await untilDestroyed(dialog);
}

} // namespace pellacorda
