/*
 * Runs the checkout of the current cart: it collects the payment method, discount, surcharge,
 * customer and split payments, then hands them to PdvProvider as one CheckoutInput. Widget signals
 * and shortcut keys change the dialog's members, and redraw() derives from them what the widgets
 * show and allow. handleConfirm() raises m_isSubmitting around confirmSale(), which validates in
 * steps and leaves a message on the error line when it refuses. Money is compared in whole cents.
 * The coroutines may outlast the dialog, so after a wait they test a QPointer before touching
 * members; the notices after a sale go to the parent's window because the dialog closes.
 */
#include "features/pdv/ui/checkout_dialog.h"

#include "core/domain/errors.h"
#include "core/domain/payment_method_look.h"
#include "core/formatters/brazilian_document.h"
#include "core/formatters/currency_input_formatter.h"
#include "core/formatters/money_formatter.h"
#include "core/theme/application_theme.h"
#include "core/theme/theme_roles.h"
#include "core/utils/detached_task.h"
#include "core/utils/money.h"
#include "core/utils/provider_tree.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/busy_button.h"
#include "core/widgets/dialog_outcome.h"
#include "core/widgets/money_field.h"
#include "core/widgets/snack_bar.h"
#include "features/auth/application/administrator_consent_prompt.h"
#include "features/auth/application/auth_provider.h"
#include "features/auth/application/operator_session_provider.h"
#include "features/customer/application/customer_provider.h"
#include "features/issuer/application/issuer_provider.h"
#include "features/pdv/application/pdv_provider.h"
#include "features/pdv/domain/checkout_app_repository.h"
#include "features/pdv/domain/cloud_connecting_gate.h"
#include "features/pdv/domain/nfce_fiscal_snapshot.h"
#include "features/pdv/ui/authorized_discount.h"
#include "features/pdv/ui/checkout_app_selector.h"
#include "features/pdv/ui/checkout_installments.h"
#include "features/pdv/ui/checkout_nfce_section.h"
#include "features/pdv/ui/checkout_sale_options.h"
#include "features/pdv/ui/payment_mark_color.h"
#include "features/settings/application/pdv_settings_provider.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pellacorda {
namespace {

QString money(double amount)
{
    return QStringLiteral("R$ ") + toBrazilianMoney(amount);
}

// Walks the configured order and passes over the app method even when it is active, so the dialog
// does not open on it. With app, pix, cash all active in that order, the result is pix. Cash is
// the fallback even when it is not among the active methods.
PaymentMethod firstOfferedMethod(const PaymentSettings &settings)
{
    for (PaymentMethod method : settings.order())
        if (method != PaymentMethod::app && settings.active().contains(method))
            return method;
    return PaymentMethod::cash;
}

// App orders have no key here. The key is mapped without looking at the settings; selectMethod()
// drops a method that is not active.
std::optional<PaymentMethod> methodOfShortcut(int key)
{
    switch (key) {
    case Qt::Key_F2:
        return PaymentMethod::cash;
    case Qt::Key_F3:
        return PaymentMethod::pix;
    case Qt::Key_F4:
        return PaymentMethod::debitCard;
    case Qt::Key_F5:
        return PaymentMethod::creditCard;
    default:
        return std::nullopt;
    }
}

bool isConfirmKey(int key)
{
    // Qt reports the main Enter as Key_Return and the keypad's as Key_Enter, so both are tested.
    return key == Qt::Key_F12 || key == Qt::Key_Return || key == Qt::Key_Enter;
}

// A failure's own text form, "Exception: " included.
QString textOf(const std::exception &failure)
{
    // The application's own errors carry a text of their own; other exceptions fall back to
    // what(), read as UTF-8.
    if (const auto *known = dynamic_cast<const PellacordaError *>(&failure))
        return known->text();
    return QString::fromUtf8(failure.what());
}

const QString receiptRetryLabel = QStringLiteral("Tentar novamente");

// The receipt warning with its retry: it stays on the window until dismissed or used, and a retry
// that fails again puts it back.
void showPrintError(QPointer<QWidget> area, PdvProvider &pdv, Sale sale, QString text)
{
    if (!area)
        return;
    // The sale and text are copied into the action because it may be used long after the dialog is
    // gone. The provider is held by reference and must outlive the notice.
    auto retry = [area, &pdv, sale, text] {
        // This coroutine lambda captures nothing and takes its data as parameters: parameters are
        // copied into the coroutine frame, while captures would die with the lambda object at the
        // first suspension.
        runDetached(
            [](QPointer<QWidget> area, PdvProvider &pdv, Sale sale, QString text) -> QCoro::Task<> {
                // Starts as the previous message, so a retry that returns false without throwing
                // shows that same text again; an exception replaces it.
                QString failure = text;
                bool printed = false;
                try {
                    printed = co_await pdv.retryReceipt(sale);
                } catch (const std::exception &error) {
                    failure = displayTextOf(error);
                }
                // The window may have been closed while the receipt was printing.
                if (!area)
                    co_return;
                if (!printed) {
                    showPrintError(area, pdv, sale, failure);
                    co_return;
                }
                // A printed receipt can still leave a notice. It is shown here only when it
                // contains this phrase, so the wording must stay in step with the text the
                // provider produces.
                const std::optional<QString> &notice = pdv.receiptNotice();
                if (notice && notice->contains(QStringLiteral("não foi possível abrir")))
                    showSnackBar(area, *notice, {.durationMs = 15000, .queued = true});
            }(area, pdv, sale, text));
    };
    showSnackBar(area, text,
                 {.kind = SnackBarKind::warning,
                  .durationMs = 30000,
                  .action = SnackBarAction{receiptRetryLabel, retry},
                  .persistent = true,
                  .objectName = QStringLiteral("receipt_error"),
                  .queued = true});
}

// The next NFC-e number known here follows the one just issued, so the settings show it before
// the next synchronisation. A failure leaves the stored number as it was.
QCoro::Task<>
moveNfceNumberOn(IssuerProvider *issuers, std::optional<NfceRecord> issued, Clock clock)
{
    // Without an issuer provider, an issued record or an active issuer there is no number to move,
    // and the call ends without effect.
    if (!issuers || !issued || !issuers->activeIssuer())
        co_return;
    // The sale is already stored when this runs. An exception let through would reach the catch in
    // confirmSale(), which would report the finished sale as failed, so it is swallowed here.
    try {
        Issuer snapshot = afterNfceEmission(*issuers->activeIssuer(), *issued, clock());
        co_await issuers->updateIssuerCloudFiscalSnapshot(std::move(snapshot));
    } catch (const std::exception &) {
    }
}

} // namespace

