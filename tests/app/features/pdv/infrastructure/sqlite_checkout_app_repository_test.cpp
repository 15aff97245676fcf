/*
 * Checks how the repository combines the checkout_app table with its built-in delivery apps, one
 * fresh database per case. Rows are inserted with plain SQL, the active apps are read through the
 * awaited task, and the resulting order is compared as a list of ids. A stored row takes the place
 * of the built-in with the same id, and a value of the wrong type makes the whole read fail.
 */
#include "features/pdv/infrastructure/sqlite_checkout_app_repository.h"

#include "core/domain/errors.h"
#include "support/await_task.h"
#include "support/test_database.h"

#include <SQLiteCpp/Database.h>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

// Keeps the order of the apps, so comparing the result checks the sorting as well as the
// membership.
QStringList idsOf(const QList<CheckoutApp> &apps)
{
    QStringList ids;
    for (const CheckoutApp &app : apps)
        ids << app.id;
    return ids;
}

TEST(SqliteCheckoutAppRepositoryTest, mergesTheTableIntoTheBuiltInAppsAndSortsTheActiveOnes)
{
    const QStringList builtIns = {"ifood", "99food",  "rappi",        "ze-delivery",
                                  "keeta", "aiqfome", "delivery-much"};
    struct Row
    {
        const char *name;
        const char *rows; // inserted into checkout_app before the read
        QStringList ids;
    };
    // In the last case 4.9 counts as 4, which puts lenta after keeta and before aiqfome, while
    // meia is left out because its active value is 2.
    const Row rows[] = {
        {"an empty table gives the built-ins", "", builtIns},
        {"a built-in row replaces it whole",
         "('ifood', 'iFood', 0, 0)",
         {"99food", "rappi", "ze-delivery", "keeta", "aiqfome", "delivery-much"}},
        {"a new app sorts by its order, then by its name in lower case",
         "('bora', 'Bora Entregas', 1, 0)",
         {"bora", "ifood", "99food", "rappi", "ze-delivery", "keeta", "aiqfome", "delivery-much"}},
        {"a built-in moved to the end",
         "('rappi', 'Rappi', 1, 9)",
         {"ifood", "99food", "ze-delivery", "keeta", "aiqfome", "delivery-much", "rappi"}},
        {"a fractional order is truncated; active only when exactly 1",
         "('lenta', 'Lenta', 1, 4.9), ('meia', 'Meia', 2, 0)",
         {"ifood", "99food", "rappi", "ze-delivery", "keeta", "lenta", "aiqfome", "delivery-much"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        fixtures::TestDatabase database;
        // An empty text means no insert at all, since VALUES with nothing after it is a syntax
        // error.
        if (*row.rows)
            database.database().exec(
                std::string("INSERT INTO checkout_app (id, name, active, sort_order) VALUES ") +
                row.rows);
        SqliteCheckoutAppRepository repository(database.service());
        EXPECT_EQ(idsOf(fixtures::awaitTask(repository.getActiveApps())), row.ids);
    }
}

TEST(SqliteCheckoutAppRepositoryTest, aStoredRowKeepsItsOwnNameAndOrder)
{
    fixtures::TestDatabase database;
    database.database().exec(
        "INSERT INTO checkout_app (id, name, active, sort_order) VALUES ('ifood', 'iFood Loja', "
        "1, 3)");
    SqliteCheckoutAppRepository repository(database.service());
    const QList<CheckoutApp> apps = fixtures::awaitTask(repository.getActiveApps());
    const CheckoutApp expected{QStringLiteral("ifood"), QStringLiteral("iFood Loja"), true, 3};
    // Still seven, because the stored ifood replaces the built-in one instead of joining it; the
    // ASSERT also keeps at(2) within range.
    ASSERT_EQ(apps.size(), 7);
    EXPECT_EQ(apps.at(2), expected); // after Rappi (2), before Zé Delivery (3)
}

// Each case spoils one column of an otherwise valid row: the id, the name, then the order, where
// 'x' stays text because it cannot be read as a number. The error reaches the caller through
// awaitTask, and the built-ins are not returned in its place.
TEST(SqliteCheckoutAppRepositoryTest, aRowThatIsNotTextOrNumberFailsTheWholeList)
{
    // The columns' text affinity turns numbers into text; blobs stay what they are.
    for (const char *values :
         {"(X'07', 'Sete', 1, 0)", "('sete', X'07', 1, 0)", "('sete', 'Sete', 1, 'x')"}) {
        SCOPED_TRACE(values);
        fixtures::TestDatabase database;
        database.database().exec(
            std::string("INSERT INTO checkout_app (id, name, active, sort_order) VALUES ") +
            values);
        SqliteCheckoutAppRepository repository(database.service());
        EXPECT_THROW(fixtures::awaitTask(repository.getActiveApps()), FormatError);
    }
}

} // namespace
} // namespace pellacorda
