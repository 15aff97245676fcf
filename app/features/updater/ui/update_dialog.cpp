/*
 * Asks whether to install an update, then shows the download and the restart step. The dialog
 * keeps no update state of its own: buttons call the provider, the provider signals a change, and
 * refresh() redraws everything from what it reports. Accepting runs a detached coroutine that
 * downloads and then starts the installer, and the restart button can start it as well. Callers of
 * show() share one dialog per window and resume when it is destroyed.
 */
#include "features/updater/ui/update_dialog.h"

#include "core/theme/theme_roles.h"
#include "core/utils/destroyed_awaiter.h"
#include "core/utils/detached_task.h"
#include "features/updater/application/update_provider.h"
#include "features/updater/domain/release_version.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace pellacorda {

QCoro::Task<> UpdateDialog::show(UpdateProvider &updates, QWidget *parent)
{
    // One dialog at a time: the badge, the login notices and the gate may all ask for it.
    QWidget *window = parent ? parent->window() : nullptr;
    // Without a parent there is no window to search, so a new dialog without a parent is made.
    QPointer<UpdateDialog> dialog = window ? window->findChild<UpdateDialog *>() : nullptr;
    if (dialog) {
        dialog->raise();
        dialog->activateWindow();
    } else {
        dialog = new UpdateDialog(updates, window);
        // Finishing leads to deletion, and deletion is what ends the wait below; without this
        // connection the callers would never resume. It also lets the next show() build a new
        // dialog.
        connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
        // open() returns at once, so the event loop goes on and the coroutine does the waiting,
        // where exec() would start a nested loop.
        dialog->open();
    }
    // A caller that found an existing dialog waits for that same one, so all of them resume
    // together.
    co_await untilDestroyed(dialog);
}

// The widgets are all created here and stay for the life of the dialog; the steps differ only in
// which of them refresh() shows.
UpdateDialog::UpdateDialog(UpdateProvider &updates, QWidget *parent)
    : QDialog(parent)
    , m_updates(updates)
    , m_title(new QLabel(this))
    , m_error(new QLabel(this))
    , m_progress(new QProgressBar(this))
    , m_progressText(new QLabel(this))
    , m_installing(new QLabel(QStringLiteral("Instalando e reiniciando..."), this))
    , m_declineButton(new QPushButton(QStringLiteral("Não"), this))
    , m_acceptButton(new QPushButton(QStringLiteral("Sim"), this))
    , m_restartButton(new QPushButton(QStringLiteral("Reiniciar Agora"), this))
{
    setObjectName(QStringLiteral("update_dialog"));
    setModal(true);
    // No close button in the title bar: the dialog goes only by its own answer.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setMinimumWidth(420);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    m_title->setObjectName(QStringLiteral("update_dialog_title"));
    m_title->setWordWrap(true);
    setTextRole(m_title, TextRole::titleLarge);
    layout->addWidget(m_title);

    m_error->setObjectName(QStringLiteral("update_dialog_error"));
    m_error->setWordWrap(true);
    setTextRole(m_error, TextRole::bodyMedium);
    setThemeRole(m_error, ThemeRole::errorText);
    layout->addWidget(m_error);
    m_progress->setObjectName(QStringLiteral("update_dialog_progress"));
    // The percentage stands in its own label under the bar.
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(8);
    layout->addWidget(m_progress);
    m_progressText->setObjectName(QStringLiteral("update_dialog_progress_text"));
    setTextRole(m_progressText, TextRole::bodyMedium);
    layout->addWidget(m_progressText);
    m_installing->setObjectName(QStringLiteral("update_dialog_installing"));
    setTextRole(m_installing, TextRole::bodyMedium);
    layout->addWidget(m_installing);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    m_declineButton->setObjectName(QStringLiteral("update_dialog_decline"));
    setButtonKind(m_declineButton, ButtonKind::outlined);
    m_acceptButton->setObjectName(QStringLiteral("update_dialog_accept"));
    setButtonKind(m_acceptButton, ButtonKind::filled);
    m_restartButton->setObjectName(QStringLiteral("update_dialog_restart"));
    setButtonKind(m_restartButton, ButtonKind::filled);
    actions->addWidget(m_declineButton);
    actions->addWidget(m_acceptButton);
    actions->addWidget(m_restartButton);
    layout->addLayout(actions);

    connect(m_declineButton, &QPushButton::clicked, this, [this] {
        // The provider learns of the refusal before the dialog ends. The qualified call runs
        // QDialog's own done(), whatever this class may override.
        m_updates.dismissUpdate();
        QDialog::done(QDialog::Rejected);
    });
    // A click handler cannot await, so the coroutine runs on its own and installNow() has to cope
    // with the dialog going away.
    connect(m_acceptButton, &QPushButton::clicked, this, [this] { runDetached(installNow()); });
    connect(m_restartButton, &QPushButton::clicked, this,
            [this] { m_updates.executeInstallerAndExit(); });
    // With the dialog as receiver, the connection ends when the dialog is destroyed. The direct
    // call below sets the first view, since no change may come for a while.
    connect(&m_updates, &ChangeNotifier::changed, this, &UpdateDialog::refresh);
    refresh();
}

QCoro::Task<> UpdateDialog::installNow()
{
    // The dialog can be destroyed while the download is awaited. The provider is therefore kept as
    // a local reference, because reading m_updates afterwards would go through a dead object, and
    // `self` tells whether the dialog is still there. If it is gone, or the download did not end
    // ready, nothing is started.
    QPointer<UpdateDialog> self(this);
    UpdateProvider &updates = m_updates;
    co_await updates.startDownloadAndInstall();
    if (self && updates.status() == UpdateStatus::readyToInstall)
        updates.executeInstallerAndExit();
}

void UpdateDialog::refresh()
{
    // Without update information the title is empty and each of the parts below is hidden.
    const std::optional<AppUpdateInfo> &info = m_updates.updateInfo();
    const UpdateStatus status = m_updates.status();
    const bool downloading = status == UpdateStatus::downloading;
    const bool ready = status == UpdateStatus::readyToInstall;
    const std::optional<QString> &error = m_updates.errorMessage();

    const QString title =
        info ? QStringLiteral("Deseja instalar a versão %1?").arg(versionCore(info->latestVersion))
             : QString();
    m_title->setText(title);
    setWindowTitle(title);
    m_error->setVisible(info && error.has_value());
    m_error->setText(error.value_or(QString()));
    m_progress->setVisible(info && downloading);
    m_progressText->setVisible(info && downloading);
    const double fraction = m_updates.downloadProgress();
    // The bar counts in thousandths and the text in whole percent: 0.256 sets the bar to 256 and
    // shows 26%.
    if (fraction > 0) {
        m_progress->setRange(0, 1000);
        m_progress->setValue(int(std::lround(fraction * 1000)));
    } else {
        m_progress->setRange(0, 0); // running without a value until the length is known
    }
    m_progressText->setText(QStringLiteral("Baixando... %1%").arg(std::lround(fraction * 100)));
    m_installing->setVisible(info && ready);

    // While downloading or ready neither answer is offered. In any other status, also after an
    // error, accepting is possible again, whereas declining is never offered for a mandatory
    // update.
    m_declineButton->setVisible(info && !info->isMandatory && !downloading && !ready);
    m_acceptButton->setVisible(info && !downloading && !ready);
    m_restartButton->setVisible(info && ready);
    // Hidden widgets take no room in the layout, so the size is fitted again after each change of
    // what is visible.
    adjustSize();
}

} // namespace pellacorda
