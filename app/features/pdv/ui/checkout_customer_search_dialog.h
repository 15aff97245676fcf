#pragma once

#include "features/customer/domain/customer.h"

#include <qcoro/qcorotask.h>

#include <QDialog>
#include <QList>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;

namespace pellacorda {

// "Selecionar Cliente": the registered customers, filtered as the search is typed by name,
// CPF/CNPJ or phone, without accents, case or punctuation. Arrows move in the list, Enter picks;
// Enter in the search field picks the first customer listed.
class CheckoutCustomerSearchDialog : public QDialog
{
    Q_OBJECT
public:
    using CustomerLoader = std::function<QCoro::Task<QList<Customer>>()>;

    // The chosen customer, or none when closed without one.
    static QCoro::Task<std::optional<Customer>> show(CustomerLoader loadCustomers, QWidget *parent);
    using QDialog::show;

    // `loadCustomers` runs once, when the dialog is built.
    explicit CheckoutCustomerSearchDialog(CustomerLoader loadCustomers, QWidget *parent = nullptr);

    const std::optional<Customer> &chosen() const { return m_chosen; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> load(CustomerLoader loadCustomers);
    void rebuildList();
    void choose(const Customer &customer);

    std::optional<QList<Customer>> m_customers; // none while loading or after a failure
    bool m_failed = false;
    QList<Customer> m_listed;
    std::optional<Customer> m_chosen;

    QLineEdit *m_search;
    QStackedWidget *m_body;
    QLabel *m_message;
    QListWidget *m_list;
};

} // namespace pellacorda
