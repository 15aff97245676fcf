#pragma once

#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace pellacorda {

class DailySalesLineChart;
class DashboardProvider;
class KpiSummaryCard;
class LocaleProvider;
class OperationalHealthBar;
class PaymentDonutChart;
class PeakHoursBarChart;
class TopProductsBarChart;
class DashboardPage;

// Where the dashboard leads: the home shell's tabs and its sync panel. An empty callback leaves
// its control without an action.
struct DashboardCallbacks
{
    std::function<void()> onOpenPdv;
    std::function<void()> onOpenSalesHistory;
    std::function<void()> onOpenCashRegister;
    std::function<void()> onOpenProducts;
    std::function<void()> onRequestSync;
};

// How the page lays out at a given width.
struct DashboardLayout
{
    int sideMargin = 18;
    bool kpiInRow = false;     // else one card under the other
    bool chartsInRows = false; // two rows of two, else one card under the other

    static DashboardLayout forWidth(int availableWidth);
};

// The local summary of one month: header, KPI cards with the selectors, the health bar and the
// four charts, all from the dashboard state. Money follows the language state's currency.
class DashboardScreen : public QWidget
{
    Q_OBJECT
public:
    // Without a dashboard state the screen says it is unavailable; without a language state money
    // is in reais, written the Portuguese way.
    DashboardScreen(DashboardProvider *dashboard,
                    LocaleProvider *locale,
                    DashboardCallbacks callbacks,
                    QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    QWidget *buildErrorCard();
    QString currencyCode() const;
    QString localeCode() const;

    DashboardProvider *m_dashboard;
    LocaleProvider *m_locale;
    DashboardCallbacks m_callbacks;
    bool m_askedToLoad = false;
    QStackedWidget *m_states;
    QLabel *m_errorText = nullptr;
    DashboardPage *m_page = nullptr;
};

} // namespace pellacorda
