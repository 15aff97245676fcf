/*
 * Builds, checks, stores and compares one line of a sale. A stored row goes from fromMap to
 * fromRow and then to the constructor, and copyWith ends there too, so rows read back and copies
 * pass the same checks as new lines. toMap writes the columns that fromRow reads.
 */
#include "features/pdv/domain/sale_item.h"

#include "core/domain/errors.h"
#include "core/utils/json_row.h"
#include "core/utils/value_hash.h"

#include <cmath>

namespace pellacorda {

SaleItem::SaleItem(SaleItemFields fields) : m_fields(std::move(fields))
{
    // Trimming serves the test only: the text is kept with its spaces.
    const auto refuseBlank = [](const QString &text, const char *code) {
        if (text.trimmed().isEmpty())
            throw ArgumentError(QString::fromLatin1(code));
    };
    refuseBlank(m_fields.id, "ERROR_SALE_ITEM_ID_EMPTY");
    refuseBlank(m_fields.saleId, "ERROR_SALE_ITEM_SALE_ID_EMPTY");
    refuseBlank(m_fields.productId, "ERROR_SALE_ITEM_PRODUCT_ID_EMPTY");
    refuseBlank(m_fields.productName, "ERROR_SALE_ITEM_PRODUCT_NAME_EMPTY");
    // A price that is not a number would spread into every total, receipt and report.
    if (!std::isfinite(m_fields.unitPrice) || m_fields.unitPrice < 0 ||
        !std::isfinite(m_fields.totalPrice))
        throw ArgumentError(QStringLiteral("ERROR_SALE_ITEM_PRICE_NEGATIVE"));
    // Zero is refused and 0.001 passes. The finite test is needed because infinity is above zero.
    if (!std::isfinite(m_fields.quantity) || !(m_fields.quantity > 0))
        throw ArgumentError(QStringLiteral("ERROR_SALE_ITEM_QUANTITY_INVALID"));
}

SaleItem SaleItem::fromMap(const nlohmann::ordered_json &row)
{
    return fromRow(JsonRow::MapRow(row));
}

// A missing price or total becomes 0, which the constructor accepts, while a missing quantity has
// no default because 0 would be refused. The total is taken as stored, never worked out again: 2
// units at 3.50 with no total column give a total of 0, not 7.
SaleItem SaleItem::fromRow(const StoredRow &row)
{
    const StoredRowReader read(row, QStringLiteral("do item da venda"));
    return SaleItem({
        .id = read.requiredText({"id"}),
        .saleId = read.requiredText({"sale_id"}),
        .productId = read.requiredText({"product_id", "sellable_id"}),
        .productName = read.text({"product_name", "name"}).value_or(QStringLiteral("Produto")),
        .unitPrice = read.number({"item_sale_price", "unit_price"}).value_or(0.0),
        .quantity = read.requiredNumber({"quantity"}),
        .totalPrice = read.number({"total_price"}).value_or(0.0),
    });
}

// Product id and unit price are each written under two names, both of which fromRow accepts; the
// two must keep the same value.
nlohmann::ordered_json SaleItem::toMap() const
{
    return {
        {"id", m_fields.id.toStdString()},
        {"sale_id", m_fields.saleId.toStdString()},
        {"sellable_id", m_fields.productId.toStdString()},
        {"product_id", m_fields.productId.toStdString()},
        {"product_name", m_fields.productName.toStdString()},
        {"item_sale_price", m_fields.unitPrice},
        {"unit_price", m_fields.unitPrice},
        {"quantity", m_fields.quantity},
        {"total_price", m_fields.totalPrice},
    };
}

SaleItem SaleItem::copyWith(const QString &productId) const
{
    // Works on a copy, so this line stays as it was; a blank new id raises the constructor's
    // product id error.
    SaleItemFields fields = m_fields;
    fields.productId = productId;
    return SaleItem(std::move(fields));
}

bool operator==(const SaleItem &a, const SaleItem &b)
{
    const SaleItemFields &x = a.m_fields;
    const SaleItemFields &y = b.m_fields;
    return x.id == y.id && x.saleId == y.saleId && x.productId == y.productId &&
           x.productName == y.productName && x.unitPrice == y.unitPrice &&
           x.quantity == y.quantity && x.totalPrice == y.totalPrice;
}

// Must cover no field that equality ignores, or equal lines could get different hashes.
size_t qHash(const SaleItem &item, size_t seed) noexcept
{
    return hashFields(seed, item.id(), item.saleId(), item.productId(), item.productName(),
                      item.unitPrice(), item.quantity(), item.totalPrice());
}

} // namespace pellacorda
