/*
 * Checks how a cart line picks its unit price and rounds its total, and how a changed copy is
 * made. A local builder turns a price and optional wholesale terms into a product, and a table of
 * such lines runs through one loop of assertions. The second test covers copying, equality and
 * hashing.
 */
#include "core/domain/errors.h"
#include "features/pdv/domain/cart_item.h"
#include "support/failure_of.h"
#include "support/product_fixture.h"

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

Product priced(double price,
               std::optional<double> wholesalePrice = std::nullopt,
               std::optional<double> wholesaleMinimum = std::nullopt)
{
    ProductFields fields = sampleProductFields();
    fields.price = price;
    fields.wholesalePrice = wholesalePrice;
    fields.wholesaleMinQuantity = wholesaleMinimum;
    return Product(fields);
}

TEST(CartItem, pricesEachLine)
{
    struct Row
    {
        const char *name;
        CartItem line;
        double unitPrice;
        bool wholesale;
        double total;
    };
    const Product wholesaleFromTen = priced(5, 4, 10);
    // Totals are rounded to cents after multiplying: 9.999 × 5 = 49.995 gives 50.00. A typed price
    // is rounded beforehand: 2.345 becomes 2.35 and 3 × 2.35 = 7.05, which rounding 7.035 at the
    // end could not give. 0.125 is exact in binary, while the double nearest 1.005 is slightly
    // smaller and so goes down to 1.00.
    const Row rows[] = {
        {"just below the wholesale minimum", CartItem(wholesaleFromTen, 9.999), 5, false, 50.0},
        {"at the wholesale minimum", CartItem(wholesaleFromTen, 10), 4, true, 40},
        {"a typed price wins over wholesale", CartItem(wholesaleFromTen, 10, 4.5), 4.5, false, 45},
        {"wholesale needs a minimum", CartItem(priced(5, 4), 100), 5, false, 500},
        {"a wholesale price of zero is none", CartItem(priced(5, 0, 1), 2), 5, false, 10},
        {"an exact half goes away from zero", CartItem(priced(0.125)), 0.125, false, 0.13},
        {"1.005 lies just below its half", CartItem(priced(1.005)), 1.005, false, 1.00},
        {"a typed price is rounded to cents", CartItem(priced(5), 3, 2.345), 2.35, false, 7.05},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_DOUBLE_EQ(row.line.unitPrice(), row.unitPrice);
        EXPECT_EQ(row.line.isWholesaleApplied(), row.wholesale);
        EXPECT_DOUBLE_EQ(row.line.totalPrice(), row.total);
    }
}

TEST(CartItem, copiesKeepWhatIsLeftOutAndRefuseNoQuantity)
{
    const CartItem typed(priced(5), 2, 3);
    EXPECT_EQ(typed.copyWith(4), CartItem(priced(5), 4, 3));
    EXPECT_EQ(typed.copyWith(std::nullopt, 6), CartItem(priced(5), 2, 6));
    // NaN compares false with zero, so a plain "quantity <= 0" test would let it through.
    for (double quantity : {0.0, -1.0, std::nan("")}) {
        EXPECT_EQ(failureOf([&] { typed.copyWith(quantity); }),
                  QStringLiteral("ArgumentError: ERROR_CART_ITEM_QUANTITY_INVALID"));
    }
    // A typed price takes part in equality, even with the same product and quantity.
    EXPECT_NE(typed, CartItem(priced(5), 2));
    EXPECT_EQ(qHash(typed), qHash(CartItem(priced(5), 2, 3)));
}

} // namespace
} // namespace pellacorda
