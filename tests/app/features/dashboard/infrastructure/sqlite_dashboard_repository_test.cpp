/*
 * Runs the dashboard's reads against a database filled by a shop fixture, with the time zone fixed
 * to São Paulo. A test adds sales through the fixture, or as raw rows, then loads one year and
 * month for a given current time and checks totals, series, payments, products and health counts.
 * The selected month and the current time are separate inputs, so past months can be viewed from a
 * later day. Two closing tests check the variation and peak hour calculations without a database.
 */
#include "features/dashboard/infrastructure/sqlite_dashboard_repository.h"

#include "core/storage/background_reader.h"
#include "support/await_task.h"
#include "support/dashboard_fixture.h"
#include "support/scoped_time_zone.h"

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using fixtures::dashboardSale;
using fixtures::localTime;
using fixtures::SaleSpec;

SalePayment pay(PaymentMethod method, double value)
{
    return SalePayment({.id = QStringLiteral("given"), .method = method, .value = value});
}

class DashboardRepositoryTest : public ::testing::Test
{
protected:
    // Waits for the background read and returns its result. The current time is given as local
    // text, so it is read in the zone set by the fixture.
    DashboardData load(int year, int month, const QString &now)
    {
        return fixtures::awaitTask(repository.loadDashboard(year, month, localTime(now)));
    }
    void add(const SaleSpec &spec) { shop.addSale(dashboardSale(spec)); }
    // A bare sale row, for texts and values the program never writes.
    void addRaw(const QString &id,
                const QString &createdDate,
                double total,
                const QString &method = QStringLiteral("pix"),
                std::optional<QString> appName = std::nullopt)
    {
        // Status 2 makes the row count in the totals, and no payment rows are written, so the
        // breakdown has only the payment_method text to go by. A missing app name becomes null,
        // which is not the same as a blank one.
        shop.insert("sale", {{"id", id.toStdString()},
                             {"created_date", createdDate.toStdString()},
                             {"status", 2},
                             {"total_amount", total},
                             {"paid_value", total},
                             {"payment_method", method.toStdString()},
                             {"app_name", appName ? nlohmann::ordered_json(appName->toStdString())
                                                  : nlohmann::ordered_json()}});
    }
    // The index equals the hour only because the series holds 24 entries in hour order; the
    // argument must be from 0 to 23.
    static const HourlySalesBucket &hour(const DashboardData &data, int hour)
    {
        return data.hourlySales[hour];
    }

    // Declared first so that the zone is in force before the shop and repository are built and
    // until they are gone. The reader and the repository each take the member above them, so this
    // order must stay.
    fixtures::ScopedTimeZone zone{"America/Sao_Paulo"};
    fixtures::DashboardShop shop;
    BackgroundReader reads{shop.service()};
    SqliteDashboardRepository repository{reads};
};

