#pragma once

#include "features/cash_register/domain/cash_register_repository.h"
#include "features/cash_register/domain/report_summary.h"

#include <qcoro/qcorotask.h>

#include <QDate>
#include <QScrollArea>

#include <optional>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace pellacorda {

class CashRegisterProvider;

// The panel shown while no session is open: the closing on show with its figures and the output
// of its receipt, then the closed shifts ten to a page, filtered by day. It holds no state: it
// shows the service and calls it, and every control waits while the service is busy.
class ClosedCashHistory : public QScrollArea
{
    Q_OBJECT
public:
    explicit ClosedCashHistory(CashRegisterProvider &cash, QWidget *parent = nullptr);

    // The day a date picker opens on: the filter's, else the shown closing's, else today.
    QDate pickerStartDate() const;
    // The date filter button: a date picker, then the day chosen filters the history.
    QCoro::Task<> chooseDate();
    // The dialog with everything about one closing, as it stands now.
    static QCoro::Task<> showDetails(const CashSession &session,
                                     const std::optional<ReportSummary> &summary,
                                     QWidget *parent);

private:
    void rebuild();
    void fillTable(const QList<ClosedShift> &page, const std::optional<QString> &selectedId);

    CashRegisterProvider &m_cash;
    QPushButton *m_dateFilter;
    QPushButton *m_clearDate;
    QProgressBar *m_busy;
    QLabel *m_noClosing;
    QWidget *m_closing;
    QLabel *m_operatorLine;
    QLabel *m_status;
    QLabel *m_metrics;
    QLabel *m_outputError;
    QLabel *m_outputMessage;
    QComboBox *m_paperWidth;
    QPushButton *m_print;
    QPushButton *m_savePdf;
    QPushButton *m_details;
    QLabel *m_noHistory;
    QTableWidget *m_table;
    QWidget *m_pager;
    QToolButton *m_previous;
    QLabel *m_pageText;
    QToolButton *m_next;
};

} // namespace pellacorda
