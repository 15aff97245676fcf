/*
 * Takes a discount in a money field and tries to put it on the cart, staying open until it is
 * applied or the user leaves. The button and Return both start `apply()`, which awaits
 * `applyAuthorizedDiscount()` and turns what it throws into text for the error line. `m_applying`
 * lets one attempt run at a time. An applied discount accepts the dialog, and `show()` gives its
 * waiting caller that outcome as true.
 */
#include "features/pdv/ui/cart_discount_dialog.h"

#include "core/domain/errors.h"
#include "core/formatters/currency_input_formatter.h"
#include "core/utils/detached_task.h"
#include "core/widgets/dialog_outcome.h"
#include "core/widgets/money_field.h"
#include "features/pdv/application/pdv_provider.h"
#include "features/pdv/ui/authorized_discount.h"
#include "features/pdv/ui/cart_dialog_parts.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace pellacorda {
namespace {

// The range refusal gets the field's own hint; any other refusal (permission, consent, a cart
// that changed) is shown as it reads, so the operator knows what really stopped the discount.
QString refusalText(const std::exception &failure)
{
    // The type alone is not enough, as an ArgumentError can carry other messages; those fall
    // through to their own text.
    const auto *argument = dynamic_cast<const ArgumentError *>(&failure);
    if (argument && argument->message() == PdvProvider::discountRangeText)
        return QStringLiteral("Informe um valor entre zero e o subtotal.");
    return displayTextOf(failure);
}

} // namespace

QCoro::Task<bool> CartDiscountDialog::show(Services services, QWidget *parent)
{
    QCoro::Task<std::optional<bool>> shown =
        awaitDialogOutcome(new CartDiscountDialog(services, parent ? parent->window() : nullptr),
                           OutsideClick::dismisses);
    // No outcome counts as no discount applied.
    co_return (co_await std::move(shown)).value_or(false);
}

CartDiscountDialog::CartDiscountDialog(Services services, QWidget *parent)
    : QDialog(parent)
    , m_with(services)
    , m_field(new MoneyField(this))
    , m_error(cartMessageLine(QStringLiteral("cart_discount_error"), this))
{
    QVBoxLayout *layout = cartDialogLayout(this, QStringLiteral("cart_discount_dialog"),
                                           QStringLiteral("Aplicar desconto"));
    layout->addWidget(cartFieldLabel(QStringLiteral("Desconto (R$)"), this));
    m_field->setObjectName(QStringLiteral("cart_discount_input"));
    // Starts from the discount already on the cart, selected below so that typing replaces it.
    m_field->setText(CurrencyInputFormatter::format(m_with.pdv.cartDiscount()));
    layout->addWidget(m_field);
    layout->addWidget(m_error);
    m_apply = addCartDialogButtons(layout, QStringLiteral("Aplicar"), this);
    m_apply->setObjectName(QStringLiteral("cart_discount_apply"));
    connect(m_apply, &QPushButton::clicked, this, [this] { runDetached(apply()); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { runDetached(apply()); });
    m_field->setFocus();
    m_field->selectAll();
}

QCoro::Task<> CartDiscountDialog::apply()
{
    // Disabling the button does not stop Return in the field, so a second attempt is turned away
    // here.
    if (m_applying)
        co_return;
    m_applying = true;
    m_apply->setEnabled(false);
    // The wait can outlast the dialog. Members are touched again only after this pointer was
    // checked.
    const QPointer<CartDiscountDialog> self(this);
    const double discount = CurrencyInputFormatter::parse(m_field->text());
    std::optional<QString> refusal;
    bool applied = false;
    try {
        applied = co_await applyAuthorizedDiscount(this, m_with.pdv, m_with.operatorSession,
                                                   m_with.consent, discount);
    } catch (const std::exception &failure) {
        // Only the text is kept here, because the error label may be gone by now; it is shown
        // after the check on `self`.
        refusal = refusalText(failure);
    }
    if (!self)
        co_return;
    // Undone on success and refusal alike, so a refused value can be corrected and tried again.
    m_applying = false;
    m_apply->setEnabled(true);
    if (applied) {
        accept();
        co_return;
    }
    // Without consent the dialog stays as it was.
    if (refusal)
        showCartMessage(m_error, *refusal);
}

} // namespace pellacorda
