/*
 * Prices one line of a cart: the constructor refuses a bad quantity and rounds the typed price,
 * and every price is then worked out on request from those fixed values, so no stored total can go
 * stale.
 */
#include "features/pdv/domain/cart_item.h"

#include "core/domain/errors.h"
#include "core/utils/money.h"
#include "core/utils/value_hash.h"

namespace pellacorda {

CartItem::CartItem(Product product, double quantity, std::optional<double> customPrice)
    : m_product(std::move(product))
    , m_quantity(quantity)
    , m_customPrice(customPrice ? std::optional(round2(*customPrice)) : std::nullopt)
{
    // Written so that not-a-number is refused too.
    if (!(m_quantity > 0))
        throw ArgumentError(QStringLiteral("ERROR_CART_ITEM_QUANTITY_INVALID"));
}

double CartItem::unitPrice() const
{
    if (m_customPrice)
        return *m_customPrice;
    // The dereference relies on `isWholesaleApplied` being true only when a wholesale price is
    // present.
    return isWholesaleApplied() ? *m_product.wholesalePrice() : m_product.price();
}

bool CartItem::isWholesaleApplied() const
{
    const std::optional<double> &price = m_product.wholesalePrice();
    const std::optional<double> &minimum = m_product.wholesaleMinQuantity();
    return !m_customPrice && price && *price > 0 && minimum && *minimum > 0 &&
           m_quantity >= *minimum;
}

double CartItem::totalPrice() const
{
    // Rounds after multiplying, not before: 0.333 units at 9.99 make 3.32667, charged as 3.33.
    return round2(unitPrice() * m_quantity);
}

CartItem CartItem::copyWith(std::optional<double> quantity, std::optional<double> customPrice) const
{
    // Goes through the constructor again, so a new quantity of zero throws here too.
    return CartItem(m_product, quantity.value_or(m_quantity),
                    customPrice ? customPrice : m_customPrice);
}

bool operator==(const CartItem &a, const CartItem &b)
{
    return a.m_product == b.m_product && a.m_quantity == b.m_quantity &&
           a.m_customPrice == b.m_customPrice;
}

size_t qHash(const CartItem &item, size_t seed) noexcept
{
    return hashFields(seed, item.product(), item.quantity(), item.customPrice());
}

} // namespace pellacorda
