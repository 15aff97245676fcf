#pragma once

#include "core/utils/clock.h"
#include "features/reports/domain/closing_summary.h"
#include "features/reports/domain/report_period.h"
#include "features/reports/ui/date_range_dialog.h"
#include "features/reports/ui/sold_products_dialog.h"

#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace pellacorda {

class CashRegisterRepository;
class ReportProvider;
class WidthAwareClosingReceiptPrinter;

using DayRangePicker =
    std::function<std::optional<DayRange>(QWidget *, QDate first, QDate last, DayRange initial)>;

// What the reports screen works with, all living as long as it does.
struct ReportsScreenContext
{
    ReportProvider &reports;
    CashRegisterRepository &sessions;
    WidthAwareClosingReceiptPrinter &closingPrinter;
    OutputChooser chooseOutput;
    QString outputButtonStyle;
    DayRangePicker pickDays = showDateRangeDialog;
    Clock clock = systemClock();
};

// The reports tab: the period chips, the period's sales summary, takings per payment method,
// authorised discounts and closings (each closing's receipt printed again on demand), and the
// sold-products dialog. Every figure comes from the report provider, which it follows; this
// month is asked for once the screen first shows.
class ReportsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ReportsScreen(ReportsScreenContext context, QWidget *parent = nullptr);

private:
    void rebuild();
    void fillSummary();
    void fillPayments();
    void fillDiscounts();
    void fillClosings();
    QCoro::Task<> selectFilter(ReportFilter filter);
    QCoro::Task<> reprintClosing(ClosingSummary closing);
    void openSoldProducts();

    ReportsScreenContext m_context;
    QList<QPushButton *> m_chips;
    QLabel *m_periodLine;
    QProgressBar *m_progress;
    QLabel *m_error;
    QLabel *m_summaryTitle;
    QLabel *m_salesCount;
    QLabel *m_netTotal;
    QLabel *m_averageTicket;
    QPushButton *m_soldProductsButton;
    QVBoxLayout *m_payments;
    QVBoxLayout *m_discounts;
    QVBoxLayout *m_closings;
};

} // namespace pellacorda
