// The catalog's searches, answered from memory, against the plain reading of the stored rows
// they replace: the same ids in the same order on random catalogs, before and after writes of
// every kind.
#include "core/storage/background_reader.h"
#include "features/catalog/domain/product_value_rules.h"
#include "support/await_task.h"
#include "support/catalog_fixture.h"

#include <QRandomGenerator>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>

namespace pellacorda {
namespace {

using fixtures::CatalogFixture;
using fixtures::idsOf;

// ---- The reference: the rows read and sorted by SQL, the text filtered product by product ----

// Every stored product, built once per check.
QHash<QString, Product> storedProducts(SQLite::Database &database)
{
    // The LEFT JOIN adds the cost without losing products that have no sellable row. The column
    // names of the result become the keys that Product::fromMap reads.
    SQLite::Statement query(database, "SELECT p.*, s.cost AS cost FROM product p LEFT JOIN "
                                      "sellable s ON s.id = p.sellable_id");
    QHash<QString, Product> products;
    while (query.executeStep()) {
        QVariantMap row;
        for (int i = 0; i < query.getColumnCount(); ++i) {
            const SQLite::Column column = query.getColumn(i);
            const QString name = QString::fromUtf8(query.getColumnName(i));
            // SQLite gives each value its own type, so the type is asked cell by cell. NULLs and
            // blobs match no branch and leave their key out of the map, which makes them absent to
            // fromMap.
            if (column.isInteger())
                row.insert(name, QVariant::fromValue<qlonglong>(column.getInt64()));
            else if (column.isFloat())
                row.insert(name, column.getDouble());
            else if (column.isText())
                row.insert(name, QString::fromUtf8(column.getText(), column.getBytes()));
        }
        const Product product = Product::fromMap(row);
        products.insert(product.id(), product);
    }
    return products;
}

// Mixes two moments: the products are read once in the constructor, while the ids are queried at
// each call. It must therefore be built after the writes under test and dropped before the next
// ones. An id missing from the snapshot would make the unchecked find(id).value() read past the
// map. The database is borrowed and has to outlive it.
class Reference
{
public:
    explicit Reference(SQLite::Database &database)
        : m_database(database), m_products(storedProducts(database))
    {
    }

    // Products of the same name come in the order they were stored, as SQLite's sort leaves them.
    QStringList byName(const CatalogFilter &filter)
    {
        // SQL selects and orders, and the text filter then only removes ids, so the order stays
        // SQL's. NOCASE folds just the ASCII letters: "arroz" and "ARROZ" tie and fall back to the
        // rowid, while "Água" sorts after "Zebra".
        const auto [condition, arguments] = activeIn(filter);
        return matchingText(
            ids("", condition, "p.sellable_name COLLATE NOCASE ASC, p.rowid ASC", arguments),
            filter.query);
    }

    // Sales are summed per product before the join, so a product stays one row however many sale
    // lines it has. Products without a completed sale get no sum and count as 0 instead of
    // vanishing. Equal names end on the id here, not on the rowid as in byName.
    QStringList bestSelling(const CatalogFilter &filter)
    {
        const auto [condition, arguments] = activeIn(filter);
        return matchingText(
            ids(R"sql(
                LEFT JOIN (SELECT si.product_id, SUM(si.quantity) AS sold
                           FROM sale_item si JOIN sale sa ON sa.id = si.sale_id
                           WHERE sa.status = 2 GROUP BY si.product_id) sold
                    ON sold.product_id = p.id
            )sql",
                condition,
                "COALESCE(sold.sold, 0) DESC, p.sellable_name COLLATE NOCASE ASC, p.id ASC",
                arguments),
            filter.query);
    }