TEST_F(DashboardRepositoryTest, PlacesEachSaleByItsLocalTimeInHalfOpenPeriods)
{
    // A period includes its first instant and excludes the first instant of the next, so this sale
    // and the one at 23:59:59.999 belong to March, while midnight on 1 April does not.
    add({.id = "first-minute", .at = "2025-03-01T00:00:00.000", .total = 10});
    add({.id = "last-moment", .at = "2025-03-31T23:59:59.999", .total = 5});
    add({.id = "next-month", .at = "2025-04-01T00:00:00.000", .total = 1000});
    add({.id = "previous-month", .at = "2025-02-28T23:59:59.000", .total = 20});
    add({.id = "previous-year", .at = "2024-06-10T12:00:00.000", .total = 40.5});
    add({.id = "cancelled", .at = "2025-03-02T10:00:00.000", .total = 700});
    // The sale is added normally and cancelled afterwards; its 700 must be missing from both month
    // and year.
    shop.database().exec("UPDATE sale SET status = 3 WHERE id = 'cancelled'");
    // 02:30 UTC is 23:30 of the day before in São Paulo.
    addRaw("zoned", "2025-03-10T02:30:00Z", 7);
    addRaw("spaced", "2025-03-12 08:15", 1);
    addRaw("comma-fraction", "2025-03-12T09:00:00,5", 2);
    // These three dates cannot be placed in time. Each carries 300, so one that slipped into a
    // total would be obvious.
    addRaw("blank", "", 300);
    addRaw("unreadable", "ontem à tarde", 300);
    addRaw("impossible-day", "2025-03-32T10:00:00", 300);

    const DashboardData data = load(2025, 3, "2025-05-20T10:00:00");

    EXPECT_EQ(data.monthKpi.salesCount, 5);
    // 10 + 5 + 7 + 1 + 2 = 25 from five sales. The year adds 1000 from April and 20 from February,
    // giving 1045 from seven.
    EXPECT_DOUBLE_EQ(data.monthKpi.value, 25);
    EXPECT_DOUBLE_EQ(data.monthKpi.previousValue, 20);
    EXPECT_EQ(data.yearKpi.salesCount, 7);
    EXPECT_DOUBLE_EQ(data.yearKpi.value, 1045);
    EXPECT_DOUBLE_EQ(data.yearKpi.previousValue, 40.5);
    ASSERT_EQ(data.dailySales.size(), 31);
    EXPECT_DOUBLE_EQ(data.dailySales[0].value, 10);
    EXPECT_EQ(data.dailySales[0].date, QDate(2025, 3, 1));
    // The index is the day minus one, so this is 9 March, where the UTC sale lands after
    // conversion. Index 11 is 12 March, with 1 + 2.
    EXPECT_DOUBLE_EQ(data.dailySales[8].value, 7);
    EXPECT_DOUBLE_EQ(data.dailySales[11].value, 3);
    EXPECT_DOUBLE_EQ(data.dailySales[30].value, 5);
    EXPECT_EQ(hour(data, 0).salesCount, 1);
    EXPECT_EQ(hour(data, 23).salesCount, 2);
    EXPECT_EQ(data.hourlySales.size(), 24);
    // Hour 23 holds 5 + 7 = 12, ahead of the 10 at midnight.
    EXPECT_EQ(data.peakHour(), 23);
}

TEST_F(DashboardRepositoryTest, CurrentMonthSeriesStopsAtTodayWhileLaterSalesStillCount)
{
    add({.id = "today", .at = "2025-03-15T09:10:00.000", .total = 30});
    add({.id = "yesterday", .at = "2025-03-14T21:00:00.000", .total = 12});
    add({.id = "dated-later", .at = "2025-03-20T18:00:00.000", .total = 8});

    const DashboardData data = load(2025, 3, "2025-03-15T12:00:00");

    // The series ends on the 15th, so the sale of the 20th has no daily entry. It still counts in
    // the month, 30 + 12 + 8 = 50, and in its hour.
    EXPECT_EQ(data.dailySales.size(), 15);
    EXPECT_EQ(data.monthKpi.salesCount, 3);
    EXPECT_DOUBLE_EQ(data.monthKpi.value, 50);
    EXPECT_EQ(hour(data, 18).salesCount, 1);
    EXPECT_EQ(data.todayKpi.salesCount, 1);
    EXPECT_DOUBLE_EQ(data.todayKpi.value, 30);
    EXPECT_DOUBLE_EQ(data.todayKpi.previousValue, 12);
}

TEST_F(DashboardRepositoryTest, JanuaryComparesWithDecemberAndTodayStaysTheRealToday)
{
    add({.id = "december", .at = "2024-12-31T20:00:00.000", .total = 25});
    add({.id = "january", .at = "2025-01-05T20:00:00.000", .total = 50});
    add({.id = "today", .at = "2026-07-09T08:00:00.000", .total = 3});

    // The month viewed lies well before the current day. Today's figure must follow the clock and
    // not the selection, and January must show all 31 days because it is over.
    const DashboardData data = load(2025, 1, "2026-07-09T10:00:00");

    EXPECT_DOUBLE_EQ(data.monthKpi.value, 50);
    // December 2024 is both the previous month and part of the previous year, so the one sale of
    // 25 serves both comparisons.
    EXPECT_DOUBLE_EQ(data.monthKpi.previousValue, 25);
    EXPECT_DOUBLE_EQ(data.yearKpi.previousValue, 25);
    EXPECT_EQ(data.todayKpi.salesCount, 1);
    EXPECT_EQ(data.dailySales.size(), 31);
}

