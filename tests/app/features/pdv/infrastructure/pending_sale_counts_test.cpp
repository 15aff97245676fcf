/*
 * Checks that the repository's direct count of pending sales agrees with reading those sales whole
 * and counting them one by one. It fills a store with 300 pseudo-random sales that mix origins,
 * payment methods, surcharges, and older and current status forms. The slow count is taken first
 * and must reach minimum sizes before the two results are compared.
 */
#include "core/storage/row_maps.h"
#include "features/pdv/domain/sale.h"
#include "support/sale_store_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace pellacorda {
namespace {

using Json = nlohmann::ordered_json;

// The counts as they were taken from every pending sale read whole.
PendingSaleCounts countedFromEveryPendingSale(SaleRepository &sales)
{
    const QList<Sale> pending = sales.getPendingSales();
    // The parameter is generic so that both a plain function and the lambdas below can be passed.
    const auto count = [&pending](auto keeps) {
        return int(std::count_if(pending.cbegin(), pending.cend(), keeps));
    };
    return {.pending = int(pending.size()),
            .needingPaymentMapping = count(saleNeedsPaymentMapping),
            .cancelled =
                count([](const Sale &sale) { return sale.saleStatus() == SaleState::cancelled; }),
            .withSurcharge = count([](const Sale &sale) { return sale.surchargeValue() > 0; })};
}

TEST(PendingSaleCountsTest, CountWhatEveryPendingSaleReadWholeGave)
{
    fixtures::SaleStoreFixture store;
    // The fixed seed gives the same sales on each run. The standard fixes the output of mt19937
    // but not that of its distributions, which is why pick uses a plain remainder, giving 0 to
    // below - 1.
    std::mt19937 random(47);
    const auto pick = [&random](int below) { return int(random() % unsigned(below)); };
    // App orders need their mapping whatever they were paid with.
    const char *const methods[] = {"cash",   "Dinheiro",    "pix",     "creditCard",
                                   "debito", "FoodVoucher", "VOUCHER", "credit_card"};
    // The repeated entry makes about half of the sales pending, roughly 150 of 300.
    const char *const syncStates[] = {"pending_sync", "pending_sync", "synced", "cancelled"};
    for (int n = 0; n < 300; ++n) {
        const std::string id = "v-" + std::to_string(n);
        const bool fromApp = pick(6) == 0;
        // Draws anew on each call, so a payment row can name another method than its sale. The
        // spellings vary in case and language, and both counts must treat them alike.
        const auto method = [&] { return methods[pick(std::size(methods))]; };
        // The paid value rises by the same 1.5, so 11.5 is paid for 11.5 due and no change arises,
        // which electronic methods would refuse.
        const double surcharge = pick(5) == 0 ? 1.5 : 0.0;
        Json sale = {{"id", id},
                     {"created_date", "2026-03-05T10:00:00.000"},
                     {"total_amount", 10},
                     {"paid_value", 10 + surcharge},
                     {"surcharge_value", surcharge},
                     {"payment_method", method()},
                     {"sync_status", syncStates[pick(std::size(syncStates))]},
                     {"origin", fromApp ? "app" : "store"}};
        // Earlier versions kept the sync state as text in "status".
        if (pick(10) == 0)
            sale["status"] = "pending_sync";
        else
            sale["status"] = pick(4) == 0 ? 3 : 2;
        // Without these two an app order can't be read whole, because the constructor refuses it.
        if (fromApp) {
            sale["app_id"] = "ifood";
            sale["app_name"] = "iFood";
        }
        insertRow(store.service(), "sale", sale);
        insertRow(store.service(), "sale_item",
                  {{"id", id + "-i"},
                   {"sale_id", id},
                   {"product_id", "arroz"},
                   {"product_name", "Arroz"},
                   {"quantity", 1},
                   {"item_sale_price", 10},
                   {"total_price", 10}});
        // Runs once or not at all. Sales without a payment row must be judged by their own
        // payment_method column.
        for (int p = pick(2); p > 0; --p) {
            insertRow(store.service(), "payment",
                      {{"id", id + "-p" + std::to_string(p)},
                       {"sale_id", id},
                       {"payment_method_id", method()},
                       {"value", 10 + surcharge},
                       {"created_date", "2026-03-05T10:00:00.000"}});
        }
    }

    const PendingSaleCounts expected = countedFromEveryPendingSale(store.sales);
    // These minimums stop the test if the data hardly holds a kind of sale; otherwise two counts
    // near zero could agree without proving much.
    ASSERT_GT(expected.pending, 100);
    ASSERT_GT(expected.needingPaymentMapping, 10);
    ASSERT_GT(expected.cancelled, 10);
    ASSERT_GT(expected.withSurcharge, 10);
    const PendingSaleCounts counted = store.sales.countPendingSales();
    EXPECT_EQ(counted.pending, expected.pending);
    EXPECT_EQ(counted.needingPaymentMapping, expected.needingPaymentMapping);
    EXPECT_EQ(counted.cancelled, expected.cancelled);
    EXPECT_EQ(counted.withSurcharge, expected.withSurcharge);
}

} // namespace
} // namespace pellacorda