    QStringList ranked(const QString &query)
    {
        const QString text = query.trimmed();
        if (text.isEmpty()) {
            // The LIMIT travels inside the order text, which works because ids() puts that text at
            // the end of the statement.
            return ids("", "p.is_active = 1",
                       "p.sellable_name COLLATE NOCASE ASC, p.rowid ASC LIMIT 50");
        }
        const QString key = normalizeProductSearch(text);
        // Fetched without an order, since the sort below decides it completely.
        QStringList found = matchingText(ids("", "p.is_active = 1", ""), text);
        // For "arr", a product whose barcode is "arr" gets 0, one named "Arroz" gets 1, and one
        // named "€uro arroz" gets 2. The barcode is tested first, so it wins when the name starts
        // with the text as well.
        const auto rank = [&](const Product &p) {
            return normalizeProductSearch(p.barcode()) == key         ? 0
                   : normalizeProductSearch(p.name()).startsWith(key) ? 1
                                                                      : 2;
        };
        std::sort(found.begin(), found.end(), [&](const QString &idA, const QString &idB) {
            const Product &a = m_products.find(idA).value();
            const Product &b = m_products.find(idB).value();
            if (rank(a) != rank(b))
                return rank(a) < rank(b);
            const QString nameA = normalizeProductSearch(a.name());
            const QString nameB = normalizeProductSearch(b.name());
            // Folded names compare by UTF-16 units, unlike the UTF-8 byte order of the SQL sorts.
            // The id settles equal names, so the order is total and std::sort, which is not
            // stable, can give just one result.
            return nameA != nameB ? nameA < nameB : idA < idB;
        });
        return found;
    }

    QStringList management(const ManagementProductQuery &query)
    {
        // Both values are compared exactly, so a row whose is_active is 2, which the random
        // catalogs do contain, belongs to neither list.
        std::string condition = query.isActive ? "p.is_active = 1" : "p.is_active = 0";
        QStringList arguments;
        for (const auto &[column, prefix] :
             {std::pair<const char *, QString>{"p.cfop_code", query.cfopPrefix},
              {"p.ncm_code", query.ncmPrefix}}) {
            if (prefix.trimmed().isEmpty())
                continue;
            // The prefix is bound twice, once for its length and once for its text: "51" cuts
            // "5102" down to "51" and matches, and "1905" matches "19059090". Comparing this way
            // keeps % and _ ordinary characters, which LIKE would not. A NULL column counts as an
            // empty text.
            condition += std::string(" AND SUBSTR(COALESCE(") + column + ", ''), 1, LENGTH(?)) = ?";
            arguments << prefix.trimmed() << prefix.trimmed();
        }
        QStringList found = matchingText(ids("", condition, "", arguments), query.searchText);
        // No category and a blank one both mean no filter. toLower also lowers accented capitals,
        // so "LATICÍNIOS" equals "laticínios" here, whereas the NOCASE comparison in activeIn
        // keeps them apart.
        const QString category = query.category.value_or(QString()).trimmed().toLower();
        if (!category.isEmpty()) {
            found.removeIf([&](const QString &id) {
                const QString own = m_products.find(id).value().category().trimmed().toLower();
                // A blank brand reads as "geral", so the filter " GERAL ", trimmed and lowered,
                // finds blank brands along with the written ones.
                return (own.isEmpty() ? QStringLiteral("geral") : own) != category;
            });
        }
        // Many random products share a code or have none. std::sort promises nothing about
        // elements that compare equal, so a fixed order depends on compareProductCodes telling
        // such products apart.
        std::sort(found.begin(), found.end(), [&](const QString &a, const QString &b) {
            return compareProductCodes(m_products.find(a).value(), m_products.find(b).value()) < 0;
        });
        return found;
    }

private:
    // Joins, condition and order are pasted into the statement and must be SQL written in this
    // class; values from a filter go through the arguments. They are bound from 1 in list order,
    // so their order has to follow the question marks in the condition.
    QStringList ids(const std::string &joins,
                    const std::string &condition,
                    const std::string &order,
                    const QStringList &arguments = {})
    {
        SQLite::Statement query(m_database, "SELECT p.id FROM product p " + joins + " WHERE " +
                                                condition +
                                                (order.empty() ? "" : " ORDER BY " + order));
        for (int i = 0; i < arguments.size(); ++i)
            query.bind(i + 1, arguments.at(i).toStdString());
        QStringList found;
        while (query.executeStep())
            found.append(QString::fromStdString(query.getColumn(0).getString()));
        return found;
    }

