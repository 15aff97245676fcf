/*
 * Edits the quantity of one cart line and hands the result back to an awaiting coroutine. The
 * constructor lays out the field, the message line and the buttons; the confirm button and Enter
 * both lead to save, which parses the text and accepts only when that succeeds. Acceptance copies
 * the number out to the caller, so it has to be stored before accept is called.
 */
#include "features/pdv/ui/quantity_edit_dialog.h"

#include "core/domain/errors.h"
#include "core/formatters/decimal_input_formatter.h"
#include "core/widgets/dialog_outcome.h"
#include "core/widgets/input_formatter_validator.h"
#include "features/catalog/domain/product_value_rules.h"
#include "features/pdv/ui/cart_dialog_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pellacorda {

QCoro::Task<std::optional<double>> QuantityEditDialog::show(CartItem item, QWidget *parent)
{
    auto *dialog = new QuantityEditDialog(item, parent ? parent->window() : nullptr);
    // Shared with the lambda, so the answer stays readable after the await whatever has become of
    // the dialog. It stays empty unless accepted fires, which is how a cancel yields none.
    auto quantity = std::make_shared<std::optional<double>>();
    connect(dialog, &QDialog::accepted, dialog,
            [dialog, quantity] { *quantity = dialog->quantity(); });
    co_await awaitDialogOutcome(dialog, OutsideClick::dismisses);
    co_return *quantity;
}

QuantityEditDialog::QuantityEditDialog(const CartItem &item, QWidget *parent)
    : QDialog(parent)
    , m_unit(productUnitCode(item.product().productUnit()))
    , m_field(new QLineEdit(this))
    , m_error(cartMessageLine(QStringLiteral("quantity_edit_error"), this))
{
    QVBoxLayout *layout = cartDialogLayout(this, QStringLiteral("quantity_edit_dialog"),
                                           QStringLiteral("Alterar Quantidade"));
    auto *name = new QLabel(item.product().name(), this);
    name->setWordWrap(true);
    layout->addWidget(name);
    layout->addWidget(
        cartFieldLabel(QStringLiteral("Quantidade (") + m_unit + QStringLiteral(")"), this));

    auto *fieldRow = new QHBoxLayout;
    m_field->setObjectName(QStringLiteral("quantity_edit_input"));
    m_field->setText(formatProductQuantity(item.quantity()));
    m_field->selectAll();
    InputFormatterValidator::attach(m_field, std::make_unique<DecimalInputFormatter>(
                                                 item.product().isFractional() ? 3 : 0, false));
    fieldRow->addWidget(m_field, 1);
    fieldRow->addWidget(new QLabel(m_unit, this));
    layout->addLayout(fieldRow);
    layout->addWidget(m_error);

    QPushButton *confirm = addCartDialogButtons(layout, QStringLiteral("Confirmar"), this);
    confirm->setObjectName(QStringLiteral("quantity_edit_confirm"));
    connect(confirm, &QPushButton::clicked, this, &QuantityEditDialog::save);
    connect(m_field, &QLineEdit::returnPressed, this, &QuantityEditDialog::save);
    m_field->setFocus();
}

void QuantityEditDialog::save()
{
    try {
        // A refused text throws before the assignment, so m_quantity keeps its value, the message
        // appears and the dialog stays open for another try.
        m_quantity = parseProductQuantity(m_field->text(), m_unit);
    } catch (const FormatError &refusal) {
        showCartMessage(m_error, refusal.message());
        return;
    }
    accept();
}

} // namespace pellacorda
