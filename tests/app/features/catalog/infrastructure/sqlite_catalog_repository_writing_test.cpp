/*
 * Drives writes through the catalog repository against a CatalogFixture and checks what reached
 * the database, through SQL text, read-back products or row snapshots. The writes fall into four
 * paths: saving a product, importing a batch, editing a product while later stock movements keep
 * their effect, and moving a product to its remote id. Tables of cases build a new fixture for
 * each row, so no case sees what another stored. Where a write must be refused, the catalog rows
 * are captured after the setup and compared again after the failure, which shows that nothing was
 * half written. Failures are compared as whole texts, so a change of wording in the application
 * breaks these cases.
 */
#include "features/catalog/infrastructure/sqlite_catalog_repository.h"

#include "core/storage/transaction_guard.h"
#include "features/catalog/infrastructure/sqlite_stock_ledger.h"
#include "support/catalog_fixture.h"
#include "support/failure_of.h"

#include <QUuid>

#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <limits>
#include <map>
#include <string>

namespace pellacorda {
namespace {

using fixtures::CatalogFixture;
using fixtures::catalogProduct;

using Change = std::function<void(ProductFields &)>;
using Columns = std::map<std::string, std::string>;

// Shared by the import and the local write cases, because both paths must refuse a duplicate with
// the same words. The text is compared in full, including the kind of error in front of the colon.
const QString duplicateBarcode =
    QStringLiteral("FormatError: Código de barras já cadastrado em outro produto, inclusive "
                   "inativo. Informe um código diferente ou revise o cadastro existente.");

// Each column a product row (`p.`) joined with its sellable row (`s.`) holds, as text.
void expectColumns(CatalogFixture &catalog, const QString &id, const Columns &expected)
{
    // Runs one query per key and collects the answers under the same keys, so a mismatch prints
    // both maps whole instead of stopping at the first wrong column. The LEFT JOIN still finds a
    // product whose sellable row is missing.
    Columns stored;
    for (const auto &[column, value] : expected) {
        // The key is pasted into the SELECT because a bound parameter can stand for a value but
        // not for a column. That also lets a key be an expression: "p.icms_reduction_bc IS NULL"
        // answers "1" when the column is null. Keys must therefore be valid SQL using the aliases
        // p and s.
        stored[column] = catalog.valueOf("SELECT " + column +
                                             " FROM product p LEFT JOIN sellable s "
                                             "ON s.id = p.sellable_id WHERE p.id = ?",
                                         id);
    }
    EXPECT_EQ(stored, expected);
}

// The products of a JSON catalog, imported as the synchronisation does.
void importJson(CatalogFixture &catalog, const char *json)
{
    // The entire list is built before the repository is called. If fromRemoteMap throws for one
    // element, saveProducts is not reached, so a refusal seen through this helper may come from
    // reading the map or from saving the batch.
    QList<Product> products;
    // The loop keeps the array's order, which matters to callers: codes are handed out in that
    // order, and a repeated id later in the array acts on the product its earlier entry stored.
    for (const auto &map : nlohmann::ordered_json::parse(json))
        products.append(Product::fromRemoteMap(map));
    catalog.repository().saveProducts(products);
}

// Books a sale movement in thousandths of a unit, so -1000 takes one piece from the balance. The
// unit is fixed as UN, which makes this fit for products stored in UN. Fresh ids on each call keep
// two sales from being taken for the same movement.
void sell(CatalogFixture &catalog, const QString &productId, qint64 deltaMillis)
{
    // The ledger call runs inside a transaction opened here, and commit comes after it, so a
    // movement that throws is not committed.
    TransactionGuard transaction(catalog.database());
    SqliteStockLedger(catalog.service())
        .applyLocalStockMovement({.id = QUuid::createUuid().toString(),
                                  .saleId = QStringLiteral("s-") + QUuid::createUuid().toString(),
                                  .productId = productId,
                                  .kind = StockMovementKind::sale,
                                  .deltaMillis = deltaMillis,
                                  .unitName = QStringLiteral("UN"),
                                  .createdAt = QStringLiteral("2024-05-01T09:30:00.000"),
                                  .requireActive = true});
    transaction.commit();
}

// Checks the save twice: first the raw columns of both rows, then the product as the repository
// reads it back. The first catches a value put in the wrong table or column, which a symmetrical
// mistake in writing and reading would hide from the second.
TEST(SqliteCatalogRepositoryWritingTest, ASavedProductKeepsEveryFieldAndItsCostInTheSellable)
{
    CatalogFixture catalog;
    // Compared for equality with the stored date, so this relies on the fixture's clock giving the
    // same time here and during the save.
    const QString createdAt = localIsoTimestamp(catalog.now());
    const Product product =
        catalogProduct(QStringLiteral("p"), QStringLiteral("Queijo"), [](ProductFields &f) {
            // The blanks are there to be trimmed: both the product and the sellable row must hold
            // 789.
            f.barcode = " 789 ";
            f.code = "Q-1";
            f.unit = "KG";
            f.stock = 2.5;
            f.wholesalePrice = 25;
            f.wholesaleMinQuantity = 5;
            f.ncm = "04069010";
            f.cfop = "5102";
            f.icmsAliq = 18;
            f.cbsAliq = 0.9;
            f.icmsOrigin = "0";
            f.ibscbsCst = "000";
            f.ibscbsCclasstrib = "000001";
            f.syncStatus = "pending_create";
            f.printProductionOrder = true;
        });
    catalog.repository().saveProduct(product);

    // Numbers are compared in the text form SQLite gives a real, hence "18.0" for the 18 set
    // above. A tax field left unset must be stored as null and not as zero, which the IS NULL key
    // checks.
    expectColumns(catalog, QStringLiteral("p"),
                  {{"p.sellable_barcode", "789"},
                   {"p.icms_aliq", "18.0"},
                   {"p.icms_reduction_bc IS NULL", "1"},
                   {"p.stock_quantity", "2.5"},
                   {"p.created_date", createdAt.toStdString()},
                   {"s.id", "p"},
                   {"s.barcode", "789"},
                   {"s.cost", "18.5"},
                   {"s.ref_code", "Q-1"},
                   {"s.wholesale_price", "25.0"}});
    const std::optional<Product> read = catalog.repository().getProductById(QStringLiteral("p"));
    ASSERT_TRUE(read);
    // The trimmed barcode is the one difference allowed between what was given and what is read,
    // so it is replaced in the expected product before the comparison.
    EXPECT_EQ(*read, product.copyWith({.barcode = QStringLiteral("789")}));
    EXPECT_EQ(read->code(), QStringLiteral("Q-1"));
    // The lambda sets neither the cost nor the category, so 18.5 and Mercearia are defaults from
    // outside it.
    EXPECT_EQ(read->costPrice(), 18.5);
    EXPECT_EQ(read->category(), QStringLiteral("Mercearia"));
    // The opening stock of a new product is its balance, not a movement.
    EXPECT_EQ(catalog.database().execAndGet("SELECT COUNT(*) FROM stock_movement").getInt(), 0);
}

// The next number is the largest all-digit code plus one, compared by value and not as text: 7, 12
// and A-1 give 13, while 013 and 9 give 14, written without the leading zero.
TEST(SqliteCatalogRepositoryWritingTest, AProductWithoutCodeGetsOneMoreThanTheLargestNumericCode)
{
    struct Row
    {
        const char *name;
        QStringList storedCodes;
        QString code; // of the new product; blank asks for the next number
        QString stored;
        // Empty when the save must succeed, since failureOf answers with an empty text for a call
        // that does not throw.
        QString failure = {};
    };
    const Row rows[] = {
        {"texts do not count", {"7", "12", "A-1"}, {}, QStringLiteral("13")},
        {"leading zeros do not count", {"013", "9"}, {}, QStringLiteral("14")},
        {"an empty catalog starts at 1", {}, {}, QStringLiteral("1")},
        {"a code of blanks is no code", {"4"}, QStringLiteral("   "), QStringLiteral("5")},
        {"beyond the 64-bit integers", {"99999999999999"}, {}, QStringLiteral("100000000000000")},
        {"more than 15 digits is refused",
         {"999999999999999"},
         {},
         QStringLiteral("<none>"),
         QStringLiteral("FormatError: A sequência do Código do Produto excedeu 15 caracteres. "
                        "Informe um código alfanumérico.")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CatalogFixture catalog;
        for (const QString &code : row.storedCodes) {
            // The code also serves as the product id, so the stored codes of one row must differ
            // from each other and from "new"; otherwise a later save would meet the earlier
            // product.
            catalog.repository().saveProduct(catalogProduct(
                code, QStringLiteral("Produto"), [&](ProductFields &f) { f.code = code; }));
        }
        const Product product = catalogProduct(QStringLiteral("new"), QStringLiteral("Novo"),
                                               [&](ProductFields &f) { f.code = row.code; });
        EXPECT_EQ(failureOf([&] { catalog.repository().saveProduct(product); }), row.failure);
        EXPECT_EQ(QString::fromStdString(
                      catalog.valueOf("SELECT sellable_code FROM product WHERE id = ?", "new")),
                  row.stored);
    }
}

// Each product of a batch must see the codes left by those before it. A number computed once at
// the start and counted up from there would give c the code 23 instead of the 22 that b gave up.
TEST(SqliteCatalogRepositoryWritingTest, AnImportNumbersItsNewProductsFromTheCodesStoredMeanwhile)
{
    CatalogFixture catalog;
    catalog.repository().saveProduct(catalogProduct(QStringLiteral("old"), QStringLiteral("Antigo"),
                                                    [](ProductFields &f) { f.code = "20"; }));
    // a takes 21 and b 22; once the batch gives b a text code, 21 is the largest again.
    importJson(catalog, R"([
        {"id": "a", "name": "A", "price": 1, "unit": "UN", "stock": 0},
        {"id": "b", "name": "B", "price": 1, "unit": "UN", "stock": 0},
        {"id": "b", "name": "B", "price": 1, "unit": "UN", "stock": 0, "code": "B-1"},
        {"id": "c", "name": "C", "price": 1, "unit": "UN", "stock": 0},
        {"id": "old", "name": "Antigo", "price": 1, "unit": "UN", "stock": 0, "code": "X"},
        {"id": "d", "name": "D", "price": 1, "unit": "UN", "stock": 0}
    ])");
    QStringList codes;
    for (const char *id : {"a", "b", "c", "old", "d"}) {
        codes.append(QString::fromStdString(
            catalog.valueOf("SELECT sellable_code FROM product WHERE id = ?", id)));
    }
    // After c takes 22, the product "old" trades its 20 for X. That does not lower the largest
    // code, so d gets 23. The ids are read in the order a, b, c, old, d, and b appears once
    // because its second entry updated the first.
    EXPECT_EQ(codes, QStringList({"21", "B-1", "22", "X", "23"}));
}

// Stores one fully filled product, imports a partial or conflicting version over it and checks
// which side wins for each column. The rule differs by field, so a change to the merge should be
// held against all three rows and the columns common to them.
TEST(SqliteCatalogRepositoryWritingTest, AnImportMergesWithTheStoredProduct)
{
    const Product stored =
        catalogProduct(QStringLiteral("p"), QStringLiteral("Queijo"), [](ProductFields &f) {
            f.barcode = "111";
            f.unit = "KG";
            f.stock = 4;
            f.stockMin = 3;
            f.code = "7";
            f.costPrice = 20;
            f.wholesalePrice = 25;
            f.wholesaleMinQuantity = 5;
            f.category = "Frios";
            f.ncm = "04069010";
            f.cfop = "5102";
            f.icmsCst = "102";
            f.icmsAliq = 18;
            f.printProductionOrder = true;
        });
    // An import never changes these of a stored product.
    const Columns kept = {{"p.unit_name", "KG"},
                          {"p.stock_quantity", "4.0"},
                          {"p.stock_min", "3.0"},
                          {"p.print_production_order", "1"}};
    struct Row
    {
        const char *name;
        const char *json;
        // Lists just the columns the row is about; the ones in kept are added before the
        // comparison.
        Columns expected;
    };
    // Fiscal fields merge one by one: the first row brings a new NCM, yet the CFOP, CSOSN and ICMS
    // rate stay. Zero is not treated alike everywhere. A cost of 0 counts as not given and leaves
    // 20, while an ICMS rate of "0" in the second row is a real value and replaces 18. The
    // category GERAL is likewise ignored whatever its letter case, but Laticínios replaces Frios.
    const Row rows[] = {
        {"name and price follow the import; fiscal fields it does not bring, the category Geral, "
         "a missing wholesale price and a zero cost keep the stored values",
         R"([{"id": "p", "name": "Queijo minas", "barcode": "111", "price": 32.5, "unit": "UN",
              "stock": 99, "cost": 0, "category": "GERAL", "ncm": "04061010",
              "print_production_order": 0}])",
         {{"p.sellable_name", "Queijo minas"},
          {"p.sellable_price", "32.5"},
          {"p.sellable_code", "7"},
          {"s.ref_code", "7"},
          {"p.brand", "Frios"},
          {"p.ncm_code", "04061010"},
          {"p.cfop_code", "5102"},
          {"p.csosn_code", "102"},
          {"p.icms_aliq", "18.0"},
          {"p.wholesale_price", "25.0"},
          {"p.wholesale_min_quantity", "5.0"},
          {"s.wholesale_price", "25.0"},
          {"s.cost", "20.0"}}},
        {"what the import brings replaces the stored values",
         R"([{"id": "p", "name": "Queijo", "barcode": " 112 ", "price": 30, "unit": "KG",
              "stock": 4, "cost": 21, "code": "N-1", "category": "Laticínios",
              "wholesale_price": 28, "wholesale_min_quantity": 10, "cfop": "5405",
              "cst": "500", "icms_aliq": "0"}])",
         {{"p.sellable_barcode", "112"},
          {"s.barcode", "112"},
          {"p.sellable_code", "N-1"},
          {"s.ref_code", "N-1"},
          {"p.brand", "Laticínios"},
          {"p.ncm_code", "04069010"},
          {"p.cfop_code", "5405"},
          {"p.csosn_code", "500"},
          {"p.icms_aliq", "0.0"},
          {"p.wholesale_price", "28.0"},
          {"s.wholesale_min_quantity", "10.0"},
          {"s.cost", "21.0"}}},
        {"a blank code and a blank category keep the stored ones",
         R"([{"id": "p", "name": "Queijo", "price": 30, "unit": "KG", "stock": 4,
              "code": "  ", "category": " "}])",
         {{"p.sellable_code", "7"}, {"p.brand", "Frios"}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CatalogFixture catalog;
        catalog.repository().saveProduct(stored);
        importJson(catalog, row.json);
        Columns expected = row.expected;
        // Inserting into a map leaves keys that are already there untouched, so a row's own
        // expectation would win over the common one. The first row imports UN, a stock of 99 and
        // no production order, and must still find KG, 4.0 and 1.
        expected.insert(kept.begin(), kept.end());
        expectColumns(catalog, QStringLiteral("p"), expected);
    }
}

