#pragma once

#include "features/pdv/domain/receipt_output_choice.h"
#include "features/reports/domain/report_period.h"
#include "features/reports/domain/sold_products_report.h"

#include <qcoro/qcorotask.h>

#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace pellacorda {

// What the sold-products dialog reads its report with and sends it out through.
struct SoldProductsDialogActions
{
    std::function<QCoro::Task<SoldProductsReport>(ReportPeriod)> loader;
    // (paper width, print) -> the message for the user.
    std::function<QCoro::Task<QString>(int, bool)> onOutput;
    OutputChooser chooseOutput;
    QString outputButtonStyle;
};

// The products sold in a period, with their totals, printed or saved as a PDF on demand. The
// report is read once on opening and again on "Tentar novamente"; a result that arrives after a
// newer request, or after the dialog closed, is ignored. Neither closing nor a second output is
// possible while an output runs.
class SoldProductsDialog : public QDialog
{
    Q_OBJECT
public:
    SoldProductsDialog(ReportPeriod period, SoldProductsDialogActions actions, QWidget *parent);

    // Refused while an output runs.
    void reject() override;

private:
    void startLoading();
    QCoro::Task<> load(quint64 request);
    void showReport(const SoldProductsReport &report);
    QCoro::Task<> output();
    void updateActions();

    ReportPeriod m_period;
    SoldProductsDialogActions m_actions;
    quint64 m_request = 0;
    bool m_reportReady = false;
    bool m_busy = false;

    QStackedWidget *m_body;
    QTableWidget *m_table;
    QLabel *m_quantity;
    QLabel *m_total;
    QPushButton *m_outputButton;
    QPushButton *m_closeButton;
};

} // namespace pellacorda
