/*
 * Builds the form that closes a cash session and carries the closing out. The constructor lists
 * the session's totals, fills the count field with the expected cash and lets each edit run
 * showDifference(), which compares count and expectation. Confirming starts handleClose(), a
 * coroutine that hands the count and the notes to the service and accepts the dialog once that
 * succeeds. The dialog works on its own copy of the session, so its figures stay put while the
 * service changes. The busy state of the confirm button follows the service's changed signal.
 */
#include "features/cash_register/ui/close_cash_dialog.h"

#include "core/domain/errors.h"
#include "core/formatters/currency_input_formatter.h"
#include "core/theme/application_theme.h"
#include "core/theme/theme_roles.h"
#include "core/utils/detached_task.h"
#include "core/utils/money.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/busy_button.h"
#include "features/cash_register/application/cash_register_provider.h"
#include "features/cash_register/ui/cash_dialog_parts.h"
#include "features/cash_register/ui/cash_register_display.h"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdlib>

namespace pellacorda {
namespace {

// QColor::name() gives the #rrggbb form, so pure red yields "color: #ff0000;" and any transparency
// is dropped.
QString colouredStyle(const QColor &color)
{
    return QStringLiteral("color: %1;").arg(color.name());
}

} // namespace

// A QCoro task runs at once up to its first suspension, so the dialog has copied the session
// before this call returns. The caller's session need not outlive the call, but the service must
// outlive the dialog, which keeps a reference to it.
QCoro::Task<std::optional<bool>>
CloseCashDialog::show(CashRegisterProvider &cash, const CashSession &session, QWidget *parent)
{
    QCoro::Task<std::optional<bool>> shown = awaitDialogOutcome(
        new CloseCashDialog(cash, session, dialogHost(parent)), OutsideClick::dismisses);
    co_return co_await std::move(shown);
}

// The count field, the two difference labels and the notes are created without a parent, because
// the content widget they belong to is only made in the body; each is given that parent there
// before it is laid out.
CloseCashDialog::CloseCashDialog(CashRegisterProvider &cash,
                                 const CashSession &session,
                                 QWidget *parent)
    : QDialog(parent)
    , m_cash(cash)
    , m_session(session)
    , m_counted(new MoneyField)
    , m_differenceLabel(new QLabel)
    , m_difference(new QLabel)
    , m_notes(new QLineEdit)
    , m_error(errorLine(this, QStringLiteral("close_cash_error")))
    , m_confirm(new BusyButton(QStringLiteral("Confirmar Fechamento de Caixa"), this))
{
    setObjectName(QStringLiteral("close_cash_dialog"));
    setWindowTitle(QStringLiteral("Fechamento de Caixa"));
    setMaximumSize(540, 680);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(10);
    QToolButton *close = nullptr;
    layout->addLayout(dialogTitleRow(this, QStringLiteral("lock_clock"), CashColors::closing,
                                     QStringLiteral("Fechamento de Caixa"), &close));
    // Uses a result code of its own rather than reject(), so that this button can be told apart
    // from Escape in the outcome.
    connect(close, &QToolButton::clicked, this, [this] { done(closedByItsButton); });

    auto *content = new QWidget;
    auto *middle = new QVBoxLayout(content);
    middle->setContentsMargins(0, 0, 4, 0);
    middle->setSpacing(8);
    QScrollArea *scroll = plainScrollArea(content, this);

    auto *box = new QFrame(content);
    box->setObjectName(QStringLiteral("close_cash_summary"));
    setThemeRole(box, ThemeRole::card);
    auto *lines = new QGridLayout(box);
    lines->setContentsMargins(16, 12, 16, 12);
    lines->setVerticalSpacing(6);
    // One row of the summary; a line without a colour keeps the label's normal text colour.
    struct Line
    {
        const char *label;
        double amount;
        std::optional<QColor> color;
    };
    // The cash reversals of cancelled sales are shown too, so the lines add up to the total.
    const Line shown[] = {
        {"Fundo Inicial:", session.initialAmount(), std::nullopt},
        {"Vendas em Dinheiro (+):", session.totalSalesInCash(), CashColors::incoming},
        {"Suprimentos (+):", session.totalSupplies(), CashColors::incoming},
        {"Sangrias (-):", session.totalBleeds(), CashColors::outgoing},
        {"Cancelamentos em Dinheiro (-):", session.totalCancellationsInCash(),
         CashColors::outgoing},
    };
    // Serves both as the grid row and as the number in the object names: the five amounts become
    // close_cash_line_0 to close_cash_line_4, the divider takes row 5 and the expected balance row
    // 6.
    int row = 0;
    for (const Line &line : shown) {
        lines->addWidget(new QLabel(QString::fromUtf8(line.label), box), row, 0);
        auto *value = new QLabel(cashMoney(line.amount), box);
        value->setObjectName(QStringLiteral("close_cash_line_%1").arg(row));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (line.color)
            value->setStyleSheet(colouredStyle(*line.color));
        lines->addWidget(value, row++, 1);
    }
    auto *divider = new QFrame(box);
    divider->setFrameShape(QFrame::HLine);
    lines->addWidget(divider, row++, 0, 1, 2);
    auto *expectedLabel = new QLabel(QStringLiteral("Saldo Esperado em Gaveta:"), box);
    setTextRole(expectedLabel, TextRole::titleSmall);
    lines->addWidget(expectedLabel, row, 0);
    auto *expected = new QLabel(cashMoney(session.expectedCashInDrawer()), box);
    expected->setObjectName(QStringLiteral("expected_cash_text"));
    expected->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTextRole(expected, TextRole::titleLarge);
    lines->addWidget(expected, row, 1);
    middle->addWidget(box);

    auto *heading = new QLabel(QStringLiteral("Conferência de Valores Físicos Contados:"), content);
    heading->setWordWrap(true);
    setTextRole(heading, TextRole::titleSmall);
    middle->addSpacing(4);
    middle->addWidget(heading);
    middle->addWidget(
        fieldLabel(QStringLiteral("Dinheiro Físico Contado na Gaveta (R$)"), content));
    m_counted->setParent(content);
    m_counted->setObjectName(QStringLiteral("declared_cash_input"));
    // Filled before textChanged is connected, so this text does not trigger showDifference(); the
    // call near the end of the constructor shows the first result.
    m_counted->setText(CurrencyInputFormatter::format(session.expectedCashInDrawer()));
    middle->addWidget(m_counted);

    auto *differenceRow = new QHBoxLayout;
    m_differenceLabel->setParent(content);
    m_differenceLabel->setObjectName(QStringLiteral("cash_difference_label"));
    setTextRole(m_differenceLabel, TextRole::titleSmall);
    differenceRow->addWidget(m_differenceLabel, 1);
    m_difference->setParent(content);
    m_difference->setObjectName(QStringLiteral("cash_difference_text"));
    setTextRole(m_difference, TextRole::titleMedium);
    differenceRow->addWidget(m_difference);
    middle->addLayout(differenceRow);
    connect(m_counted, &QLineEdit::textChanged, this, &CloseCashDialog::showDifference);

    middle->addWidget(fieldLabel(QStringLiteral("Observações do Fechamento (Opcional)"), content));
    m_notes->setParent(content);
    m_notes->setObjectName(QStringLiteral("closing_notes_input"));
    middle->addWidget(m_notes);
    middle->addStretch(1);
    layout->addWidget(scroll, 1);

    layout->addWidget(m_error);
    m_confirm->setObjectName(QStringLiteral("confirm_close_cash_button"));
    m_confirm->setBusyLabel(QStringLiteral("Fechando..."));
    m_confirm->setIcon(appIcon(QStringLiteral("check_circle"), Qt::white));
    m_confirm->setMinimumHeight(44);
    paintButton(m_confirm, CashColors::closing, true);
    layout->addWidget(m_confirm);
    connect(m_confirm, &QPushButton::clicked, this, [this] { runDetached(handleClose()); });
    // The dialog is the context object, so the connection ends with it even though the service
    // lives on.
    connect(&m_cash, &CashRegisterProvider::changed, this,
            [this] { m_confirm->setBusy(m_cash.isLoading() || m_cash.isOutputBusy()); });
    // The signal reports later changes only; a service that is already busy when the dialog opens
    // has to be read here.
    m_confirm->setBusy(m_cash.isLoading() || m_cash.isOutputBusy());
    showDifference();

    content->adjustSize();
    // The height is the content's hint plus 190, capped at the dialog's maximum: a hint of 400
    // gives 590, while 520 would give 710 and is cut to 680, leaving the rest to scrolling.
    resize(540, qMin(content->sizeHint().height() + 190, 680));
}

void CloseCashDialog::showDifference()
{
    // Both amounts stand on whole cents, so they are compared in cents.
    const qint64 cents = toCents(m_counted->amount()) - toCents(m_session.expectedCashInDrawer());
    QColor color = CashColors::incoming;
    if (cents == 0) {
        m_differenceLabel->setText(QStringLiteral("Caixa Conferido (Sem diferença)"));
    } else if (cents < 0) {
        m_differenceLabel->setText(QStringLiteral("Falta de Caixa:"));
        color = CashColors::outgoing;
    } else {
        m_differenceLabel->setText(QStringLiteral("Sobra de Caixa:"));
        color = CashColors::surplus;
    }
    // The label already says shortage or surplus, so the amount is shown without its sign.
    m_difference->setText(cashMoney(double(std::llabs(cents)) / 100));
    m_differenceLabel->setStyleSheet(colouredStyle(color));
    m_difference->setStyleSheet(colouredStyle(color));
}

QCoro::Task<> CloseCashDialog::handleClose()
{
    // m_closing covers a closing started here and the button's busy state covers the service's
    // other work. Nothing suspends between this test and setting the flag, so a second click
    // cannot slip through.
    if (m_closing || m_confirm->isBusy())
        co_return;
    const double declared = m_counted->amount();
    const QString typed = m_notes->text().trimmed();
    // Notes made of blanks alone are trimmed to nothing and passed as no value, not as an empty
    // string.
    const std::optional<QString> notes = typed.isEmpty() ? std::nullopt : std::optional(typed);
    m_closing = true;
    // The dialog may be destroyed while the service works. The coroutine still resumes then, so it
    // checks this pointer before touching a member.
    const QPointer<CloseCashDialog> self = this;
    try {
        QCoro::Task<CashSession> closing = m_cash.closeSession(notes, declared);
        co_await std::move(closing);
    } catch (const std::exception &failure) {
        // A failure leaves the dialog open with its input intact, and clearing the flag lets the
        // user try again.
        if (self) {
            m_closing = false;
            showErrorLine(m_error, displayTextOf(failure));
        }
        co_return;
    }
    if (self) {
        m_closing = false;
        accept();
    }
}

} // namespace pellacorda