// A product waiting to be sent with pending_update must survive an import under its own id, even
// though the imported name and price differ. Otherwise a synchronisation would wipe out an edit
// the remote side has not received yet.
TEST(SqliteCatalogRepositoryWritingTest, AnImportLeavesLocalChangesAloneAndAsksNoKitchenTicket)
{
    CatalogFixture catalog;
    catalog.repository().saveProduct(
        catalogProduct(QStringLiteral("edited"), QStringLiteral("Editado aqui"),
                       [](ProductFields &f) { f.syncStatus = "pending_update"; }));
    // Captured after the local save, so the comparison covers the import alone.
    const QStringList before = catalog.catalogRows();
    importJson(catalog, R"([{"id": "edited", "name": "Da nuvem", "price": 9, "unit": "UN",
                             "stock": 0}])");
    EXPECT_EQ(catalog.catalogRows(), before);

    // A product that is new here takes its stock and the stored defaults.
    catalog.repository().saveProducts(
        {catalogProduct(QStringLiteral("new"), QStringLiteral("Novo"), [](ProductFields &f) {
            f.stock = 6;
            f.printProductionOrder = true;
        })});
    // The production order flag was set to true on the imported product but must be stored as 0.
    // The code 2 follows from the numbering rule, as the product saved earlier already holds 1.
    expectColumns(catalog, QStringLiteral("new"),
                  {{"p.print_production_order", "0"},
                   {"p.stock_quantity", "6.0"},
                   {"p.sellable_code", "2"},
                   {"s.cost", "18.5"}});
    // An import with nothing in it is a valid call and must not be reported as a failure.
    EXPECT_NO_THROW(catalog.repository().saveProducts({}));
}

