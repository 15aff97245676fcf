/*
 * Lets the operator retype a cart line's unit price. show() builds the dialog, suspends until it
 * closes and returns the price stored on acceptance, or none on any other way out. While it is
 * open, each edit of the field runs followField(), which merely shows or withdraws the below-cost
 * warning, and the button or Enter runs apply(), which sets m_price and closes the dialog.
 */
#include "features/pdv/ui/unit_price_dialog.h"

#include "core/formatters/currency_input_formatter.h"
#include "core/formatters/money_formatter.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/dialog_outcome.h"
#include "core/widgets/money_field.h"
#include "features/pdv/ui/cart_dialog_parts.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pellacorda {

QCoro::Task<std::optional<double>> UnitPriceDialog::show(CartItem item, QWidget *parent)
{
    auto *dialog = new UnitPriceDialog(item, parent ? parent->window() : nullptr);
    // The result lives outside the dialog, shared with the slot below, so nothing has to be read
    // from the dialog once the wait is over. It stays empty unless accepted() fires.
    auto price = std::make_shared<std::optional<double>>();
    connect(dialog, &QDialog::accepted, dialog, [dialog, price] { *price = dialog->price(); });
    co_await awaitDialogOutcome(dialog, OutsideClick::dismisses);
    co_return *price;
}

UnitPriceDialog::UnitPriceDialog(const CartItem &item, QWidget *parent)
    : QDialog(parent)
    , m_costPrice(item.product().costPrice())
    , m_field(new MoneyField(this))
    , m_warning(cartMessageLine(QStringLiteral("unit_price_warning"), this))
{
    QVBoxLayout *layout = cartDialogLayout(this, QStringLiteral("unit_price_dialog"),
                                           QStringLiteral("Alterar Preço Unitário"));
    auto *name = new QLabel(item.product().name(), this);
    name->setWordWrap(true);
    layout->addWidget(name);

    auto *prices = new QFrame(this);
    prices->setObjectName(QStringLiteral("unit_price_reference"));
    setThemeRole(prices, ThemeRole::card);
    auto *grid = new QGridLayout(prices);
    const auto addPrice = [prices, grid](const QString &label, double amount) {
        // An empty QGridLayout already counts one row, so the sale price lands on row 1 and the
        // cost, when shown, on row 2.
        const int row = grid->rowCount();
        grid->addWidget(new QLabel(label, prices), row, 0);
        auto *value = new QLabel(QStringLiteral("R$ ") + toBrazilianMoney(amount), prices);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(value, row, 1);
    };
    addPrice(QStringLiteral("Preço Padrão de Venda:"), item.product().price());
    // A cost of zero counts as unknown: no reference row here and no warning in followField().
    if (m_costPrice > 0)
        addPrice(QStringLiteral("Preço de Custo (Referência):"), m_costPrice);
    layout->addWidget(prices);

    layout->addWidget(cartFieldLabel(QStringLiteral("Novo Preço Unitário (R$)"), this));
    m_field->setObjectName(QStringLiteral("unit_price_input"));
    m_field->setText(CurrencyInputFormatter::format(item.unitPrice()));
    layout->addWidget(m_field);
    layout->addWidget(m_warning);
    QPushButton *apply = addCartDialogButtons(layout, QStringLiteral("Aplicar Preço"), this);
    apply->setObjectName(QStringLiteral("unit_price_apply"));
    connect(apply, &QPushButton::clicked, this, &UnitPriceDialog::apply);
    connect(m_field, &QLineEdit::returnPressed, this, &UnitPriceDialog::apply);
    // Connected after the initial text is set, so followField() first runs when that text changes.
    connect(m_field, &QLineEdit::textChanged, this, &UnitPriceDialog::followField);
    m_field->setFocus();
    m_field->selectAll();
}

void UnitPriceDialog::followField()
{
    // The comparison is strict: with a cost of 8.00, typing 8.00 gives no warning and 7.99 does.
    const bool belowCost = m_costPrice > 0 && m_field->amount() < m_costPrice;
    showCartMessage(m_warning, belowCost
                                   ? QStringLiteral("Atenção: preço abaixo do preço de custo!")
                                   : QString());
}

void UnitPriceDialog::apply()
{
    const double price = m_field->amount();
    // Zero is not a price: the dialog stays as it is.
    if (price <= 0)
        return;
    // Must be stored before accept(), which emits accepted() at once and makes the slot in show()
    // copy price().
    m_price = price;
    accept();
}

} // namespace pellacorda
