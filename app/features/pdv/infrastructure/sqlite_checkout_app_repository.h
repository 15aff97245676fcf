#pragma once

#include "features/pdv/domain/checkout_app_repository.h"

namespace pellacorda {

class DatabaseService;

// The built-in marketplaces as the table `checkout_app` changes or extends them: a row with a
// built-in's id replaces it whole, any other id adds one. Reads only; nothing here writes the
// table.
class SqliteCheckoutAppRepository : public CheckoutAppRepository
{
public:
    explicit SqliteCheckoutAppRepository(DatabaseService &database);

    // Fails as a whole with FormatError when a row's id or name is not text or its sort order
    // is not a number.
    QCoro::Task<QList<CheckoutApp>> getActiveApps() override;

private:
    DatabaseService &m_database;
};

} // namespace pellacorda
