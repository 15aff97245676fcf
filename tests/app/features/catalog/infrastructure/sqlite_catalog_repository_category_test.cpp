/*
 * Checks how the catalogue's categories follow the brands written on products, and what creating,
 * renaming, deleting and hiding a category does to both. Categories need not be created by hand: a
 * brand in use becomes a hidden category once the repository lists them, and blank brands count as
 * Geral. Names are matched without regard to letter case or surrounding spaces. Each test works on
 * its own database and compares short text summaries of the categories and product rows.
 */
#include "features/catalog/infrastructure/sqlite_catalog_repository.h"

#include "support/catalog_fixture.h"
#include "support/failure_of.h"

#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>

#include <functional>

namespace pellacorda {
namespace {

using fixtures::CatalogFixture;
using fixtures::catalogProduct;

// The brand goes in through the category field and is stored unchanged, spaces and letter case
// included, which lets tests plant untidy values.
void storeProduct(CatalogFixture &catalog,
                  const char *id,
                  const char *brand,
                  const char *syncStatus = "synced")
{
    catalog.repository().saveProduct(
        catalogProduct(QString::fromUtf8(id), QStringLiteral("Produto"), [&](ProductFields &f) {
            f.category = QString::fromUtf8(brand);
            f.syncStatus = QString::fromUtf8(syncStatus);
        }));
}

// "name" for a visible category, "(name)" for a hidden one.
QStringList settingsOf(CatalogRepository &repository)
{
    // Keeps the repository's own order, so the expected lists also check the sorting.
    QStringList settings;
    for (const CategorySetting &setting : repository.getCategorySettings())
        settings.append(setting.isVisible ? setting.name : u'(' + setting.name + u')');
    return settings;
}

// "id brand status" of every product.
QStringList productsOf(CatalogFixture &catalog)
{
    // Reads the table directly instead of through the repository, so the brand appears exactly as
    // stored. A null brand shows as "-", while an empty one leaves two spaces in a row, as in
    // "blank  synced".
    SQLite::Statement query(
        catalog.database(),
        "SELECT id, COALESCE(brand, '-'), sync_status FROM product ORDER BY id");
    QStringList products;
    while (query.executeStep()) {
        products.append(QString::fromStdString(query.getColumn(0).getString() + ' ' +
                                               query.getColumn(1).getString() + ' ' +
                                               query.getColumn(2).getString()));
    }
    return products;
}

TEST(SqliteCatalogRepositoryCategoryTest, BrandsInUseBecomeHiddenCategories)
{
    CatalogFixture catalog;
    CatalogRepository &repository = catalog.repository();
    storeProduct(catalog, "a", "Laticínios");
    storeProduct(catalog, "b", " ");
    storeProduct(catalog, "c", " frios ");
    repository.createCategory(QStringLiteral(" Doces "));
    repository.createCategory(QStringLiteral("DOCES")); // known in another letter case
    repository.createCategory(QStringLiteral("Bebidas"));
    // Created categories start hidden too. The name only selects the category, so "doces" makes
    // Doces visible without changing its spelling.
    repository.setCategoryVisibility(QStringLiteral("doces"), true);
    repository.setCategoryVisibility(QStringLiteral("BEBIDAS"), true);

    // Sorted without regard to letter case: by plain character codes "frios" would come after
    // "Laticínios". The blank brand of product b is what brings in Geral.
    EXPECT_EQ(settingsOf(repository),
              QStringList({"Bebidas", "Doces", "(frios)", "(Geral)", "(Laticínios)"}));
    EXPECT_EQ(repository.getCategories(), QStringList({"Bebidas", "Doces"}));
    repository.setCategoryVisibility(QStringLiteral("Doces"), false);
    EXPECT_EQ(repository.getCategories(), QStringList({"Bebidas"}));
}

TEST(SqliteCatalogRepositoryCategoryTest, RenameAndDeleteMoveTheProductsAndMarkSyncedOnesForUpload)
{
    CatalogFixture catalog;
    CatalogRepository &repository = catalog.repository();
    storeProduct(catalog, "synced", " bebidas ");
    storeProduct(catalog, "local", "BEBIDAS", "pending_create");
    storeProduct(catalog, "other", "Frios");
    repository.createCategory(QStringLiteral("Bebidas"));
    repository.setCategoryVisibility(QStringLiteral("Bebidas"), true);

    repository.renameCategory(QStringLiteral(" bebidas"), QStringLiteral(" Sucos "));
    EXPECT_EQ(settingsOf(repository), QStringList({"(Frios)", "Sucos"}));
    // Both spellings of the brand are rewritten to the trimmed new name. The synced product
    // becomes pending_update, while the one still waiting to be created stays pending_create;
    // Frios is left alone.
    EXPECT_EQ(productsOf(catalog), QStringList({"local Sucos pending_create", "other Frios synced",
                                                "synced Sucos pending_update"}));

    // A name may be changed to itself in another letter case; this must not count as a clash with
    // an existing category.
    repository.renameCategory(QStringLiteral("Sucos"), QStringLiteral("SUCOS"));
    EXPECT_EQ(settingsOf(repository), QStringList({"(Frios)", "SUCOS"}));

    // Geral did not exist: it comes visible.
    repository.deleteCategory(QStringLiteral("sucos"));
    EXPECT_EQ(settingsOf(repository), QStringList({"(Frios)", "Geral"}));
    EXPECT_EQ(productsOf(catalog), QStringList({"local Geral pending_create", "other Frios synced",
                                                "synced Geral pending_update"}));
    EXPECT_EQ(repository.searchByCategory({.category = QStringLiteral("geral")}).size(), 2);
}

TEST(SqliteCatalogRepositoryCategoryTest, AnExistingGeralKeepsItsVisibilityWhenACategoryGoes)
{
    CatalogFixture catalog;
    storeProduct(catalog, "blank", "");
    storeProduct(catalog, "frios", "Frios");
    // Nothing has listed the categories before this call, yet Geral must already count as existing
    // through the blank brand. Otherwise it would come out visible, as it does when a delete has
    // to create it.
    catalog.repository().deleteCategory(QStringLiteral("Frios"));
    EXPECT_EQ(settingsOf(catalog.repository()), QStringList({"(Geral)"}));
    // Only the product that was moved is marked for upload; the blank one keeps its empty brand
    // and its synced status.
    EXPECT_EQ(productsOf(catalog), QStringList({"blank  synced", "frios Geral pending_update"}));
}

TEST(SqliteCatalogRepositoryCategoryTest, RefusedCategoryChangesLeaveTheCatalogAsItWas)
{
    using Change = std::function<void(CatalogRepository &)>;
    const QString geralLocked =
        QStringLiteral("GeneralError: A categoria Geral é obrigatória e não pode ser alterada.");
    const QString missing = QStringLiteral("GeneralError: Categoria não encontrada.");
    const QString blank = QStringLiteral("ArgumentError: Informe o nome da categoria.");
    struct Row
    {
        const char *name;
        Change change;
        QString failure;
    };
    // The names are padded or written in odd letter case on purpose: " gERAL " and " geral" must
    // meet the same protection as Geral itself.
    const Row rows[] = {
        {"a blank new category", [](CatalogRepository &r) { r.createCategory(" \t"); }, blank},
        {"a rename to a blank name", [](CatalogRepository &r) { r.renameCategory("Bebidas", " "); },
         blank},
        {"a rename to Geral in any letter case",
         [](CatalogRepository &r) { r.renameCategory("Bebidas", " gERAL "); },
         QStringLiteral("GeneralError: O nome Geral é reservado.")},
        {"a rename of Geral", [](CatalogRepository &r) { r.renameCategory(" geral", "Outros"); },
         geralLocked},
        {"a delete of Geral", [](CatalogRepository &r) { r.deleteCategory("GERAL"); }, geralLocked},
        {"a rename of a name nobody knows",
         [](CatalogRepository &r) { r.renameCategory("Doces", "Balas"); }, missing},
        {"a delete of a name nobody knows", [](CatalogRepository &r) { r.deleteCategory("Doces"); },
         missing},
        {"a rename onto a brand in use, not yet listed",
         [](CatalogRepository &r) { r.renameCategory("Bebidas", "frios"); },
         QStringLiteral("GeneralError: Já existe uma categoria com esse nome.")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CatalogFixture catalog;
        catalog.repository().createCategory(QStringLiteral("Bebidas"));
        storeProduct(catalog, "b", "Bebidas");
        storeProduct(catalog, "f", "Frios"); // its category is listed by the next read only
        // Taken while Frios is still unlisted. The rename onto "frios" has to notice that brand in
        // order to refuse, yet the rows must be the same afterwards.
        const QStringList before = catalog.catalogRows();
        EXPECT_EQ(failureOf([&] { row.change(catalog.repository()); }), row.failure);
        EXPECT_EQ(catalog.catalogRows(), before);
    }
}

} // namespace
} // namespace pellacorda