    // A product stays if its folded name, barcode or code contains the folded text. An empty key
    // is contained in every string, so an empty text removes nothing. Ids are removed in place and
    // the remaining order is kept.
    QStringList matchingText(QStringList found, const QString &text) const
    {
        const QString key = normalizeProductSearch(text);
        found.removeIf([&](const QString &id) {
            const Product &product = m_products.find(id).value();
            return !normalizeProductSearch(product.name()).contains(key) &&
                   !normalizeProductSearch(product.barcode()).contains(key) &&
                   !normalizeProductSearch(product.code()).contains(key);
        });
        return found;
    }

    static std::pair<std::string, QStringList> activeIn(const CatalogFilter &filter)
    {
        // Without a category there is no placeholder and hence no argument; the two parts of the
        // pair must always match in number.
        if (!filter.category)
            return {"p.is_active = 1", {}};
        // The stored brand is trimmed but the filter's is not, so " Bebidas " with its blanks
        // equals no brand, unlike in management(). Blank and NULL brands read as 'Geral' and so
        // answer to "geral" as well. NOCASE covers ASCII letters only: "laticínios" finds
        // "Laticínios" but not "LATICÍNIOS".
        return {"p.is_active = 1 AND (CASE WHEN TRIM(COALESCE(p.brand, '')) = '' THEN 'Geral' "
                "ELSE TRIM(p.brand) END) = ? COLLATE NOCASE",
                {*filter.category}};
    }

    SQLite::Database &m_database;
    QHash<QString, Product> m_products;
};

// ---- Random catalogs ----

const QStringList names = {
    "Arroz Integral",
    "arroz integral",
    "ARROZ",
    "Arroz",
    "Pão de Açúcar",
    "pão de açucar",
    "PAO frances",
    "Feijão",
    "feijao preto",
    "Óleo de soja",
    "Água",
    "agua com gás",
    "Café 100%",
    "Leite_integral",
    "Biscoito 'Maria'",
    "Suco \"natural\"",
    "Zebra",
    "ção",
    "Integral",
    " arroz ",
    "Ärger",
    "a",
    "A",
    // Characters UTF-8 and UTF-16 order differently: from U+E000, and beyond U+FFFF.
    "Ｆｅｉｊãｏ",
    "Maçã 🍎",
    "€uro arroz",
    // Latin text with blanks QString trims and SQL does not, capitals that lower to two units.
    "\u00A0Arroz\u00A0",
    "\tArroz\n",
    "\u0085 Pão Ú\u00A0\u0085",
    "İSTANBUL",
    "Œuf ÿ",
};
// Blank, padded and differently cased spellings of the same brand, to set the trimming and the two
// ways of comparing letter case against each other.
const QStringList brands = {"",      " ",     "Bebidas",    "bebidas",    " Bebidas ",
                            "Geral", "GERAL", "Laticínios", "LATICÍNIOS", "Mercearia"};
// Codes such as 1 and 01 are equal as numbers and different as texts, and A-1 and a-1 fold to the
// same key. The repeated empty entries make products without a code frequent, so the order among
// equal codes is exercised too.
const QStringList codes = {"", "", "1", "01", "2", "10", "9", "A-1", "a-1", "B.2", "007"};
// Shared by the CFOP and NCM columns, so either prefix filter meets short, long and empty values:
// "51" takes 5102 and 5101 and leaves 5405.
const QStringList fiscal = {"", "5102", "5405", "5101", "19059090", "1905"};

// One seeded generator makes every choice, so the same seed and the same calls give the same
// catalog again. An extra draw anywhere shifts all that follow. The list of ids only grows: it
// keeps ids whose products were later deleted or re-keyed, and sales may still name them.
class RandomCatalog
{
public:
    explicit RandomCatalog(quint32 seed) : m_random(seed) {}

