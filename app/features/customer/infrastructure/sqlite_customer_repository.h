#pragma once

#include "core/utils/clock.h"
#include "features/customer/domain/customer_repository.h"

namespace pellacorda {

class DatabaseService;

// The customers in the local database's `customer` table. Documents are written normalised;
// names are ordered by the column's byte order (upper case before lower case).
class SqliteCustomerRepository : public CustomerRepository
{
public:
    explicit SqliteCustomerRepository(DatabaseService &database, Clock clock = systemClock());

    void saveCustomer(const Customer &customer) override;
    void saveAll(const QList<Customer> &customers) override;
    std::optional<Customer> getCustomerById(const QString &id) override;
    void linkToBackend(const QString &localId, const QString &backendId) override;
    QList<Customer> listForManagement() override;
    QList<Customer> getAllCustomers() override;
    QList<Customer> searchCustomers(const QString &query) override;

private:
    void write(const Customer &customer);

    DatabaseService &m_database;
    Clock m_clock;
};

} // namespace pellacorda
