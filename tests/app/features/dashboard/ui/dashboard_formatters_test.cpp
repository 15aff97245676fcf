/*
 * Pins the dashboard's texts and chart geometry through plain function calls, so no window or
 * event loop takes part. The formatter rows compare ready-made strings in Brazilian Portuguese,
 * with a comma as the decimal mark. The geometry tests go from scales and axis labels to hover
 * lookup, bar sizes, label clamping and ring selection. An empty optional is how the lookups say
 * that the pointer is over nothing. Pixel inputs are built from a plot's left edge plus an offset,
 * so a changed margin in the geometry shows up here.
 */
#include "features/dashboard/ui/chart_geometry.h"
#include "features/dashboard/ui/dashboard_formatters.h"

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using namespace DashboardFormatters;
using namespace ChartGeometry;

TEST(DashboardFormattersTest, WritesTheExactTexts)
{
    // The unit is chosen from the unrounded amount: 999.5 is below 1000 and so reads "R$ 1000",
    // and 9999 is below 10000 and keeps its decimal as "10,0k". Amounts that round to zero lose
    // their minus sign, as -0.2 shows. Percentages round halves away from zero, so -8.25 becomes
    // "-8,3%". Month numbers outside 1 to 12 give an empty text.
    const std::vector<std::pair<QString, QString>> rows = {
        {compactMoney("BRL", 999.4), "R$ 999"},
        {compactMoney("BRL", 999.5), "R$ 1000"},
        {compactMoney("BRL", 950), "R$ 950"},
        {compactMoney("BRL", 1000), "R$ 1,0k"},
        {compactMoney("BRL", 1500), "R$ 1,5k"},
        {compactMoney("BRL", 9999), "R$ 10,0k"},
        {compactMoney("BRL", 10000), "R$ 10k"},
        {compactMoney("BRL", 15000), "R$ 15k"},
        {compactMoney("BRL", 1e6), "R$ 1,0M"},
        {compactMoney("BRL", 2.5e6), "R$ 2,5M"},
        {compactMoney("BRL", -1500), "R$ -1,5k"},
        {compactMoney("USD", -0.2), "$ 0"},
        {salesCount(0), "0 vendas"},
        {salesCount(1), "1 venda"},
        {salesCount(2), "2 vendas"},
        {percent(12.5), "12,5%"},
        {percent(0, true), "+0,0%"},
        {percent(-8.25, true), "-8,3%"},
        {percent(100, true), "+100,0%"},
        {quantity(3.0), "3"},
        {quantity(2.5), "2,50"},
        {dayMonth(QDate(2025, 3, 5)), "05/03"},
        {weekdayName(QDate(2025, 3, 17)), "Segunda-feira"},
        {weekdayName(QDate(2025, 3, 22)), "Sábado"},
        {weekdayName(QDate(2025, 3, 23)), "Domingo"},
        {timeHm(QDateTime(QDate(2025, 3, 5), QTime(9, 7))), "09:07"},
        {monthName(3), "Março"},
        {monthName(13), ""},
        {shortMonthName(12), "Dez"},
        {shortMonthName(0), ""},
    };
    for (const auto &[actual, expected] : rows)
        EXPECT_EQ(actual, expected);
}

TEST(ChartGeometryTest, NiceCeilingPicksTheNextStepOfItsPowerOfTen)
{
    // The steps seen here are 1.2, 2, 3, 5, 8 and 10 times the power of ten: 121 is 1.21 hundreds
    // and goes up to 200, while 950 is 9.5 hundreds and goes up to 1000. An exact 100 still rises
    // to 120, but 0.5 stays, being 5 tenths. Zero and negative values fall back to 100, so a scale
    // never has zero height.
    const std::vector<std::pair<double, double>> rows = {
        {0, 100},     {-5, 100},    {100, 120},   {121, 200},    {950, 1000}, {1500, 2000},
        {2600, 3000}, {4200, 5000}, {7000, 8000}, {8100, 10000}, {0.5, 0.5},
    };
    for (const auto &[value, expected] : rows)
        EXPECT_NEAR(niceCeiling(value), expected, 1e-9) << value;
}