// Services fetched with find() may be absent and come back null, and the dialog tests them before
// use; those fetched with read() are used without a test. sync, cloudSession and openNfceSettings
// are not filled in here, and the dialog tests them too.
CheckoutServices CheckoutServices::fromTree(ProviderTree &tree)
{
    AuthProvider *auth = tree.find<AuthProvider>();
    const PdvSettingsProvider *settings = tree.find<PdvSettingsProvider>();
    return {.pdv = tree.read<PdvProvider>(),
            .operatorSession = tree.read<OperatorSessionProvider>(),
            .consent = tree.read<AdministratorConsentPrompt>(),
            .settings = settings ? std::optional(settings->paymentSettings()) : std::nullopt,
            .customers = tree.find<CustomerProvider>(),
            .apps = tree.find<CheckoutAppRepository>(),
            .signedInUser = [auth]() -> std::optional<User> {
                // Asked at the moment of the call, so confirming sees whoever is signed in then,
                // not who was when the dialog opened.
                return auth ? auth->user() : std::nullopt;
            },
            .issuers = tree.find<IssuerProvider>()};
}

// The dialog is parented to the top-level window of `parent`, which is where confirmSale() later
// posts its notices. A dialog that ends without an outcome counts as false.
QCoro::Task<bool> CheckoutDialog::show(CheckoutServices services, QWidget *parent)
{
    QCoro::Task<std::optional<bool>> shown =
        awaitDialogOutcome(new CheckoutDialog(services, parent ? parent->window() : nullptr));
    co_return (co_await std::move(shown)).value_or(false);
}