// One bad product refuses the entire batch. Several rows put an acceptable n1 before the faulty
// n2, so an import that kept the products preceding the error would leave n1 behind and fail the
// comparison.
TEST(SqliteCatalogRepositoryWritingTest, ARefusedImportLeavesTheCatalogAsItWas)
{
    struct Row
    {
        const char *name;
        const char *json;
        QString failure;
    };
    // Barcodes are compared after trimming, so "222" and " 222 " collide even though neither was
    // stored before the import. The last row uses the id of the stored product p, which shows that
    // a bad value is refused for an existing product as well as for a new one.
    const Row rows[] = {
        {"a later product takes a stored barcode",
         R"([{"id": "n1", "name": "Um", "price": 1, "unit": "UN", "stock": 0},
             {"id": "n2", "name": "Dois", "price": 1, "unit": "UN", "stock": 0,
              "barcode": "111"}])",
         duplicateBarcode},
        {"two new products with one barcode",
         R"([{"id": "n1", "name": "Um", "price": 1, "unit": "UN", "stock": 0, "barcode": "222"},
             {"id": "n2", "name": "Dois", "price": 1, "unit": "UN", "stock": 0,
              "barcode": " 222 "}])",
         duplicateBarcode},
        {"a unit the quantity rules do not know",
         R"([{"id": "n1", "name": "Caixa", "price": 1, "unit": "CX", "stock": 1}])",
         QStringLiteral("FormatError: Unidade de medida inválida.")},
        {"a fractional stock of whole pieces",
         R"([{"id": "n1", "name": "Um", "price": 1, "unit": "UN", "stock": 1.5}])",
         QStringLiteral("FormatError: Este produto não aceita quantidades fracionadas.")},
        {"a price that is not a number",
         R"([{"id": "n1", "name": "Um", "price": 1, "unit": "UN", "stock": 0},
             {"id": "n2", "name": "Dois", "price": "caro"}])",
         QStringLiteral("FormatError: Campo sellable_price ou price do produto deve ser "
                        "numérico.")},
        {"a wholesale price that is not a finite number",
         R"([{"id": "n1", "name": "Um", "price": 1, "wholesale_price": "NaN"}])",
         QStringLiteral("ArgumentError: ERROR_PRODUCT_PRICE_NEGATIVE")},
        {"a negative minimum stock", R"([{"id": "n1", "name": "Um", "price": 1, "stock_min": -1}])",
         QStringLiteral("ArgumentError: ERROR_PRODUCT_STOCK_MIN_NEGATIVE")},
        {"a product without name", R"([{"id": "n1", "price": 1}])",
         QStringLiteral("FormatError: Produto sem o campo sellable_name ou name.")},
        {"a blank fiscal origin",
         R"([{"id": "p", "name": "Queijo", "price": 1, "icms_origin": ""}])",
         QStringLiteral("FormatError: Campo fiscal icms_origin inválido.")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CatalogFixture catalog;
        catalog.repository().saveProduct(
            catalogProduct(QStringLiteral("p"), QStringLiteral("Queijo"),
                           [](ProductFields &f) { f.barcode = "111"; }));
        // The stored product p belongs to the snapshot, so a refused import must neither add rows
        // nor alter p.
        const QStringList before = catalog.catalogRows();
        EXPECT_EQ(failureOf([&] { importJson(catalog, row.json); }), row.failure);
        EXPECT_EQ(catalog.catalogRows(), before);
    }
}

