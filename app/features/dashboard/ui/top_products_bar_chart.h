#pragma once

#include "features/dashboard/domain/dashboard_data.h"
#include "features/dashboard/ui/dashboard_card_shell.h"

#include <functional>

class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace pellacorda {

// The card "Top 5 Produtos": ranked rows with proportional bars and a sort toggle.
class TopProductsBarChart : public DashboardCardShell
{
    Q_OBJECT
public:
    explicit TopProductsBarChart(QWidget *parent = nullptr);

    void setData(const QList<TopProductMetric> &products,
                 TopProductSortBy sortBy,
                 const QString &currencyCode,
                 const QString &localeCode);
    // Called with the sort a chip asks for, also the one in force.
    std::function<void(TopProductSortBy)> onSortChanged;

private:
    QStackedWidget *m_stack;
    QWidget *m_rows;
    QVBoxLayout *m_rowsLayout;
    QPushButton *m_byRevenue;
    QPushButton *m_byQuantity;
};

} // namespace pellacorda
