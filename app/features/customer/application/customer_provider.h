#pragma once

#include "core/utils/change_notifier.h"
#include "features/customer/domain/customer.h"

#include <QList>

#include <optional>

namespace pellacorda {

class CustomerRepository;
class OperatorSessionProvider;

// The customers the screens show and edit. Writes need the administration permission; reads for
// the checkout go straight to the store and leave the state alone.
class CustomerProvider : public ChangeNotifier
{
    Q_OBJECT
public:
    CustomerProvider(OperatorSessionProvider &operatorSession,
                     CustomerRepository &repository,
                     QObject *parent = nullptr);

    // Every loaded customer, active or not, by name.
    QList<Customer> customers() const { return m_customers; }
    bool isLoading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }

    // Reloads the list. A failure is kept in `error` (the previous list stays) and not raised.
    void loadCustomers();
    // Check, save and reload. A refused permission is raised as it is and leaves `error`; any
    // other failure is kept in `error` and raised, and leaves the stored customer unchanged.
    void createCustomer(const Customer &customer);
    // As create, for a stored customer; its registration type may only change as the stored
    // customer allows, and a rural producer needs a numeric state registration.
    void updateCustomer(const Customer &customer);

    QList<Customer> listActiveCustomers();
    QList<Customer> searchCustomers(const QString &query);
    // The loaded customers with this state whose name, document, trade name, postal code, city
    // or district contains the query, compared without accents, case or punctuation.
    QList<Customer> filterForManagement(const QString &query, bool active) const;

private:
    template <typename Write> void changeCustomer(const QString &failurePrefix, Write &&write);
    void fail(const QString &text);

    OperatorSessionProvider &m_operatorSession;
    CustomerRepository &m_repository;
    QList<Customer> m_customers;
    bool m_loading = false;
    std::optional<QString> m_error;
};

} // namespace pellacorda