TEST_F(DashboardRepositoryTest, TodayHoldsWhenTheLocalMidnightDoesNotExist)
{
    // São Paulo skipped from 00:00 to 01:00 on 2018-11-04.
    add({.id = "morning", .at = "2018-11-04T09:00:00.000", .total = 15});
    add({.id = "day-before", .at = "2018-11-03T12:00:00.000", .total = 9});

    const DashboardData data = load(2018, 11, "2018-11-04T10:00:00");

    EXPECT_EQ(data.todayKpi.salesCount, 1);
    EXPECT_DOUBLE_EQ(data.todayKpi.value, 15);
    EXPECT_DOUBLE_EQ(data.todayKpi.previousValue, 9);
    EXPECT_EQ(data.dailySales.size(), 4);
    EXPECT_DOUBLE_EQ(data.dailySales[3].value, 15);
}

TEST_F(DashboardRepositoryTest, PaymentBreakdownTakesChangeOffCashAndGroupsAppsByTrimmedName)
{
    // Payments come to 70 for a sale of 60. The change of 10 comes off the cash, leaving 40 cash
    // and 20 card.
    add({.id = "split",
         .at = "2025-03-03T10:00:00.000",
         .total = 60,
         .payments = {pay(PaymentMethod::cash, 50), pay(PaymentMethod::creditCard, 20)},
         .change = 10});
    // The leading blank is trimmed before grouping, so this sale joins the next one under a single
    // key: 7 + 3 = 10.
    add({.id = "rango-1",
         .at = "2025-03-04T12:00:00.000",
         .total = 7,
         .appName = " Rango Express"});
    add({.id = "rango-2", .at = "2025-03-04T13:00:00.000", .total = 3, .appName = "Rango Express"});
    // Rows of older versions: no payment rows, a stored text only.
    addRaw("dinheiro", "2025-03-05T10:00:00", 4, "dinheiro");
    // A stored text that matches no known method goes to the "other" group.
    addRaw("fiado", "2025-03-05T11:00:00", 2, "fiado");
    // An app name of blanks counts as no name and falls back to the general label.
    addRaw("blank-app", "2025-03-05T12:00:00", 1, "app", "   ");
    // An amount of zero gives no entry, so the expected list has five groups and no voucher.
    addRaw("zero", "2025-03-05T13:00:00", 0, "voucher");

    const DashboardData data = load(2025, 3, "2025-05-20T10:00:00");

    struct Expected
    {
        const char *key;
        const char *label;
        double value;
    };
    // Largest amount first. Cash is 40 from the split sale plus 4 from the older row.
    const std::vector<Expected> expected = {
        {"cash", "Dinheiro", 44},
        {"creditCard", "Cartão de Crédito", 20},
        {"app:Rango Express", "App - Rango Express", 10},
        {"other", "Outros", 2},
        {"app:Aplicativo", "Aplicativo", 1},
    };
    ASSERT_EQ(data.paymentBreakdown.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].key);
        EXPECT_EQ(data.paymentBreakdown[i].key, QString::fromUtf8(expected[i].key));
        EXPECT_EQ(data.paymentBreakdown[i].label, QString::fromUtf8(expected[i].label));
        EXPECT_DOUBLE_EQ(data.paymentBreakdown[i].value, expected[i].value);
    }
    EXPECT_NEAR(data.paymentBreakdown[0].percent, 44.0 / 77 * 100, 1e-9);
    EXPECT_DOUBLE_EQ(data.totalPayments(), 77);
}