TEST(SqliteCatalogRepositoryWritingTest, ARefusedLocalWriteLeavesTheCatalogAsItWas)
{
    using Write = std::function<void(CatalogRepository &)>;
    // Builds an edit of p. The shown value is the balance the editor displayed when it was opened,
    // and the change carries the balance typed over it. The returned callable captures copies,
    // because both parameters are gone by the time a row runs it.
    const auto edited = [](double shown, const Change &change) -> Write {
        return [=](CatalogRepository &repository) {
            repository.updateProductPreservingStock(
                catalogProduct(QStringLiteral("p"), QStringLiteral("Arroz"), change), shown);
        };
    };
    // Builds a save under the id n, which the setup does not store, so these rows go through the
    // creation of a product and not an edit.
    const auto created = [](const Change &change) -> Write {
        return [=](CatalogRepository &repository) {
            repository.saveProduct(
                catalogProduct(QStringLiteral("n"), QStringLiteral("Novo"), change));
        };
    };
    // Also used to store p in the setup. An edit made with it changes neither barcode nor balance,
    // so the rows that combine it with a bad shown balance can fail for that reason alone.
    const Change unchanged = [](ProductFields &f) {
        f.stock = 10;
        f.barcode = "111";
    };
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    const QString unitLocked =
        QStringLiteral("FormatError: A unidade não pode mudar em produto com saldo ou "
                       "movimentações. Cadastre outro produto para uma unidade diferente.");
    struct Row
    {
        const char *name;
        Write write;
        QString failure;
    };
    // The two unit rows show the order of the checks. With 12 typed over 10, a difference of 2 has
    // to be booked, and that adjustment fails because it is in KG while the stored unit is UN.
    // With 10 over 10 there is nothing to book, so the edit gets as far as the rule that locks the
    // unit of a product with a balance. The typed 1e300 fails because its thousandths exceed what
    // a 64-bit integer holds.
    const Row rows[] = {
        {"a new product with the barcode of an inactive one",
         created([](ProductFields &f) { f.barcode = " 222"; }), duplicateBarcode},
        {"an edit onto another product's barcode",
         edited(10,
                [](ProductFields &f) {
                    f.stock = 10;
                    f.barcode = "222";
                }),
         duplicateBarcode},
        {"a code outside the code rule", created([](ProductFields &f) { f.code = "ab"; }),
         QStringLiteral("FormatError: Use até 15 caracteres: letras maiúsculas sem acento, "
                        "números, hífen e ponto.")},
        {"a fractional opening stock of whole pieces",
         created([](ProductFields &f) { f.stock = 0.5; }),
         QStringLiteral("FormatError: Este produto não aceita quantidades fracionadas.")},
        {"an edit of a product no longer stored",
         [](CatalogRepository &repository) {
             // Updating must not fall back to inserting: an id that is not stored is an error, and
             // the snapshot confirms that no row appeared.
             repository.updateProductPreservingStock(
                 catalogProduct(QStringLiteral("ghost"), QStringLiteral("Fantasma")), 0);
         },
         QStringLiteral("GeneralError: Produto não encontrado.")},
        {"a shown balance that is not a number", edited(notANumber, unchanged),
         QStringLiteral("FormatError: Saldo original inválido.")},
        {"an infinite shown balance", edited(std::numeric_limits<double>::infinity(), unchanged),
         QStringLiteral("FormatError: Saldo original inválido.")},
        {"a fractional typed balance of whole pieces",
         edited(10, [](ProductFields &f) { f.stock = 10.5; }),
         QStringLiteral("FormatError: Este produto não aceita quantidades fracionadas.")},
        {"a typed balance beyond the thousandths kept",
         edited(10, [](ProductFields &f) { f.stock = 1e300; }),
         QStringLiteral("FormatError: Quantidade excede o limite numérico suportado.")},
        {"unit and balance changed together: the adjustment meets the stored unit",
         edited(10,
                [](ProductFields &f) {
                    f.unit = "KG";
                    f.stock = 12;
                }),
         QStringLiteral("StateError: A unidade do produto p mudou. Revise o estoque antes de "
                        "continuar.")},
        {"a unit change of a product with a balance",
         edited(10,
                [](ProductFields &f) {
                    f.unit = "KG";
                    f.stock = 10;
                }),
         unitLocked},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CatalogFixture catalog;
        catalog.repository().saveProduct(
            catalogProduct(QStringLiteral("p"), QStringLiteral("Arroz"), unchanged));
        // Being inactive does not free the barcode: q still blocks 222 both for a new product and
        // for an edit of p.
        catalog.repository().saveProduct(
            catalogProduct(QStringLiteral("q"), QStringLiteral("Feijão"), [](ProductFields &f) {
                f.barcode = "222";
                f.isActive = false;
            }));
        const QStringList before = catalog.catalogRows();
        EXPECT_EQ(failureOf([&] { row.write(catalog.repository()); }), row.failure);
        EXPECT_EQ(catalog.catalogRows(), before);
    }
}

