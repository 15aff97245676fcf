/*
 * Builds the list of delivery apps on offer by laying the rows of `checkout_app` over the built-in
 * ones. Inactive apps are dropped only after that merge, and the rest are sorted for display.
 */
#include "features/pdv/infrastructure/sqlite_checkout_app_repository.h"

#include "core/domain/errors.h"
#include "core/storage/database_service.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pellacorda {
namespace {

bool isNumber(const SQLite::Column &column)
{
    return column.isInteger() || column.isFloat();
}

CheckoutApp appOf(const SQLite::Statement &row)
{
    const SQLite::Column id = row.getColumn(0);
    const SQLite::Column name = row.getColumn(1);
    const SQLite::Column active = row.getColumn(2);
    const SQLite::Column sortOrder = row.getColumn(3);
    // `active` is not checked here: a null or a text there just makes the app inactive.
    if (!id.isText() || !name.isText() || !isNumber(sortOrder))
        throw FormatError(QStringLiteral("Aplicativo de entrega inválido no banco local."));
    // Truncated towards zero and kept within the integers, however large the stored number.
    const double order = std::trunc(sortOrder.getDouble());
    // A stored 3.9 becomes 3, and 1e12 becomes 2147483647. Clamping comes before the cast because
    // converting a double outside int's range is undefined.
    const double limit = std::numeric_limits<int>::max();
    return {.id = QString::fromStdString(id.getString()),
            .name = QString::fromStdString(name.getString()),
            .active = isNumber(active) && active.getDouble() == 1,
            .sortOrder = int(std::clamp(order, -limit - 1, limit))};
}

} // namespace

SqliteCheckoutAppRepository::SqliteCheckoutAppRepository(DatabaseService &database)
    : m_database(database)
{
}

QCoro::Task<QList<CheckoutApp>> SqliteCheckoutAppRepository::getActiveApps()
{
    QList<CheckoutApp> apps = builtInCheckoutApps();
    {
        StatementLease query =
            m_database.statement("SELECT id, name, active, sort_order FROM checkout_app");
        while (query->executeStep()) {
            CheckoutApp stored = appOf(*query);
            const auto same =
                std::find_if(apps.begin(), apps.end(),
                             [&stored](const CheckoutApp &app) { return app.id == stored.id; });
            if (same != apps.end())
                *same = std::move(stored);
            else
                apps.append(std::move(stored));
        }
    }
    // Filtering after the merge is what lets a stored inactive row hide a built-in app; skipping
    // such rows while reading would leave the built-in one on offer.
    apps.removeIf([](const CheckoutApp &app) { return !app.active; });
    // Equal sort orders fall back to the name regardless of case; apps equal in both keep their
    // merged order.
    std::stable_sort(apps.begin(), apps.end(), [](const CheckoutApp &a, const CheckoutApp &b) {
        if (a.sortOrder != b.sortOrder)
            return a.sortOrder < b.sortOrder;
        return a.name.toLower() < b.name.toLower();
    });
    co_return apps;
}

} // namespace pellacorda