// C++ initialises members in the order they are declared, not the order listed here. m_settings
// must therefore be declared before m_selectedMethod and m_installments, whose initialisers read
// it. The discount starts from the one already on the cart.
CheckoutDialog::CheckoutDialog(CheckoutServices services, QWidget *parent)
    : QDialog(parent)
    , m_with(services)
    , m_settings(services.settings.value_or(PaymentSettings::defaults()))
    , m_selectedMethod(firstOfferedMethod(m_settings))
    , m_discountValue(services.pdv.cartDiscount())
    , m_close(new QToolButton(this))
    , m_total(new QLabel(this))
    , m_adjustments(new QLabel(this))
    , m_appSelector(new CheckoutAppSelector(this))
    , m_installments(new CheckoutInstallments(m_settings, services.settings.has_value(), this))
    , m_nfce(new CheckoutNfceSection(this))
    , m_amountLabel(new QLabel(this))
    , m_amount(new MoneyField(this))
    , m_change(new QLabel(this))
    , m_split(new QPushButton(this))
    , m_splitSection(new QWidget(this))
    , m_paymentRows(new QVBoxLayout)
    , m_remaining(new QLabel(this))
    , m_addPayment(new QPushButton(QStringLiteral("Adicionar pagamento"), this))
    , m_errorLine(new QLabel(this))
    , m_confirm(new BusyButton(QStringLiteral("Finalizar venda  F12"), this))
{
    setObjectName(QStringLiteral("checkout_dialog"));
    setWindowTitle(QStringLiteral("Finalizar venda"));
    setMinimumWidth(520);
    resize(620, 660);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 20);
    layout->setSpacing(10);

    auto *titleRow = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Finalizar venda"), this);
    setTextRole(title, TextRole::titleLarge);
    titleRow->addWidget(title, 1);
    m_close->setObjectName(QStringLiteral("cancel_checkout_button"));
    m_close->setToolTip(QStringLiteral("Fechar"));
    m_close->setIcon(appIcon(QStringLiteral("close"), palette().color(QPalette::WindowText)));
    m_close->setAutoRaise(true);
    // Closes with a result code of its own, and not while a sale is being processed or the cloud
    // is connecting.
    connect(m_close, &QToolButton::clicked, this, [this] {
        if (isIdle())
            done(closedByItsButton);
    });
    titleRow->addWidget(m_close);
    layout->addLayout(titleRow);

    auto *totalCaption = new QLabel(QStringLiteral("Total a pagar"), this);
    setTextRole(totalCaption, TextRole::bodyMedium);
    layout->addWidget(totalCaption);
    m_total->setObjectName(QStringLiteral("checkout_total_text"));
    setTextRole(m_total, TextRole::displaySmall);
    layout->addWidget(m_total);
    m_adjustments->setObjectName(QStringLiteral("checkout_adjustments_text"));
    setTextRole(m_adjustments, TextRole::bodySmall);
    layout->addWidget(m_adjustments);

    auto *cards = new QGridLayout;
    cards->setSpacing(8);
    // Counts the cards placed, not the methods visited, so inactive methods leave no gaps. Rows
    // hold four: the fifth card has place 4 and goes to row 1, column 0.
    int place = 0;
    for (PaymentMethod method : m_settings.order()) {
        if (!m_settings.active().contains(method))
            continue;
        const PaymentMethodLook look = paymentMethodLook(method);
        QString text = look.label;
        if (!look.keyHint.isEmpty())
            text += QStringLiteral("\n") + look.keyHint;
        auto *card = new QPushButton(text, this);
        card->setObjectName(QStringLiteral("payment_chip_") + paymentMethodName(method));
        // The highlighted card's text colour on it.
        card->setIcon(appIcon(look.icon, paymentMarkColor(),
                              ApplicationTheme::current().segmentedButton.selectedForeground));
        card->setMinimumHeight(56);
        setButtonKind(card, ButtonKind::segmented);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter on a focused
        // one would click it. With this off, Enter goes on to keyPressEvent() and confirms the
        // sale.
        card->setAutoDefault(false);
        connect(card, &QPushButton::clicked, this, [this, method] { selectMethod(method); });
        cards->addWidget(card, place / 4, place % 4);
        m_cards.insert(method, card);
        ++place;
    }
    layout->addLayout(cards);

    connect(m_nfce, &CheckoutNfceSection::choiceChanged, this, [this] {
        setError(std::nullopt);
        redraw();
    });
    connect(m_nfce, &CheckoutNfceSection::settingsRequested, this,
            [this] { runDetached(openNfceSettings()); });
    layout->addWidget(m_nfce);

    // The middle scrolls so that the total and the confirm button stay in sight on short screens.
    auto *middle = new QWidget;
    auto *middleLayout = new QVBoxLayout(middle);
    // Room on the right for the scroll bar.
    middleLayout->setContentsMargins(0, 0, 10, 0);
    middleLayout->setSpacing(8);

    // A choice made while busy is ignored because confirmSale() reads m_selectedApp after waiting
    // for the discount, and the order must keep the app it started with.
    connect(m_appSelector, &CheckoutAppSelector::appChosen, this, [this](const CheckoutApp &app) {
        if (!isIdle())
            return;
        m_selectedApp = app;
        redraw();
    });
    middleLayout->addWidget(m_appSelector);
    middleLayout->addWidget(m_installments);
    // Built only when the settings offer extras. Other methods test m_options for null before
    // using it.
    if (!m_settings.extras().isEmpty()) {
        m_options =
            new CheckoutSaleOptions(m_settings.extras(), m_with.customers, m_discountValue, middle);
        // Both values are stored first because refillAmount() computes the amount due from them.
        // An amount already typed is replaced by the new one due.
        connect(m_options, &CheckoutSaleOptions::adjustmentsEdited, this, [this] {
            m_discountValue = m_options->discount();
            m_surchargeValue = m_options->surcharge();
            m_installments->reset(false);
            setError(std::nullopt);
            refillAmount();
            redraw();
        });
        middleLayout->addWidget(m_options);
    }

    auto *amountRow = new QGridLayout;
    amountRow->addWidget(m_amountLabel, 0, 0);
    auto *changeCaption = new QLabel(QStringLiteral("Troco"), middle);
    amountRow->addWidget(changeCaption, 0, 1);
    m_amount->setObjectName(QStringLiteral("checkout_amount"));
    m_amount->setMinimumHeight(40);
    amountRow->addWidget(m_amount, 1, 0);
    m_change->setObjectName(QStringLiteral("checkout_change_text"));
    setTextRole(m_change, TextRole::titleMedium);
    amountRow->addWidget(m_change, 1, 1);
    amountRow->setColumnStretch(0, 2);
    amountRow->setColumnStretch(1, 1);
    middleLayout->addLayout(amountRow);
    m_amount->installEventFilter(this);
    // Qt emits textEdited for typing but not for setText(), so refillAmount() does not come
    // through here; its callers redraw on their own.
    connect(m_amount, &QLineEdit::textEdited, this, [this] {
        setError(std::nullopt);
        redraw();
    });

    m_split->setObjectName(QStringLiteral("split_payment_button"));
    setButtonKind(m_split, ButtonKind::outlined);
    m_split->setAutoDefault(false);
    connect(m_split, &QPushButton::clicked, this, &CheckoutDialog::toggleSplit);
    middleLayout->addWidget(m_split, 0, Qt::AlignLeft);

    auto *splitLayout = new QVBoxLayout(m_splitSection);
    splitLayout->setContentsMargins(0, 0, 0, 0);
    splitLayout->addLayout(m_paymentRows);
    m_remaining->setObjectName(QStringLiteral("checkout_remaining_text"));
    splitLayout->addWidget(m_remaining);
    m_addPayment->setObjectName(QStringLiteral("add_payment_button"));
    m_addPayment->setAutoDefault(false);
    setButtonKind(m_addPayment, ButtonKind::outlined);
    connect(m_addPayment, &QPushButton::clicked, this, &CheckoutDialog::addPayment);
    splitLayout->addWidget(m_addPayment, 0, Qt::AlignLeft);
    middleLayout->addWidget(m_splitSection);
    middleLayout->addStretch(1);

    auto *scroll = new QScrollArea(this);
    scroll->setWidget(middle);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // Must come after setWidget(), which turns the widget's background filling on. Set earlier, it
    // would be undone and the middle would paint its own background.
    middle->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);

    m_errorLine->setObjectName(QStringLiteral("checkout_error_text"));
    m_errorLine->setWordWrap(true);
    setThemeRole(m_errorLine, ThemeRole::errorText);
    layout->addWidget(m_errorLine);

    m_confirm->setObjectName(QStringLiteral("confirm_checkout_button"));
    m_confirm->setIcon(appIcon(QStringLiteral("check"), Qt::white));
    m_confirm->setBusyLabel(QStringLiteral("Processando..."));
    m_confirm->setMinimumHeight(48);
    m_confirm->setAutoDefault(false);
    connect(m_confirm, &QPushButton::clicked, this, [this] { runDetached(handleConfirm()); });
    layout->addWidget(m_confirm);

    // The provider's cart total and processing flags feed netTotal() and isIdle(), so a change
    // there has to be drawn again. Passing `this` as the receiver ends the connection with the
    // dialog.
    connect(&m_with.pdv, &PdvProvider::changed, this, &CheckoutDialog::redraw);
    if (m_with.sync)
        connect(&m_with.sync->changes(), &ChangeNotifier::changed, this, &CheckoutDialog::redraw);
    if (m_with.issuers)
        connect(m_with.issuers, &IssuerProvider::changed, this, &CheckoutDialog::redraw);
    refillAmount();
    redraw();
    updateTabOrder();
    // The dialog itself takes the focus so that the shortcut keys arrive straight at
    // keyPressEvent(). A plain widget does not accept focus without a policy.
    setFocusPolicy(Qt::StrongFocus);
    setFocus();
    // Fetched only when app orders are offered; the dialog is usable while the list is on its way.
    if (m_settings.active().contains(PaymentMethod::app))
        runDetached(loadApps());
}

