#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace pellacorda {

// Net takings of a period beside those of the period it is compared with. Amounts in reais.
struct KpiMetric
{
    double value = 0;
    int salesCount = 0;
    double previousValue = 0;

    // The change against the previous period in percent; none without a previous figure above
    // zero.
    std::optional<double> variationPercent() const;
};

struct DailySalesPoint
{
    int day = 1;
    QDate date;
    double value = 0;
    int salesCount = 0;
};

struct HourlySalesBucket
{
    int hour = 0;
    double value = 0;
    int salesCount = 0;
};

struct PaymentBreakdownSlice
{
    QString key;
    QString label;
    double value = 0;
    double percent = 0; // share of the breakdown's total, 0 to 100
};

struct TopProductMetric
{
    QString name;
    double quantity = 0;
    double revenue = 0;
};

struct OperationalHealth
{
    bool hasOpenCashSession = false;
    std::optional<QString> operatorName;
    int pendingSyncSales = 0;
    int pendingSyncProducts = 0;
    int lowStockProducts = 0;
    int outOfStockProducts = 0;
};

enum class TopProductSortBy { revenue, quantity };

// The dashboard's figures for one month of one year, and today, as one load computed them.
struct DashboardData
{
    int selectedYear = 0;
    int selectedMonth = 1;
    QList<int> availableYears; // descending
    KpiMetric yearKpi;
    KpiMetric monthKpi;
    KpiMetric todayKpi; // the real today against yesterday, whatever the selection
    QList<DailySalesPoint> dailySales;
    QList<PaymentBreakdownSlice> paymentBreakdown;
    QList<TopProductMetric> topProducts;
    QList<HourlySalesBucket> hourlySales; // 24 buckets, hours 0 to 23
    OperationalHealth operationalHealth;
    QDateTime generatedAt; // local time of the load

    // The hour with the largest takings (then the most sales, then the earliest) among the hours
    // that had any; none when none had.
    std::optional<int> peakHour() const;
    double totalPayments() const;
};

} // namespace pellacorda
