/*
 * Checks that prepareLocalDataForAccount wipes the local data when the account it is given differs
 * from the active one recorded in the database, and that the state holders in the provider tree
 * follow the wipe. The first test watches a catalog provider over a SQLite repository, the second
 * the cart. The awaited result tells whether a wipe took place.
 */
#include "main/account_preparation.h"

#include "core/utils/provider_tree.h"
#include "features/catalog/application/catalog_provider.h"
#include "features/catalog/infrastructure/sqlite_catalog_repository.h"
#include "support/await_task.h"
#include "support/operator_session_fixture.h"
#include "support/pdv_fixture.h"
#include "support/product_fixture.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

TEST(AccountPreparationTest, AnotherAccountsDataIsWipedOnceAndTheCatalogShowsTheEmptyStore)
{
    fixtures::TestDatabase database;
    database.service().setActiveAccountEmail(QStringLiteral("antiga@loja.com"));
    SqliteCatalogRepository repository(database.service());
    repository.saveProduct(Product(sampleProductFields()));
    fixtures::OperatorSessionFixture operators;
    operators.bindAdministrator();
    ProviderTree providers;
    providers.addValue(database.service());
    // The factory captures the session and the repository by reference, so both are declared
    // before the tree and outlive it.
    providers.addCreated<CatalogProvider>([&](ProviderTree &) {
        return std::make_unique<CatalogProvider>(operators.session, repository);
    });
    CatalogProvider &catalog = providers.read<CatalogProvider>();
    fixtures::awaitTask(catalog.loadCatalog());
    // Proves that the product was on display, so the empty list further down comes from the wipe
    // and not from a catalog that failed to load.
    ASSERT_EQ(catalog.products().size(), 1);

    EXPECT_TRUE(fixtures::awaitTask(prepareLocalDataForAccount(
        providers, {QStringLiteral("nova@loja.com"), false, std::nullopt})));
    EXPECT_TRUE(catalog.products().isEmpty()) << "the catalog shows the wiped store";

    // A product stored after the wipe belongs to the new account, so a second call for that
    // account returns false and leaves it in place.
    repository.saveProduct(Product(sampleProductFields()));
    EXPECT_FALSE(fixtures::awaitTask(prepareLocalDataForAccount(
        providers, {QStringLiteral("nova@loja.com"), false, std::nullopt})));
    EXPECT_EQ(repository.searchByCategory().size(), 1) << "the same account keeps its data";
}

TEST(AccountPreparationTest, AWipeEmptiesTheCartOfTheOtherShop)
{
    fixtures::PdvFixture f;
    f.service().setActiveAccountEmail(QStringLiteral("antiga@loja.com"));
    f.pdv.addItem(f.stock(QStringLiteral("p-1"), 12.5));
    ASSERT_FALSE(f.pdv.isEmpty());
    ProviderTree providers;
    providers.addValue(f.service());
    providers.addValue(f.pdv);

    EXPECT_TRUE(fixtures::awaitTask(prepareLocalDataForAccount(
        providers, {QStringLiteral("nova@loja.com"), false, std::nullopt})));
    EXPECT_TRUE(f.pdv.isEmpty());
}

} // namespace
} // namespace pellacorda
