/*
 * Checks how the provider keeps its selection, loaded data and error text consistent across loads,
 * using a fake repository with prepared answers and a clock fixed in March 2025. A test sets the
 * answers, runs or overlaps loads, then reads the provider's state and the repository's call
 * count.
 */
#include "features/dashboard/application/dashboard_provider.h"

#include "support/await_task.h"
#include "support/fake_dashboard_repository.h"

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

class DashboardProviderTest : public ::testing::Test
{
protected:
    fixtures::FakeDashboardRepository repository;
    DashboardProvider provider{repository, fixtures::fixedClock("2025-03-15T12:00:00")};
};

TEST_F(DashboardProviderTest, StartsOnTheClocksMonthAndLoadsTheSelection)
{
    EXPECT_EQ(provider.selectedYear(), 2025);
    EXPECT_EQ(provider.selectedMonth(), 3);
    EXPECT_EQ(provider.availableYears(), QList<int>{2025});

    // The year is still accepted, so March 2023 is what loads.
    fixtures::awaitTask(provider.load(13, 2023)); // a month out of range keeps March

    ASSERT_TRUE(provider.data());
    EXPECT_EQ(provider.data()->selectedYear, 2023);
    EXPECT_EQ(provider.data()->selectedMonth, 3);
    EXPECT_FALSE(provider.isLoading());
    // The years run without gaps from the clock's year down to the selected one.
    EXPECT_EQ(provider.availableYears(), (QList<int>{2025, 2024, 2023}));
}

TEST_F(DashboardProviderTest, OnlyTheLatestOfOverlappingLoadsStoresItsOutcome)
{
    // The first answer waits 60 ms and the second comes at once, so February finishes while
    // January is still pending.
    repository.answers = {{.delay = std::chrono::milliseconds(60)}, {}};
    auto first = provider.load(1);
    auto second = provider.load(2);
    EXPECT_EQ(provider.data()->selectedMonth, 2);
    EXPECT_FALSE(provider.isLoading());

    fixtures::awaitTask(std::move(first));
    // January's late answer is dropped: it neither replaces February nor changes the loading flag.
    EXPECT_EQ(provider.data()->selectedMonth, 2);
    EXPECT_FALSE(provider.isLoading());
}

TEST_F(DashboardProviderTest, AFailedReloadKeepsTheEarlierFiguresAndItsText)
{
    fixtures::awaitTask(provider.load());
    repository.answers = {{.fails = true}};
    fixtures::awaitTask(provider.selectMonth(4));

    EXPECT_EQ(provider.errorMessage(), "Não foi possível carregar os dados do dashboard.");
    // After a failure the two differ: the selection has moved to April while the figures are still
    // March's.
    EXPECT_EQ(provider.data()->selectedMonth, 3);
    EXPECT_EQ(provider.selectedMonth(), 4);
    EXPECT_FALSE(provider.isLoading());

    // After a failure the same month loads again; without one it does not.
    fixtures::awaitTask(provider.selectMonth(4));
    // The first load, the failed one and the retry.
    EXPECT_EQ(repository.calls, 3);
    EXPECT_FALSE(provider.errorMessage());
    // April 2025 is loaded and month 0 is out of range, so none of these four calls reaches the
    // repository.
    fixtures::awaitTask(provider.selectMonth(4));
    fixtures::awaitTask(provider.selectMonth(0));
    fixtures::awaitTask(provider.selectYear(2025));
    fixtures::awaitTask(provider.ensureLoaded());
    EXPECT_EQ(repository.calls, 3);
}

TEST_F(DashboardProviderTest, SortsTopProductsByTheChosenMeasureAndKeepsFive)
{
    repository.answers = {
        {.products = {
             {"b", 2, 50}, {"A", 2, 50}, {"c", 9, 10}, {"d", 1, 80}, {"e", 3, 5}, {"f", 2, 1}}}};
    fixtures::awaitTask(provider.load());
    const auto names = [this] {
        QStringList list;
        for (const TopProductMetric &product : provider.sortedTopProducts())
            list.append(product.name);
        return list;
    };
    // By revenue, d leads with 80; A and b tie on both measures and follow by name; f, with 1,
    // drops out.
    EXPECT_EQ(names(), (QStringList{"d", "A", "b", "c", "e"}));

    int notifications = 0;
    QObject::connect(&provider, &ChangeNotifier::changed, [&] { ++notifications; });
    provider.setTopProductSortBy(TopProductSortBy::quantity);
    provider.setTopProductSortBy(TopProductSortBy::quantity);
    EXPECT_EQ(notifications, 1);
    // By quantity f returns and d drops out, so the cut to five is made after sorting all six
    // products.
    EXPECT_EQ(names(), (QStringList{"c", "e", "A", "b", "f"}));
}

} // namespace
} // namespace pellacorda
