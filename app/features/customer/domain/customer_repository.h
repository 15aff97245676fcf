#pragma once

#include "features/customer/domain/customer.h"

#include <QList>

#include <optional>

namespace pellacorda {

// The shop's customers. Customers are never deleted; deactivation takes them out of use. Two
// customers may hold the same document.
class CustomerRepository
{
public:
    virtual ~CustomerRepository() = default;

    // Updates the customer with this id, or adds it when there is none.
    virtual void saveCustomer(const Customer &customer) = 0;
    // All or none, in list order.
    virtual void saveAll(const QList<Customer> &customers) = 0;
    virtual std::optional<Customer> getCustomerById(const QString &id) = 0;
    // Moves the customer, with the sales that name it, to the id the backend holds it under, and
    // keeps its local id as its original id, which marks it linked. A downloaded copy already
    // stored under that id gives way; a customer linked there before is never replaced (a state
    // error). Nothing happens when there is no customer under `localId`.
    virtual void linkToBackend(const QString &localId, const QString &backendId) = 0;
    // Every customer, active or not, by name.
    virtual QList<Customer> listForManagement() = 0;
    // The active customers, by name.
    virtual QList<Customer> getAllCustomers() = 0;
    // At most 20 active customers whose name or document contains the query, both compared in
    // `customerSearchKey` form, by name; every active customer for a blank query.
    virtual QList<Customer> searchCustomers(const QString &query) = 0;
};

} // namespace pellacorda
