/*
 * Puts a question and two checks for running work in front of the account's sign-out. The flow is
 * one coroutine: it tests the state, enters the window in a shared set, waits for the message box,
 * and then tests the state again, because the event loop ran meanwhile. A scoped object owns the
 * entry in the set, so each way out of the coroutine frees the window for a later question.
 */
#include "main/confirm_logout.h"

#include "core/domain/errors.h"
#include "core/logging/app_logger.h"
#include "core/theme/theme_roles.h"
#include "core/utils/provider_tree.h"
#include "core/widgets/snack_bar.h"
#include "features/auth/application/auth_provider.h"
#include "features/cash_register/application/cash_register_provider.h"
#include "features/pdv/application/pdv_provider.h"
#include "features/pdv/domain/sale_cancellation_activity.h"
#include "features/sync/application/sync_provider.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSet>

#include <qcoro/qcorosignal.h>

namespace pellacorda {
namespace {

// The windows that show a logout confirmation right now.
QSet<const QWidget *> &windowsAsking()
{
    // Created at the first call and shared by all later ones; the pointers are only keys and are
    // never dereferenced.
    static QSet<const QWidget *> windows;
    return windows;
}

// Keeps the window in the set while its confirmation is open, however the flow ends.
class AskingWindow
{
public:
    explicit AskingWindow(const QWidget *window) : m_window(window)
    {
        windowsAsking().insert(window);
    }
    // Removal compares the pointer value alone, so it works even when the window was destroyed
    // while the question was open.
    ~AskingWindow() { windowsAsking().remove(m_window); }
    // A copy would take the window out of the set while its question is still open.
    AskingWindow(const AskingWindow &) = delete;
    AskingWindow &operator=(const AskingWindow &) = delete;

private:
    const QWidget *m_window;
};

bool isPending(ProviderTree &providers)
{
    return hasPendingOperation(providers.find<CashRegisterProvider>(),
                               providers.find<PdvProvider>(),
                               providers.find<SaleCancellationActivity>());
}

void refuseWhilePending(QWidget *messenger)
{
    if (messenger)
        showSnackBar(messenger, QStringLiteral("Aguarde a operação atual antes de sair."),
                     {.kind = SnackBarKind::warning, .durationMs = 4000});
}

} // namespace

// Each null test guards the calls behind it. With no cash holder and a checkout in progress the
// result is true whatever the history says; three null holders give false.
bool hasPendingOperation(const CashRegisterProvider *cash,
                         const PdvProvider *pdv,
                         const SaleCancellationActivity *history)
{
    return (cash && (cash->isLoading() || cash->isOutputBusy())) ||
           (pdv && (pdv->isProcessing() || pdv->isCheckoutInProgress())) ||
           (history && history->isCancelling());
}

QCoro::Task<> confirmCompanyLogout(QWidget *context, ProviderTree &providers)
{
    AuthProvider *auth = providers.find<AuthProvider>();
    // The top-level window is the key, so two widgets of the same window share one question.
    const QWidget *window = context->window();
    if (!auth || windowsAsking().contains(window) || auth->isLoading() || !auth->user())
        co_return;
    if (isPending(providers)) {
        refuseWhilePending(context);
        co_return;
    }
    SyncProvider *sync = providers.find<SyncProvider>();
    // Copied before the wait, to be compared afterwards with whoever is signed in then.
    const QString userId = auth->user()->userId;
    // Entered before the coroutine first suspends, so a second request arriving during the
    // question already finds the window in the set.
    const AskingWindow asking(window);

    // The box is a child of the context widget and is deleted with it, hence the guarded pointer.
    QPointer<QMessageBox> dialog = new QMessageBox(
        QMessageBox::Question, QStringLiteral("Sair do sistema"),
        QStringLiteral("Deseja realmente sair do sistema?"), QMessageBox::NoButton, context);
    QPushButton *no = dialog->addButton(QStringLiteral("Não"), QMessageBox::RejectRole);
    no->setObjectName(QStringLiteral("logout_no"));
    setButtonKind(no, ButtonKind::outlined);
    QPushButton *yes = dialog->addButton(QStringLiteral("Sim"), QMessageBox::AcceptRole);
    yes->setObjectName(QStringLiteral("logout_yes"));
    setButtonKind(yes, ButtonKind::filled);
    dialog->setDefaultButton(no);
    dialog->setEscapeButton(no);
    // Any way of closing it other than "Sim" answers no.
    bool answeredYes = false;
    // The flag lives in the coroutine frame, which outlasts the wait; buttonClicked comes before
    // finished, so the flag is settled on resuming.
    QObject::connect(dialog.data(), &QMessageBox::buttonClicked, dialog.data(),
                     [&answeredYes, yes](QAbstractButton *button) { answeredYes = button == yes; });
    QPointer<QWidget> messenger(context);
    dialog->open();
    no->setFocus();
    QDialog *const shown = dialog.data();
    co_await qCoro(shown, &QDialog::finished);
    if (dialog)
        dialog->deleteLater();

    if (!answeredYes || !messenger || !auth->user() || auth->user()->userId != userId)
        co_return;
    // An operation may have started while the question waited.
    if (isPending(providers)) {
        refuseWhilePending(messenger);
        co_return;
    }
    try {
        // If this throws, the cloud session is not cleared and no success is logged.
        co_await auth->logout();
        // The cloud session belongs to the account that just left.
        if (sync)
            sync->clearSession(false);
        AppLogger::instance().info(QStringLiteral("AUTH"),
                                   QStringLiteral("Logout da conta concluído com sucesso."));
    } catch (const std::exception &failure) {
        AppLogger::instance().error(QStringLiteral("AUTH"),
                                    QStringLiteral("Falha ao encerrar sessão da conta."),
                                    displayTextOf(failure));
        // Signing out was another wait, during which the widget may have been destroyed.
        if (messenger) {
            showSnackBar(messenger,
                         QStringLiteral("Não foi possível encerrar o acesso com segurança. "
                                        "Tente novamente."),
                         {SnackBarKind::failure});
        }
    }
}

} // namespace pellacorda
