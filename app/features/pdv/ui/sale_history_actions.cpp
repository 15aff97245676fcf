/*
 * Runs the two reprint flows of the sales history, one for the receipt and one for the production
 * ticket, as coroutines that go on after the click that started them. Each one checks that it may
 * start, asks the operator, awaits the provider and reports the outcome in a snack bar. The widget
 * underneath can be destroyed in the meantime, so it is watched through a QPointer and tested
 * again after each wait. The ticket flow also enters its sale in a process-wide set, which keeps a
 * second confirmation for the same sale from opening.
 */
#include "features/pdv/ui/sale_history_actions.h"

#include "core/theme/theme_roles.h"
#include "core/widgets/snack_bar.h"
#include "features/pdv/application/sales_history_provider.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSet>

#include <qcoro/qcorosignal.h>

namespace pellacorda {
namespace {

constexpr std::chrono::seconds lostAttemptWindow{300};

// The sales whose second-copy confirmation is open, in this process.
QSet<QString> &confirmingProductionSaleIds()
{
    static QSet<QString> ids;
    return ids;
}

// Keeps the sale among those being confirmed however the flow ends.
class ConfirmingSale
{
public:
    explicit ConfirmingSale(QString saleId) : m_saleId(std::move(saleId)) {}
    // Runs when the coroutine lets go of its locals, so a refusal, a failure and a success all
    // release the sale without a call of their own.
    ~ConfirmingSale() { confirmingProductionSaleIds().remove(m_saleId); }
    // A copy would take the id out of the set as soon as it died, while the original flow was
    // still going on.
    ConfirmingSale(const ConfirmingSale &) = delete;
    ConfirmingSale &operator=(const ConfirmingSale &) = delete;

private:
    QString m_saleId;
};

QCoro::Task<bool> confirmSecondCopy(QWidget *context, const ProductionOrder &ticket)
{
    QString text = QStringLiteral("Será enviada uma SEGUNDA VIA da comanda original. Confira a "
                                  "cozinha antes de confirmar para evitar produção duplicada.");
    // A ticket still marked as printing gets this far only once its attempt has outlived the 300
    // second window, because the caller turns away the earlier ones.
    if (ticket.status() == QStringLiteral("uncertain") ||
        ticket.status() == QStringLiteral("printing"))
        text += QStringLiteral("\n\nO envio anterior é incerto ou foi interrompido. A primeira via "
                               "pode já ter sido impressa. Há risco de duplicidade.");
    QPointer<QMessageBox> dialog =
        new QMessageBox(QMessageBox::Warning, QStringLiteral("Reimprimir Comanda"), text,
                        QMessageBox::NoButton, context);
    dialog->setObjectName(QStringLiteral("production_reprint_dialog"));
    QPushButton *cancel = dialog->addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
    setButtonKind(cancel, ButtonKind::outlined);
    QPushButton *confirm =
        dialog->addButton(QStringLiteral("Confirmar SEGUNDA VIA"), QMessageBox::AcceptRole);
    confirm->setObjectName(QStringLiteral("confirm_production_reprint"));
    // Enter and Escape both land on the cancel button, so a stray key does not send a duplicate to
    // the kitchen.
    dialog->setDefaultButton(cancel);
    dialog->setEscapeButton(cancel);
    bool yes = false;
    QObject::connect(dialog.data(), &QMessageBox::buttonClicked, dialog.data(),
                     [&yes, confirm](QAbstractButton *button) { yes = button == confirm; });
    // Returns at once and leaves the event loop running; the answer comes with the finished signal
    // awaited below.
    dialog->open();
    QDialog *const shown = dialog.data();
    co_await qCoro(shown, &QDialog::finished);
    // The dialog is a child of the context and may have been destroyed with it during the wait,
    // which leaves this pointer null.
    if (dialog)
        dialog->deleteLater();
    co_return yes;
}

} // namespace

bool productionReprintBlocked(const SalesHistoryProvider &history,
                              const Sale &sale,
                              const ProductionOrder &ticket)
{
    if (sale.saleStatus() == SaleState::cancelled)
        return true;
    if (history.productionPrintingSaleIds().contains(sale.id()))
        return true;
    if (ticket.status() != QStringLiteral("printing"))
        return false;
    // Without a start time the age of the attempt cannot be worked out, so it counts as still
    // running.
    if (!ticket.printingStartedAt())
        return true;
    // An attempt begun 299 seconds ago still blocks, one begun exactly 300 seconds ago no longer
    // does. A start that lies ahead of the current time gives a negative difference and blocks as
    // well.
    return history.now() - *ticket.printingStartedAt() < lostAttemptWindow;
}

QCoro::Task<> reprintSale(QWidget *context, SalesHistoryContext with, QString saleId)
{
    if (with.history.isReprinting())
        co_return;
    QPointer<QWidget> screen(context);
    const std::optional<ReceiptOutputChoice> choice = with.chooseOutput(context, true);
    if (!choice || !screen)
        co_return;
    // Stays empty when the reprint throws as well as when it returns no text; both end in the
    // failure notice below.
    std::optional<QString> outcome;
    try {
        const bool print = choice->action == ReceiptOutputChoice::Action::print;
        outcome = co_await with.history.reprint(saleId, choice->paperWidthMm, print);
    } catch (...) {
    }
    if (!screen)
        co_return;
    if (outcome)
        showSnackBar(screen, *outcome);
    else
        showSnackBar(screen,
                     QStringLiteral("Não foi possível reimprimir o comprovante. Tente novamente."),
                     {.kind = SnackBarKind::failure, .durationMs = 4000});
}

// Takes the sale by value, so the coroutine holds its own copy through the waits even if the
// history replaces its list.
QCoro::Task<> reprintProductionOrder(QWidget *context, SalesHistoryProvider &history, Sale sale)
{
    // The button may have been painted before the state changed, so the ticket and the block are
    // checked afresh here.
    const std::optional<ProductionOrder> ticket = history.productionOrderFor(sale.id());
    if (!ticket || productionReprintBlocked(history, sale, *ticket))
        co_return;
    if (confirmingProductionSaleIds().contains(sale.id()))
        co_return;
    // Nothing suspends between the test above and this insert, so two flows cannot both pass. The
    // entry stays until the flow ends, which includes the sending.
    confirmingProductionSaleIds().insert(sale.id());
    const ConfirmingSale confirming(sale.id());

    QPointer<QWidget> screen(context);
    const bool confirmed = co_await confirmSecondCopy(context, *ticket);
    if (!confirmed || !screen)
        co_return;
    bool sent = true;
    try {
        // The call gets a copy to move from, because the sale's own id is needed again after the
        // wait.
        QString saleId = sale.id();
        co_await history.reprintProductionOrder(std::move(saleId));
    } catch (...) {
        sent = false;
    }
    if (!screen)
        co_return;
    if (!sent) {
        showSnackBar(screen,
                     QStringLiteral("Não foi possível reenviar a comanda. Confira o estado no "
                                    "histórico."),
                     {.kind = SnackBarKind::failure, .durationMs = 4000});
        co_return;
    }
    QString message;
    SnackBarKind kind = SnackBarKind::success;
    // A call that returned without throwing may still have left an error in the history.
    if (!history.productionError()) {
        message = history.productionNotice().value_or(QString());
    } else {
        // Looked up again, since the ticket read at the start holds the state from before the
        // sending.
        const std::optional<ProductionOrder> reloaded = history.productionOrderFor(sale.id());
        kind = SnackBarKind::warning;
        message = reloaded && reloaded->status() == QStringLiteral("pdf_saved")
                      ? QStringLiteral("A comanda foi salva em PDF. Confira a configuração da "
                                       "impressora.")
                      : QStringLiteral("Não foi possível confirmar o envio da comanda. Confira a "
                                       "impressora.");
    }
    if (!message.isEmpty()) {
        showSnackBar(screen, message,
                     {.kind = kind,
                      .durationMs = 15000,
                      .objectName = QStringLiteral("production_reprint_result")});
    }
}

} // namespace pellacorda