TEST_F(DashboardRepositoryTest, CashWithChangeBesideCardGivesTwoThirdsToCash)
{
    add({.id = "split",
         .at = "2025-03-03T10:00:00.000",
         .total = 60,
         .payments = {pay(PaymentMethod::cash, 50), pay(PaymentMethod::creditCard, 20)},
         .change = 10});

    const DashboardData data = load(2025, 3, "2025-05-20T10:00:00");

    // The shares rest on the amounts after change, so cash is 40 of 60, or 66.67 percent. Using
    // the 50 handed over would give 50 of 70.
    ASSERT_EQ(data.paymentBreakdown.size(), 2);
    EXPECT_DOUBLE_EQ(data.paymentBreakdown[0].value, 40);
    EXPECT_NEAR(data.paymentBreakdown[0].percent, 66.67, 0.01);
    EXPECT_EQ(data.paymentBreakdown[1].key, "creditCard");
}

TEST_F(DashboardRepositoryTest, EqualPaymentAmountsAreOrderedByKey)
{
    // Added first and sold earlier, yet expected second, so neither insertion nor time can produce
    // the order. A sale without payments is reported under pix.
    add({.id = "pix", .at = "2025-03-03T10:00:00.000", .total = 10});
    add({.id = "cash",
         .at = "2025-03-03T11:00:00.000",
         .total = 10,
         .payments = {pay(PaymentMethod::cash, 10)}});

    const DashboardData data = load(2025, 3, "2025-05-20T10:00:00");

    ASSERT_EQ(data.paymentBreakdown.size(), 2);
    EXPECT_EQ(data.paymentBreakdown[0].key, "cash");
    EXPECT_EQ(data.paymentBreakdown[1].key, "pix");
}

TEST_F(DashboardRepositoryTest, TopProductsSumEveryLineAndTakeTheLatestName)
{
    // The unit price is derived from the line total, so the quantity must not be zero.
    const auto line = [](const QString &sale, const QString &id, const QString &product,
                         const QString &name, double quantity, double total) {
        return SaleItem({.id = id,
                         .saleId = sale,
                         .productId = product,
                         .productName = name,
                         .unitPrice = total / quantity,
                         .quantity = quantity,
                         .totalPrice = total});
    };
    add({.id = "s1",
         .at = "2025-03-02T10:00:00.000",
         .total = 30,
         .items = {line("s1", "a", "p-cafe", "Café antigo", 2, 10),
                   line("s1", "b", "p-pao", "Pão", 4, 20)}});
    add({.id = "s2",
         .at = "2025-03-09T10:00:00.000",
         .total = 15.5,
         .items = {line("s2", "c", "p-cafe", "  Café  ", 1.5, 15.5)}});
    // Falls after March; if it were counted, the coffee's revenue would be 124.5 and not 25.5.
    add({.id = "outside",
         .at = "2025-04-01T10:00:00.000",
         .total = 99,
         .items = {line("outside", "d", "p-cafe", "Café", 1, 99)}});

    const DashboardData data = load(2025, 3, "2025-05-20T10:00:00");

    ASSERT_EQ(data.topProducts.size(), 2);
    // Lines are grouped by product id, so the renamed coffee stays one product: 2 + 1.5 units and
    // 10 + 15.5 in revenue, ahead of the bread's 20. Its name comes from the sale of 9 March,
    // trimmed.
    EXPECT_EQ(data.topProducts[0].name, "Café");
    EXPECT_DOUBLE_EQ(data.topProducts[0].quantity, 3.5);
    EXPECT_DOUBLE_EQ(data.topProducts[0].revenue, 25.5);
    EXPECT_EQ(data.topProducts[1].name, "Pão");
}

TEST_F(DashboardRepositoryTest, EmptyMonthGivesZeroSeriesAndNoPeak)
{
    const DashboardData data = load(2025, 2, "2025-05-20T10:00:00");

    // Days and hours without sales are filled with zeros, so callers can index the series even for
    // an empty month.
    EXPECT_EQ(data.dailySales.size(), 28);
    EXPECT_EQ(data.hourlySales.size(), 24);
    EXPECT_EQ(data.monthKpi.salesCount, 0);
    EXPECT_TRUE(data.paymentBreakdown.isEmpty());
    EXPECT_TRUE(data.topProducts.isEmpty());
    // No value is returned here, because hour 0 would look like a real peak at midnight.
    EXPECT_FALSE(data.peakHour().has_value());
    EXPECT_EQ(data.availableYears, QList<int>{2025});
}

