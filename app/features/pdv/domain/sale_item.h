#pragma once

#include "core/utils/stored_row.h"

#include <QString>

#include <nlohmann/json.hpp>

namespace pellacorda {

// Every field of a sale line, in order, so a line is built with named arguments:
// `SaleItem({.id = ..., .saleId = ..., ...})`. Money in reais.
struct SaleItemFields
{
    QString id{};
    QString saleId{};
    QString productId{};
    QString productName{}; // as it was when sold
    double unitPrice = 0;
    double quantity = 0; // at most three decimals, in the product's unit
    double totalPrice = 0;
};

// One line of a stored sale: an immutable value checked when it is made.
class SaleItem
{
public:
    // Raises ArgumentError, in this order: "ERROR_SALE_ITEM_ID_EMPTY",
    // "ERROR_SALE_ITEM_SALE_ID_EMPTY", "ERROR_SALE_ITEM_PRODUCT_ID_EMPTY",
    // "ERROR_SALE_ITEM_PRODUCT_NAME_EMPTY" for a blank text; "ERROR_SALE_ITEM_PRICE_NEGATIVE" for
    // a negative unit price or a unit or total price that is not a finite number;
    // "ERROR_SALE_ITEM_QUANTITY_INVALID" for a quantity that is not a finite number above zero.
    explicit SaleItem(SaleItemFields fields);

    // A `sale_item` row. Product id from "product_id", else "sellable_id"; name from
    // "product_name", else "name", else "Produto"; unit price from "item_sale_price", else
    // "unit_price", else 0; total from "total_price", else 0; "quantity" required. A missing or
    // mistyped column raises FormatError naming it.
    static SaleItem fromRow(const StoredRow &row);
    // The same row as its map.
    static SaleItem fromMap(const nlohmann::ordered_json &row);
    // "id", "sale_id", "sellable_id", "product_id", "product_name", "item_sale_price",
    // "unit_price", "quantity", "total_price".
    nlohmann::ordered_json toMap() const;

    // The same line for another product id (the sync swaps local ids for the backend's).
    SaleItem copyWith(const QString &productId) const;

    const QString &id() const { return m_fields.id; }
    const QString &saleId() const { return m_fields.saleId; }
    const QString &productId() const { return m_fields.productId; }
    const QString &productName() const { return m_fields.productName; }
    double unitPrice() const { return m_fields.unitPrice; }
    double quantity() const { return m_fields.quantity; }
    double totalPrice() const { return m_fields.totalPrice; }
    const SaleItemFields &fields() const { return m_fields; }

    // Over all seven fields.
    friend bool operator==(const SaleItem &a, const SaleItem &b);

private:
    SaleItemFields m_fields;
};

size_t qHash(const SaleItem &item, size_t seed = 0) noexcept;

} // namespace pellacorda
