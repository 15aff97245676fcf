/*
 * Asks for the opening float, has the service open the session and reports how its receipt went.
 * The button and Enter both lead to handleOpen(), which checks the amount, awaits the service and
 * then either accepts the dialog or keeps it open with the error. The service's changed signal
 * drives the button's busy state, while m_opening marks the call this dialog made itself. The
 * dialog may be gone when the await returns, so what is needed afterwards is taken out of it
 * beforehand.
 */
#include "features/cash_register/ui/open_cash_dialog.h"

#include "core/domain/errors.h"
#include "core/theme/application_theme.h"
#include "core/theme/theme_roles.h"
#include "core/utils/detached_task.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/busy_button.h"
#include "core/widgets/snack_bar.h"
#include "features/cash_register/application/cash_register_provider.h"
#include "features/cash_register/ui/cash_dialog_parts.h"
#include "features/cash_register/ui/cash_register_display.h"

#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace pellacorda {

QCoro::Task<std::optional<bool>> OpenCashDialog::show(CashRegisterProvider &cash, QWidget *parent)
{
    QCoro::Task<std::optional<bool>> shown =
        awaitDialogOutcome(new OpenCashDialog(cash, dialogHost(parent)), OutsideClick::dismisses);
    co_return co_await std::move(shown);
}

OpenCashDialog::OpenCashDialog(CashRegisterProvider &cash, QWidget *parent)
    : QDialog(parent)
    , m_cash(cash)
    , m_amount(new MoneyField(this))
    , m_error(errorLine(this, QStringLiteral("open_cash_error")))
    , m_confirm(new BusyButton(QStringLiteral("Confirmar Abertura"), this))
{
    setObjectName(QStringLiteral("open_cash_dialog"));
    setWindowTitle(QStringLiteral("Abertura de Caixa"));
    setMaximumWidth(420);
    resize(420, sizeHint().height());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 24);
    layout->setSpacing(10);
    QToolButton *close = nullptr;
    layout->addLayout(dialogTitleRow(this, QStringLiteral("lock_open"), CashColors::incoming,
                                     QStringLiteral("Abertura de Caixa"), &close));
    // Ends with a result code of its own instead of reject(), so that show() can tell this button
    // from a dismissal.
    connect(close, &QToolButton::clicked, this, [this] { done(closedByItsButton); });

    auto *intro = new QLabel(QStringLiteral("Informe o valor do Fundo de Caixa (Troco Inicial) "
                                            "para iniciar o turno de atendimento:"),
                             this);
    intro->setWordWrap(true);
    setTextRole(intro, TextRole::bodyMedium);
    layout->addWidget(intro);
    layout->addSpacing(4);
    layout->addWidget(fieldLabel(QStringLiteral("Fundo de Troco Inicial (R$)"), this));
    m_amount->setObjectName(QStringLiteral("open_cash_amount_input"));
    m_amount->setText(QStringLiteral("0,00"));
    layout->addWidget(m_amount);
    layout->addWidget(m_error);
    layout->addSpacing(6);

    m_confirm->setObjectName(QStringLiteral("confirm_open_cash_button"));
    m_confirm->setBusyLabel(QStringLiteral("Abrindo..."));
    m_confirm->setIcon(appIcon(QStringLiteral("check"), Qt::white));
    m_confirm->setMinimumHeight(44);
    paintButton(m_confirm, CashColors::incoming, true);
    layout->addWidget(m_confirm);

    connect(m_confirm, &QPushButton::clicked, this, [this] { runDetached(handleOpen()); });
    // Enter does not pass through the button, so its enabled state has to be checked here.
    connect(m_amount, &QLineEdit::returnPressed, this, [this] {
        if (m_confirm->isEnabled())
            runDetached(handleOpen());
    });
    connect(&m_cash, &CashRegisterProvider::changed, this, &OpenCashDialog::followService);
    // The signal reports later changes only; the service may already be busy when the dialog is
    // built.
    followService();
    m_amount->setFocus();
}

void OpenCashDialog::followService()
{
    m_confirm->setBusy(m_cash.isLoading() || m_cash.isOutputBusy());
}

QCoro::Task<> OpenCashDialog::handleOpen()
{
    if (m_opening || m_confirm->isBusy())
        co_return;
    const double amount = m_amount->amount();
    // NaN compares false with everything, so "amount < 0" alone would let it through. Zero is
    // accepted: a shift may start without change.
    if (!std::isfinite(amount) || amount < 0) {
        showErrorLine(m_error, QStringLiteral("Informe um valor válido maior ou igual a zero."));
        co_return;
    }
    m_opening = true;
    // Once the await is over, members can be read only if self is still set. The parent is held
    // the same way, and the service by a plain reference that does not go through the dialog.
    const QPointer<OpenCashDialog> self = this;
    const QPointer<QWidget> screen = parentWidget();
    CashRegisterProvider &cash = m_cash;
    try {
        QCoro::Task<CashSession> opening = cash.openSession(amount);
        co_await std::move(opening);
    } catch (const std::exception &failure) {
        // The dialog stays open with the amount as typed, and clearing the flag lets the operator
        // try again.
        if (self) {
            m_opening = false;
            showErrorLine(m_error, displayTextOf(failure));
        }
        co_return;
    }
    if (!self)
        co_return;
    m_opening = false;
    // A failed receipt does not undo the opening: the dialog is accepted all the same and the
    // warning offers the retry.
    if (const std::optional<QString> &failed = cash.openingReceiptError()) {
        // Shown on the parent because the dialog closes right after. For the same reason the retry
        // captures the service and not the dialog.
        showSnackBar(
            screen, *failed,
            {.kind = SnackBarKind::warning,
             .action = SnackBarAction{QStringLiteral("Tentar novamente"),
                                      [&cash] { runDetached(cash.retryOpeningReceipt()); }},
             .persistent = true,
             .objectName = QStringLiteral("opening_receipt_error")});
    } else if (const std::optional<QString> &saved = cash.openingReceiptMessage()) {
        showSnackBar(screen, *saved, {.objectName = QStringLiteral("opening_receipt_notice")});
    }
    accept();
}

} // namespace pellacorda