TEST(ChartGeometryTest, ValueAxisLabelsOfTheDailyScale)
{
    const auto labels = [](double largest) {
        // A largest day of 1500 gives a top of 2000, whose thirds are 666.67 and 1333.33. A month
        // without sales gets 120, so its four labels still differ.
        const double top = dailyScaleTop({{1, QDate(2025, 3, 1), largest, 1}});
        QStringList texts;
        for (int i = 0; i <= 3; ++i)
            texts.append(compactMoney("BRL", i / 3.0 * top));
        return texts;
    };
    EXPECT_EQ(labels(1500), (QStringList{"R$ 0", "R$ 667", "R$ 1,3k", "R$ 2,0k"}));
    EXPECT_EQ(labels(0), (QStringList{"R$ 0", "R$ 40", "R$ 80", "R$ 120"}));
}

TEST(ChartGeometryTest, DayLabelsThinOutAndKeepTheLastDay)
{
    QList<int> days;
    // Every fourth index is kept, 0 to 24. Index 28, day 29, would be next but gives way to day
    // 31, which must show.
    for (const int index : dailyLabelIndices(380, 31))
        days.append(index + 1);
    EXPECT_EQ(days, (QList<int>{1, 5, 9, 13, 17, 21, 25, 31}));
    EXPECT_EQ(dailyLabelIndices(380, 1), QList<int>{0});
}

TEST(ChartGeometryTest, HoverPicksTheNearestDayOrBarAndClearsBesideTheBars)
{
    // Canvas 454 wide: both plots are 380 wide.
    EXPECT_EQ(dailyHoverIndex(0, 454, 31), 0);
    // The plot starts at x = 58 and 31 days leave 30 gaps of about 12.67 pixels. An offset of 2.4
    // gaps rounds to index 2 and one of 2.6 to index 3; positions beyond either end clamp to the
    // first or last day.
    EXPECT_EQ(dailyHoverIndex(58 + 380.0 / 30 * 2.4, 454, 31), 2);
    EXPECT_EQ(dailyHoverIndex(58 + 380.0 / 30 * 2.6, 454, 31), 3);
    EXPECT_EQ(dailyHoverIndex(1000, 454, 31), 30);
    EXPECT_EQ(dailyHoverIndex(200, 454, 1), 0);
    EXPECT_FALSE(dailyHoverIndex(200, 454, 0));
    // Left gutter 54, plot 380, right gutter 12. Sixteen slots are 23.75 wide, and the right edge
    // still counts as slot 15, where plain division would give 16.
    const qreal peakWidth = 54 + 380 + 12;
    EXPECT_FALSE(peakHoverIndex(53, peakWidth, 16));
    EXPECT_EQ(peakHoverIndex(54, peakWidth, 16), 0);
    EXPECT_EQ(peakHoverIndex(54 + 380, peakWidth, 16), 15);
    EXPECT_FALSE(peakHoverIndex(54 + 381, peakWidth, 16));
}

TEST(ChartGeometryTest, VisibleHoursWidenToEverySale)
{
    QList<HourlySalesBucket> buckets;
    for (int hour = 0; hour < 24; ++hour)
        buckets.append({hour, 0, 0});
    EXPECT_EQ(visibleBuckets(buckets).first().hour, 7);
    EXPECT_EQ(visibleBuckets(buckets).last().hour, 22);
    buckets[5] = {5, 30, 1}; // a sale at 05:30
    // The amount is zero here, so a sales count alone is enough to widen the range.
    buckets[23] = {23, 0, 1};
    EXPECT_EQ(visibleBuckets(buckets).first().hour, 5);
    EXPECT_EQ(visibleBuckets(buckets).last().hour, 23);
}

