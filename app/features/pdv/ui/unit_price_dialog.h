#pragma once

#include "features/pdv/domain/cart_item.h"

#include <qcoro/qcorotask.h>

#include <QDialog>

#include <optional>

class QLabel;

namespace pellacorda {

class MoneyField;

// Asks a cart line's new unit price, showing the product's sale price and, when known, its cost
// price, and warning (without refusing) when the typed price is below the cost.
class UnitPriceDialog : public QDialog
{
    Q_OBJECT
public:
    // The price typed (above zero), or none when cancelled.
    static QCoro::Task<std::optional<double>> show(CartItem item, QWidget *parent);
    using QDialog::show;

    explicit UnitPriceDialog(const CartItem &item, QWidget *parent = nullptr);

    const std::optional<double> &price() const { return m_price; }

private:
    void followField();
    void apply();

    double m_costPrice;
    MoneyField *m_field;
    QLabel *m_warning;
    std::optional<double> m_price;
};

} // namespace pellacorda
