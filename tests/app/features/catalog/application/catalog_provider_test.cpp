/*
 * Runs CatalogProvider against products, categories and sales stored by fixtures, and checks what
 * it publishes: products, categories, selection, error text and sync marks. Most tests are tables
 * whose rows hold a lambda that starts a provider task; the loop awaits the task and then reads
 * the provider's state or the stored rows. Where rows share one provider, each starts from the
 * state the previous one left, so their order matters; the tests that write successfully build a
 * new fixture per row. Permission refusals and rejected product writes are read back as text
 * through failureOfTask, while failed reads are looked up in errorText.
 */
#include "features/catalog/application/catalog_provider.h"

#include "core/storage/database_schema.h"
#include "core/utils/detached_task.h"
#include "features/auth/domain/operator_failure.h"
#include "features/catalog/domain/product_tax_rules.h"
#include "features/catalog/domain/product_value_rules.h"
#include "support/await_task.h"
#include "support/catalog_provider_fixture.h"
#include "support/failure_of.h"
#include "support/notification_log.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace pellacorda {
namespace {

using fixtures::awaitTask;
using fixtures::CatalogProviderFixture;
using fixtures::idsOf;
using fixtures::inCategory;
using fixtures::SessionOperator;

// What an awaited operation raised as "<kind>: <message>" (operator failures as "operator: ").
template <typename Task> QString failureOfTask(Task &&task)
{
    // Handlers are tried in order, so the std::exception one stays last; placed earlier it would
    // also take the failure types derived from it, and the kind prefix would be lost.
    try {
        awaitTask(std::forward<Task>(task));
    } catch (const OperatorFailure &failure) {
        return QStringLiteral("operator: ") + failure.message();
    } catch (const FormatError &failure) {
        return QStringLiteral("FormatError: ") + failure.message();
    } catch (const std::exception &failure) {
        return QStringLiteral("other: ") + displayTextOf(failure);
    }
    // An empty text means that the task ended without raising, which is why rows expecting success
    // leave their failure empty.
    return {};
}

// Four active products in two categories, plus the inactive "old", whose name also contains
// "Arroz" and so shows whether a search leaves inactive products out. "Refrigerante Arroz" puts a
// second match for that word in the other category.
void storeGroceries(CatalogProviderFixture &fixture)
{
    fixture.store({
        {"rice", "Arroz Branco", inCategory("Mercearia")},
        {"beans", "Feijão Preto", inCategory("Mercearia")},
        {"juice", "Suco de Laranja", inCategory("Bebidas")},
        {"soda", "Refrigerante Arroz", inCategory("Bebidas")},
        {"old", "Arroz Antigo", [](ProductFields &f) { f.isActive = false; }},
    });
    // The categories get rows of their own besides the names on the products, and are then made
    // visible, because hidden ones are left out of the provider's category list.
    for (const QString &name : {QStringLiteral("Mercearia"), QStringLiteral("Bebidas")}) {
        fixture.repository().createCategory(name);
        fixture.repository().setCategoryVisibility(name, true);
    }
}

TEST(CatalogProviderTest, SearchesFollowTheCategoryOnlyWhileTheTextIsBlank)
{
    CatalogProviderFixture fixture;
    storeGroceries(fixture);
    CatalogProvider &provider = fixture.provider();
    awaitTask(provider.loadCatalog());
    EXPECT_EQ(provider.categories(), QStringList({"Bebidas", "Mercearia"}));
    // The order is by product name, not by id or storage order: Arroz Branco, Feijão Preto,
    // Refrigerante Arroz, Suco de Laranja.
    EXPECT_EQ(idsOf(provider.products()), QStringList({"rice", "beans", "soda", "juice"}));

    struct Row
    {
        const char *name;
        std::function<QCoro::Task<>(CatalogProvider &)> step;
        QStringList ids;
    };
    // The rows form one sequence. The first selects Mercearia, the second searches across it and
    // finds soda in Bebidas, and the blank text of the third can return to rice and beans because
    // the selection survived the search. Reordering them changes the expected ids.
    const Row rows[] = {
        {"a category narrows the list",
         [](CatalogProvider &p) { return p.selectCategory(QStringLiteral("Mercearia")); },
         {"rice", "beans"}},
        {"a text searches every category, accents folded",
         [](CatalogProvider &p) { return p.search(QStringLiteral("arroz")); },
         {"rice", "soda"}},
        {"a blank text goes back to the selected category",
         [](CatalogProvider &p) { return p.search(QStringLiteral("  ")); },
         {"rice", "beans"}},
        {"no category lists everything active",
         [](CatalogProvider &p) { return p.selectCategory(std::nullopt); },
         {"rice", "beans", "soda", "juice"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        awaitTask(row.step(provider));
        EXPECT_EQ(idsOf(provider.products()), row.ids);
        EXPECT_FALSE(provider.isLoading());
    }

    // A category is selected again first, since the last row left none and the full load would
    // have nothing to clear.
    awaitTask(provider.selectCategory(QStringLiteral("Bebidas")));
    awaitTask(provider.loadCatalog());
    EXPECT_EQ(provider.selectedCategory(), std::nullopt) << "a full load clears the category";
}

TEST(CatalogProviderTest, BestSellersComeFirstOnceAskedForAndStaySo)
{
    CatalogProviderFixture fixture;
    storeGroceries(fixture);
    // Juice sorts last by name (Suco de Laranja), so it can come first through this sale and not
    // through the default order.
    fixture.catalog().insertSale(QStringLiteral("s1"), 2, {{QStringLiteral("juice"), 3}});
    CatalogProvider &provider = fixture.provider();
    awaitTask(provider.loadCatalog(true));
    EXPECT_EQ(idsOf(provider.products()).first(), QStringLiteral("juice"));
    // The search passes no ordering flag, so juice staying first shows that the provider remembers
    // the choice made in loadCatalog. All four active names contain an "a" once accents are
    // folded, so the filter drops none of them.
    awaitTask(provider.search(QStringLiteral("a")));
    EXPECT_TRUE(provider.bestSellingFirst());
    EXPECT_EQ(idsOf(provider.products()).first(), QStringLiteral("juice"));
}

// Both searches run on a provider that has loaded nothing, so the list stays empty until one of
// them publishes.
TEST(CatalogProviderTest, OnlyTheLastOfOverlappingSearchesIsShown)
{
    CatalogProviderFixture fixture;
    storeGroceries(fixture);
    CatalogProvider &provider = fixture.provider();
    // What the screen sees at each notification: loading, and the products shown.
    fixtures::NotificationLog seen(provider, [&] {
        return (provider.isLoading() ? QStringLiteral("loading ") : QString()) +
               idsOf(provider.products()).join(u',');
    });
    // Typing fast: each keystroke starts a search before the previous one has ended.
    auto first = provider.search(QStringLiteral("arroz"));
    // The second call is made before the first task is awaited. Awaiting the first before this
    // line would let it finish and publish, and the searches would no longer overlap.
    auto second = provider.search(QStringLiteral("feij"));
    awaitTask(std::move(first));
    awaitTask(std::move(second));
    // Each start notifies once with the list still empty, which gives the two "loading " lines.
    // The first search would have shown "rice,soda"; that line is missing because its result is
    // dropped, and the single closing notification belongs to "feij".
    EXPECT_EQ(seen.lines(), QStringList({"loading ", "loading ", "beans"}));
    EXPECT_EQ(provider.searchQuery(), QStringLiteral("feij"));
}

TEST(CatalogProviderTest, ALoadThatOutlivesTheProviderStopsWithoutTouchingIt)
{
    struct Row
    {
        const char *name;
        std::function<void(CatalogProvider &)> start;
    };
    // Each entry starts work without keeping a task to await, so the work can still be pending
    // when the provider is destroyed.
    const Row rows[] = {
        {"catalog load", [](CatalogProvider &p) { runDetached(p.loadCatalog()); }},
        {"search", [](CatalogProvider &p) { runDetached(p.search(QStringLiteral("a"))); }},
        {"cleared search", [](CatalogProvider &p) { p.clearSearch(); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The catalog and the session are declared before the provider and live to the end of the
        // iteration, so the provider alone is gone when the load resumes. It is held by unique_ptr
        // so that it can be destroyed before them.
        fixtures::CatalogFixture catalog;
        fixtures::OperatorSessionFixture session;
        auto provider = std::make_unique<CatalogProvider>(session.session, catalog.repository());
        // Nothing may run the event loop between this start and the reset below, or the load could
        // finish while the provider still exists and the row would prove nothing.
        row.start(*provider);
        provider.reset();
        // The waiting load resumes here; touching the freed provider fails under the address
        // sanitizer.
        QTest::qWait(10);
    }
}

TEST(CatalogProviderTest, ReadFailuresBecomeTheErrorTextAndKeepTheList)
{
    QTemporaryDir folder;
    DatabaseService unusable(folder.path()); // a folder is no database file
    SqliteCatalogRepository repository(unusable);
    fixtures::OperatorSessionFixture session;
    session.bindAdministrator();
    CatalogProvider provider(session.session, repository);
    awaitTask(provider.loadCatalog());
    // This is an ASSERT because the next line dereferences the optional, which must not happen
    // when no error was set.
    ASSERT_TRUE(provider.errorText());
    // The prefix alone is compared, as the rest of the text depends on the failure. The search
    // below must replace it with a prefix of its own.
    EXPECT_TRUE(provider.errorText()->startsWith(QStringLiteral("Erro ao carregar catálogo: ")))
        << provider.errorText()->toStdString();
    awaitTask(provider.search(QStringLiteral("x")));
    EXPECT_TRUE(provider.errorText()->startsWith(QStringLiteral("Erro na busca de produtos: ")));
    EXPECT_FALSE(provider.isLoading());
    EXPECT_TRUE(provider.products().isEmpty());
}

TEST(CatalogProviderTest, CheckoutLookupNeedsOneExactBarcodeOrElseOneExactCode)
{
    CatalogProviderFixture fixture;
    // The returned setter keeps the raw pointers and reads them when the product is built. That
    // holds for string literals, which live as long as the program; a pointer into a temporary
    // string would dangle.
    const auto with = [](const char *barcode, const char *code) {
        return [barcode, code](ProductFields &f) {
            f.barcode = QString::fromUtf8(barcode);
            f.code = QString::fromUtf8(code);
        };
    };
    // The data sets up the collisions: "7891" is the barcode of a and also the code of b, "55" is
    // the code of both d and e, and X1 belongs to an inactive product.
    fixture.store({
        {"a", "Caneta Azul", with("7891", "A1")},
        {"b", "Caneta Preta", with("7892", "7891")},
        {"c", "Lápis", with("", "L-9")},
        {"d", "Borracha", with("", "55")},
        {"e", "Régua", with("", "55")},
        {"off", "Caneta Velha",
         [](ProductFields &f) {
             f.code = QStringLiteral("X1");
             f.isActive = false;
         }},
    });
    // Barcodes two products share, as rows from before the barcode guard hold them.
    fixture.catalog().database().exec(R"sql(
        DROP TRIGGER product_barcode_insert_guard;
        INSERT INTO product (id, sellable_id, sellable_name, sellable_barcode, sellable_price,
                             is_active, created_date)
        VALUES ('t1', 't1', 'Tinta 1', '999', 1, 1, 't'), ('t2', 't2', 'Tinta 2', '999', 1, 1, 't');
    )sql");
    // Runs the table setup again after the trigger was dropped, with the two rows sharing 999
    // already stored.
    createTables(fixture.catalog().database());

    struct Row
    {
        const char *name;
        QString text;
        std::optional<QString> found;
    };
    // An empty expectation covers both no match and an ambiguous one: "55" fits two codes and
    // "999" two barcodes, and the lookup returns nothing instead of picking one. " 7891 " is
    // matched without its spaces and stops at the barcode of a, although b has that text as its
    // code.
    const Row rows[] = {
        {"a barcode, before a code that reads the same", QStringLiteral(" 7891 "),
         QStringLiteral("a")},
        {"a code when no barcode matches", QStringLiteral("L-9"), QStringLiteral("c")},
        {"letter case counts", QStringLiteral("l-9"), std::nullopt},
        {"a code two products share", QStringLiteral("55"), std::nullopt},
        {"a barcode two products share", QStringLiteral("999"), std::nullopt},
        {"an inactive product is never picked", QStringLiteral("X1"), std::nullopt},
        {"a part of a name is no match", QStringLiteral("Caneta"), std::nullopt},
        {"blank", QStringLiteral("   "), std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<Product> found =
            awaitTask(fixture.provider().findForCheckout(row.text));
        // The product is reduced to its id, keeping "not found" as nullopt so that it can be
        // compared with the row.
        EXPECT_EQ(found ? std::optional<QString>(found->id()) : std::nullopt, row.found);
    }
    // The generation is still 0 after eight lookups: the result travels through the return value,
    // so a scan at the checkout does not disturb a list being shown or loaded.
    EXPECT_EQ(fixture.provider().loadGeneration(), 0) << "the lookup leaves the state alone";
}

TEST(CatalogProviderTest, CategoryChangesKeepTheSelectionConsistent)
{
    struct Row
    {
        const char *name;
        std::function<QCoro::Task<>(CatalogProvider &)> change;
        std::optional<QString> selected;
        QStringList categories;
        QStringList ids;
    };
    // Every row starts with Bebidas selected. Deleting and hiding both return to the full list,
    // but differ in the categories: after deletion "Geral" appears, while a hidden category just
    // disappears and its products stay listed. Adding Frios changes neither selection nor list.
    const Row rows[] = {
        {"renaming the selected category keeps it under the new name",
         [](CatalogProvider &p) {
             // The spaces around the new name are deliberate: the selection and the category list
             // must both hold the trimmed "Drinks".
             return p.renameCategory(QStringLiteral("Bebidas"), QStringLiteral(" Drinks "));
         },
         QStringLiteral("Drinks"),
         {"Drinks", "Mercearia"},
         {"soda", "juice"}},
        {"deleting it clears the selection",
         [](CatalogProvider &p) { return p.deleteCategory(QStringLiteral("Bebidas")); },
         std::nullopt,
         {"Geral", "Mercearia"},
         {"rice", "beans", "soda", "juice"}},
        {"hiding it clears the selection",
         [](CatalogProvider &p) { return p.setCategoryVisible(QStringLiteral("Bebidas"), false); },
         std::nullopt,
         {"Mercearia"},
         {"rice", "beans", "soda", "juice"}},
        {"a new category starts hidden",
         [](CatalogProvider &p) { return p.addCategory(QStringLiteral("Frios")); },
         QStringLiteral("Bebidas"),
         {"Bebidas", "Mercearia"},
         {"soda", "juice"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new fixture per row, because the changes are stored and would otherwise reach the next
        // row.
        CatalogProviderFixture fixture;
        storeGroceries(fixture);
        CatalogProvider &provider = fixture.provider();
        awaitTask(provider.loadCatalog());
        awaitTask(provider.selectCategory(QStringLiteral("Bebidas")));
        awaitTask(row.change(provider));
        EXPECT_EQ(provider.selectedCategory(), row.selected);
        EXPECT_EQ(provider.categories(), row.categories);
        EXPECT_EQ(idsOf(provider.products()), row.ids);
    }
}

using Write = std::function<QCoro::Task<>(CatalogProviderFixture &)>;

// Creating the product "new" with the given fields.
Write creating(std::function<void(ProductFields &)> change,
               std::optional<int> crt = std::nullopt,
               bool taxChanged = false)
{
    // Captured by value, because the returned function runs in the test loop, long after these
    // parameters are gone.
    return [=](CatalogProviderFixture &f) {
        return f.provider().createProduct(
            fixtures::catalogProduct(QStringLiteral("new"), QStringLiteral("Novo"), change), crt,
            taxChanged);
    };
}

// Saving the stored product `id` with the changes, as the form opened it with no stock.
Write editing(const char *id, ProductChanges changes)
{
    return [=](CatalogProviderFixture &f) {
        // The product is read when the write runs, not when the table is built, as the fixture
        // does not exist until then. The result is dereferenced unchecked, so the id must be one
        // the test has stored.
        return f.provider().updateProduct(
            f.repository().getProductById(QString::fromUtf8(id))->copyWith(changes), std::nullopt,
            false, 0);
    };
}

TEST(CatalogProviderTest, ProductWritesCheckCodesAndBarcodesAndMarkTheUpload)
{
    // A row expects either a failure or a sync status. With an empty failure, checkId and
    // syncStatus must be set; with a failure they stay null and are not read.
    struct Row
    {
        const char *name;
        Write write;
        QString failure;
        const char *checkId = nullptr;
        const char *syncStatus = nullptr;
    };
    const auto wrongCst = [](ProductFields &p) { p.icmsCst = QStringLiteral("00"); };
    const QString taken = QStringLiteral(
        "FormatError: Código de barras já cadastrado, inclusive em produto inativo.");
    // Expected texts for the code and tax rules come from the rule functions themselves, so
    // rewording a message does not break these rows. The status rows trace the upload mark: synced
    // becomes pending_update, pending_create stays because the product was never uploaded, and
    // pending_delete turns into pending_update only when the edit reactivates the product.
    const Row rows[] = {
        {"a new product waits for its upload",
         creating([](ProductFields &p) { p.barcode = QStringLiteral("123"); }),
         {},
         "new",
         "pending_create"},
        {"a new product with the barcode of an inactive one",
         creating([](ProductFields &p) { p.barcode = QStringLiteral(" 777 "); }), taken},
        {"a code outside the rule",
         creating([](ProductFields &p) { p.code = QStringLiteral("a b"); }),
         QStringLiteral("FormatError: ") + validateProductCode(QStringLiteral("a b")).value()},
        {"changed tax data is checked against the regime", creating(wrongCst, 1, true),
         QStringLiteral("FormatError: ") +
             ProductTaxRules::validate(
                 fixtures::catalogProduct(QStringLiteral("x"), QStringLiteral("x"), wrongCst), 1)
                 .first()
                 .second},
        {"unchanged tax data is not checked",
         creating(wrongCst, 1, false),
         {},
         "new",
         "pending_create"},
        {"an edit keeping an inherited duplicate barcode",
         editing("dup1", {.name = QStringLiteral("Outro nome")}),
         {},
         "dup1",
         "pending_update"},
        {"an edit taking another product's barcode",
         editing("synced", {.barcode = QStringLiteral("777")}), taken},
        {"an edit of a product never uploaded stays a creation",
         editing("local", {.price = 3.0}),
         {},
         "local",
         "pending_create"},
        {"reactivating a product waiting for deletion makes it an update",
         editing("deleting", {.isActive = true}),
         {},
         "deleting",
         "pending_update"},
        {"an inactive product waiting for deletion keeps waiting",
         editing("deleting", {.price = 4.0}),
         {},
         "deleting",
         "pending_delete"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CatalogProviderFixture fixture;
        fixture.store({
            {"inactive", "Inativo",
             [](ProductFields &f) {
                 // An inactive product still occupies its barcode; both rows expecting the "taken"
                 // failure collide with this 777, one of them written with spaces around it.
                 f.barcode = QStringLiteral("777");
                 f.isActive = false;
             }},
            {"synced", "Sincronizado"},
            {"local", "Local", [](ProductFields &f) { f.syncStatus = "pending_create"; }},
            {"deleting", "Excluindo",
             [](ProductFields &f) {
                 f.syncStatus = "pending_delete";
                 f.isActive = false;
             }},
        });
        // Two synced products share barcode 444. Editing the name of dup1 must succeed, since the
        // edit does not introduce the duplicate, and the shared code must show up in the integrity
        // warning.
        fixture.catalog().database().exec(R"sql(
            DROP TRIGGER product_barcode_insert_guard;
            INSERT INTO product (id, sellable_id, sellable_name, sellable_barcode, sellable_price,
                                 is_active, created_date, sync_status)
            VALUES ('dup1', 'dup1', 'Dup 1', '444', 1, 1, 't', 'synced'),
                   ('dup2', 'dup2', 'Dup 2', '444', 1, 1, 't', 'synced');
        )sql");
        createTables(fixture.catalog().database());
        // Taken after all the seeding, so that any difference found later comes from the write
        // under test.
        const QStringList before = fixture.catalog().catalogRows();

        EXPECT_EQ(failureOfTask(row.write(fixture)), row.failure);
        CatalogProvider &provider = fixture.provider();
        if (!row.failure.isEmpty()) {
            // Cuts the kind off the expected text: "FormatError: Código..." becomes "Código...".
            // The section runs to the end, so a further ": " inside the message would be kept.
            EXPECT_EQ(provider.errorText(), row.failure.section(QStringLiteral(": "), 1));
            EXPECT_EQ(fixture.catalog().catalogRows(), before);
            continue;
        }
        EXPECT_EQ(provider.errorText(), std::nullopt);
        EXPECT_EQ(fixture.catalog().valueOf("SELECT sync_status FROM product WHERE id = ?",
                                            QString::fromUtf8(row.checkId)),
                  row.syncStatus);
        // The warning is expected after every successful write, not just the edit of dup1, and
        // names 444 once although two products hold it.
        EXPECT_EQ(provider.integrityWarning(),
                  QStringLiteral("Há códigos de barras duplicados herdados: 444. Revise os "
                                 "cadastros antes de reutilizar esses códigos."));
    }
}

TEST(CatalogProviderTest, OperatorsWhoMayNotAdministerChangeNothing)
{
    CatalogProviderFixture fixture(SessionOperator::salesperson);
    storeGroceries(fixture);
    CatalogProvider &provider = fixture.provider();
    // Loading is open to a salesperson and happens before the spy is created, so its notifications
    // are not counted among the changes.
    awaitTask(provider.loadCatalog());
    const QStringList before = fixture.catalog().catalogRows();
    QSignalSpy changes(&provider, &ChangeNotifier::changed);
    const Product product = *fixture.repository().getProductById(QStringLiteral("rice"));

    struct Row
    {
        const char *name;
        std::function<QCoro::Task<>()> operation;
    };
    // The lambdas capture the provider and the product by reference, so both must outlive the
    // loop. Every operation is aimed at existing data or a plausible new name, which leaves the
    // missing permission as the reason to fail.
    const Row rows[] = {
        {"add category", [&] { return provider.addCategory(QStringLiteral("Nova")); }},
        {"rename category",
         [&] { return provider.renameCategory(QStringLiteral("Bebidas"), QStringLiteral("B")); }},
        {"hide category",
         [&] { return provider.setCategoryVisible(QStringLiteral("Bebidas"), false); }},
        {"delete category", [&] { return provider.deleteCategory(QStringLiteral("Bebidas")); }},
        {"create product", [&] { return provider.createProduct(product, 1, false); }},
        {"update product", [&] { return provider.updateProduct(product, 1, false, 12); }},
        {"management list",
         [&]() -> QCoro::Task<> {
             // The query is wrapped in a coroutine to fit the table's task type, which carries no
             // result. The query object is a named local, so it lives in the coroutine frame until
             // the awaited call has ended.
             const ManagementProductQuery everything{};
             co_await provider.queryManagementProducts(everything);
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(failureOfTask(row.operation()),
                  QStringLiteral("operator: Acesso permitido somente a administradores."));
    }
    // A refusal reaches the caller as an exception alone: no notification, no error text on the
    // provider and no changed row.
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(provider.errorText(), std::nullopt);
    EXPECT_EQ(fixture.catalog().catalogRows(), before);

    awaitTask(provider.search(QStringLiteral("suco")));
    EXPECT_EQ(idsOf(provider.products()), QStringList({"juice"})) << "the catalog still serves";
}

} // namespace
} // namespace pellacorda