TEST(ChartGeometryTest, BarsKeepAVisibleMinimum)
{
    // Bars take 62 % of their slot, 12.4 for 20, held between 6 and 26.
    EXPECT_DOUBLE_EQ(barWidth(100), 26);
    EXPECT_DOUBLE_EQ(barWidth(5), 6);
    EXPECT_DOUBLE_EQ(barWidth(20), 12.4);
    // An hour without sales keeps a 2 pixel stub. A tiny one would be 0.186 pixels high and is
    // raised to 4, so the two can be told apart.
    EXPECT_DOUBLE_EQ(barHeight(0, 100, 186), 2);
    EXPECT_DOUBLE_EQ(barHeight(0.1, 100, 186), 4);
    EXPECT_DOUBLE_EQ(barHeight(50, 100, 186), 93);
    EXPECT_TRUE(isHourLabelled(0, 16, 20));
    EXPECT_FALSE(isHourLabelled(1, 16, 20));
    EXPECT_TRUE(isHourLabelled(15, 16, 20));
    // Product bars: 100, 50 and 2 of 100 fill 100 %, 50 % and the 4 % minimum.
    EXPECT_DOUBLE_EQ(productBarFraction(100, 100), 1);
    EXPECT_DOUBLE_EQ(productBarFraction(50, 100), 0.5);
    EXPECT_DOUBLE_EQ(productBarFraction(2, 100), 0.04);
    // With no largest value there is nothing to divide by, and the 4 % minimum does not apply.
    EXPECT_DOUBLE_EQ(productBarFraction(0, 0), 0);
}

TEST(ChartGeometryTest, LabelsAndTooltipsStayInsideTheCanvas)
{
    // A 20 wide label centred on 60 would start at 50 and is pushed to 58; centred on 395 it would
    // end at 405 and is pulled back to 380.
    EXPECT_DOUBLE_EQ(clampedLabelLeft(60, 20, 58, 400), 58);
    EXPECT_DOUBLE_EQ(clampedLabelLeft(395, 20, 58, 400), 380);
    EXPECT_DOUBLE_EQ(clampedLabelLeft(60, 20, 58, 70), 58); // too narrow: the left bound wins
    EXPECT_DOUBLE_EQ(tooltipLeft(10, 500), 8);
    EXPECT_DOUBLE_EQ(tooltipLeft(480, 500), 340);
    EXPECT_DOUBLE_EQ(tooltipLeft(100, 100), 8);
}

TEST(ChartGeometryTest, RingSelectionFollowsTheSlicesClockwiseAndTheHoleClears)
{
    const QList<PaymentBreakdownSlice> slices = {{"cash", "Dinheiro", 75, 75},
                                                 {"pix", "PIX", 25, 25}};
    constexpr qreal side = 184; // centre 92, ring radius 86
    // Shares run clockwise from twelve o'clock, so three o'clock is 25 % and nine is exactly 75 %,
    // which still belongs to the slice ending there. The upper left point is at 87.5 % and about
    // 84.9 from the centre, just inside the radius of 86.
    EXPECT_EQ(ringSelection({92 + 80, 92}, side, slices, std::nullopt), 0); // three o'clock
    EXPECT_EQ(ringSelection({92 - 80, 92}, side, slices, std::nullopt), 0); // nine: 75 % ends
    EXPECT_EQ(ringSelection({92 - 60, 92 - 60}, side, slices, std::nullopt), 1);
    EXPECT_EQ(ringSelection({92, 92}, side, slices, 1), std::nullopt);      // the hole
    EXPECT_EQ(ringSelection({92 + 47, 92}, side, slices, 1), std::nullopt); // inside 0.56 × 86
    EXPECT_EQ(ringSelection({92 + 49, 92}, side, slices, std::nullopt), 0);
    EXPECT_EQ(ringSelection({184, 184}, side, slices, 0), std::nullopt); // outside
    // Shares short of a full turn leave a gap where the choice stays as it was.
    const QList<PaymentBreakdownSlice> partial = {{"cash", "Dinheiro", 50, 50}};
    // This point lies just past 75 % of the turn, beyond the 50 % that the one slice covers.
    EXPECT_EQ(ringSelection({92 - 80, 92 - 1}, side, partial, 0), 0);
    EXPECT_EQ(ringSelection({92 - 80, 92 - 1}, side, partial, std::nullopt), std::nullopt);
}

} // namespace
} // namespace pellacorda
