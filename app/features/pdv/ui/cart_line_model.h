#pragma once

#include "features/pdv/domain/cart_item.h"

#include <QAbstractListModel>
#include <QList>

namespace pellacorda {

// The controls of a cart line, each with its identifier key made of a prefix and the product id.
enum class CartControl { unitPrice, decrease, quantity, increase, remove };

QString cartControlKey(CartControl control, const QString &productId);

// The open cart's lines for the cart panel's list, one row per line in cart order. Besides the
// product name, each row gives the identifier keys of its controls under `keyRole`.
class CartLineModel : public QAbstractListModel
{
    Q_OBJECT
public:
    // A QStringList: the keys of the row's controls, its total and, when it shows, its wholesale
    // badge.
    static constexpr int keyRole = Qt::UserRole + 1;

    using QAbstractListModel::QAbstractListModel;

    // Replaces the lines, resetting the list only when their number changes.
    void setItems(QList<CartItem> items);
    const CartItem &itemAt(int row) const { return m_items.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<CartItem> m_items;
};

// "2" for whole units, "0.500" for a fractional product: a point as decimal separator.
QString cartQuantityText(const CartItem &item);

} // namespace pellacorda
