#pragma once

#include "features/pdv/domain/sale.h"
#include "features/pdv/ui/sale_history_actions.h"

#include <qcoro/qcorotask.h>

#include <QDialog>

class QVBoxLayout;

namespace pellacorda {

// One sale of the history in full (states, audit lines, payments, customer, lines and totals)
// with its actions: the ticket's second copy, the cancellation with an administrator's consent
// and the receipt and cancellation receipt again. It holds no state of its own: it shows the
// history's copy of the sale and rebuilds whenever the history changes.
class SaleDetailsDialog : public QDialog
{
    Q_OBJECT
public:
    SaleDetailsDialog(SalesHistoryContext context, Sale sale, QWidget *parent = nullptr);

    // Opens the dialog over `context`; ends when it closes.
    static QCoro::Task<> show(QWidget *context, SalesHistoryContext history, Sale sale);

    // The history's copy of the sale, else the one it was opened with.
    Sale shownSale() const;

private:
    void rebuild();
    QCoro::Task<> cancel();
    QCoro::Task<> reprintCancellation();

    SalesHistoryContext m_context;
    Sale m_sale;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_content = nullptr;
};

} // namespace pellacorda