TEST_F(DashboardRepositoryTest, AvailableYearsSpanSalesNowAndSelectionIgnoringUnreadableRows)
{
    add({.id = "old", .at = "2021-05-01T10:00:00.000"});
    add({.id = "newer", .at = "2023-05-01T10:00:00.000"});
    addRaw("blank", "", 1);

    const DashboardData data = load(2019, 6, "2025-03-15T12:00:00");

    // The current time gives 2025, the selection 2019, and the years between are filled even where
    // there are no sales. The blank date adds no year.
    EXPECT_EQ(data.availableYears, (QList<int>{2025, 2024, 2023, 2022, 2021, 2020, 2019}));
}

TEST_F(DashboardRepositoryTest, HealthCountsOpenSessionPendingSyncAndStock)
{
    shop.addCashSession(CashSession({.id = "s-1",
                                     .operatorId = "op-1",
                                     .operatorName = "Bia",
                                     .openedAt = localTime("2025-03-15T08:00:00")}));
    add({.id = "pending", .at = "2025-03-15T09:00:00.000"});
    add({.id = "synced", .at = "2025-03-15T09:30:00.000"});
    // Sales start out pending, so marking one as synced leaves a count of one.
    shop.database().exec("UPDATE sale SET sync_status = 'synced' WHERE id = 'synced'");
    // Stock 3 with a minimum of 0 counts as low, so zero means a default minimum applies. The next
    // product has the same stock but its own minimum of 2, and is not low.
    shop.addProduct("low-default-minimum", 3, 0, "pending_create");
    shop.addProduct("above-its-minimum", 3, 2);
    // Empty stock counts as out of stock and not also as low. The inactive product is just as
    // empty but is left out of both stock counts.
    shop.addProduct("empty", 0, 0);
    shop.addProduct("inactive-empty", 0, 0, "pending_update", false);

    const OperationalHealth health = load(2025, 3, "2025-03-15T12:00:00").operationalHealth;

    EXPECT_TRUE(health.hasOpenCashSession);
    EXPECT_EQ(health.operatorName, "Bia");
    EXPECT_EQ(health.pendingSyncSales, 1);
    EXPECT_EQ(health.pendingSyncProducts, 1);
    EXPECT_EQ(health.lowStockProducts, 1);
    EXPECT_EQ(health.outOfStockProducts, 1);
}

TEST(KpiMetricTest, VariationNeedsAPreviousFigureAboveZero)
{
    struct Row
    {
        const char *name;
        KpiMetric metric;
        std::optional<double> expected;
    };
    // 200 against 100 is (200 - 100) / 100, or 100 percent. A previous figure of zero would divide
    // by zero and a negative one would turn the sign round, so both give no value.
    const std::vector<Row> rows = {
        {"doubled", {200, 2, 100}, 100.0},
        {"fell to nothing", {0, 0, 50}, -100.0},
        {"no previous sales", {80, 1, 0}, std::nullopt},
        {"negative previous", {80, 1, -5}, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.metric.variationPercent(), row.expected);
    }
}

TEST(DashboardDataTest, PeakHourPrefersValueThenSalesThenTheEarlierHour)
{
    DashboardData data;
    // The series starts empty, so 24 zero hours are added first; the assignments below depend on
    // index and hour being equal.
    for (int hour = 0; hour < 24; ++hour)
        data.hourlySales.append({hour, 0, 0});
    EXPECT_FALSE(data.peakHour());
    data.hourlySales[9] = {9, 50, 1};
    data.hourlySales[14] = {14, 50, 3};
    data.hourlySales[19] = {19, 50, 3};
    // All three hours have a value of 50. Hours 14 and 19 beat 9 with three sales against one, and
    // 14 wins as the earlier.
    EXPECT_EQ(data.peakHour(), 14);
    data.hourlySales[3] = {3, 0, 2}; // sales without takings still take part
    EXPECT_EQ(data.peakHour(), 14);
}

} // namespace
} // namespace pellacorda