    void storeProducts(CatalogFixture &catalog, int count)
    {
        // Written straight into the table, past the repository, so the repository can learn of
        // these rows only from the database.
        SQLite::Statement insert(catalog.database(), R"sql(
            INSERT INTO product (id, sellable_id, sellable_name, sellable_barcode, sellable_code,
                                 sellable_price, brand, cfop_code, ncm_code, is_active,
                                 created_date)
            VALUES (?, ?, ?, ?, ?, 1.5, ?, ?, ?, ?, '2024-05-01T10:00:00.000')
        )sql");
        for (int i = 0; i < count; ++i) {
            // The random part comes first so that id order differs from storing order, as in
            // r512-7 followed by r40-8. The running number at the end keeps ids unique when the
            // random part repeats.
            const QString id = QStringLiteral("r%1-%2").arg(m_random.bounded(1000)).arg(++m_made);
            insert.bind(1, id.toStdString());
            insert.bind(2, id.toStdString());
            // One name in three gets a number after it. The rest repeat the list as it stands, and
            // those many equal names bring the tie-breaking rules into play.
            insert.bind(3, pick(names).toStdString() +
                               (chance(3) ? " " + std::to_string(m_random.bounded(20)) : ""));
            // Unique barcodes, some of them also the start of another product's name.
            insert.bind(4, chance(4) ? std::string() : "789" + std::to_string(m_made));
            bindOrNull(insert, 5, codes, 6);
            bindOrNull(insert, 6, brands, 5);
            bindOrNull(insert, 7, fiscal, 5);
            bindOrNull(insert, 8, fiscal, 5);
            // About one product in six is inactive. A few of the others get 2, a value that is
            // neither of the two the queries ask for.
            insert.bind(9, chance(6) ? 0 : chance(20) ? 2 : 1);
            insert.exec();
            // A reset keeps the bound values, so every parameter is bound again on each round,
            // NULLs included; a skipped one would repeat the previous product's value.
            insert.reset();
            m_ids.append(id);
        }
    }

    // Needs stored products first, because pick() cannot draw from an empty list. Amounts are 0.5,
    // 1 or 1.5, which doubles hold exactly, so these sums do not depend on the order of adding.
    // One sale in four has status 3 and must not count.
    void storeSales(CatalogFixture &catalog, int count)
    {
        for (int i = 0; i < count; ++i) {
            QList<std::pair<QString, double>> items;
            for (int item = 0; item < 3; ++item)
                items.append({pick(m_ids), double(m_random.bounded(1, 4)) / 2});
            catalog.insertSale(QStringLiteral("s%1").arg(++m_sales), chance(4) ? 3 : 2, items);
        }
    }

    QString someId() { return pick(m_ids); }
    const QStringList &ids() const { return m_ids; }

private:
    bool chance(int oneIn) { return m_random.bounded(oneIn) == 0; }
    QString pick(const QStringList &list) { return list.at(m_random.bounded(int(list.size()))); }
    void
    bindOrNull(SQLite::Statement &statement, int index, const QStringList &values, int nullOneIn)
    {
        if (chance(nullOneIn))
            statement.bind(index);
        else
            statement.bind(index, pick(values).toStdString());
    }

