/*
 * Checks the rules of a sale line, its stored row form and its copies. The tests start from one
 * valid sample item: its fields are taken out, changed and passed to the constructor, which either
 * accepts them or fails with a fixed text. Stored rows go through fromMap, which also understands
 * older column names, and what it builds is compared with the sample or read field by field.
 */
#include "features/pdv/domain/sale_item.h"

#include "support/failure_of.h"
#include "support/sale_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace pellacorda {
namespace {

using Json = nlohmann::ordered_json;

TEST(SaleItemTest, ConstructorChecksTheRulesOfALineInOrder)
{
    struct Row
    {
        const char *name;
        std::function<void(SaleItemFields &)> change;
        const char *failure;
    };
    // Being constexpr, these two can be read inside the lambdas below without a capture.
    constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    // An empty failure text means the fields are accepted. One row breaks two rules at once, the
    // name and the price, and expects the name's message, which fixes the order of the checks. NaN
    // and infinity need rows of their own because infinity is greater than zero and NaN compares
    // false with it. For the line total just being finite matters: infinity is refused, but -3
    // passes.
    const Row rows[] = {
        {"the sample is valid", [](SaleItemFields &) {}, ""},
        {"blank id", [](SaleItemFields &f) { f.id = QStringLiteral(" "); },
         "Invalid argument(s): ERROR_SALE_ITEM_ID_EMPTY"},
        {"blank sale id", [](SaleItemFields &f) { f.saleId.clear(); },
         "Invalid argument(s): ERROR_SALE_ITEM_SALE_ID_EMPTY"},
        {"blank product id", [](SaleItemFields &f) { f.productId = QStringLiteral("\n"); },
         "Invalid argument(s): ERROR_SALE_ITEM_PRODUCT_ID_EMPTY"},
        {"blank product name", [](SaleItemFields &f) { f.productName.clear(); },
         "Invalid argument(s): ERROR_SALE_ITEM_PRODUCT_NAME_EMPTY"},
        {"the name comes before the price",
         [](SaleItemFields &f) { f.productName.clear(), f.unitPrice = -1; },
         "Invalid argument(s): ERROR_SALE_ITEM_PRODUCT_NAME_EMPTY"},
        {"a negative unit price", [](SaleItemFields &f) { f.unitPrice = -0.01; },
         "Invalid argument(s): ERROR_SALE_ITEM_PRICE_NEGATIVE"},
        {"a unit price that is not a number", [](SaleItemFields &f) { f.unitPrice = notANumber; },
         "Invalid argument(s): ERROR_SALE_ITEM_PRICE_NEGATIVE"},
        {"an infinite line total", [](SaleItemFields &f) { f.totalPrice = infinity; },
         "Invalid argument(s): ERROR_SALE_ITEM_PRICE_NEGATIVE"},
        {"a free line", [](SaleItemFields &f) { f.unitPrice = 0, f.totalPrice = 0; }, ""},
        {"the line total is not checked otherwise", [](SaleItemFields &f) { f.totalPrice = -3; },
         ""},
        {"a quantity of zero", [](SaleItemFields &f) { f.quantity = 0; },
         "Invalid argument(s): ERROR_SALE_ITEM_QUANTITY_INVALID"},
        {"a quantity that is not a number", [](SaleItemFields &f) { f.quantity = notANumber; },
         "Invalid argument(s): ERROR_SALE_ITEM_QUANTITY_INVALID"},
        {"an infinite quantity", [](SaleItemFields &f) { f.quantity = infinity; },
         "Invalid argument(s): ERROR_SALE_ITEM_QUANTITY_INVALID"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SaleItemFields fields = sampleSaleItem().fields();
        row.change(fields);
        // The braces matter: SaleItem(fields); as a statement would declare a new variable called
        // fields instead of building an item from the existing one.
        EXPECT_EQ(failureTextOf([&] { SaleItem{fields}; }), QString::fromUtf8(row.failure));
    }
}

TEST(SaleItemTest, RowMapsAndTheirOlderColumns)
{
    const SaleItem item = sampleSaleItem();
    const Json map = item.toMap();
    // The product id and the unit price are each written under two column names, so readers of
    // either name find them.
    EXPECT_EQ(map.dump(), R"({"id":"item-1","sale_id":"sale-1","sellable_id":"p-1",)"
                          R"("product_id":"p-1","product_name":"Arroz 5kg",)"
                          R"("item_sale_price":50.0,"unit_price":50.0,"quantity":2.0,)"
                          R"("total_price":100.0})");
    EXPECT_EQ(SaleItem::fromMap(map), item);

    // The product id comes from sellable_id and the product name from name when the newer columns
    // are absent. A missing total is read as 0 and is not worked out from 7 × 1.5 = 10.5.
    const SaleItem older = SaleItem::fromMap({
        {"id", "item-9"},
        {"sale_id", "sale-1"},
        {"sellable_id", "p-9"},
        {"name", "Feijão"},
        {"unit_price", 7},
        {"quantity", 1.5},
    });
    EXPECT_EQ(older.productId(), QStringLiteral("p-9"));
    EXPECT_EQ(older.productName(), QStringLiteral("Feijão"));
    EXPECT_EQ(older.unitPrice(), 7);
    EXPECT_EQ(older.totalPrice(), 0);
    EXPECT_EQ(
        SaleItem::fromMap({{"id", "i"}, {"sale_id", "s"}, {"product_id", "p"}, {"quantity", 1}})
            .productName(),
        QStringLiteral("Produto"));

    // Unlike the name, which falls back to "Produto", the quantity has no default and its absence
    // is an error.
    EXPECT_EQ(failureTextOf([] {
                  SaleItem::fromMap({{"id", "i"}, {"sale_id", "s"}, {"product_id", "p"}});
              }),
              QStringLiteral("Campo quantity do item da venda ausente."));
    // A numeric product id is refused rather than turned into the text "12".
    EXPECT_EQ(
        failureTextOf([] {
            SaleItem::fromMap({{"id", "i"}, {"sale_id", "s"}, {"product_id", 12}, {"quantity", 1}});
        }),
        QStringLiteral("Campo product_id do item da venda deve ser texto."));
}

TEST(SaleItemTest, CopyWithSwapsTheProductAndEqualityCoversEveryField)
{
    const SaleItem item = sampleSaleItem();
    const SaleItem remote = item.copyWith(QStringLiteral("backend-5"));
    EXPECT_EQ(remote.productId(), QStringLiteral("backend-5"));
    EXPECT_NE(remote, item);
    SaleItemFields fields = item.fields();
    fields.productId = QStringLiteral("backend-5");
    // Building the item by hand with the new product id must match the copy, which shows that
    // copyWith carries over the remaining fields. Equal items must also hash alike for Qt's hash
    // containers to find them.
    EXPECT_EQ(SaleItem(fields), remote);
    EXPECT_EQ(qHash(SaleItem(fields)), qHash(remote));
    // One cent less in the total is enough to make the items differ.
    fields.totalPrice = 99.99;
    EXPECT_NE(SaleItem(fields), remote);
}

} // namespace
} // namespace pellacorda
