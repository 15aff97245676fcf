/*
 * Keeps customers in SQLite and turns rows into Customer values and back. Every write runs inside
 * a transaction that is committed only after its last statement, and both save calls share one
 * update-or-insert step. Reads use a common column list and are ordered by name where they return
 * several customers. Linking a customer to the backend changes its id, so the sales that name it
 * are changed in the same transaction.
 */
#include "features/customer/infrastructure/sqlite_customer_repository.h"

#include "core/storage/database_service.h"
#include "core/storage/sqlite_row.h"
#include "core/storage/transaction_guard.h"
#include "features/customer/domain/customer_search_key.h"

#include <QStringList>
#include <QVariant>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <string>

namespace pellacorda {
namespace {

// searchCustomers reads name and document by position, as columns 2 and 3 counted from 0, so a
// change of this order has to be made there too.
const char *const customerSelect = "SELECT id, original_id, name, cpf_cnpj, phone_number, email, "
                                   "is_active, registration_json FROM customer";

constexpr int searchLimit = 20;

// Every row of a customer query, with one bound text per parameter.
QList<Customer> readCustomers(SQLite::Database &database,
                              const std::string &sql,
                              const QStringList &parameters = {})
{
    SQLite::Statement query(database, sql);
    for (int i = 0; i < parameters.size(); ++i)
        query.bind(i + 1, parameters.at(i).toStdString());
    QList<Customer> customers;
    while (query.executeStep())
        customers.append(Customer::fromMap(SqliteRow::read(query)));
    return customers;
}

// Only an int variant is bound as a number. Any other type goes in as its text, a bool for
// instance as "true" or "false".
void bindValue(SQLite::Statement &statement, const char *name, const QVariant &value)
{
    if (value.isNull())
        statement.bind(name);
    else if (value.typeId() == QMetaType::Int)
        statement.bind(name, value.toInt());
    else
        statement.bind(name, value.toString().toStdString());
}

} // namespace

SqliteCustomerRepository::SqliteCustomerRepository(DatabaseService &database, Clock clock)
    : m_database(database), m_clock(std::move(clock))
{
}

// Tries an update first and inserts only when no row has the id. It opens no transaction itself,
// so callers wrap it in one. The column names come from toMap, hence a column added there also has
// to be added to the insert below, or binding it fails.
void SqliteCustomerRepository::write(const Customer &customer)
{
    SQLite::Database &database = m_database.database();
    const QVariantMap row = customer.toMap();
    // An empty registration map leaves the stored one alone: the backend sends none.
    const bool withRegistration = row.contains(QStringLiteral("registration_json"));
    const QStringList columns = row.keys();

    QStringList assignments;
    // With 17 stored and nothing given, COALESCE keeps 17; a given 21 replaces it. The id is left
    // out of the assignments because it selects the row.
    for (const QString &column : columns) {
        // The backend names no original id: the one that marks a linked customer stays.
        if (column == QLatin1String("original_id"))
            assignments.append(QStringLiteral("original_id = COALESCE(:original_id, original_id)"));
        else if (column != QLatin1String("id"))
            assignments.append(column + QStringLiteral(" = :") + column);
    }
    SQLite::Statement update(database, "UPDATE customer SET " +
                                           assignments.join(QStringLiteral(", ")).toStdString() +
                                           " WHERE id = :id");
    for (const QString &column : columns)
        bindValue(update, (":" + column.toStdString()).c_str(), row.value(column));
    // SQLite counts a matched row even when its values stay the same, so saving an unchanged
    // customer ends here and is not inserted a second time.
    if (update.exec() > 0)
        return;

    SQLite::Statement insert(
        database, std::string("INSERT INTO customer (id, original_id, name, cpf_cnpj, "
                              "phone_number, email, is_active, created_date") +
                      (withRegistration ? ", registration_json" : "") +
                      ") VALUES (:id, :original_id, :name, :cpf_cnpj, :phone_number, :email, "
                      ":is_active, :created_date" +
                      (withRegistration ? ", :registration_json" : "") + ")");
    for (const QString &column : columns)
        bindValue(insert, (":" + column.toStdString()).c_str(), row.value(column));
    // Set on insert only: the update never names this column, so the first creation time stays.
    insert.bind(":created_date", localIsoTimestamp(m_clock()).toStdString());
    insert.exec();
}

void SqliteCustomerRepository::saveCustomer(const Customer &customer)
{
    TransactionGuard transaction(m_database.database());
    write(customer);
    transaction.commit();
}

void SqliteCustomerRepository::saveAll(const QList<Customer> &customers)
{
    if (customers.isEmpty())
        return;
    TransactionGuard transaction(m_database.database());
    // An exception from one customer leaves the loop before the commit, so the earlier ones are
    // not committed either.
    for (const Customer &customer : customers)
        write(customer);
    transaction.commit();
}

std::optional<Customer> SqliteCustomerRepository::getCustomerById(const QString &id)
{
    const QList<Customer> found = readCustomers(
        m_database.database(), std::string(customerSelect) + " WHERE id = ? LIMIT 1", {id});
    return found.isEmpty() ? std::nullopt : std::optional(found.first());
}

// With local id a1 and backend id 77, the row a1 becomes row 77 with original id a1, and sales of
// client a1 become sales of client 77. Equal ids leave nothing to move.
void SqliteCustomerRepository::linkToBackend(const QString &localId, const QString &backendId)
{
    if (localId == backendId)
        return;
    SQLite::Database &database = m_database.database();
    TransactionGuard transaction(database);
    SQLite::Statement local(database, "SELECT 1 FROM customer WHERE id = ?");
    local.bind(1, localId.toStdString());
    // Leaves without a commit, which loses nothing: only a read has run so far.
    if (!local.executeStep())
        return;
    SQLite::Statement there(database, "SELECT original_id FROM customer WHERE id = ?");
    there.bind(1, backendId.toStdString());
    if (there.executeStep()) {
        // An original id on the row already stored there marks a linked customer, which must not
        // be overwritten. A row without one is a downloaded copy and is deleted.
        if (!there.getColumn(0).isNull())
            throw StateError(QStringLiteral("Outro cliente deste computador já está ligado a "
                                            "esse cliente do Pellacorda Web."));
        // Ends the open read of this row before another statement deletes it.
        there.reset();
        SQLite::Statement copy(database, "DELETE FROM customer WHERE id = ?");
        copy.bind(1, backendId.toStdString());
        copy.exec();
    }
    // Runs after the delete, or two rows would claim the backend id. The numbered parameters let
    // one bound id serve twice.
    SQLite::Statement move(database, "UPDATE customer SET id = ?1, original_id = ?2 WHERE id = ?2");
    move.bind(1, backendId.toStdString());
    move.bind(2, localId.toStdString());
    move.exec();
    SQLite::Statement sales(database, "UPDATE sale SET client_id = ?1 WHERE client_id = ?2");
    sales.bind(1, backendId.toStdString());
    sales.bind(2, localId.toStdString());
    sales.exec();
    transaction.commit();
}

QList<Customer> SqliteCustomerRepository::listForManagement()
{
    return readCustomers(m_database.database(), std::string(customerSelect) + " ORDER BY name");
}

QList<Customer> SqliteCustomerRepository::getAllCustomers()
{
    return readCustomers(m_database.database(),
                         std::string(customerSelect) + " WHERE is_active = 1 ORDER BY name");
}

QList<Customer> SqliteCustomerRepository::searchCustomers(const QString &query)
{
    if (query.trimmed().isEmpty())
        return getAllCustomers();
    // SQL folds neither accents nor punctuation: the names and documents are compared here, in
    // the customer search's own form, and only the matches are read whole.
    const QString key = customerSearchKey(query);
    SQLite::Statement rows(m_database.database(),
                           std::string(customerSelect) + " WHERE is_active = 1 ORDER BY name");
    QList<Customer> found;
    // The limit is tested before the next step, so reading stops at the twentieth match. As the
    // rows arrive by name, these are the first twenty in that order. A missing document reads as
    // an empty text.
    while (found.size() < searchLimit && rows.executeStep()) {
        if (customerSearchKey(QString::fromUtf8(rows.getColumn(2).getText())).contains(key) ||
            customerSearchKey(QString::fromUtf8(rows.getColumn(3).getText())).contains(key))
            found.append(Customer::fromMap(SqliteRow::read(rows)));
    }
    return found;
}

} // namespace pellacorda
