#pragma once

#include "features/pdv/domain/cart_item.h"

#include <qcoro/qcorotask.h>

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;

namespace pellacorda {

// Asks a cart line's new quantity in the product's unit: whole numbers for UN and PCT, up to
// three decimals for the others, never a sign.
class QuantityEditDialog : public QDialog
{
    Q_OBJECT
public:
    // The quantity typed (above zero), or none when cancelled.
    static QCoro::Task<std::optional<double>> show(CartItem item, QWidget *parent);
    using QDialog::show;

    explicit QuantityEditDialog(const CartItem &item, QWidget *parent = nullptr);

    const std::optional<double> &quantity() const { return m_quantity; }

private:
    void save();

    QString m_unit;
    QLineEdit *m_field;
    QLabel *m_error;
    std::optional<double> m_quantity;
};

} // namespace pellacorda