// What gets booked is typed minus shown, not typed minus the current balance, so a sale made while
// the editor was open keeps its effect. Writing the typed balance straight into the row would
// erase that sale.
TEST(SqliteCatalogRepositoryWritingTest, AnEditBooksTheTypedDifferenceOnTopOfLaterSales)
{
    struct Row
    {
        const char *name;
        double shown;
        double typed;
        double balance;
        // Expected movement as thousandths, unit, kind and whether the sale id is null; empty when
        // no adjustment may be booked.
        std::string adjustments;
    };
    // The balance starts at 10 and the sale lowers it to 9. Typing 12 over a shown 10 adds 2 and
    // gives 11. Typing 10 adds nothing and leaves 9. Typing 0 takes away 10 and gives -1, so an
    // edit may push the balance below zero.
    const Row rows[] = {
        {"a raise, after a sale lowered the balance", 10, 12, 11, "2000|UN|adjustment|1"},
        {"the shown balance kept books nothing", 10, 10, 9, ""},
        {"down to zero shown", 10, 0, -1, "-10000|UN|adjustment|1"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CatalogFixture catalog;
        catalog.repository().saveProduct(catalogProduct(
            QStringLiteral("p"), QStringLiteral("Arroz"), [](ProductFields &f) { f.stock = 10; }));
        sell(catalog, QStringLiteral("p"), -1000); // while the editor was open
        const QString bookedAt = localIsoTimestamp(catalog.now());
        catalog.repository().updateProductPreservingStock(
            catalogProduct(QStringLiteral("p"), QStringLiteral("Arroz agulhinha"),
                           [&](ProductFields &f) {
                               f.stock = row.typed;
                               f.syncStatus = "pending_update";
                           }),
            row.shown);

        // One decimal is printed to match SQLite's text for a real, for example "11.0". The name
        // is checked as well, because the edit must be stored even when there is no difference to
        // book.
        expectColumns(catalog, QStringLiteral("p"),
                      {{"p.stock_quantity", QString::number(row.balance, 'f', 1).toStdString()},
                       {"p.sellable_name", "Arroz agulhinha"}});
        // The filter leaves out the movement that sell booked, so only what the edit itself added
        // is compared.
        SQLite::Statement movements(catalog.database(), R"sql(
            SELECT delta_millis, unit_name, kind, sale_id IS NULL, created_at, id
            FROM stock_movement WHERE kind = 'adjustment'
        )sql");
        std::string adjustments;
        while (movements.executeStep()) {
            // Rows are joined without a separator, so a second adjustment would lengthen the text
            // and fail the comparison.
            adjustments += std::to_string(movements.getColumn(0).getInt64()) + '|' +
                           movements.getColumn(1).getString() + '|' +
                           movements.getColumn(2).getString() + '|' +
                           movements.getColumn(3).getString();
            EXPECT_EQ(movements.getColumn(4).getString(), bookedAt.toStdString());
            // QUuid::fromString gives a null id for text it cannot parse, so this asks for a
            // well-formed id and not merely for some text.
            EXPECT_FALSE(
                QUuid::fromString(QString::fromStdString(movements.getColumn(5).getString()))
                    .isNull());
        }
        EXPECT_EQ(adjustments, row.adjustments);
    }
}

// A balance of zero is not enough to change the unit. Past movements are counted in thousandths of
// the old unit, so changing it afterwards would alter what they mean.
TEST(SqliteCatalogRepositoryWritingTest, AUnitChangesOnlyWithoutBalanceAndMovements)
{
    struct Row
    {
        const char *name;
        bool sold;
        QString failure;
    };
    const Row rows[] = {
        {"no balance and no movement", false, {}},
        {"a past sale, even with the balance back at zero", true,
         QStringLiteral("FormatError: A unidade não pode mudar em produto com saldo ou "
                        "movimentações. Cadastre outro produto para uma unidade diferente.")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CatalogFixture catalog;
        // The sold case starts with one piece and sells it, so both rows reach the edit with a
        // balance of zero and differ only in having a movement.
        catalog.repository().saveProduct(
            catalogProduct(QStringLiteral("p"), QStringLiteral("Arroz"),
                           [&](ProductFields &f) { f.stock = row.sold ? 1 : 0; }));
        if (row.sold)
            sell(catalog, QStringLiteral("p"), -1000);
        // Typed and shown balance are both zero, so no adjustment is booked and the unit is the
        // point under check.
        const Product kilos =
            catalogProduct(QStringLiteral("p"), QStringLiteral("Arroz"), [](ProductFields &f) {
                f.unit = " kg";
                f.stock = 0;
            });
        EXPECT_EQ(failureOf([&] { catalog.repository().updateProductPreservingStock(kilos, 0); }),
                  row.failure);
        // An accepted unit is stored exactly as given, with its blank and small letters: " kg"
        // passes the unit rules but is not rewritten. After a refusal the unit must still be UN.
        EXPECT_EQ(catalog.valueOf("SELECT unit_name FROM product WHERE id = ?", "p"),
                  row.failure.isEmpty() ? " kg" : "UN");
    }
}

// Duplicates already in the database must not lock their products. The edit of b keeps its
// barcode, as 55 and the stored "55 " are equal once trimmed, so the rename has to pass even
// though a holds the same one.
TEST(SqliteCatalogRepositoryWritingTest, AnInheritedDuplicateBarcodeDoesNotBlockOtherEdits)
{
    CatalogFixture catalog;
    // The trigger is dropped before the rows go in, so that two barcodes differing by a trailing
    // blank can be stored next to each other. Plain SQL is used because the repository would
    // refuse the second product.
    catalog.database().exec(R"sql(
        DROP TRIGGER product_barcode_insert_guard;
        INSERT INTO product (id, sellable_id, sellable_name, sellable_barcode, sellable_price,
                             created_date)
        VALUES ('a', 'a', 'Lápis', '55', 1, 't'), ('b', 'b', 'Régua', '55 ', 1, 't');
    )sql");
    const Product renamed = catalogProduct(QStringLiteral("b"), QStringLiteral("Régua 30 cm"),
                                           [](ProductFields &f) { f.barcode = "55"; });
    EXPECT_EQ(failureOf([&] { catalog.repository().updateProductPreservingStock(renamed, 12); }),
              QString());
    EXPECT_EQ(catalog.valueOf("SELECT sellable_name FROM product WHERE id = ?", "b"),
              "Régua 30 cm");
}

// The id is repeated across product, sellable, sale item and stock movement rows. Moving only some
// of them would cut a product off from its sales or its stock history, so the references are
// checked under the new id and then counted under the old one.
TEST(SqliteCatalogRepositoryWritingTest, ReKeyingMovesEveryRowToTheRemoteId)
{
    struct Row
    {
        const char *name;
        QString localId;
        QString remoteId;
        const char *setup;
        QString failure;
        QString productId;        // where the product stands afterwards
        const char *sellableName; // of the sellable row it then points at
        const char *syncStatus;
        // Five places can hold the local id, each with one row here: the product's id, its
        // sellable id, the sellable row, the sale item and the movement. A full move leaves 0 and
        // no move leaves 5. When a sellable row already exists under the remote id, the old
        // sellable row alone remains, which gives 1.
        const char *rowsLeftOnLocalId;
    };
    const Row rows[] = {
        {"every table moves to the trimmed remote id",
         "local",
         " remote ",
         "",
         {},
         "remote",
         "Arroz",
         "synced",
         "0"},
        {"the same id only marks it synced",
         "local",
         "local",
         "",
         {},
         "local",
         "Arroz",
         "synced",
         "5"},
        {"a blank remote id only marks it synced",
         "local",
         "  ",
         "",
         {},
         "local",
         "Arroz",
         "synced",
         "5"},
        {"a sellable row already under the remote id is used, the old one stays",
         "local",
         "remote",
         "INSERT INTO sellable (id, name) VALUES ('remote', 'Antigo')",
         {},
         "remote",
         "Antigo",
         "synced",
         "1"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CatalogFixture catalog;
        catalog.repository().saveProduct(
            catalogProduct(QStringLiteral("local"), QStringLiteral("Arroz"), [](ProductFields &f) {
                f.stock = 5;
                f.syncStatus = "pending_create";
            }));
        catalog.insertSale(QStringLiteral("s1"), 2, {{"local", 1}});
        sell(catalog, QStringLiteral("local"), -1000);
        // Runs after the product is stored and before the move, so a sellable row placed under the
        // remote id is already there when the product arrives.
        catalog.database().exec(row.setup);

        catalog.repository().markProductSynced(row.localId, row.remoteId);

        const std::string id = row.productId.toStdString();
        expectColumns(catalog, row.productId,
                      {{"p.sellable_id", id},
                       {"p.sync_status", row.syncStatus},
                       {"s.name", row.sellableName}});
        // Both references of the sale item are joined into one text, so a move that updated just
        // one of them shows up, for example as remote/local.
        EXPECT_EQ(catalog.valueOf("SELECT product_id || '/' || sellable_id FROM sale_item "
                                  "WHERE sale_id = ?",
                                  "s1"),
                  id + '/' + id);
        EXPECT_EQ(catalog.valueOf("SELECT COUNT(*) FROM stock_movement WHERE product_id = ?",
                                  row.productId),
                  "1");
        // The numbered parameter ?1 is reused in each subquery, so a single bound id serves the
        // entire sum.
        EXPECT_EQ(catalog.valueOf(R"sql(
            SELECT (SELECT COUNT(*) FROM product WHERE id = ?1)
                 + (SELECT COUNT(*) FROM product WHERE sellable_id = ?1)
                 + (SELECT COUNT(*) FROM sellable WHERE id = ?1)
                 + (SELECT COUNT(*) FROM sale_item WHERE product_id = ?1 OR sellable_id = ?1)
                 + (SELECT COUNT(*) FROM stock_movement WHERE product_id = ?1)
        )sql",
                                  QStringLiteral("local")),
                  row.rowsLeftOnLocalId);
    }
}

// The two rows fail to move in different ways. An id that is not stored is passed over without an
// error, while moving onto the id of another product raises SQLite's own constraint error. Neither
// may change a row, so the second must not leave part of the move behind.
TEST(SqliteCatalogRepositoryWritingTest, ReKeyingThatCannotHappenChangesNothing)
{
    struct Row
    {
        const char *name;
        QString localId;
        QString failure;
    };
    const Row rows[] = {
        {"a product not stored", QStringLiteral("ghost"), {}},
        {"onto the id of another product SQLite refuses", QStringLiteral("local"),
         QStringLiteral("other: UNIQUE constraint failed: product.id")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CatalogFixture catalog;
        catalog.repository().saveProduct(
            catalogProduct(QStringLiteral("local"), QStringLiteral("Arroz")));
        catalog.repository().saveProduct(
            catalogProduct(QStringLiteral("taken"), QStringLiteral("Feijão")));
        catalog.insertSale(QStringLiteral("s1"), 2, {{"local", 1}});
        const QStringList before = catalog.catalogRows();
        EXPECT_EQ(failureOf([&] {
                      catalog.repository().markProductSynced(row.localId, QStringLiteral("taken"));
                  }),
                  row.failure);
        EXPECT_EQ(catalog.catalogRows(), before);
    }
}

} // namespace
} // namespace pellacorda
