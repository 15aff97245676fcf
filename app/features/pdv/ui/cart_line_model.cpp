/*
 * Feeds the cart list from a copy of the cart's lines, which `setItems()` replaces as a whole.
 * Views get the product name and the control keys through `data()`, while the delegate reads the
 * full line through `itemAt()`. The keys come from `cartControlKey()`, so a product's controls
 * keep their names when its row moves.
 */
#include "features/pdv/ui/cart_line_model.h"

namespace pellacorda {

QString cartControlKey(CartControl control, const QString &productId)
{
    switch (control) {
    case CartControl::unitPrice:
        return QStringLiteral("cart_unit_price_") + productId;
    case CartControl::decrease:
        return QStringLiteral("qty_decrease_") + productId;
    case CartControl::quantity:
        return QStringLiteral("cart_quantity_") + productId;
    case CartControl::increase:
        return QStringLiteral("qty_increase_") + productId;
    case CartControl::remove:
        return QStringLiteral("remove_item_") + productId;
    }
    return {};
}

void CartLineModel::setItems(QList<CartItem> items)
{
    // With an equal count all rows are announced as changed, which also covers lines that were
    // swapped or reordered, and the view keeps its place instead of starting over.
    if (items.size() != m_items.size()) {
        beginResetModel();
        m_items = std::move(items);
        endResetModel();
        return;
    }
    m_items = std::move(items);
    // An empty list has no last row to name in the signal.
    if (!m_items.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_items.size()) - 1));
}

int CartLineModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children, as a flat list must report.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant CartLineModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const CartItem &item = m_items.at(index.row());
    const QString &id = item.product().id();
    if (role == Qt::DisplayRole)
        return item.product().name();
    if (role != keyRole)
        return {};
    QStringList keys;
    for (CartControl control : {CartControl::unitPrice, CartControl::decrease,
                                CartControl::quantity, CartControl::increase, CartControl::remove})
        keys.append(cartControlKey(control, id));
    keys.append(QStringLiteral("cart_item_total_") + id);
    if (item.isWholesaleApplied())
        keys.append(QStringLiteral("cart_wholesale_badge_") + id);
    return keys;
}

QString cartQuantityText(const CartItem &item)
{
    // A fractional 1.25 reads "1.250"; other products are shown without decimals.
    return QString::number(item.quantity(), 'f', item.product().isFractional() ? 3 : 0);
}

} // namespace pellacorda
