/*
 * Exercises the product management list, which is built on top of a CatalogProvider and reloads
 * whenever a filter changes. Filters add up until they are cleared, so the rows of the first table
 * depend on the ones before them. The later tests cover what a reload does when its selected
 * category is not stored as typed, when a newer one overtakes it, when the provider is disposed
 * meanwhile, and when the operator lacks the permission.
 */
#include "features/catalog/application/product_management_provider.h"

#include "support/await_task.h"
#include "support/catalog_provider_fixture.h"
#include "support/notification_log.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace pellacorda {
namespace {

using fixtures::awaitTask;
using fixtures::CatalogProviderFixture;
using fixtures::idsOf;
using fixtures::SessionOperator;

// The codes are chosen so that numeric and text order differ, and "velho" has the lowest code, so
// it would come first if inactive products slipped into the list.
void storeShelf(CatalogProviderFixture &fixture)
{
    // The last argument ends up in the category, whatever its name says; "sal" gets an empty one.
    const auto fiscal = [](const char *code, const char *cfop, const char *ncm, const char *brand) {
        return [=](ProductFields &f) {
            f.code = QString::fromUtf8(code);
            f.cfop = QString::fromUtf8(cfop);
            f.ncm = QString::fromUtf8(ncm);
            f.category = QString::fromUtf8(brand);
        };
    };
    fixture.store({
        {"cafe", "Café", fiscal("10", "5102", "09012100", "Mercearia")},
        {"leite", "Leite", fiscal("2", "5405", "04012010", "laticínios")},
        {"sal", "Sal", fiscal("3", "5102", "25010020", "")},
        {"velho", "Velho",
         [](ProductFields &f) {
             f.code = QStringLiteral("1");
             f.isActive = false;
         }},
    });
}

TEST(ProductManagementProviderTest, FiltersNarrowTheListOrderedByCode)
{
    CatalogProviderFixture fixture;
    storeShelf(fixture);
    ProductManagementProvider provider(fixture.provider());
    awaitTask(provider.reload());
    // Ordered by the number in the code: 2, 3, 10. Compared as text, "10" would put cafe first.
    EXPECT_EQ(idsOf(provider.products()), QStringList({"leite", "sal", "cafe"}));
    // "Geral" covers the blank category of sal, and the lower-case "laticínios" sorts after the
    // capitalised names.
    EXPECT_EQ(provider.categories(), QStringList({"Geral", "Mercearia", "laticínios"}));

    struct Row
    {
        const char *name;
        std::function<QCoro::Task<>(ProductManagementProvider &)> step;
        QStringList ids;
    };
    // One provider runs through all rows. CFOP 51 leaves sal and cafe, and adding NCM 0901 leaves
    // cafe (09012100) alone. The last row finds nothing because the inactive filter of the row
    // before still holds and Café is active.
    const Row rows[] = {
        {"CFOP prefix", [](auto &p) { return p.setCfop(QStringLiteral("51")); }, {"sal", "cafe"}},
        {"and NCM prefix", [](auto &p) { return p.setNcm(QStringLiteral("0901")); }, {"cafe"}},
        {"filters cleared",
         [](auto &p) -> QCoro::Task<> {
             // A null text clears a filter. The two setters are awaited one after the other, so
             // the first reload has ended before the second starts.
             QString noCfop;
             co_await p.setCfop(std::move(noCfop));
             QString noNcm;
             co_await p.setNcm(std::move(noNcm));
         },
         {"leite", "sal", "cafe"}},
        {"a blank category counts as Geral",
         [](auto &p) { return p.selectCategory(QStringLiteral("Geral")); },
         {"sal"}},
        {"all categories",
         [](auto &p) { return p.selectCategory(std::nullopt); },
         {"leite", "sal", "cafe"}},
        {"inactive products", [](auto &p) { return p.setActive(false); }, {"velho"}},
        {"search by name among the inactive",
         [](auto &p) { return p.search(QStringLiteral("caf")); },
         {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        awaitTask(row.step(provider));
        EXPECT_EQ(idsOf(provider.products()), row.ids);
        EXPECT_FALSE(provider.isLoading());
    }
}

TEST(ProductManagementProviderTest, TheSelectedCategoryTakesTheStoredSpellingOrIsDropped)
{
    struct Row
    {
        const char *name;
        QString chosen;
        std::optional<QString> selected;
        QStringList ids;
    };
    // Nothing is loaded beforehand, so the choice has to be matched against the stored categories
    // during the reload it starts. " MERCEARIA " is found despite case and spaces and replaced by
    // the stored spelling; Frios is not stored, so the selection is dropped and the list is
    // unfiltered.
    const Row rows[] = {
        {"another letter case",
         QStringLiteral(" MERCEARIA "),
         QStringLiteral("Mercearia"),
         {"cafe"}},
        {"a category that is gone",
         QStringLiteral("Frios"),
         std::nullopt,
         {"leite", "sal", "cafe"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CatalogProviderFixture fixture;
        storeShelf(fixture);
        ProductManagementProvider provider(fixture.provider());
        awaitTask(provider.selectCategory(row.chosen));
        EXPECT_EQ(provider.selectedCategory(), row.selected);
        EXPECT_EQ(idsOf(provider.products()), row.ids);
        EXPECT_FALSE(provider.isLoading());
    }
}

TEST(ProductManagementProviderTest, OverlappingAndLateReloadsAreDropped)
{
    CatalogProviderFixture fixture;
    storeShelf(fixture);
    ProductManagementProvider provider(fixture.provider());
    {
        // The inner block ends the log before the disposal part below, which counts notifications
        // with its own spy.
        fixtures::NotificationLog seen(provider, [&] {
            return (provider.isLoading() ? QStringLiteral("loading ") : QString()) +
                   idsOf(provider.products()).join(u',');
        });
        auto first = provider.setCfop(QStringLiteral("54"));
        auto second = provider.setCfop(QStringLiteral("51"));
        awaitTask(std::move(first));
        awaitTask(std::move(second));
        // The first reload would have shown leite, the one product with a CFOP starting with 54;
        // it ends without publishing.
        EXPECT_EQ(seen.lines(), QStringList({"loading ", "loading ", "sal,cafe"}));
    }

    QSignalSpy changes(&provider, &ChangeNotifier::changed);
    auto late = provider.setCfop(QStringLiteral("54"));
    provider.dispose();
    awaitTask(std::move(late));
    // The late reload asked for CFOP 54, yet the list still holds the result for 51: after
    // disposal nothing is stored or notified, even though the task itself runs to its end.
    EXPECT_EQ(idsOf(provider.products()), QStringList({"sal", "cafe"}));
    EXPECT_EQ(changes.count(), 1) << "only the start, before the provider was disposed";
    awaitTask(provider.reload());
    EXPECT_EQ(changes.count(), 1);
}

TEST(ProductManagementProviderTest, AMissingPermissionLeavesAnEmptyListWithItsReason)
{
    CatalogProviderFixture fixture(SessionOperator::salesperson);
    storeShelf(fixture);
    ProductManagementProvider provider(fixture.provider());
    awaitTask(provider.reload());
    EXPECT_TRUE(provider.products().isEmpty());
    // The refusal raised by the catalog provider is caught here and turned into text, so awaiting
    // the reload does not throw.
    EXPECT_EQ(provider.errorText(), QStringLiteral("Não foi possível carregar os produtos: "
                                                   "Acesso permitido somente a administradores."));
    EXPECT_FALSE(provider.isLoading());
}

} // namespace
} // namespace pellacorda