QCoro::Task<> CheckoutDialog::loadApps()
{
    if (!m_with.apps)
        co_return;
    const QPointer<CheckoutDialog> self = this;
    // Tells a failed load from an empty list: a failure leaves this unset and shows a message,
    // while an empty list is stored like any other.
    std::optional<QList<CheckoutApp>> loaded;
    try {
        loaded = co_await m_with.apps->getActiveApps();
    } catch (const std::exception &) {
    }
    if (!self)
        co_return;
    if (!loaded) {
        setError(QStringLiteral("Não foi possível carregar os aplicativos."));
        co_return;
    }
    m_apps = *loaded;
    m_selectedApp = CheckoutAppSelector::preferred(m_apps);
    redraw();
}

// Without a sync service there is nothing to wait for, and the answer is false.
bool CheckoutDialog::isConnecting() const
{
    return m_with.sync && m_with.sync->isConnecting();
}

// Leaves the cloud connection out on purpose of the caller: F12 or Enter pressed while connecting
// still gets into confirmSale(), which answers with the text asking to wait.
bool CheckoutDialog::mayStartConfirmation() const
{
    return !m_isSubmitting && !m_with.pdv.isProcessing() && !m_with.pdv.isCheckoutInProgress();
}

// The stricter test, used to enable the widgets and to guard edits. It is false for the whole of a
// confirmation, since m_isSubmitting is set.
bool CheckoutDialog::isIdle() const
{
    return mayStartConfirmation() && !isConnecting();
}

double CheckoutDialog::netTotal() const
{
    // Does not go below zero. A cart of 100.00 with discount 10.00 and surcharge 5.00 gives 95.00;
    // a cart of 10.00 with discount 15.00 gives 0, which confirmSale() refuses.
    const double net = m_with.pdv.totalAmount() - m_discountValue + m_surchargeValue;
    return round2(net < 0 ? 0 : net);
}

double CheckoutDialog::received() const
{
    return round2(m_amount->amount());
}

double CheckoutDialog::totalPaid() const
{
    double paid = 0;
    // Rounded after each addition so that binary fractions such as 0.1 + 0.2 do not build up an
    // error over several payments.
    for (const SalePayment &payment : m_payments)
        paid = round2(paid + payment.value());
    return paid;
}

qint64 CheckoutDialog::remainingCents() const
{
    // Overpaying leaves nothing to pay, not a negative rest: 50.00 due and 60.00 paid is 5000 -
    // 6000 cents, raised to 0.
    return std::max<qint64>(0, toCents(netTotal()) - toCents(totalPaid()));
}

double CheckoutDialog::change() const
{
    // In a split the surplus of the whole payment list is the change; the amount being typed does
    // not count until it is added.
    if (m_isSplit) {
        const qint64 over = toCents(totalPaid()) - toCents(netTotal());
        return over > 0 ? over / 100.0 : 0;
    }
    if (m_selectedMethod != PaymentMethod::cash)
        return 0;
    // Worked out from the typed amount: 50.00 received for 47.50 is 5000 - 4750 = 250 cents, so
    // 2.50. Too little received gives 0, not a negative change.
    const qint64 over = toCents(received()) - toCents(netTotal());
    return over > 0 ? over / 100.0 : 0;
}

void CheckoutDialog::refillAmount()
{
    // A split proposes what is still missing, a single payment the whole total. With 100.00 due
    // and 40.00 already added, the field gets 60.00. When nothing is due it is left empty instead
    // of showing zero.
    const double due = m_isSplit ? remainingCents() / 100.0 : netTotal();
    m_amount->setText(due > 0 ? CurrencyInputFormatter::format(due) : QString());
}

// nullopt clears the message and hides the line, which then takes no room in the layout.
void CheckoutDialog::setError(std::optional<QString> text)
{
    m_error = std::move(text);
    m_errorLine->setText(m_error.value_or(QString()));
    m_errorLine->setVisible(m_error.has_value());
}

SalePayment CheckoutDialog::paymentOf(PaymentMethod method, double value) const
{
    // A fresh UUID keeps two payments apart even when their method and value are equal.
    return SalePayment(
        {.id = QStringLiteral("pay-") + QUuid::createUuid().toString(QUuid::WithoutBraces),
         .method = method,
         .value = value,
         // Counted on the amount typed, which is the split payment's value too.
         .installments = m_installments->installmentsFor(method, received())});
}

// Both the cards and the shortcut keys end here, so the refusals must be made here and not only by
// disabling cards. App orders are not combined with other payments, so a split refuses that
// method.
void CheckoutDialog::selectMethod(PaymentMethod method)
{
    if (m_isSubmitting || !m_settings.active().contains(method))
        return;
    if (m_isSplit && method == PaymentMethod::app)
        return;
    const bool changed = method != m_selectedMethod;
    m_selectedMethod = method;
    // Choosing the current method again keeps the typed amount and the installments. In a split
    // the amount also survives a change of method, since it is a share the operator may have typed
    // already.
    if (changed) {
        if (!m_isSplit)
            refillAmount();
        m_installments->reset(true);
        if (method == PaymentMethod::app)
            m_selectedApp = CheckoutAppSelector::preferred(m_apps);
    }
    setError(std::nullopt);
    redraw();
    // Cash needs an amount, so the field is selected whole and the first digit replaces the
    // proposal. For other methods the focus returns to the dialog.
    if (method == PaymentMethod::cash) {
        m_amount->setFocus();
        m_amount->selectAll();
    } else {
        setFocus();
    }
}

