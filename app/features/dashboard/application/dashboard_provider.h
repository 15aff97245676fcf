#pragma once

#include "core/utils/change_notifier.h"
#include "core/utils/clock.h"
#include "features/dashboard/domain/dashboard_data.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace pellacorda {

class DashboardRepository;

// The dashboard's state: the selected month and year, the last figures loaded and the state of
// the running load. Only the latest of overlapping loads stores its outcome and clears the busy
// flag. The selection may run ahead of `data` while a load runs; `data` tells which period its
// figures belong to.
class DashboardProvider : public ChangeNotifier
{
    Q_OBJECT
public:
    static inline const QString loadFailedText =
        QStringLiteral("Não foi possível carregar os dados do dashboard.");

    // The selection starts on the month of the clock's local date.
    explicit DashboardProvider(DashboardRepository &repository,
                               Clock clock = systemClock(),
                               QObject *parent = nullptr);

    int selectedYear() const { return m_selectedYear; }
    int selectedMonth() const { return m_selectedMonth; }
    TopProductSortBy topProductSortBy() const { return m_topProductSortBy; }
    const std::optional<DashboardData> &data() const { return m_data; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    // The first five products in the order chosen.
    QList<TopProductMetric> sortedTopProducts() const;
    // The loaded years with the selected one among them, descending; without data the current
    // and the selected year.
    QList<int> availableYears() const;

    // Applies a given year, and a given month when it is 1 to 12, then loads the selection. A
    // failure keeps the earlier data and sets `errorMessage`; it is not raised.
    QCoro::Task<> load(std::optional<int> month = std::nullopt,
                       std::optional<int> year = std::nullopt);
    QCoro::Task<> refresh();
    // Loads once, when nothing is loaded or loading.
    QCoro::Task<> ensureLoaded();
    // Load another month (1 to 12) or year, or the same one again after a failure or before any
    // data.
    QCoro::Task<> selectMonth(int month);
    QCoro::Task<> selectYear(int year);
    void setTopProductSortBy(TopProductSortBy order);

private:
    bool needsReload() const { return !m_data || m_errorMessage; }

    DashboardRepository &m_repository;
    Clock m_clock;
    int m_selectedYear;
    int m_selectedMonth;
    TopProductSortBy m_topProductSortBy = TopProductSortBy::revenue;
    std::optional<DashboardData> m_data;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    int m_loadGeneration = 0;
};

} // namespace pellacorda
