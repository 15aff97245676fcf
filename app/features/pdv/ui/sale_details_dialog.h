#pragma once

#include "features/auth/domain/operation_authorization.h"
#include "features/pdv/domain/nfce_record.h"
#include "features/pdv/domain/sale.h"
#include "features/pdv/ui/sale_history_actions.h"

#include <qcoro/qcorotask.h>

#include <QDialog>

class QVBoxLayout;

namespace pellacorda {

// One sale of the history in full (states, audit lines, payments, customer, NFC-e, lines and
// totals) with its actions: the ticket's second copy, the cancellation with an administrator's
// consent (of the NFC-e at the SEFAZ first, with a fiscal justification, while its legal window
// lasts), the receipt and cancellation receipt again, the NFC-e's key, DANFE and XML. It holds no
// state of its own: it shows the history's copy of the sale and rebuilds whenever the history
// changes. A click outside closes it.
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
    class CancelNfceDialog;

    void rebuild();
    QWidget *nfceSection(const NfceRecord &record, bool outOfWindow);
    // The administrator's consent to cancel the sale; none, with a refusal shown, when it was
    // refused or not given.
    QCoro::Task<std::optional<OperationAuthorization>> askConsent(bool requireReason);
    QCoro::Task<> cancel();
    QCoro::Task<> cancelNfce(NfceRecord record);
    QCoro::Task<> downloadNfce(bool danfe);
    QCoro::Task<> reprintCancellation();

    SalesHistoryContext m_context;
    Sale m_sale;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_content = nullptr;
};

} // namespace pellacorda
