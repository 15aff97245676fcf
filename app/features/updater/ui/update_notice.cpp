/*
 * Builds a button that announces a waiting release in one of two looks and shows or hides itself
 * as the updater changes. The kind is fixed at construction and settles the object name, the style
 * sheet and later the wording. refresh() runs once at the end of the constructor and then on each
 * change signal, while a click starts the update dialog as a detached task.
 */
#include "features/updater/ui/update_notice.h"

#include "core/theme/application_theme.h"
#include "core/theme/theme_roles.h"
#include "core/utils/detached_task.h"
#include "features/updater/application/update_provider.h"
#include "features/updater/domain/release_version.h"
#include "features/updater/ui/update_dialog.h"

namespace pellacorda {

UpdateNotice::UpdateNotice(Kind kind, UpdateProvider &updates, QWidget *parent)
    : QPushButton(parent), m_kind(kind), m_updates(updates)
{
    setCursor(Qt::PointingHandCursor);
    if (kind == Kind::pill) {
        setObjectName(QStringLiteral("login_update_pill"));
        // Light on the brand blue, whatever the theme.
        setStyleSheet(QStringLiteral(
            "QPushButton#login_update_pill { color: #0B2A4A; background: #FFD54F;"
            " border: none; border-radius: 10px; padding: 2px 10px; font-weight: 600; }"));
    } else {
        setObjectName(QStringLiteral("login_update_box"));
        // The theme's colours are read once, here, and become plain text in the style sheet.
        const ThemeData &theme = ApplicationTheme::current();
        setStyleSheet(QStringLiteral("QPushButton#login_update_box { text-align: left;"
                                     " color: %1; background: %2; border: 1px solid %3;"
                                     " border-radius: 8px; padding: 10px 14px; }")
                          .arg(theme.colors.onPrimaryContainer.name(),
                               theme.colors.primaryContainer.name(), theme.colors.primary.name()));
    }
    connect(this, &QPushButton::clicked, this,
            [this] { runDetached(UpdateDialog::show(m_updates, this)); });
    connect(&m_updates, &ChangeNotifier::changed, this, &UpdateNotice::refresh);
    refresh();
}

void UpdateNotice::refresh()
{
    const std::optional<AppUpdateInfo> &info = m_updates.updateInfo();
    const bool shown =
        info && m_updates.status() == UpdateStatus::available && !m_updates.updateDismissed();
    setVisible(shown);
    // The release info may be empty up to this point; returning here is what makes the
    // dereferences below valid.
    if (!shown)
        return;
    // The pill passes the version through versionCore(), while the box shows latestVersion as it
    // stands.
    setText(m_kind == Kind::pill
                ? QStringLiteral("Atualizar para v") + versionCore(info->latestVersion)
                : QStringLiteral("Nova versão v") + info->latestVersion +
                      QStringLiteral(" disponível!\nClique para atualizar."));
}

} // namespace pellacorda
