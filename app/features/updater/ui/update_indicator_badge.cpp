/*
 * Keeps a small widget in step with the updater: each change signal runs refresh(), which reads
 * the provider's state afresh and decides what is visible. The spinner and the button depend on
 * different statuses, so at most one of them shows. A click starts the dialog as a detached task,
 * and nothing here waits for its result.
 */
#include "features/updater/ui/update_indicator_badge.h"

#include "core/theme/theme_roles.h"
#include "core/utils/detached_task.h"
#include "features/updater/application/update_provider.h"
#include "features/updater/domain/release_version.h"
#include "features/updater/ui/update_dialog.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>

namespace pellacorda {

UpdateIndicatorBadge::UpdateIndicatorBadge(UpdateProvider *updates, QWidget *parent)
    : QWidget(parent)
    , m_updates(updates)
    , m_spinner(new QProgressBar(this))
    , m_button(new QPushButton(this))
{
    setObjectName(QStringLiteral("update_indicator_badge"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_spinner->setObjectName(QStringLiteral("update_indicator_spinner"));
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(48, 4);
    layout->addWidget(m_spinner, 0, Qt::AlignVCenter);
    m_button->setObjectName(QStringLiteral("update_indicator_button"));
    setButtonKind(m_button, ButtonKind::chip);
    m_button->setCheckable(false);
    layout->addWidget(m_button);
    if (m_updates) {
        connect(m_button, &QPushButton::clicked, this,
                [this] { runDetached(UpdateDialog::show(*m_updates, window())); });
        connect(m_updates, &ChangeNotifier::changed, this, &UpdateIndicatorBadge::refresh);
    }
    // No signal has arrived yet, so the starting state is read here. Without a provider this is
    // the only call, and it hides the badge.
    refresh();
}

void UpdateIndicatorBadge::refresh()
{
    const UpdateStatus status = m_updates ? m_updates->status() : UpdateStatus::idle;
    const bool offers = m_updates && status == UpdateStatus::available &&
                        !m_updates->updateDismissed() && m_updates->updateInfo();
    m_spinner->setVisible(m_updates && status == UpdateStatus::checking);
    m_button->setVisible(offers);
    if (offers)
        m_button->setText(QStringLiteral("Atualização v") +
                          versionCore(m_updates->updateInfo()->latestVersion));
    // isVisibleTo() tells whether the spinner would show if the badge did. isVisible() is false
    // while the badge itself is hidden, so with it a hidden badge would not come back for a check.
    setVisible(m_spinner->isVisibleTo(this) || offers);
}

} // namespace pellacorda
