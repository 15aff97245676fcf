#pragma once

#include "core/domain/payment_method.h"

#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;

namespace pellacorda {

class CashRegisterProvider;
class ClosedCashHistory;
class MovementListModel;
class SummaryCard;

// The cash register tab: whether a session is open, the actions on it, and either the running
// session (four summary cards and its movements, filtered by payment) or, with none open, the
// closed shifts. Every value comes from the service, and every action opens one of the cash
// dialogs; the screen reloads the service once after it first shows.
class CashRegisterScreen : public QWidget
{
    Q_OBJECT
public:
    explicit CashRegisterScreen(CashRegisterProvider &cash, QWidget *parent = nullptr);

    const std::optional<PaymentMethod> &paymentFilter() const { return m_paymentFilter; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void fillCards();
    void fillMovements();

    CashRegisterProvider &m_cash;
    std::optional<PaymentMethod> m_paymentFilter;
    bool m_loadRequested = false;

    QLabel *m_statusIcon;
    QLabel *m_statusTitle;
    QLabel *m_statusLine;
    QPushButton *m_open;
    QPushButton *m_categories;
    QPushButton *m_supply;
    QPushButton *m_bleed;
    QPushButton *m_close;
    QWidget *m_cards;
    SummaryCard *m_drawerCard;
    SummaryCard *m_salesCard;
    SummaryCard *m_paymentsCard;
    SummaryCard *m_extrasCard;
    QLabel *m_error;
    QLabel *m_summaryError;
    ClosedCashHistory *m_history;
    QWidget *m_movementPanel;
    QComboBox *m_filter;
    QLabel *m_count;
    QStackedWidget *m_movementBody;
    QListView *m_movementList;
    MovementListModel *m_movements;
};

} // namespace pellacorda
