/*
 * Shows the open cart and turns its buttons into changes on PdvProvider. Data flows one way:
 * `redraw()` reads the provider whenever it or the cloud connection reports a change, and the
 * handlers write to the provider without touching the labels. Actions that need a dialog are
 * detached coroutines that check `canAct()`, await the dialog through `answerOf()` and act on its
 * answer. The shared count `m_dialogsOpen` keeps a second dialog from opening over the first, and
 * an empty answer means the panel itself is gone.
 */
#include "features/pdv/ui/cart_view.h"

#include "core/formatters/money_formatter.h"
#include "core/localization/locale_provider.h"
#include "core/theme/theme_roles.h"
#include "core/utils/detached_task.h"
#include "core/widgets/busy_button.h"
#include "core/widgets/confirmation_dialog.h"
#include "core/widgets/snack_bar.h"
#include "features/pdv/application/pdv_provider.h"
#include "features/pdv/domain/cloud_connecting_gate.h"
#include "features/pdv/ui/cart_discount_dialog.h"
#include "features/pdv/ui/cart_line_model.h"
#include "features/pdv/ui/quantity_edit_dialog.h"
#include "features/pdv/ui/sale_success_banner.h"
#include "features/pdv/ui/unit_price_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pellacorda {
namespace {

// Counts a dialog of the panel as open while it lives, so the panel cannot act meanwhile.
// The count is shared so that a dialog outliving the panel leaves nothing dangling.
class OpenDialog
{
public:
    // Raises the count through the shared pointer, which this object keeps alive until it lowers
    // it again.
    explicit OpenDialog(std::shared_ptr<int> count) : m_count(std::move(count)) { ++*m_count; }
    ~OpenDialog() { --*m_count; }
    // A copy would lower the count twice for one raise, and the panel would look free with a
    // dialog still open.
    OpenDialog(const OpenDialog &) = delete;
    OpenDialog &operator=(const OpenDialog &) = delete;

private:
    std::shared_ptr<int> m_count;
};

// Awaits a dialog of the panel with the panel counted as covered meanwhile: its answer, or none
// when the panel went while it was open.
template <typename T>
QCoro::Task<std::optional<T>>
answerOf(QPointer<QWidget> panel, std::shared_ptr<int> dialogsOpen, QCoro::Task<T> shown)
{
    // Lives in the coroutine's frame across the wait and is destroyed when this coroutine ends,
    // also by an exception. By the time the caller goes on, the dialog no longer counts as open.
    const OpenDialog open(std::move(dialogsOpen));
    T answer = co_await std::move(shown);
    // The caller's `this` is gone in this case, so an empty answer tells it to return without
    // using a member.
    if (!panel)
        co_return std::nullopt;
    co_return answer;
}

QLabel *amountLabel(const QString &key, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(key);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

Confirmation removeItemQuestion(const QString &name)
{
    // The focus starts on the button that declines, and just the other one answers yes. Closing by
    // a click outside is allowed as well.
    return {.title = QStringLiteral("Restrição: Remover Item"),
            .text = QStringLiteral("Deseja realmente remover o produto \"") + name +
                    QStringLiteral("\" do carrinho?"),
            .sign = ConfirmationSign::warning,
            .buttons = {{.text = QStringLiteral("Cancelar"), .focused = true},
                        {.text = QStringLiteral("Confirmar Remoção"),
                         .key = QStringLiteral("confirm_remove_dialog_button"),
                         .answersYes = true}},
            .key = QStringLiteral("confirm_remove_dialog"),
            .outsideClick = OutsideClick::dismisses};
}

Confirmation clearCartQuestion(const QString &count)
{
    return {.title = QStringLiteral("Cancelar Venda em Andamento"),
            .text = QStringLiteral("Esta ação cancelará a venda atual e removerá todos os ") +
                    count +
                    QStringLiteral(" item(ns) do carrinho.\n\nDeseja realmente cancelar a venda?"),
            .sign = ConfirmationSign::warning,
            .buttons = {{.text = QStringLiteral("Voltar"), .focused = true},
                        {.text = QStringLiteral("Confirmar Cancelamento"),
                         .key = QStringLiteral("confirm_clear_cart_dialog_button"),
                         .answersYes = true}},
            .key = QStringLiteral("confirm_clear_cart_dialog"),
            .outsideClick = OutsideClick::dismisses};
}

} // namespace

QString cartTitle(const QList<CartItem> &items, double count)
{
    // One fractional product gives the whole count three decimals: 2 units and half a kilo read
    // "Pedido (2.500 itens)", while 2 units alone read "Pedido (2 itens)".
    const bool fractional = std::any_of(items.cbegin(), items.cend(), [](const CartItem &item) {
        return item.product().isFractional();
    });
    return QStringLiteral("Pedido (%1 itens)").arg(QString::number(count, 'f', fractional ? 3 : 0));
}

// `m_pdv` and the delegate are built from `m_with`. Members are initialised in the order they are
// declared, so `m_with` has to be declared before both.
CartView::CartView(CartServices services, QWidget *parent)
    : QWidget(parent)
    , m_with(std::move(services))
    , m_pdv(m_with.checkout().pdv)
    , m_title(new QLabel(this))
    , m_clear(new QPushButton(QStringLiteral("Limpar"), this))
    , m_body(new QStackedWidget(this))
    , m_list(new QListView(this))
    , m_model(new CartLineModel(this))
    , m_delegate(new CartLineDelegate(m_with.photos, this))
    , m_subtotal(amountLabel(QStringLiteral("cart_subtotal"), this))
    , m_applyDiscount(new QPushButton(QStringLiteral("Aplicar desconto"), this))
    , m_discount(amountLabel(QStringLiteral("cart_discount"), this))
    , m_netTotal(amountLabel(QStringLiteral("cart_net_total"), this))
    , m_checkout(new BusyButton(QStringLiteral("Finalizar Venda (F9)"), this))
{
    setObjectName(QStringLiteral("cart_view"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);

    auto *header = new QHBoxLayout;
    m_title->setObjectName(QStringLiteral("cart_title"));
    setTextRole(m_title, TextRole::titleLarge);
    header->addWidget(m_title, 1);
    m_clear->setObjectName(QStringLiteral("clear_cart_button"));
    setButtonKind(m_clear, ButtonKind::outlined);
    header->addWidget(m_clear);
    layout->addLayout(header);

    m_list->setObjectName(QStringLiteral("cart_items_list"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    // Lets the view measure one row and use that height for the rest. This holds because the
    // delegate derives the height from the font alone.
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // No editor ever opens, but mouse events still reach the delegate's `editorEvent()`, which is
    // where the controls are handled.
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setFrameShape(QFrame::NoFrame);
    // The list is page 0 and the empty message page 1; `redraw()` selects them by these numbers,
    // so the order of the two calls matters.
    m_body->addWidget(m_list);
    auto *empty = new QWidget(this);
    empty->setObjectName(QStringLiteral("empty_cart_message"));
    auto *emptyLayout = new QVBoxLayout(empty);
    emptyLayout->addStretch(1);
    auto *emptyTitle = new QLabel(QStringLiteral("Seu pedido está vazio"), empty);
    setTextRole(emptyTitle, TextRole::titleMedium);
    auto *emptyHint = new QLabel(QStringLiteral("Adicione produtos pelo catálogo."), empty);
    for (QLabel *label : {emptyTitle, emptyHint}) {
        label->setAlignment(Qt::AlignCenter);
        emptyLayout->addWidget(label);
    }
    emptyLayout->addStretch(1);
    m_body->addWidget(empty);
    layout->addWidget(m_body, 1);

    // The totals and the checkout button stay in sight: notices keep off them.
    auto *footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("cart_footer"));
    keepSnackBarsOff(footer);
    auto *footerLayout = new QVBoxLayout(footer);
    footerLayout->setContentsMargins(0, 0, 0, 0);
    footerLayout->setSpacing(8);
    auto *totals = new QGridLayout;
    totals->setColumnStretch(1, 1);
    totals->addWidget(new QLabel(QStringLiteral("Subtotal"), this), 0, 0);
    totals->addWidget(m_subtotal, 0, 2);
    totals->addWidget(new QLabel(QStringLiteral("Desconto"), this), 1, 0);
    m_applyDiscount->setObjectName(QStringLiteral("apply_discount_button"));
    setButtonKind(m_applyDiscount, ButtonKind::outlined);
    totals->addWidget(m_applyDiscount, 1, 1, Qt::AlignLeft);
    m_discount->setStyleSheet(QStringLiteral("color: #DC3545;"));
    totals->addWidget(m_discount, 1, 2);
    auto *totalLabel = new QLabel(QStringLiteral("Total"), this);
    setTextRole(totalLabel, TextRole::titleLarge);
    setTextRole(m_netTotal, TextRole::titleLarge);
    totals->addWidget(totalLabel, 2, 0);
    totals->addWidget(m_netTotal, 2, 2);
    footerLayout->addLayout(totals);

    m_checkout->setObjectName(QStringLiteral("checkout_button"));
    m_checkout->setBusyLabel(CloudConnectingGate::connectingText);
    m_checkout->setMinimumHeight(48);
    m_checkout->setStyleSheet(QStringLiteral(
        "QPushButton { background: #28A745; color: white; font-weight: bold; border: none; "
        "border-radius: 8px; } QPushButton:disabled { background: #9BCFA8; }"));
    footerLayout->addWidget(m_checkout);
    layout->addWidget(footer);

    // A slot cannot await, so the coroutines are started detached and each guards itself against a
    // panel that is busy or gone.
    connect(m_clear, &QPushButton::clicked, this, [this] { runDetached(confirmClearCart()); });
    connect(m_applyDiscount, &QPushButton::clicked, this, [this] { runDetached(applyDiscount()); });
    connect(m_checkout, &QPushButton::clicked, this, &CartView::openCheckout);
    connect(m_delegate, &CartLineDelegate::controlActivated, this, &CartView::onControl);
    connect(&m_pdv, &PdvProvider::changed, this, &CartView::redraw);
    // The connection state is optional; without it the panel never counts as connecting.
    if (m_with.sync)
        connect(&m_with.sync->changes(), &ChangeNotifier::changed, this, &CartView::redraw);
    // Fills the labels and the button states once, as no change signal has come yet.
    redraw();
}

bool CartView::checkoutRuns() const
{
    return m_pdv.isProcessing() || m_pdv.isCheckoutInProgress();
}

bool CartView::isConnecting() const
{
    return m_with.sync && m_with.sync->isConnecting();
}

bool CartView::canAct() const
{
    // Being hidden, having a dialog open or a running checkout each block an action. The
    // coroutines ask right before they open their dialog.
    return isVisible() && *m_dialogsOpen == 0 && !checkoutRuns();
}

std::optional<CartItem> CartView::itemOf(const QString &productId) const
{
    for (const CartItem &item : m_pdv.items()) {
        // Hands out a copy, so a dialog can keep the line while the cart changes. None means the
        // product is not in the cart.
        if (item.product().id() == productId)
            return item;
    }
    return std::nullopt;
}

void CartView::redraw()
{
    const QList<CartItem> items = m_pdv.items();
    const bool hasLines = !items.isEmpty();
    const bool idle = !checkoutRuns();
    m_title->setText(cartTitle(items, m_pdv.totalItemCount()));
    // The same list feeds the title, the rows and the button states, so they agree within one
    // redraw.
    m_model->setItems(items);
    m_delegate->setControlsEnabled(idle);
    // Whether the controls are enabled is not part of the model, so the repaint that greys them is
    // asked for here.
    m_list->viewport()->update();
    m_body->setCurrentIndex(hasLines ? 0 : 1);
    m_subtotal->setText(QStringLiteral("R$ ") + toBrazilianMoney(m_pdv.totalAmount()));
    m_discount->setText(QStringLiteral("- R$ ") + toBrazilianMoney(m_pdv.cartDiscount()));
    m_netTotal->setText(QStringLiteral("R$ ") + toBrazilianMoney(m_pdv.cartNetTotal()));
    m_clear->setEnabled(hasLines && idle);
    m_applyDiscount->setEnabled(hasLines && idle);
    const bool connecting = isConnecting();
    m_checkout->setBusy(connecting);
    // An empty cart, a running checkout or a connection being made keeps the button disabled.
    // `openCheckout()` tests these again, as it can be called without the button.
    m_checkout->setEnabled(hasLines && idle && !connecting);
}

void CartView::onControl(CartControl control, int row)
{
    // The row comes from a signal and is checked before `itemAt()`, which needs a valid index.
    if (row < 0 || row >= m_model->rowCount())
        return;
    // A copy, because a change to the cart can bring on `redraw()`, which replaces the model's
    // lines. `id` refers into this copy and stays valid through the switch.
    const CartItem item = m_model->itemAt(row);
    const QString &id = item.product().id();
    switch (control) {
    case CartControl::unitPrice:
        runDetached(showPriceDialog(id));
        break;
    case CartControl::decrease:
        // Steps are one whole unit for fractional products too: 2.500 becomes 1.500. Both steps
        // act at once, without a dialog or `canAct()`; during a checkout the delegate lets no
        // click through.
        m_pdv.updateQuantity(id, item.quantity() - 1);
        break;
    case CartControl::quantity:
        runDetached(showQuantityDialog(id));
        break;
    case CartControl::increase:
        m_pdv.updateQuantity(id, item.quantity() + 1);
        break;
    case CartControl::remove:
        runDetached(confirmRemoveItem(id));
        break;
    }
}

void CartView::openCheckout()
{
    // Tested before `canAct()`, so that the user is told why nothing opens instead of being
    // ignored.
    if (isConnecting()) {
        showSnackBar(this, CloudConnectingGate::waitForConnectionText,
                     {.kind = SnackBarKind::warning, .durationMs = 4000});
        return;
    }
    if (canAct() && !m_pdv.isEmpty())
        runDetached(runCheckout());
}

QCoro::Task<> CartView::runCheckout()
{
    QCoro::Task<bool> shown = CheckoutDialog::show(m_with.checkout(), this);
    const std::optional<bool> sold = co_await answerOf(this, m_dialogsOpen, std::move(shown));
    // None differs from false here: false is a dialog closed without a sale and still ends in
    // `checkoutClosed`, while none leaves no panel to emit it.
    if (!sold)
        co_return;
    // The user may have moved to another screen meanwhile, in which case no banner is shown.
    // `lastSale()` is tested because it is dereferenced below.
    if (*sold && isVisible() && m_pdv.lastSale()) {
        const std::optional<QString> language =
            m_with.locale ? std::optional(m_with.locale->languageCode()) : std::nullopt;
        showSaleSuccessBanner(this, saleSuccessText(*m_pdv.lastSale(), language));
    }
    // Emitted with or without a sale, once the dialog no longer counts as open.
    Q_EMIT checkoutClosed();
}

QCoro::Task<> CartView::applyDiscount()
{
    if (!canAct())
        co_return;
    const CheckoutServices with = m_with.checkout();
    QCoro::Task<bool> shown =
        CartDiscountDialog::show({with.pdv, with.operatorSession, with.consent}, this);
    // The answer is not needed: the dialog has put the discount on the cart itself, and the new
    // totals arrive through the provider's change signal.
    co_await answerOf(this, m_dialogsOpen, std::move(shown));
}

// The id is taken by value in this and the two coroutines below, since they go on after
// `onControl()` has returned and its line is gone.
QCoro::Task<> CartView::showPriceDialog(QString productId)
{
    const std::optional<CartItem> item = itemOf(productId);
    if (!item || !canAct())
        co_return;
    QCoro::Task<std::optional<double>> shown = UnitPriceDialog::show(*item, this);
    const std::optional<std::optional<double>> price =
        co_await answerOf(this, m_dialogsOpen, std::move(shown));
    // Two levels of none: the outer one means the panel went, the inner one that the dialog gave
    // no price. A price is written only when both are filled.
    if (price && *price)
        m_pdv.updateUnitPrice(productId, **price);
}

QCoro::Task<> CartView::showQuantityDialog(QString productId)
{
    const std::optional<CartItem> item = itemOf(productId);
    if (!item || !canAct())
        co_return;
    QCoro::Task<std::optional<double>> shown = QuantityEditDialog::show(*item, this);
    const std::optional<std::optional<double>> quantity =
        co_await answerOf(this, m_dialogsOpen, std::move(shown));
    // Besides the two levels of none, a quantity of zero or less is dropped, so this dialog cannot
    // be used to take a line out.
    if (quantity && *quantity && **quantity > 0)
        m_pdv.updateQuantity(productId, **quantity);
}

QCoro::Task<> CartView::confirmRemoveItem(QString productId)
{
    const std::optional<CartItem> item = itemOf(productId);
    // The line is looked up again by its id, as the product may have left the cart since the row
    // was drawn.
    if (!item || !canAct())
        co_return;
    QCoro::Task<bool> shown = askConfirmation(this, removeItemQuestion(item->product().name()));
    const std::optional<bool> yes = co_await answerOf(this, m_dialogsOpen, std::move(shown));
    // A panel that went counts as a no, and the item stays.
    if (yes.value_or(false))
        m_pdv.removeItem(productId);
}

QCoro::Task<> CartView::confirmClearCart()
{
    // An empty cart has nothing to ask about, so the question is skipped.
    if (m_pdv.isEmpty() || !canAct())
        co_return;
    // Whole units here, unlike the title: 2 units and half a kilo read 3.
    const QString count = QString::number(std::round(m_pdv.totalItemCount()), 'f', 0);
    QCoro::Task<bool> shown = askConfirmation(this, clearCartQuestion(count));
    const std::optional<bool> yes = co_await answerOf(this, m_dialogsOpen, std::move(shown));
    // Clears the cart as it is now, not as it was when the question was asked.
    if (yes.value_or(false))
        m_pdv.clearCart();
}

} // namespace pellacorda
