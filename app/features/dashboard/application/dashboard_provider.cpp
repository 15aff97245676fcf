/*
 * Keeps the dashboard's month and year selection and runs the loads behind it. Selecting,
 * refreshing and the first load all go through `load`, which updates the selection, tells
 * listeners it is busy, awaits the repository and tells them again once data or an error text is
 * stored. A counter shared by overlapping loads decides which of them may store its outcome. The
 * sorted products and the year list are worked out anew on each call from the last stored data.
 */
#include "features/dashboard/application/dashboard_provider.h"

#include "features/dashboard/domain/dashboard_repository.h"

#include <QDebug>
#include <QPointer>

#include <algorithm>

namespace pellacorda {

DashboardProvider::DashboardProvider(DashboardRepository &repository, Clock clock, QObject *parent)
    : ChangeNotifier(parent), m_repository(repository), m_clock(std::move(clock))
{
    const QDate today = toLocalDateTime(m_clock()).date();
    m_selectedYear = today.year();
    m_selectedMonth = today.month();
}

QList<TopProductMetric> DashboardProvider::sortedTopProducts() const
{
    if (!m_data)
        return {};
    QList<TopProductMetric> products = m_data->topProducts;
    const bool byQuantity = m_topProductSortBy == TopProductSortBy::quantity;
    std::sort(products.begin(), products.end(), [byQuantity](const auto &a, const auto &b) {
        const double firstA = byQuantity ? a.quantity : a.revenue;
        const double firstB = byQuantity ? b.quantity : b.revenue;
        // The chosen figure leads, the other one breaks ties, then the lower-cased name. By
        // quantity, 4 units worth 10 reais rank above 3 units worth 50.
        if (firstA != firstB)
            return firstA > firstB;
        const double secondA = byQuantity ? a.revenue : a.quantity;
        const double secondB = byQuantity ? b.revenue : b.quantity;
        if (secondA != secondB)
            return secondA > secondB;
        return a.name.toLower() < b.name.toLower();
    });
    if (products.size() > 5)
        products.resize(5);
    return products;
}

QList<int> DashboardProvider::availableYears() const
{
    if (m_data && !m_data->availableYears.isEmpty()) {
        QList<int> years = m_data->availableYears;
        // Keeps the selection among the choices: 2025 and 2024 loaded with 2027 selected give
        // 2027, 2025, 2024.
        if (!years.contains(m_selectedYear)) {
            years.append(m_selectedYear);
            std::sort(years.begin(), years.end(), std::greater<>());
        }
        return years;
    }
    const int current = toLocalDateTime(m_clock()).date().year();
    if (current == m_selectedYear)
        return {current};
    return {std::max(current, m_selectedYear), std::min(current, m_selectedYear)};
}

QCoro::Task<> DashboardProvider::load(std::optional<int> month, std::optional<int> year)
{
    if (year)
        m_selectedYear = *year;
    if (month && *month >= 1 && *month <= 12)
        m_selectedMonth = *month;
    const int generation = ++m_loadGeneration;
    m_isLoading = true;
    m_errorMessage.reset();
    notifyListeners();

    // The provider can be destroyed while the load is suspended. The guarded pointer then turns
    // null and is tested before any member is touched again.
    const QPointer<DashboardProvider> self(this);
    std::optional<DashboardData> loaded;
    QString failure;
    try {
        const TimePoint now = m_clock();
        loaded = co_await m_repository.loadDashboard(m_selectedYear, m_selectedMonth, now);
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self || generation != m_loadGeneration)
        co_return; // a newer load owns the state
    if (loaded) {
        m_data = std::move(loaded);
        m_errorMessage.reset();
    } else {
        // Listeners get the fixed text, the detail goes to the debug log. The stored error also
        // makes `needsReload` true, so selecting the same month tries again.
        m_errorMessage = loadFailedText;
        qDebug().noquote() << "DashboardProvider.load error: " + failure;
    }
    m_isLoading = false;
    notifyListeners();
}

QCoro::Task<> DashboardProvider::refresh()
{
    return load();
}

QCoro::Task<> DashboardProvider::ensureLoaded()
{
    // After a failed first load neither condition holds, so the next call loads again.
    if (m_isLoading || m_data)
        return []() -> QCoro::Task<> { co_return; }();
    return load();
}

QCoro::Task<> DashboardProvider::selectMonth(int month)
{
    if (month < 1 || month > 12 || (month == m_selectedMonth && !needsReload()))
        return []() -> QCoro::Task<> { co_return; }();
    return load(month);
}

QCoro::Task<> DashboardProvider::selectYear(int year)
{
    if (year == m_selectedYear && !needsReload())
        return []() -> QCoro::Task<> { co_return; }();
    return load(std::nullopt, year);
}

void DashboardProvider::setTopProductSortBy(TopProductSortBy order)
{
    if (order == m_topProductSortBy)
        return;
    m_topProductSortBy = order;
    notifyListeners();
}

} // namespace pellacorda
