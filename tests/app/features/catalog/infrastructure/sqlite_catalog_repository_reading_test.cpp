/*
 * Runs the repository's reads against small catalogs and compares the returned ids, order
 * included, with lists written out by hand or derived from the text-folding rule. Each test builds
 * its own CatalogFixture, so nothing stored by one test reaches another. Products normally go in
 * through the repository itself; raw SQL is used where a row has to hold something the normal path
 * would not produce, such as a duplicate barcode or a price that is text. Several tests then walk
 * a table of cases over one catalog, with the case's name put in the trace so that a failure says
 * which case broke.
 */
#include "features/catalog/infrastructure/sqlite_catalog_repository.h"

#include "core/storage/database_schema.h"
#include "features/catalog/domain/product_value_rules.h"
#include "support/catalog_fixture.h"
#include "support/failure_of.h"

#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>

#include <functional>

namespace pellacorda {
namespace {

using fixtures::CatalogFixture;
using fixtures::catalogProduct;
using fixtures::idsOf;

using Change = std::function<void(ProductFields &)>;

// A product in short form: whatever the change does not set keeps the value catalogProduct gives
// it. The change may be left out, and the empty function is then passed on as it is. The texts are
// plain pointers, which is enough because the lists are made of string literals.
struct Stored
{
    const char *id;
    const char *name;
    Change change = {};
};

// Saves the products one by one in the listed order, so that order is also the order in which the
// rows are written. The texts are decoded as UTF-8 explicitly, because the accented names are the
// point of several cases.
void store(CatalogFixture &catalog, std::initializer_list<Stored> products)
{
    for (const Stored &stored : products) {
        catalog.repository().saveProduct(catalogProduct(
            QString::fromUtf8(stored.id), QString::fromUtf8(stored.name), stored.change));
    }
}

// The returned function keeps the pointer and reads the text only when the product is built, so
// the argument has to live that long. A string literal does; the buffer of a temporary string
// would not.
Change barcode(const char *text)
{
    return [text](ProductFields &f) { f.barcode = QString::fromUtf8(text); };
}

// The test cases call this same field a brand: a blank one is expected to be listed under "Geral".
Change category(const char *text)
{
    return [text](ProductFields &f) { f.category = QString::fromUtf8(text); };
}

const Change inactive = [](ProductFields &f) { f.isActive = false; };

// Three ranks are expected: barcode equal to the text, name starting with it, and the text
// anywhere else. For "7891" the product "exact" comes first and "name-starts" second. "in-code"
// and "in-barcode" share the last rank and follow their names, Apontador before Borracha.
// "inactive" has 7891 in its name too and must still be missing.
TEST(SqliteCatalogRepositoryReadingTest, SearchRanksAnExactBarcodeThenNamesThatStartWithTheText)
{
    CatalogFixture catalog;
    store(catalog, {
                       {"exact", "Lápis preto", barcode("7891")},
                       {"name-starts", "7891 Caneta azul"},
                       {"in-barcode", "Borracha", barcode("78910")},
                       {"in-code", "Apontador", [](ProductFields &f) { f.code = "A7891"; }},
                       {"inactive", "Lápis 7891", inactive},
                       {"pao-queijo", "Pão de queijo"},
                       {"pao-frances", "PÃO FRANCÊS"},
                       {"mini-pao", "Mini pão"},
                       {"pao-decomposed", "Pa\u0303o sovado"},
                       {"z-caneta", "Caneta"},
                       {"a-caneta", "CANETA"},
                   });
    struct Row
    {
        const char *name;
        QString query;
        QStringList ids;
    };
    // The "pão" products cover composed letters, capitals and an "a" followed by a combining
    // tilde; they fold to the same start, and "Mini pão" comes last because it merely contains the
    // text. For "can" both Caneta products fold to "caneta", so the id decides, while "7891 Caneta
    // azul" has the text further in and falls behind them.
    const Row rows[] = {
        {"an exact barcode, names starting with the text, then the rest by folded name",
         QStringLiteral("7891"),
         {"exact", "name-starts", "in-code", "in-barcode"}},
        {"accents, case and outer blanks do not count on either side",
         QStringLiteral("  PÃO "),
         {"pao-queijo", "pao-frances", "pao-decomposed", "mini-pao"}},
        {"equal folded names are ordered by id",
         QStringLiteral("can"),
         {"a-caneta", "z-caneta", "name-starts"}},
        {"an inner blank is part of the text", QStringLiteral("o f"), {"pao-frances"}},
        {"nothing matches", QStringLiteral("xyz"), {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Comparing the lists checks the order together with the members, so a right set in a
        // wrong order fails as well.
        EXPECT_EQ(idsOf(catalog.repository().searchProducts(row.query)), row.ids);
    }
}

// The expected ids come from normalizeProductSearch, applied here to each name and code, rather
// than from a fixed list. A search that folded stored text differently from this function would
// therefore show up as a difference.
TEST(SqliteCatalogRepositoryReadingTest, TheFilterInSqlAgreesWithTheFoldedTextRule)
{
    const QStringList names = {"  Arroz\tTIO joão ", "CAFÉ",      "Cafe\u0301 moído",
                               "ARROZ-INTEGRAL",     "Øleo",      "Straße",
                               "İstanbul",           "ÁGUA 500ML"};
    CatalogFixture catalog;
    // Each product gets a code of its own, so "c-3" has exactly one answer, p3, found through the
    // code and not the name.
    for (int i = 0; i < names.size(); ++i) {
        catalog.repository().saveProduct(
            catalogProduct(QStringLiteral("p%1").arg(i), names.at(i),
                           [i](ProductFields &f) { f.code = QStringLiteral("C-%1").arg(i); }));
    }
    // "z\tt" reaches into "Arroz\tTIO" across its tab, while "o t" with a plain blank finds
    // nothing: a tab is not turned into a blank. In the same way "ß" finds "Straße" but "ss" does
    // not, and "oleo" does find "Øleo".
    const QStringList queries = {"arroz", "z\tt", "o t",      "CAFE", "é",     "ó",   "-int",
                                 "ss",    "ß",    "istanbul", "oleo", "500ml", "c-3", "joao"};
    const QStringList notFound = {"o t", "ss"};
    for (const QString &query : queries) {
        SCOPED_TRACE(query.toStdString());
        QStringList expected;
        for (int i = 0; i < names.size(); ++i) {
            const QString key = normalizeProductSearch(query);
            if (normalizeProductSearch(names.at(i)).contains(key) ||
                normalizeProductSearch(QStringLiteral("C-%1").arg(i)).contains(key)) {
                expected.append(QStringLiteral("p%1").arg(i));
            }
        }
        QStringList found = idsOf(catalog.repository().searchByCategory({.query = query}));
        // The search answers in name order and the expected list is in index order, so both are
        // brought to id order before comparing. Sorting ids as text works for p0 to p7; with more
        // than ten names p10 would come before p2.
        found.sort();
        EXPECT_EQ(found, expected);
        // Guards against an empty agreement: if the folding rule stopped matching, both lists
        // could be empty and equal. A query may be without results exactly when it is listed in
        // notFound.
        EXPECT_EQ(expected.isEmpty(), notFound.contains(query));
    }
}

// Sixty products are stored from 59 down to 0, so the order of storing is the reverse of the name
// order and cannot pass for it. Number 3 is inactive. The first fifty active ones are therefore 00
// to 50 without 03: 51 numbers less one, which makes p50 the last.
TEST(SqliteCatalogRepositoryReadingTest, AnEmptySearchGivesTheFirstFiftyActiveProductsByName)
{
    CatalogFixture catalog;
    QList<Product> products;
    for (int i = 59; i >= 0; --i) {
        // Padded to two digits so that sorting as text agrees with the numbers; unpadded, "10"
        // would come before "2".
        const QString number = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        products.append(catalogProduct(QStringLiteral("p") + number,
                                       QStringLiteral("produto ") + number,
                                       [i](ProductFields &f) { f.isActive = i != 3; }));
    }
    catalog.repository().saveProducts(products);

    // A null text and one made of blanks are both expected to behave as no search at all.
    for (const QString &query : {QString(), QStringLiteral("   ")}) {
        const QStringList ids = idsOf(catalog.repository().searchProducts(query));
        ASSERT_EQ(ids.size(), 50);
        EXPECT_EQ(ids.first(), QStringLiteral("p00"));
        EXPECT_FALSE(ids.contains(QStringLiteral("p03")));
        EXPECT_EQ(ids.last(), QStringLiteral("p50"));
    }
    // The limit is the caller's here, and more than five products are there to be cut off.
    EXPECT_EQ(catalog.repository().getProducts(5).size(), 5);
}

// A blank brand and the stored brand "Geral" have to land in one list, and "Bebidas" and " bebidas
// " in another. The inactive "hidden" product carries the brand Bebidas, so it would appear in
// several of these lists if a query forgot the active condition.
TEST(SqliteCatalogRepositoryReadingTest, CategoryListsFindBlankBrandsUnderGeralInAnyLetterCase)
{
    CatalogFixture catalog;
    store(catalog, {
                       {"blank", "Sabonete", category("  ")},
                       {"geral", "Detergente", category("Geral")},
                       {"bebidas", "Suco de uva", category("Bebidas")},
                       {"spaced", "Refrigerante", category(" bebidas ")},
                       {"hidden", "Água",
                        [](ProductFields &f) {
                            f.category = "Bebidas";
                            f.isActive = false;
                        }},
                   });
    struct Row
    {
        const char *name;
        CatalogFilter filter;
        QStringList ids;
    };
    // Results are ordered by name, not by id: Detergente, Refrigerante, Sabonete, Suco de uva. For
    // "te" the first three match and "Suco de uva" does not. With a category and a text together a
    // product must satisfy both, which is why Refrigerante drops out for "UVA".
    const Row rows[] = {
        {"no filter lists every active product by name",
         {},
         {"geral", "spaced", "blank", "bebidas"}},
        {"Geral holds blank brands", {.category = QStringLiteral("Geral")}, {"geral", "blank"}},
        {"geral in lower case as well", {.category = QStringLiteral("geral")}, {"geral", "blank"}},
        {"a brand is trimmed and compared in any letter case",
         {.category = QStringLiteral("BEBIDAS")},
         {"spaced", "bebidas"}},
        {"category and folded text together",
         {.category = QStringLiteral("Bebidas"), .query = QStringLiteral("UVA")},
         {"bebidas"}},
        {"the text alone searches every category",
         {.query = QStringLiteral("te")},
         {"geral", "spaced", "blank"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(idsOf(catalog.repository().searchByCategory(row.filter)), row.ids);
    }
}

// Completed sales have status 2, and the totals are a 2, c 1.5, b 1 and f 1. Bolo comes before
// Farinha on the tie. Erva sold only in the cancelled sale, so it counts as zero but is still
// listed, last. Were the cancelled sale counted, Erva would lead with 7 and Bolo would follow with
// 6.
TEST(SqliteCatalogRepositoryReadingTest, BestSellersCountOnlyCompletedSales)
{
    CatalogFixture catalog;
    store(catalog, {
                       {"a", "Arroz"},
                       {"b", "Bolo", category("Padaria")},
                       {"c", "Café"},
                       {"d", "Doce", inactive},
                       {"e", "Erva"},
                       {"f", "Farinha", category("Padaria")},
                   });
    // The inactive product has the largest amount, 9, so leaving it out of the list is visible at
    // the very top.
    catalog.insertSale(QStringLiteral("s1"), 2, {{"a", 2}, {"b", 1}, {"d", 9}});
    catalog.insertSale(QStringLiteral("s2"), 3, {{"b", 5}, {"e", 7}}); // cancelled
    catalog.insertSale(QStringLiteral("s3"), 2, {{"c", 1.5}, {"f", 1}});

    struct Row
    {
        const char *name;
        CatalogFilter filter;
        QStringList ids;
    };
    const Row rows[] = {
        {"most sold first, equal amounts by name, cancelled sales count as unsold",
         {},
         {"a", "c", "b", "f", "e"}},
        {"within a category", {.category = QStringLiteral("padaria")}, {"b", "f"}},
        {"with the folded text", {.query = QStringLiteral("CAFE")}, {"c"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(idsOf(catalog.repository().bestSellingProducts(row.filter)), row.ids);
    }
}

// The codes 2, 010, 10 and A1 pin the order: 2 before 10 by number where plain text would reverse
// them, 010 before 10 because both are ten and the texts decide, and A1 after the all-digit codes.
TEST(SqliteCatalogRepositoryReadingTest, ManagementListFiltersAndOrdersByProductCode)
{
    CatalogFixture catalog;
    // Sets the four fields these queries look at. The inner function copies the pointers, not the
    // texts, so the arguments must be literals here too.
    const auto fiscal = [](const char *code, const char *cfop, const char *ncm,
                           const char *brand) -> Change {
        return [=](ProductFields &f) {
            f.code = QString::fromUtf8(code);
            f.cfop = QString::fromUtf8(cfop);
            f.ncm = QString::fromUtf8(ncm);
            f.category = QString::fromUtf8(brand);
        };
    };
    store(catalog, {
                       {"ten", "Queijo", fiscal("10", "5102", "04069010", "Frios")},
                       {"two", "Presunto", fiscal("2", "5405", "16024900", "FRIOS")},
                       {"a1", "Pão", fiscal("A1", "5102", "19059090", " ")},
                       {"zero-ten", "Bolo", fiscal("010", "", "19052090", "Padaria")},
                       {"off", "Salame",
                        [](ProductFields &f) {
                            f.code = "3";
                            f.cfop = "5102";
                            f.isActive = false;
                        }},
                   });
    struct Row
    {
        const char *name;
        ManagementProductQuery query;
        QStringList ids;
    };
    // A query that does not mention isActive gets the active products. "off" has the CFOP 5102, so
    // it would join the " 51 " case if that default did not hold. The code 3 would place it
    // between "two" and "zero-ten".
    const Row rows[] = {
        {"all-digit codes first and by number, equal numbers as texts",
         {},
         {"two", "zero-ten", "ten", "a1"}},
        {"a CFOP prefix, trimmed", {.cfopPrefix = QStringLiteral(" 51 ")}, {"ten", "a1"}},
        {"an NCM prefix", {.ncmPrefix = QStringLiteral("1905")}, {"zero-ten", "a1"}},
        {"a prefix longer than the column matches nothing",
         {.cfopPrefix = QStringLiteral("51020")},
         {}},
        {"the inactive products instead", {.isActive = false}, {"off"}},
        {"a category in any letter case and with blanks",
         {.category = QStringLiteral(" frios ")},
         {"two", "ten"}},
        {"a blank brand is geral", {.category = QStringLiteral("GERAL")}, {"a1"}},
        {"a blank category filters nothing",
         {.category = QStringLiteral(" ")},
         {"two", "zero-ten", "ten", "a1"}},
        {"the folded text, on the code as well", {.searchText = QStringLiteral("a1")}, {"a1"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(idsOf(catalog.repository().queryManagementProducts(row.query)), row.ids);
    }
}

// Two products hold 789: "b-old", which is inactive, and "a-dup", whose stored barcode has blanks
// around it. Both must be seen, by the conflict check and by the list of duplicates.
TEST(SqliteCatalogRepositoryReadingTest, BarcodeChecksSeeInactiveProductsAndInheritedDuplicates)
{
    CatalogFixture catalog;
    store(catalog, {{"b-old", "Caneta", [](ProductFields &f) {
                         f.barcode = "789";
                         f.isActive = false;
                     }}});
    // Rows from before the barcode guard: written without it, which the schema then puts back.
    catalog.database().exec(R"sql(
        DROP TRIGGER product_barcode_insert_guard;
        INSERT INTO product (id, sellable_id, sellable_name, sellable_barcode, sellable_price,
                             created_date)
        VALUES ('a-dup', 'a-dup', 'Lápis', ' 789 ', 1, 't'), ('c', 'c', 'Régua', '55', 1, 't'),
               ('d', 'd', 'Cola', '55', 1, 't'), ('e', 'e', 'Clipe', '  ', 1, 't'),
               ('f', 'f', 'Grampo', '', 1, 't');
    )sql");
    // The rows are in by now, so the guard is back while duplicates exist. The second DROP TRIGGER
    // further down has no IF EXISTS and would throw if this call had not restored it.
    createTables(catalog.database());

    struct Row
    {
        const char *name;
        QString barcode;
        std::optional<QString> exceptId;
        std::optional<QString> conflict;
    };
    // Leaving out "a-dup" uncovers the next holder by id, "b-old". Leaving out "c", which does not
    // hold 789, changes nothing. The blank case matters because "e" and "f" are stored with blank
    // barcodes and would otherwise match.
    const Row rows[] = {
        {"the first holder by id, the text trimmed", QStringLiteral(" 789"), std::nullopt,
         QStringLiteral("a-dup")},
        {"the product being edited is left out", QStringLiteral("789"), QStringLiteral("a-dup"),
         QStringLiteral("b-old")},
        {"an inactive holder counts", QStringLiteral("789"), QStringLiteral("c"),
         QStringLiteral("a-dup")},
        {"a free barcode", QStringLiteral("790"), std::nullopt, std::nullopt},
        {"a blank barcode never conflicts", QStringLiteral("  "), std::nullopt, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<Product> found =
            catalog.repository().findBarcodeConflict(row.barcode, row.exceptId);
        // Reduced to an optional id so that "nothing found" and "nothing expected" compare as
        // equal.
        EXPECT_EQ(found ? std::optional<QString>(found->id()) : std::nullopt, row.conflict);
    }
    // 55 is shared by "c" and "d", and 789 by the active and the inactive holder. The two blank
    // barcodes are not reported as duplicates of each other.
    EXPECT_EQ(catalog.repository().getDuplicateBarcodes(),
              QStringList({QStringLiteral("55"), QStringLiteral("789")}));

    // The list follows the writes; a barcode ending in a tab, which SQL's TRIM keeps, is not
    // taken for the same barcode without it.
    catalog.database().exec(R"sql(
        DROP TRIGGER product_barcode_insert_guard;
        DELETE FROM product WHERE id = 'd';
        INSERT INTO product (id, sellable_id, sellable_name, sellable_barcode, sellable_price,
                             created_date)
        VALUES ('g', 'g', 'Fita', '55' || char(9), 1, 't'), ('h', 'h', 'Tesoura', '10', 1, 't'),
               ('i', 'i', 'Caneta', ' 10', 1, 't');
    )sql");
    // With "d" deleted, "c" is alone on 55 and the tab in "g" keeps it apart. "h" and "i" now
    // share 10 once the leading blank is trimmed.
    EXPECT_EQ(catalog.repository().getDuplicateBarcodes(),
              QStringList({QStringLiteral("10"), QStringLiteral("789")}));
    catalog.database().exec("DELETE FROM product WHERE id = 'g'");
    // Removing "g" must not change the list, since it was never counted together with "c".
    EXPECT_EQ(catalog.repository().getDuplicateBarcodes(),
              QStringList({QStringLiteral("10"), QStringLiteral("789")}));
}

// "gone" is waiting for a deletion but inactive, and "synced" is given no pending status; neither
// belongs in the list. "delete" has the same status as "gone" and is active, which shows that
// activity makes the difference.
TEST(SqliteCatalogRepositoryReadingTest, PendingProductsAndTheSyncBlock)
{
    CatalogFixture catalog;
    const auto status = [](const char *text) -> Change {
        return [text](ProductFields &f) { f.syncStatus = QString::fromUtf8(text); };
    };
    store(catalog, {
                       {"update", "Arroz", status("pending_update")},
                       {"synced", "Feijão"},
                       {"create", "Açúcar", status("pending_create")},
                       {"gone", "Sal",
                        [](ProductFields &f) {
                            f.syncStatus = "pending_delete";
                            f.isActive = false;
                        }},
                       {"delete", "Óleo", status("pending_delete")},
                   });
    EXPECT_EQ(idsOf(catalog.repository().getPendingSyncProducts()),
              QStringList({"update", "create", "delete"}));

    struct Row
    {
        const char *name;
        const char *sql;
        bool blocked;
    };
    // These steps share one database and depend on their order: the first looks before a row is
    // written, the second inserts it and the third updates that same row. The value " 1" with a
    // blank must not block, so the stored text is compared without trimming.
    const Row rows[] = {
        {"no row", "", false},
        {"exactly 1", "INSERT INTO catalog_maintenance VALUES ('remote_sync_blocked', '1')", true},
        {"any other text",
         "UPDATE catalog_maintenance SET value = ' 1' WHERE key = 'remote_sync_blocked'", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        catalog.database().exec(row.sql);
        EXPECT_EQ(catalog.repository().isRemoteSyncBlocked(), row.blocked);
    }
}

TEST(SqliteCatalogRepositoryReadingTest, MalformedStoredRowsAreReportedAndKept)
{
    struct Row
    {
        const char *name;
        const char *change;
        QString failure;
    };
    // Plain updates put in values that building a Product rejects. SQLite keeps them as given,
    // because a text that is no number stays text in a numeric column and a blob is not converted
    // to text. The expected text holds the kind of error as well as its message.
    const Row rows[] = {
        {"a price that is not a number", "UPDATE product SET sellable_price = 'caro'",
         QStringLiteral("FormatError: Campo sellable_price ou price do produto deve ser "
                        "numérico.")},
        {"a negative price", "UPDATE product SET sellable_price = -1",
         QStringLiteral("ArgumentError: ERROR_PRODUCT_PRICE_NEGATIVE")},
        {"bytes where a text belongs", "UPDATE product SET sellable_barcode = x'3132'",
         QStringLiteral("FormatError: Campo sellable_barcode ou barcode do produto deve ser "
                        "texto.")},
        {"a blank name", "UPDATE product SET sellable_name = ' '",
         QStringLiteral("ArgumentError: ERROR_PRODUCT_NAME_EMPTY")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh catalog for every case: a bad value left from the previous one could raise its
        // own error first and hide the one being tested.
        CatalogFixture catalog;
        store(catalog, {{"p", "Arroz"}});
        catalog.database().exec(row.change);
        // Taken after the bad value is written and compared after both reads, so a read that
        // repaired or removed the row would be noticed.
        const QStringList stored = catalog.catalogRows();
        // One bad row makes the whole list fail instead of being skipped, and reading it alone
        // gives the same error.
        EXPECT_EQ(failureOf([&] { catalog.repository().getProducts(); }), row.failure);
        EXPECT_EQ(failureOf([&] { catalog.repository().getProductById(QStringLiteral("p")); }),
                  row.failure);
        EXPECT_EQ(catalog.catalogRows(), stored);
    }
}

} // namespace
} // namespace pellacorda