void CheckoutDialog::toggleSplit()
{
    if (m_isSubmitting || m_selectedMethod == PaymentMethod::app)
        return;
    m_isSplit = !m_isSplit;
    // Leftover payments must go: confirmSale() charges whatever m_payments holds and would ignore
    // the method selected for a single payment.
    if (!m_isSplit)
        m_payments.clear();
    refillAmount();
    setError(std::nullopt);
    rebuildPaymentRows();
    redraw();
}

void CheckoutDialog::addPayment()
{
    const double amount = received();
    // Written as a negation so that NaN, for which each comparison is false, is refused along with
    // zero and negative amounts.
    if (!(amount > 0)) {
        setError(QStringLiteral("Informe um valor maior que zero para o pagamento."));
        redraw();
        return;
    }
    // Example: with 30.00 remaining, pix for 30.01 is refused (3001 > 3000 cents), while cash for
    // 50.00 is accepted and leaves 20.00 of change.
    const qint64 remaining = remainingCents();
    // Only cash may exceed what is due: the excess is change.
    if (m_selectedMethod != PaymentMethod::cash && toCents(amount) > remaining) {
        setError(
            QStringLiteral("Pagamentos com %1 não podem exceder o saldo restante (R$ %2).")
                .arg(paymentMethodLabel(m_selectedMethod), toBrazilianMoney(remaining / 100.0)));
        redraw();
        return;
    }
    // paymentOf() reads the typed amount and the installments, so it has to run before the reset
    // and the refill replace them. The refill then counts the new payment as paid.
    m_payments.append(paymentOf(m_selectedMethod, amount));
    m_installments->reset(false);
    setError(std::nullopt);
    refillAmount();
    rebuildPaymentRows();
    redraw();
}

void CheckoutDialog::removePayment(qsizetype index)
{
    // The range is checked because the index comes from a button made when the rows were last
    // built. Being idle is required so that a running confirmation does not lose a payment.
    if (index < 0 || index >= m_payments.size() || !isIdle())
        return;
    m_payments.removeAt(index);
    setError(std::nullopt);
    refillAmount();
    rebuildPaymentRows();
    redraw();
}

void CheckoutDialog::rebuildPaymentRows()
{
    while (QLayoutItem *item = m_paymentRows->takeAt(0)) {
        // Deleting a layout item does not delete the widget it holds, so the row is deleted first;
        // otherwise old rows would stay in the section.
        delete item->widget();
        delete item;
    }
    for (qsizetype i = 0; i < m_payments.size(); ++i) {
        const SalePayment &payment = m_payments.at(i);
        auto *row = new QWidget(m_splitSection);
        row->setObjectName(QStringLiteral("split_payment_row_%1").arg(i));
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->addWidget(new QLabel(paymentMethodLabel(payment.method()), row), 1);
        rowLayout->addWidget(new QLabel(money(payment.value()), row));
        auto *remove = new QToolButton(row);
        remove->setObjectName(QStringLiteral("remove_payment_button_%1").arg(i));
        remove->setToolTip(QStringLiteral("Remover pagamento"));
        remove->setIcon(appIcon(QStringLiteral("delete"), QColor(0xDC, 0x35, 0x45)));
        // redraw() does not touch these buttons, so they keep the state from when the row was
        // built. handleConfirm() rebuilds the rows after a refusal to make them usable again.
        remove->setEnabled(isIdle());
        // The index is captured by value and matches the list only until it changes, which is why
        // adding and removing rebuild the rows.
        connect(remove, &QToolButton::clicked, this, [this, i] { removePayment(i); });
        rowLayout->addWidget(remove);
        m_paymentRows->addWidget(row);
    }
    updateTabOrder();
}

// Run again whenever the payment rows are rebuilt, because new remove buttons would otherwise fall
// outside the chain.
void CheckoutDialog::updateTabOrder()
{
    QList<QWidget *> order = {m_close};
    // m_cards gives null for an inactive method, which has no card, and it is skipped.
    for (PaymentMethod method : m_settings.order())
        if (QPushButton *card = m_cards.value(method))
            order << card;
    order << m_appSelector->button() << m_installments->focusOrder();
    if (m_options)
        order << m_options->focusOrder();
    order << m_amount << m_split;
    // The remove buttons are the only QToolButtons in the split section; the add button is a
    // QPushButton and is placed separately.
    for (QToolButton *remove : m_splitSection->findChildren<QToolButton *>())
        order << remove;
    order << m_addPayment << m_confirm;
    // setTabOrder() links two widgets at a time, so each widget is tied to the one before it.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
}

