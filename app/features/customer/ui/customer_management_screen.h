#pragma once

#include <QWidget>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace pellacorda {

class CustomerLookupService;
class CustomerProvider;
class CustomerTableModel;
class NoticeBar;

// The customers tab: the loaded customers with a search and an active/inactive switch, and the
// form to register or edit one. There is no delete: a customer leaves use by being made inactive.
class CustomerManagementScreen : public QWidget
{
    Q_OBJECT
public:
    CustomerManagementScreen(CustomerProvider &customers,
                             CustomerLookupService &lookup,
                             QWidget *parent = nullptr);

    // Opens the form for the customer with this id, or for a new customer when it is empty.
    void openCustomerForm(const QString &customerId = {});

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void showActive(bool active);

    CustomerProvider &m_customers;
    CustomerLookupService &m_lookup;
    bool m_showActive = true;

    QWidget *m_toolbarCard = nullptr;
    QBoxLayout *m_toolbar = nullptr;
    QLineEdit *m_searchField = nullptr;
    QPushButton *m_activeButton = nullptr;
    QPushButton *m_inactiveButton = nullptr;
    QLabel *m_countLabel = nullptr;
    QLabel *m_errorLabel = nullptr;
    QStackedWidget *m_body = nullptr;
    QTableView *m_table = nullptr;
    CustomerTableModel *m_model = nullptr;
    NoticeBar *m_notice = nullptr;
};

} // namespace pellacorda
