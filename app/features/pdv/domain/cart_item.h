#pragma once

#include "features/catalog/domain/product.h"

#include <optional>

namespace pellacorda {

// One line of the open cart: the product as it was when first added (a later catalog change does
// not reach it), its quantity and the unit price the operator typed, if any. Immutable.
class CartItem
{
public:
    // ArgumentError "ERROR_CART_ITEM_QUANTITY_INVALID" unless the quantity is above zero.
    // A custom price is rounded to cents.
    explicit CartItem(Product product,
                      double quantity = 1,
                      std::optional<double> customPrice = std::nullopt);

    const Product &product() const { return m_product; }
    double quantity() const { return m_quantity; }
    const std::optional<double> &customPrice() const { return m_customPrice; }

    // The typed price, else the wholesale price once the quantity reaches its minimum, else the
    // product's price.
    double unitPrice() const;
    // No typed price, a wholesale price and minimum above zero, and at least that many units.
    bool isWholesaleApplied() const;
    // Unit price × quantity, rounded to cents.
    double totalPrice() const;

    // A value left out keeps the current one, so a typed price cannot be taken away.
    CartItem copyWith(std::optional<double> quantity,
                      std::optional<double> customPrice = std::nullopt) const;

    friend bool operator==(const CartItem &a, const CartItem &b);

private:
    Product m_product;
    double m_quantity;
    std::optional<double> m_customPrice;
};

size_t qHash(const CartItem &item, size_t seed = 0) noexcept;

} // namespace pellacorda