// Reads the state and pushes it into the widgets without assigning the dialog's own members, so
// signal handlers can call it at any time. Code that changes state must call it afterwards.
void CheckoutDialog::redraw()
{
    const bool idle = isIdle();
    const double cartTotal = m_with.pdv.totalAmount();
    m_total->setText(money(netTotal()));
    QStringList parts;
    if (m_discountValue > 0 || m_surchargeValue > 0)
        parts << QStringLiteral("Subtotal: ") + money(cartTotal);
    if (m_discountValue > 0)
        parts << QStringLiteral("Desconto: \u2212") + money(m_discountValue);
    if (m_surchargeValue > 0)
        parts << QStringLiteral("Acréscimo: +") + money(m_surchargeValue);
    m_adjustments->setText(parts.join(QStringLiteral(" • ")));
    m_adjustments->setVisible(!parts.isEmpty());

    for (auto card = m_cards.cbegin(); card != m_cards.cend(); ++card) {
        card.value()->setChecked(card.key() == m_selectedMethod);
        // Follows the rule in selectMethod(): no app orders within a split.
        card.value()->setEnabled(idle && !(m_isSplit && card.key() == PaymentMethod::app));
    }
    m_amountLabel->setText(m_isSplit ? QStringLiteral("Valor deste pagamento")
                                     : QStringLiteral("Valor recebido"));
    // For a single payment other than cash the field just shows the total, because confirmSale()
    // charges the net total and not the typed amount. In a split each share can be typed.
    m_amount->setReadOnly(!(idle && (m_isSplit || m_selectedMethod == PaymentMethod::cash)));
    m_change->setText(money(change()));
    m_split->setText(m_isSplit ? QStringLiteral("\u2212 Cancelar divisão  F10")
                               : QStringLiteral("+ Dividir pagamento  F10"));
    m_split->setEnabled(idle && m_selectedMethod != PaymentMethod::app);
    m_splitSection->setVisible(m_isSplit);
    m_remaining->setText(QStringLiteral("Restante: ") + money(remainingCents() / 100.0));
    m_addPayment->setEnabled(idle && remainingCents() > 0);
    m_appSelector->setVisible(m_selectedMethod == PaymentMethod::app);
    m_appSelector->setState(m_apps, m_selectedApp, idle);
    m_installments->refresh(m_selectedMethod, received(), netTotal(), idle);
    if (m_options)
        m_options->setAccepting(idle, m_isSplit);
    const std::optional<Issuer> issuer = activeIssuer();
    // With no known issuer the section stays visible; it is hidden only for an issuer outside
    // Brazil. addNfceChoice() repeats this condition, and the two must change together.
    m_nfce->setVisible(!issuer || issuer->isBrazil());
    m_nfce->showEligibility(nfceEligibility(), idle);
    const std::optional<CloudConnection> cloud =
        m_with.cloudSession ? m_with.cloudSession() : std::optional<CloudConnection>();
    m_nfce->offerSettings(m_with.openNfceSettings && cloud && cloud->hasAccessToken(), idle);
    m_close->setEnabled(idle);
    m_confirm->setEnabled(idle);
    // The button is busy both during a sale and while the cloud connects, so the label says which
    // wait it is.
    m_confirm->setBusyLabel(isConnecting() ? CloudConnectingGate::connectingText
                                           : QStringLiteral("Processando..."));
    m_confirm->setBusy(!idle);
}