    QRandomGenerator m_random;
    int m_made = 0;
    int m_sales = 0;
    QStringList m_ids;
};

QStringList queries(SQLite::Database &database)
{
    // "%" and "_" are wildcards in LIKE and the quotes end literals in SQL; here they must be
    // found as plain characters, as in "Café 100%" and "Leite_integral". The remaining texts vary
    // letter case, accents and outer blanks, and mix names with codes and barcodes.
    QStringList texts = {"",    "  ",       "a",  "A",   "ar",  "arr",  "arroz", "ARROZ ", "pao",
                         "pão", "integral", "de", "%",   "_",   "'",    "\"",    "100%",   "ção",
                         "ã",   "1",        "01", "a-1", "789", "7891", "zz",    "ist",    "œuf y"};
    // A stored barcode and code, found exactly.
    SQLite::Statement some(database,
                           "SELECT sellable_barcode, sellable_code FROM product "
                           "WHERE sellable_barcode <> '' AND sellable_code <> '' LIMIT 1");
    // A catalog without such a product, the wiped one for instance, simply goes without these two
    // texts.
    if (some.executeStep()) {
        texts.append(QString::fromStdString(some.getColumn(0).getString()));
        texts.append(QString::fromStdString(some.getColumn(1).getString()));
    }
    return texts;
}

const std::optional<QString> categories[] = {std::nullopt,
                                             QStringLiteral("Geral"),
                                             QStringLiteral("geral"),
                                             QStringLiteral("bebidas"),
                                             QStringLiteral(" Bebidas "),
                                             QStringLiteral("laticínios")};

// Compares every kind of search for each text: one ranked search, two lists for each of six
// categories and ten management queries, 23 comparisons in all. A failed ASSERT leaves this
// function but not the test that called it, so the traces are what tell the text, the category and
// the calling step.
void expectSameAsStoredRows(CatalogFixture &catalog)
{
    SqliteCatalogRepository &repository = catalog.repository();
    // Built anew on each call, after the caller's writes, because it keeps its own copy of the
    // products.
    Reference reference(catalog.database());
    for (const QString &text : queries(catalog.database())) {
        SCOPED_TRACE("text \"" + text.toStdString() + '"');
        ASSERT_EQ(repository.searchProductIds(text).toList(), reference.ranked(text));
        for (const std::optional<QString> &category : categories) {
            SCOPED_TRACE("category " + category.value_or("none").toStdString());
            const CatalogFilter filter{.category = category, .query = text};
            ASSERT_EQ(repository.searchByCategoryIds(filter).toList(), reference.byName(filter));
            ASSERT_EQ(repository.bestSellingProductIds(filter).toList(),
                      reference.bestSelling(filter));
        }
        // The prefixes are tried without a category and also together with one, so a filter that
        // replaced another instead of adding to it would be noticed.
        for (const bool active : {true, false}) {
            for (const auto &[category, cfop, ncm] :
                 {std::tuple<std::optional<QString>, QString, QString>{std::nullopt, "", ""},
                  {QStringLiteral(" GERAL "), "", ""},
                  {QStringLiteral("Bebidas"), "5", ""},
                  {std::nullopt, "51", ""},
                  {std::nullopt, "", "1905"}}) {
                const ManagementProductQuery query{.category = category,
                                                   .cfopPrefix = cfop,
                                                   .isActive = active,
                                                   .ncmPrefix = ncm,
                                                   .searchText = text};
                ASSERT_EQ(repository.managementProductIds(query).toList(),
                          reference.management(query));
            }
        }
    }
}

// The rows are in place before the repository is asked for the first time, so this covers the
// first reading of a full catalog. Three hundred products over about thirty names leave many ties.
// The seeds are fixed, so a failure can be repeated.
TEST(SqliteCatalogRepositorySearchTest, AnswersAsTheStoredRowsSortAndFilter)
{
    for (const quint32 seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        CatalogFixture catalog;
        RandomCatalog random(seed);
        random.storeProducts(catalog, 300);
        random.storeSales(catalog, 40);
        expectSameAsStoredRows(catalog);
    }
}

// The writes run one after another on a single catalog, each on top of what the earlier ones left.
// A stale answer kept from before any of them would differ from the fresh Reference.
TEST(SqliteCatalogRepositorySearchTest, FollowsEveryWriteAfterTheFirstSearch)
{
    using Write = std::function<void(CatalogFixture &, RandomCatalog &)>;
    const auto editedName = [](const char *name) -> Write {
        return [name](CatalogFixture &catalog, RandomCatalog &random) {
            // The optional is dereferenced unchecked, so the product must still be stored under
            // its first id. That holds because this step comes before those that re-key and delete
            // products.
            const Product stored = *catalog.repository().getProductById(random.ids().first());
            catalog.repository().updateProductPreservingStock(
                stored.copyWith({.name = QString::fromUtf8(name), .code = QString()}),
                stored.stock());
        };
    };
    // The order matters: the steps that take ids 0 to 3 from the random catalog run before rows
    // are deleted, and the wipe is last because nothing could be searched after it.
    const struct
    {
        const char *name;
        Write write;
    } writes[] = {
        {"a new product",
         [](CatalogFixture &catalog, RandomCatalog &) {
             // The barcode equals one of the searched texts, "arr", so the new product has to move
             // ahead of those whose names merely start with it.
             catalog.repository().saveProduct(fixtures::catalogProduct(
                 "new", "Arroz Agulhinha", [](ProductFields &f) { f.barcode = "arr"; }));
         }},
        {"an edited name", editedName("Ârroz  primeiro")},
        {"a deactivated product",
         [](CatalogFixture &catalog, RandomCatalog &random) {
             const Product stored = *catalog.repository().getProductById(random.ids().at(1));
             catalog.repository().updateProductPreservingStock(
                 stored.copyWith({.code = QString(), .isActive = false}), stored.stock());
         }},
        {"an import",
         [](CatalogFixture &catalog, RandomCatalog &random) {
             // One id that is already stored and one that is new, so a single call covers both.
             catalog.repository().saveProducts(
                 {fixtures::catalogProduct(random.ids().at(2), "Pão sírio"),
                  fixtures::catalogProduct("imported", "arroz importado")});
         }},
        {"a product re-keyed by the synchronisation",
         [](CatalogFixture &catalog, RandomCatalog &random) {
             // The id itself is what changes, so anything remembered under the old one would come
             // back as an id the table no longer has.
             catalog.repository().markProductSynced(random.ids().at(3), "cloud-id");
         }},
        {"a deleted category",
         [](CatalogFixture &catalog, RandomCatalog &) {
             catalog.repository().getCategories();
             catalog.repository().deleteCategory("Bebidas");
         }},
        {"a sale and a cancellation",
         [](CatalogFixture &catalog, RandomCatalog &random) {
             // Neither statement touches a product row: only the best-selling order can move, and
             // the cancellation has to take amounts back out.
             random.storeSales(catalog, 3);
             catalog.database().exec("UPDATE sale SET status = 3 WHERE rowid = 1");
         }},
        {"names edited again and again",
         [](CatalogFixture &catalog, RandomCatalog &) {
             // Every other row gains a "B" per round, "Zebra" becoming "BZebra" and then
             // "BBZebra", so the changed names keep moving against the unchanged ones.
             for (int round = 0; round < 3; ++round) {
                 catalog.database().exec("UPDATE product SET sellable_name = 'B' || sellable_name "
                                         "WHERE rowid % 2 = 0");
                 catalog.repository().searchProductIds("a"); // takes each round in
             }
         }},
        {"rows written by another store",
         [](CatalogFixture &catalog, RandomCatalog &random) {
             // Insertions and deletions both bypass the repository's own methods, and it has to
             // notice them all the same.
             random.storeProducts(catalog, 20);
             catalog.database().exec("DELETE FROM product WHERE rowid % 7 = 0");
         }},
        {"a write that was rolled back",
         [](CatalogFixture &catalog, RandomCatalog &) {
             // Never committed, so leaving the function rolls the update back. The check that
             // follows expects the former names, although the search in between has already seen
             // the new ones.
             SQLite::Transaction transaction(catalog.database());
             catalog.database().exec("UPDATE product SET sellable_name = 'Arroz' WHERE rowid < 50");
             catalog.repository().searchProductIds("arroz"); // reads the change, then it goes
         }},
        {"another connection to the file",
         [](CatalogFixture &catalog, RandomCatalog &) {
             // The change arrives through the file and not through the repository's connection. It
             // gives every product the same name and makes all of them active, so the order rests
             // on the tie-breaking alone.
             SQLite::Database other(catalog.database().getFilename(), SQLite::OPEN_READWRITE);
             other.exec("UPDATE product SET sellable_name = 'Zzz arroz', is_active = 1");
         }},
        {"the whole catalog wiped",
         [](CatalogFixture &catalog, RandomCatalog &) {
             catalog.database().exec("DELETE FROM product");
         }},
    };
    CatalogFixture catalog;
    RandomCatalog random(7);
    random.storeProducts(catalog, 200);
    random.storeSales(catalog, 20);
    // Asks every search once before the first write, so that there are earlier answers for the
    // writes to make out of date.
    expectSameAsStoredRows(catalog);
    for (const auto &write : writes) {
        SCOPED_TRACE(write.name);
        write.write(catalog, random);
        expectSameAsStoredRows(catalog);
    }
}

// Sums of tenths differ in their last bit with the order they are added in, and the best-selling
// order compares them exactly: the sums kept sale by sale, and those read whole on a worker
// thread, must be SQL's to the bit. Most products share a name, so such a bit decides the order.
TEST(SqliteCatalogRepositorySearchTest, KeepsTheWholeSumsBestSellingOrderSaleBySale)
{
    for (const quint32 seed : {11u, 12u, 13u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        CatalogFixture catalog;
        QStringList ids;
        // Every fourth product is "Feijão" and the other nine are "Arroz", so the sums and the ids
        // decide nearly everything.
        for (int i = 0; i < 12; ++i) {
            ids.append(QStringLiteral("p%1").arg(i));
            catalog.repository().saveProduct(
                fixtures::catalogProduct(ids.last(), i % 4 ? "Arroz" : "Feijão"));
        }
        // Declared before the repository that holds its address, so it is destroyed after it. The
        // two repositories share one database: the first sums without a reader, the second through
        // it.
        BackgroundReader reads(catalog.service());
        SqliteCatalogRepository background(catalog.service(), systemClock(), &reads);
        QRandomGenerator random(seed);
        int sales = 0;
        // Writes one sale of one to six lines, possibly with the same product twice. These amounts
        // have no exact double, and 0.1 + 0.2 already differs from 0.3, so the order of adding
        // shows in the result.
        const auto sell = [&](int status) {
            const double quantities[] = {0.1, 0.2, 0.3, 0.7, 1.1, 0.001};
            QList<std::pair<QString, double>> items;
            for (int item = 0, count = random.bounded(1, 7); item < count; ++item)
                items.append(
                    {ids.at(random.bounded(int(ids.size()))), quantities[random.bounded(6)]});
            catalog.insertSale(QStringLiteral("s%1").arg(++sales), status, items);
        };
        // Both repositories are held against the same SQL order, the second after its prepared
        // sums have been awaited. A failed ASSERT leaves just this function, and the steps go on.
        const auto expectWholeSumOrder = [&] {
            const QStringList expected = Reference(catalog.database()).bestSelling({});
            ASSERT_EQ(catalog.repository().bestSellingProductIds().toList(), expected);
            fixtures::awaitTask(background.prepareBestSelling());
            ASSERT_EQ(background.bestSellingProductIds().toList(), expected);
        };
        // Sixty sales exist before the first question, so the first answer sums them together,
        // while the steps below change those sums a little at a time.
        for (int i = 0; i < 60; ++i)
            sell(2);
        expectWholeSumOrder();
        for (int step = 0; step < 40; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            switch (random.bounded(6)) {
            case 0: {
                // Any number handed out so far may be drawn, including a sale already cancelled or
                // one that was rolled back. The update then changes nothing, and the order must
                // stay as it was.
                SQLite::Statement cancel(catalog.database(),
                                         "UPDATE sale SET status = 3 WHERE id = ?");
                cancel.bind(1,
                            QStringLiteral("s%1").arg(random.bounded(1, sales + 1)).toStdString());
                cancel.exec();
                break;
            }
            case 1: {
                // The order is asked for while the uncommitted sale is visible, and the sale
                // disappears when the block ends. Its lines must then leave the sums without a
                // trace in the last bit, which subtracting them again would not ensure. The
                // counter stays raised, so the id is not used again.
                SQLite::Transaction rolledBack(catalog.database());
                sell(2);
                catalog.repository().bestSellingProductIds();
                break;
            }
            case 2: {
                // Two sales arrive in one commit with no question between them, so both have to be
                // taken in at once and in their order.
                SQLite::Transaction both(catalog.database());
                sell(2);
                sell(2);
                both.commit();
                break;
            }
            case 3: {
                // A sale written while the worker sums.
                QCoro::Task<> summing = background.prepareBestSelling();
                sell(2);
                // The sums may have been started without the new sale. They are awaited here so
                // that the check below starts from a finished task and must still see that sale.
                fixtures::awaitTask(std::move(summing));
                break;
            }
            default:
                // One sale in five is stored as cancelled from the start and must never enter the
                // sums.
                sell(random.bounded(5) == 0 ? 3 : 2);
            }
            expectWholeSumOrder();
        }
    }
}

// 0.3 + 0.2 + 0.1 is 0.6 in SQL's order, and one bit more if the sale's lines were added the other
// way round: the product that sold it ties with the one that sold 0.6 and comes after it by id.
TEST(SqliteCatalogRepositorySearchTest, AddsASalesLinesInTheOrderSqlSumsThem)
{
    CatalogFixture catalog;
    for (const char *id : {"a", "b"})
        catalog.repository().saveProduct(fixtures::catalogProduct(id, "Arroz"));
    catalog.insertSale("s1", 2, {{"b", 0.3}, {"a", 0.6}});
    // Asked before the second sale, so that its lines are added to a sum of 0.3 that may already
    // be held.
    ASSERT_EQ(catalog.repository().bestSellingProductIds().toList(), QStringList({"a", "b"}));
    // Added as listed, 0.3 + 0.2 gives 0.5 and then 0.6, equal to the other product. The other way
    // round, 0.3 + 0.1 gives 0.4 and then 0.6000000000000001, which would put "b" first.
    catalog.insertSale("s2", 2, {{"b", 0.2}, {"b", 0.1}});
    // Checks the premise as well: SQL itself has to see a tie for the order by id to be the right
    // answer.
    EXPECT_EQ(Reference(catalog.database()).bestSelling({}), QStringList({"a", "b"}));
    EXPECT_EQ(catalog.repository().bestSellingProductIds().toList(), QStringList({"a", "b"}));
}

// Two separate exact lookups. The code of "other" is the barcode of "plain", so a lookup that read
// both columns would return two products where one is expected.
TEST(SqliteCatalogRepositorySearchTest, TheScannerFindsActiveProductsByExactBarcodeOrCode)
{
    CatalogFixture catalog;
    const auto store = [&](const char *id, const char *barcode, const char *code, bool active) {
        catalog.repository().saveProduct(fixtures::catalogProduct(id, id, [=](ProductFields &f) {
            f.barcode = barcode;
            f.code = code;
            f.isActive = active;
        }));
    };
    store("plain", "7891000", "A1", true);
    store("inactive", "7891001", "A2", false);
    store("other", "7891002", "7891000", true);
    SqliteCatalogRepository &repository = catalog.repository();
    EXPECT_EQ(repository.activeProductIdsWithBarcode("7891000"), QStringList{"plain"});
    EXPECT_TRUE(repository.activeProductIdsWithBarcode("7891001").isEmpty());
    // "789100" is the start of all three barcodes, so a search by prefix or by content would find
    // something here.
    EXPECT_TRUE(repository.activeProductIdsWithBarcode("789100").isEmpty()) << "exact only";
    EXPECT_EQ(repository.activeProductIdsWithCode("7891000"), QStringList{"other"});
    // Unlike the text searches, this lookup does not fold its argument: "a1" does not find the
    // code A1.
    EXPECT_TRUE(repository.activeProductIdsWithCode("a1").isEmpty()) << "letter case counts";
}

} // namespace
} // namespace pellacorda