void CheckoutDialog::keyPressEvent(QKeyEvent *event)
{
    // Keypad Enter arrives with KeypadModifier set, so that modifier is ignored. Combinations with
    // Shift, Ctrl or Alt are not shortcuts here and go to QDialog.
    if (event->modifiers() & ~Qt::KeypadModifier) {
        QDialog::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    if (const std::optional<PaymentMethod> method = methodOfShortcut(key)) {
        selectMethod(*method);
    } else if (key == Qt::Key_F10) {
        toggleSplit();
    } else if (isConfirmKey(key)) {
        runDetached(handleConfirm());
    } else if (key == Qt::Key_Escape) {
        // Handled here because QDialog would reject on Escape at once. While busy, the key is
        // accepted but does nothing, so a running sale keeps its dialog.
        if (isIdle())
            done(closedByItsButton);
    } else {
        QDialog::keyPressEvent(event);
        return;
    }
    event->accept();
}

bool CheckoutDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The amount field would take Enter for itself; the dialog's shortcuts keep working in it.
    if (watched == m_amount && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Forwards the same unmodified keys that keyPressEvent() handles, and returning true keeps
        // them from the field. A new shortcut has to be added in both places; digits and other
        // editing keys go on to the field.
        const bool plain = !(key->modifiers() & ~Qt::KeypadModifier);
        if (plain && (isConfirmKey(key->key()) || methodOfShortcut(key->key()) ||
                      key->key() == Qt::Key_F10 || key->key() == Qt::Key_Escape)) {
            keyPressEvent(key);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QCoro::Task<> CheckoutDialog::handleConfirm()
{
    if (!mayStartConfirmation())
        co_return;
    // Set before the first wait, so a second F12 or click is turned away by mayStartConfirmation()
    // and cannot start the same sale twice.
    m_isSubmitting = true;
    // confirmSale() adds the single payment to m_payments itself. If the sale is then refused,
    // that payment must go, or the next try would reuse the old method and amount. Payments the
    // operator added to a split are kept.
    const bool hadNoPayments = m_payments.isEmpty();
    redraw();
    const QPointer<CheckoutDialog> self = this;
    bool stored = false;
    try {
        stored = co_await confirmSale();
    } catch (...) {
        // The dialog is made usable again before the exception goes on to the caller; otherwise
        // m_isSubmitting would block further attempts.
        if (self) {
            if (hadNoPayments)
                m_payments.clear();
            m_isSubmitting = false;
            redraw();
        }
        throw;
    }
    if (!self)
        co_return;
    if (hadNoPayments)
        m_payments.clear();
    m_isSubmitting = false;
    if (stored) {
        accept();
        co_return;
    }
    // Needed after a refusal because the list may have changed and because rows built during the
    // confirmation have their remove buttons disabled. It runs after m_isSubmitting is cleared,
    // which is what enables them.
    rebuildPaymentRows();
    redraw();
}

// Returns true only once checkout has stored the sale. A refusal normally leaves a message, but a
// discount that was not applied, or a dialog that is gone, ends it without setting one here.
QCoro::Task<bool> CheckoutDialog::confirmSale()
{
    const QPointer<CheckoutDialog> self = this;
    PdvProvider &pdv = m_with.pdv;
    // Stays valid across the waits below, because selectMethod() refuses changes while
    // m_isSubmitting is set.
    const bool appOrder = m_selectedMethod == PaymentMethod::app;
    if (appOrder && !m_selectedApp) {
        setError(QStringLiteral("Selecione o aplicativo do pedido."));
        co_return false;
    }
    const double cartTotal = pdv.totalAmount();
    // NaN would pass the range comparisons, hence isfinite(). A discount equal to the cart passes:
    // for 50.00 off 50.00 the net total is 0 and is refused further down, while a surcharge of
    // 5.00 makes it a valid 5.00.
    if (!std::isfinite(m_discountValue) || m_discountValue < 0 || m_discountValue > cartTotal ||
        !std::isfinite(m_surchargeValue) || m_surchargeValue < 0) {
        setError(QStringLiteral("Confira o desconto e o acréscimo da venda."));
        co_return false;
    }
    // A positive discount goes through authorisation even when it equals the cart's. The second
    // test covers removal: 10.00 on the cart and 0 here must still be applied. Zero on both sides
    // skips the step.
    if (m_discountValue > 0 || m_discountValue != pdv.cartDiscount()) {
        try {
            const bool applied = co_await applyAuthorizedDiscount(this, pdv, m_with.operatorSession,
                                                                  m_with.consent, m_discountValue);
            // The dialog may have been destroyed during the wait, so `self` is tested before
            // anything that uses a member.
            if (!self || !applied)
                co_return false;
        } catch (const std::exception &failure) {
            if (self)
                setError(textOf(failure));
            co_return false;
        }
    }
    if (!self)
        co_return false;
    // Confirming a split with a rest takes the typed amount as the last payment: 100.00 due, 40.00
    // added and 60.00 in the field completes the sale. If addPayment() refuses it, the rest stays
    // above zero and the check below stops the sale.
    if (m_isSplit && !m_payments.isEmpty() && remainingCents() > 0)
        addPayment();
    const double net = netTotal();
    if (toCents(net) <= 0) {
        setError(QStringLiteral("O total da venda deve ser maior que zero."));
        co_return false;
    }
    // An empty list means one payment for the whole sale, also when a split was opened without
    // adding any. Cash keeps the amount received, so 50.00 for a total of 47.50 is recorded as
    // 50.00; other methods record the net total.
    if (m_payments.isEmpty()) {
        if (m_selectedMethod == PaymentMethod::cash && toCents(received()) < toCents(net)) {
            setError(QStringLiteral("O valor recebido deve ser maior ou igual a R$ ") +
                     toBrazilianMoney(net));
            co_return false;
        }
        m_payments.append(paymentOf(m_selectedMethod,
                                    m_selectedMethod == PaymentMethod::cash ? received() : net));
    }
    if (remainingCents() > 0) {
        setError(QStringLiteral("Saldo restante a pagar: R$ ") +
                 toBrazilianMoney(remainingCents() / 100.0));
        co_return false;
    }
    // signedInUser may be an empty function, and calling one would throw, so it counts as nobody
    // signed in.
    const std::optional<User> user =
        m_with.signedInUser ? m_with.signedInUser() : std::optional<User>();
    if (!user) {
        setError(QStringLiteral("Faça login para continuar."));
        co_return false;
    }
    CheckoutInput input{.discount = m_discountValue,
                        .surcharge = m_surchargeValue,
                        .userId = user->userId,
                        .payments = m_payments};
    // An app order is sent as already paid through the app. m_selectedApp was checked at the top
    // of this method.
    if (appOrder) {
        input.appId = m_selectedApp->id;
        input.appName = m_selectedApp->name;
        input.appPaid = true;
        input.origin = SaleOrigin::app;
    }
    if (m_options && !m_options->notes().isEmpty())
        input.notes = m_options->notes();
    if (!resolveCustomer(input))
        co_return false;
    // handleConfirm() does not look at the connection, and it may also have started during the
    // discount prompt, so it is tested just before checkout.
    if (isConnecting()) {
        setError(CloudConnectingGate::waitForConnectionText);
        co_return false;
    }
    addNfceChoice(input);
    // Read now because `input` is moved into checkout() and must not be used afterwards.
    const bool emitsNfce = input.emitNfce;
    // Found now: the notices outlive the dialog on its window.
    const QPointer<QWidget> area = parentWidget() ? parentWidget()->window() : nullptr;
    // Copied out of m_with, as the provider reference was above, because the number must still be
    // moved on if the dialog is destroyed during checkout.
    IssuerProvider *issuers = m_with.issuers;
    const Clock clock = m_with.clock;
    try {
        Sale sale = co_await pdv.checkout(std::move(input));
        // Comes before the `self` test on purpose of order: an issued number is used up whether or
        // not the dialog still exists.
        if (emitsNfce) {
            std::optional<NfceRecord> issued = pdv.lastNfceRecord();
            co_await moveNfceNumberOn(issuers, std::move(issued), clock);
        }
        // The notices below are posted by a member function, so they need the dialog alive.
        if (!self)
            co_return false;
        if (const std::optional<QString> &warning = pdv.cashSyncWarning())
            showSnackBar(area, *warning,
                         {.kind = SnackBarKind::warning,
                          .objectName = QStringLiteral("cash_sync_warning"),
                          .queued = true});
        postAfterSaleNotices(area, sale);
        co_return true;
    } catch (const std::exception &failure) {
        // An NFC-e authorised for a sale that could not be stored must be cancelled by hand.
        if (const std::optional<QString> &unsaved = pdv.nfceEmissionWarning())
            showSnackBar(area, *unsaved,
                         {.kind = SnackBarKind::warning,
                          .selectable = true,
                          .persistent = true,
                          .objectName = QStringLiteral("nfce_unsaved_warning"),
                          .queued = true});
        // The warning above goes to the window and is shown even without the dialog; the error
        // line exists only with it.
        if (self)
            setError(displayTextOf(failure));
        co_return false;
    }
}

std::optional<Issuer> CheckoutDialog::activeIssuer() const
{
    return m_with.issuers ? m_with.issuers->activeIssuer() : std::nullopt;
}

NfceEligibility CheckoutDialog::nfceEligibility() const
{
    const std::optional<CloudConnection> cloud =
        m_with.cloudSession ? m_with.cloudSession() : std::optional<CloudConnection>();
    // Worked out afresh on each call, since the session, the issuer and the surcharge can all
    // change while the dialog is open. Having no cloud session counts as having no access token.
    return SaleInvoicing::evaluateEligibility(cloud && cloud->hasAccessToken(), activeIssuer(),
                                              m_surchargeValue, m_with.clock);
}

QCoro::Task<> CheckoutDialog::openNfceSettings()
{
    if (!m_with.openNfceSettings || !isIdle())
        co_return;
    const QPointer<CheckoutDialog> self = this;
    const std::optional<bool> closed = co_await m_with.openNfceSettings(this);
    // `closed` is optional, and none differs from true as well, so both none and false leave the
    // dialog as it was. Only true clears the old error and draws the new eligibility.
    if (!self || closed != true)
        co_return;
    setError(std::nullopt);
    redraw();
}

void CheckoutDialog::addNfceChoice(CheckoutInput &input) const
{
    const std::optional<CloudConnection> cloud =
        m_with.cloudSession ? m_with.cloudSession() : std::optional<CloudConnection>();
    const std::optional<Issuer> issuer = activeIssuer();
    // Taken again now: the eligibility may have changed since the last redraw.
    m_nfce->showEligibility(nfceEligibility(), false);
    // The country test is repeated so that a choice left in a hidden section cannot request an
    // NFC-e.
    input.emitNfce = (!issuer || issuer->isBrazil()) && m_nfce->decision();
    // The active issuer's id wins; the cloud session's branch owner is used only when there is no
    // issuer, and without either the field stays empty.
    input.branchOwnerId =
        issuer ? std::optional(issuer->id) : (cloud ? cloud->branchOwnerId : std::nullopt);
    if (cloud) {
        input.accessToken = cloud->authToken;
        input.baseUrl = cloud->baseUrl;
    }
}

// Returns false only when the document is refused, with the message already set. Without the
// options section the sale goes on with no customer data.
bool CheckoutDialog::resolveCustomer(CheckoutInput &input)
{
    if (!m_options)
        return true;
    const QString text = m_options->customerText();
    const std::optional<Customer> &selected = m_options->selectedCustomer();
    // A document typed in the field outranks the selected customer's own; any other text leaves
    // the selected customer's document in use, if there is one.
    const bool typedDocument = isDocumentInput(text);
    const QString document = BrazilianDocument::normalize(
        typedDocument ? text : (selected ? selected->cpfCnpj().value_or(QString()) : QString()));
    if (const std::optional<QString> refusal = BrazilianDocument::validationMessage(document)) {
        setError(*refusal);
        return false;
    }
    std::optional<Customer> customer = selected;
    // A typed document replaces the selection even when no customer matches it, so the sale is not
    // tied to a customer with a different document.
    if (typedDocument)
        customer =
            m_with.customers ? findCustomerByDocument(*m_with.customers, document) : std::nullopt;
    if (!document.isEmpty())
        input.customerDocument = document;
    // Three cases: a known customer gives id, name and phone; an unmatched document keeps the
    // document under a generic consumer name; other text becomes the name alone.
    if (customer) {
        input.customerId = customer->id();
        input.customerName = customer->name();
        input.customerPhone = customer->phone();
    } else if (typedDocument) {
        input.customerName = QStringLiteral("Consumidor Final");
    } else if (!text.isEmpty()) {
        input.customerName = text;
    }
    return true;
}

void CheckoutDialog::postAfterSaleNotices(QWidget *area, const Sale &sale) const
{
    if (!area)
        return;
    PdvProvider &pdv = m_with.pdv;
    // At most one NFC-e message is posted, and the success notice comes before the warning.
    if (const std::optional<QString> &notice = pdv.nfceEmissionNotice())
        showSnackBar(area, *notice,
                     {.kind = SnackBarKind::success,
                      .durationMs = 10000,
                      .objectName = QStringLiteral("nfce_emission_notice"),
                      .queued = true});
    else if (const std::optional<QString> &warning = pdv.nfceEmissionWarning())
        showSnackBar(area, *warning,
                     {.kind = SnackBarKind::warning,
                      .durationMs = 15000,
                      .objectName = QStringLiteral("nfce_emission_warning"),
                      .queued = true});
    if (sale.surchargeValue() > 0)
        showSnackBar(
            area,
            QStringLiteral("Venda com acréscimo salva localmente e pendente de sincronização."),
            {.durationMs = 8000, .queued = true});
    // Here the order is reversed: a production order warning takes the place of the ordinary
    // notice.
    if (const std::optional<QString> &warning = pdv.productionOrderWarning())
        showSnackBar(area, *warning,
                     {.kind = SnackBarKind::warning,
                      .durationMs = 15000,
                      .objectName = QStringLiteral("production_order_warning"),
                      .queued = true});
    else if (const std::optional<QString> &notice = pdv.productionOrderNotice())
        showSnackBar(area, *notice,
                     {.durationMs = 8000,
                      .objectName = QStringLiteral("production_order_notice"),
                      .queued = true});
    // Uses the same phrase as the receipt retry, and other receipt notices are not shown.
    const std::optional<QString> &receipt = pdv.receiptNotice();
    if (receipt && receipt->contains(QStringLiteral("não foi possível abrir")))
        showSnackBar(area, *receipt, {.durationMs = 15000, .queued = true});
    // The retry action gets its own copy of the sale, since this dialog closes right after the
    // notices are posted.
    if (const std::optional<QString> &failed = pdv.receiptError())
        showPrintError(area, pdv, sale, *failed);
}

} // namespace pellacorda
