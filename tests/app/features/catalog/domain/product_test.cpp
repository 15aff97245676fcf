/*
 * Builds products through four routes (the constructor from a field struct, a stored row, a remote
 * JSON object and a copy with changes) and checks the value or the refusal that comes out. Most
 * tests are tables: a row starts from valid data, alters it, and names the failure text expected,
 * where an empty text means the input must be accepted. The routes differ on purpose in their
 * defaults and in whether they record the fiscal fields they received, so the tests compare those
 * results closely. Equality, hashing, the text form and the parsing of unit and sync state are
 * checked at the end.
 */
#include "features/catalog/domain/product.h"

#include "features/catalog/domain/product_sync_status.h"
#include "support/failure_of.h"
#include "support/product_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QHash>

#include <cmath>
#include <functional>
#include <limits>

namespace pellacorda {

// GoogleTest finds this printer by argument-dependent lookup when an assertion on a product fails.
// It must stay in the namespace of Product and outside the anonymous one, where that lookup would
// not find it.
void PrintTo(const Product &product, std::ostream *out)
{
    *out << product.toString().toStdString();
}

namespace {

using Json = nlohmann::ordered_json;

// A comparison such as NaN < 0 is false, so the rows using this value fail unless the product
// tests for it separately from the sign.
const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

// Amounts follow two patterns: price and minimum stock must be finite and not negative, while
// cost, wholesale price and stock must be finite but may be below zero.
TEST(ProductTest, ConstructorRefusesBlankNamesAndAmountsThatAreNegativeOrNotNumbers)
{
    // The change edits the fields in place, so a row states just its difference from the valid
    // sample.
    struct Row
    {
        const char *name;
        std::function<void(ProductFields &)> change;
        QString failure;
    };
    // Despite its wording, this code also reports NaN and infinity, and it is shared by price,
    // cost and wholesale price. The failing row therefore does not tell which of the three amounts
    // was wrong.
    const QString priceCode = QStringLiteral("ArgumentError: ERROR_PRODUCT_PRICE_NEGATIVE");
    const QString stockMinCode = QStringLiteral("ArgumentError: ERROR_PRODUCT_STOCK_MIN_NEGATIVE");
    // Stock and the wholesale minimum quantity report a FormatError with a readable message,
    // unlike the ArgumentError codes used for prices and minimum stock.
    const QString quantityMessage =
        QStringLiteral("FormatError: Informe uma quantidade numérica finita.");
    // The first row proves the sample itself is accepted; without it, a broken sample could make
    // other rows fail for the wrong reason. The row clearing both id and name fixes the order of
    // the checks: the id error must win. Stock of -4 passes, whereas a minimum stock of -1 is
    // refused.
    const Row rows[] = {
        {"the sample is valid", [](ProductFields &) {}, {}},
        {"blank id", [](ProductFields &f) { f.id = QStringLiteral("  "); },
         QStringLiteral("ArgumentError: ERROR_PRODUCT_ID_EMPTY")},
        {"blank name", [](ProductFields &f) { f.name = QStringLiteral("\t"); },
         QStringLiteral("ArgumentError: ERROR_PRODUCT_NAME_EMPTY")},
        {"the id is checked before the name",
         [](ProductFields &f) { f.id.clear(), f.name.clear(); },
         QStringLiteral("ArgumentError: ERROR_PRODUCT_ID_EMPTY")},
        {"negative price", [](ProductFields &f) { f.price = -0.01; }, priceCode},
        {"price not a number", [](ProductFields &f) { f.price = notANumber; }, priceCode},
        {"infinite price", [](ProductFields &f) { f.price = infinity; }, priceCode},
        {"cost not a number", [](ProductFields &f) { f.costPrice = notANumber; }, priceCode},
        {"infinite wholesale price", [](ProductFields &f) { f.wholesalePrice = -infinity; },
         priceCode},
        {"negative cost and wholesale prices are kept",
         [](ProductFields &f) { f.costPrice = -1, f.wholesalePrice = -2; },
         {}},
        {"negative minimum stock", [](ProductFields &f) { f.stockMin = -1; }, stockMinCode},
        {"minimum stock not a number", [](ProductFields &f) { f.stockMin = notANumber; },
         stockMinCode},
        {"infinite minimum stock", [](ProductFields &f) { f.stockMin = infinity; }, stockMinCode},
        {"stock not a number", [](ProductFields &f) { f.stock = notANumber; }, quantityMessage},
        {"infinite stock", [](ProductFields &f) { f.stock = -infinity; }, quantityMessage},
        {"wholesale minimum not a number",
         [](ProductFields &f) { f.wholesaleMinQuantity = notANumber; }, quantityMessage},
        {"infinite wholesale minimum", [](ProductFields &f) { f.wholesaleMinQuantity = infinity; },
         quantityMessage},
        {"negative stock is a balance, not a fault", [](ProductFields &f) { f.stock = -4; }, {}},
        {"zero price", [](ProductFields &f) { f.price = 0; }, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new sample is taken on every pass so that one row's change cannot reach the next.
        ProductFields fields = sampleProductFields();
        row.change(fields);
        // The braces matter: Product(fields); as a statement would declare a new variable called
        // fields instead of building a product from the captured one, and the check would test
        // nothing of the row.
        EXPECT_EQ(failureOf([&] { Product{fields}; }), row.failure);
    }
}

// Covers reading under the stored column names, with values in the mixed types a row can hold:
// integers, reals, texts and a null.
TEST(ProductTest, StoredRowIsReadWithItsColumnNames)
{
    // Both sellable_name and name are present so that the precedence between them shows. Some
    // numbers are given as text, with a point in one column and a comma in others, to exercise the
    // lenient parsing of those columns.
    const QVariantMap row = {
        {QStringLiteral("id"), QStringLiteral("p-9")},
        {QStringLiteral("sellable_name"), QStringLiteral("Queijo minas")},
        {QStringLiteral("name"), QStringLiteral("ignored: sellable_name comes first")},
        {QStringLiteral("sellable_barcode"), QStringLiteral("123")},
        {QStringLiteral("sellable_price"), 42.5},
        {QStringLiteral("unit_name"), QStringLiteral("KG")},
        {QStringLiteral("stock_quantity"), 3.25},
        {QStringLiteral("stock_min"), qlonglong(1)},
        {QStringLiteral("sellable_code"), QStringLiteral("Q-1")},
        {QStringLiteral("cost"), 30},
        {QStringLiteral("wholesale_price"), 40.0},
        {QStringLiteral("wholesale_min_quantity"), QStringLiteral("2,5")},
        {QStringLiteral("brand"), QStringLiteral("Laticínios")},
        {QStringLiteral("ncm_code"), QStringLiteral("04069010")},
        {QStringLiteral("cfop_code"), QStringLiteral("5102")},
        {QStringLiteral("csosn_code"), QStringLiteral("102")},
        {QStringLiteral("icms_aliq"), QStringLiteral("18.0")},
        {QStringLiteral("cbs_aliq"), 0.9},
        {QStringLiteral("ibs_aliq"), QStringLiteral("0,1")},
        {QStringLiteral("icms_origin"), qlonglong(0)},
        {QStringLiteral("icms_reduction_bc"), QVariant()},
        {QStringLiteral("icms_mod_bc"), QStringLiteral("3")},
        {QStringLiteral("icms_base_percentage"), 100.0},
        {QStringLiteral("icms_credit_rate"), QStringLiteral("not a number")},
        {QStringLiteral("ibscbs_cst"), QStringLiteral("000")},
        {QStringLiteral("ibscbs_cclasstrib"), QStringLiteral("000001")},
        {QStringLiteral("sync_status"), QStringLiteral("pending_update")},
        {QStringLiteral("is_active"), qlonglong(0)},
        {QStringLiteral("print_production_order"), qlonglong(1)},
    };
    const Product product = Product::fromMap(row);
    EXPECT_EQ(product.id(), QStringLiteral("p-9"));
    EXPECT_EQ(product.name(), QStringLiteral("Queijo minas"));
    EXPECT_EQ(product.barcode(), QStringLiteral("123"));
    EXPECT_EQ(product.price(), 42.5);
    EXPECT_EQ(product.unit(), QStringLiteral("KG"));
    // Follows from the unit KG; the row has no column for it.
    EXPECT_TRUE(product.isFractional());
    EXPECT_EQ(product.stock(), 3.25);
    EXPECT_EQ(product.stockMin(), 1);
    EXPECT_EQ(product.code(), QStringLiteral("Q-1"));
    EXPECT_EQ(product.costPrice(), 30);
    EXPECT_EQ(product.wholesalePrice(), 40.0);
    // The text "2,5" is read with its comma as the decimal mark.
    EXPECT_EQ(product.wholesaleMinQuantity(), 2.5);
    // The category comes from the brand column here; the next test reads it from a category key.
    EXPECT_EQ(product.category(), QStringLiteral("Laticínios"));
    EXPECT_EQ(product.ncm(), QStringLiteral("04069010"));
    EXPECT_EQ(product.cfop(), QStringLiteral("5102"));
    // The value arrives under csosn_code, which feeds the same field as icms_cst.
    EXPECT_EQ(product.icmsCst(), QStringLiteral("102"));
    EXPECT_EQ(product.icmsAliq(), 18);
    EXPECT_EQ(product.cbsAliq(), 0.9);
    EXPECT_EQ(product.ibsAliq(), 0.1);
    // An integer 0 becomes the text "0". Zero is a real origin and must not be mistaken for a
    // missing one.
    EXPECT_EQ(product.icmsOrigin(), QStringLiteral("0"));
    // A null column gives no value at all, not zero.
    EXPECT_EQ(product.icmsReductionBc(), std::nullopt);
    EXPECT_EQ(product.icmsModBc(), QStringLiteral("3"));
    EXPECT_EQ(product.icmsBasePercentage(), 100.0);
    // Text that does not parse counts as absent in this optional rate and does not make the row
    // fail.
    EXPECT_EQ(product.icmsCreditRate(), std::nullopt);
    EXPECT_EQ(product.ibscbsCst(), QStringLiteral("000"));
    EXPECT_EQ(product.ibscbsCclasstrib(), QStringLiteral("000001"));
    // Reading a stored row records no imported fields. This nothing differs from the empty set
    // that a remote object without fiscal keys gives.
    EXPECT_EQ(product.importedFiscalFields(), std::nullopt);
    EXPECT_EQ(product.syncStatus(), QStringLiteral("pending_update"));
    EXPECT_FALSE(product.isActive());
    // The column holds the integer 1; the next test shows that a boolean true is not accepted in
    // its place.
    EXPECT_TRUE(product.printProductionOrder());
}

// Covers the plain key names and the value each field takes when its key is missing.
TEST(ProductTest, PlainMapWithFewKeysTakesTheDefaults)
{
    // The null barcode and the empty icms_cst are present on purpose: they separate a key that
    // holds nothing from a key that is not there.
    const Product product = Product::fromMap({
        {QStringLiteral("id"), QStringLiteral("p-2")},
        {QStringLiteral("name"), QStringLiteral("Pão francês")},
        {QStringLiteral("price"), qlonglong(1)},
        {QStringLiteral("barcode"), QVariant()},
        {QStringLiteral("cost_price"), 0.5},
        {QStringLiteral("category"), QStringLiteral("Padaria")},
        {QStringLiteral("icms_cst"), QStringLiteral("")},
        {QStringLiteral("print_production_order"), true},
    });
    EXPECT_EQ(product.name(), QStringLiteral("Pão francês"));
    EXPECT_EQ(product.price(), 1);
    // A null text column reads as empty text and is not refused, unlike a null id or name.
    EXPECT_EQ(product.barcode(), QString());
    EXPECT_EQ(product.unit(), QStringLiteral("UN"));
    EXPECT_EQ(product.stock(), 0);
    EXPECT_EQ(product.stockMin(), 0);
    EXPECT_EQ(product.code(), QString());
    EXPECT_EQ(product.costPrice(), 0.5);
    // An absent wholesale price stays without a value, so it can be told apart from a price of
    // zero.
    EXPECT_EQ(product.wholesalePrice(), std::nullopt);
    EXPECT_EQ(product.category(), QStringLiteral("Padaria"));
    EXPECT_EQ(product.icmsCst(), QString()) << "an empty stored code stays empty";
    EXPECT_EQ(product.icmsAliq(), 0);
    EXPECT_EQ(product.icmsOrigin(), std::nullopt);
    EXPECT_EQ(product.syncStatus(), QStringLiteral("synced"));
    EXPECT_TRUE(product.isActive());
    EXPECT_FALSE(product.printProductionOrder()) << "only the integer 1 asks for a ticket";

    // A second map with just the three required keys shows the defaults that the first one
    // overrode.
    const Product bare = Product::fromMap({{QStringLiteral("id"), QStringLiteral("p-3")},
                                           {QStringLiteral("name"), QStringLiteral("Bala")},
                                           {QStringLiteral("price"), 0.1}});
    EXPECT_EQ(bare.category(), QStringLiteral("Geral"));
    // With the key absent the code defaults to "00", while the stored empty text above stays
    // empty. A reader that treated both cases alike would break one of the two checks.
    EXPECT_EQ(bare.icmsCst(), QStringLiteral("00"));
}

// Separates two stages of refusal: FormatError for a value that is missing or of the wrong type,
// and ArgumentError for a readable value that breaks a product rule.
TEST(ProductTest, MalformedRowIsRefusedWithTheFieldItLacks)
{
    // The smallest accepted row; each case below replaces one of these entries or adds one.
    const QVariantMap valid = {{QStringLiteral("id"), QStringLiteral("p-1")},
                               {QStringLiteral("name"), QStringLiteral("Café")},
                               {QStringLiteral("price"), 9.9}};
    struct Row
    {
        const char *name;
        const char *key;
        QVariant value;
        QString failure;
    };
    // Messages name both possible keys, the stored one first, whichever key the row used. Required
    // and optional amounts differ: price "9,90" is refused for being text, but wholesale_price may
    // be text. There "abc" counts as absent and passes, while "inf" parses to infinity and is then
    // refused by the price rule.
    const Row rows[] = {
        {"no id", "id", QVariant(), QStringLiteral("FormatError: Produto sem o campo id.")},
        {"numeric id", "id", qlonglong(7),
         QStringLiteral("FormatError: Campo id do produto deve ser texto.")},
        {"no name", "name", QVariant(),
         QStringLiteral("FormatError: Produto sem o campo sellable_name ou name.")},
        {"no price", "price", QVariant(),
         QStringLiteral("FormatError: Produto sem o campo sellable_price ou price.")},
        {"price as text", "price", QStringLiteral("9,90"),
         QStringLiteral(
             "FormatError: Campo sellable_price ou price do produto deve ser numérico.")},
        {"price as a flag", "price", true,
         QStringLiteral(
             "FormatError: Campo sellable_price ou price do produto deve ser numérico.")},
        {"number under a text key", "barcode", qlonglong(789),
         QStringLiteral(
             "FormatError: Campo sellable_barcode ou barcode do produto deve ser texto.")},
        {"stock as text", "stock", QStringLiteral("3"),
         QStringLiteral(
             "FormatError: Campo stock_quantity ou stock do produto deve ser numérico.")},
        {"empty id", "id", QStringLiteral(""),
         QStringLiteral("ArgumentError: ERROR_PRODUCT_ID_EMPTY")},
        {"negative price", "price", -1.0,
         QStringLiteral("ArgumentError: ERROR_PRODUCT_PRICE_NEGATIVE")},
        {"infinite wholesale price in a stored text", "wholesale_price", QStringLiteral("inf"),
         QStringLiteral("ArgumentError: ERROR_PRODUCT_PRICE_NEGATIVE")},
        {"negative minimum stock", "stock_min", -2.0,
         QStringLiteral("ArgumentError: ERROR_PRODUCT_STOCK_MIN_NEGATIVE")},
        {"unparsable wholesale text counts as absent",
         "wholesale_price",
         QStringLiteral("abc"),
         {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QVariantMap map = valid;
        // Inserting under an existing key replaces its value, so a null QVariant stands for a
        // missing id, name or price although the key remains in the map.
        map.insert(QString::fromUtf8(row.key), row.value);
        EXPECT_EQ(failureOf([&] { Product::fromMap(map); }), row.failure);
    }
}

// A fiscal field may arrive under several source keys. The test checks which key supplies the
// value and under which single name the field is recorded.
TEST(ProductTest, RemoteMapResolvesFiscalAliasesAndRecordsThem)
{
    // The conflicts are deliberate: cfop is null beside a filled cfop_code, cst and icms_cst
    // disagree, and ncm_code has blanks around it. Both spellings of the production order flag ask
    // for a ticket.
    const Json remote = {
        {"id", "srv-1"},
        {"name", "Refrigerante 2L"},
        {"barcode", "7894900011517"},
        {"price", 9.5},
        {"cost", 6},
        {"unit", "UN"},
        {"stock", 48},
        {"wholesale_price", 8.9},
        {"wholesale_min_quantity", 6},
        {"ncm_code", " 22021000 "},
        {"cfop", nullptr},
        {"cfop_code", "5405"},
        {"cst", "102"},
        {"icms_cst", "00"},
        {"icms_orig", 0},
        {"icms_aliq", "18,5"},
        {"ibscbs_cst", "200"},
        {"ibscbs_cclasstrib", "200001"},
        {"cbs_aliq", 0.9},
        {"print_production_order", 1},
        {"printProductionOrder", true},
    };
    const Product product = Product::fromRemoteMap(remote);
    EXPECT_EQ(product.id(), QStringLiteral("srv-1"));
    EXPECT_EQ(product.price(), 9.5);
    EXPECT_EQ(product.costPrice(), 6);
    EXPECT_EQ(product.stock(), 48);
    EXPECT_EQ(product.wholesalePrice(), 8.9);
    EXPECT_EQ(product.wholesaleMinQuantity(), 6.0);
    EXPECT_EQ(product.category(), QStringLiteral("Geral"));
    // The blanks around the code are trimmed before it is kept.
    EXPECT_EQ(product.ncm(), QStringLiteral("22021000"));
    EXPECT_EQ(product.cfop(), QStringLiteral("5405")) << "a null source key gives way to the next";
    EXPECT_EQ(product.icmsCst(), QStringLiteral("102")) << "the first source key in order wins";
    // The numeric 0 under icms_orig becomes the text "0", as it does for a stored row.
    EXPECT_EQ(product.icmsOrigin(), QStringLiteral("0"));
    EXPECT_EQ(product.icmsAliq(), 18.5);
    EXPECT_EQ(product.cbsAliq(), 0.9);
    // No key for this rate was sent, so it reads as 0 and is also missing from the imported set
    // below.
    EXPECT_EQ(product.ibsAliq(), 0);
    EXPECT_EQ(product.ibscbsCst(), QStringLiteral("200"));
    EXPECT_EQ(product.ibscbsCclasstrib(), QStringLiteral("200001"));
    // Stays false although the object carries the integer 1 under one key and true under the
    // other: a remote object does not switch this flag on.
    EXPECT_FALSE(product.printProductionOrder());
    EXPECT_TRUE(product.isActive());
    // The names are canonical, not those received: icms_aliq is recorded as icms_rate, cbs_aliq as
    // cbs_rate and icms_orig as icms_origin. Two keys for the same code, cst and icms_cst, give
    // one entry. Name, price and stock are not fiscal and do not appear.
    const QSet<QString> imported = {QStringLiteral("ncm"),
                                    QStringLiteral("cfop"),
                                    QStringLiteral("icms_cst"),
                                    QStringLiteral("icms_origin"),
                                    QStringLiteral("icms_rate"),
                                    QStringLiteral("ibscbs_cst"),
                                    QStringLiteral("ibscbs_cclasstrib"),
                                    QStringLiteral("cbs_rate")};
    EXPECT_EQ(product.importedFiscalFields(), imported);
}

// Defaults differ between routes: a missing ICMS code is empty for a remote product, where a
// stored row would give "00".
TEST(ProductTest, RemoteMapWithoutFiscalKeysHasAnEmptyCodeAndAnEmptyImportedSet)
{
    const Product product = Product::fromRemoteMap({{"id", "srv-2"},
                                                    {"name", "Sabonete"},
                                                    {"barcode", ""},
                                                    {"price", 2},
                                                    {"cost", 0},
                                                    {"unit", "UN"},
                                                    {"stock", 0},
                                                    {"ncm", ""}});
    EXPECT_EQ(product.icmsCst(), QString());
    EXPECT_EQ(product.ncm(), QString()) << "an empty NCM is allowed";
    EXPECT_EQ(product.icmsOrigin(), std::nullopt);
    // The ncm key was sent with empty text and still counts as imported; being present is what is
    // recorded, not having content.
    EXPECT_EQ(product.importedFiscalFields(), QSet<QString>{QStringLiteral("ncm")});

    const Product none = Product::fromRemoteMap({{"id", "srv-3"}, {"name", "Vela"}, {"price", 1}});
    EXPECT_EQ(none.icmsCst(), QString());
    // Comparing with an empty set also proves that a set exists, because an optional without a
    // value is not equal to it. This is how a remote product with no fiscal keys differs from a
    // stored one.
    EXPECT_EQ(none.importedFiscalFields(), QSet<QString>());
}

// Covers the form of codes, the range of rates, and the agreement between an IBS/CBS
// classification and its CST.
TEST(ProductTest, RemoteMapWithABadFiscalValueIsRefused)
{
    // Takes the canonical field name, which may differ from the key in the row: icms_orig "9" is
    // reported as icms_origin.
    const auto invalid = [](const char *key) {
        return QStringLiteral("FormatError: Campo fiscal %1 inválido.").arg(QLatin1String(key));
    };
    // One message serves rates out of range, text that does not parse and values of the wrong
    // type.
    const auto percentage = [](const char *key) {
        return QStringLiteral("FormatError: Campo fiscal %1 deve ser percentual entre 0 e 100.")
            .arg(QLatin1String(key));
    };
    // The nested braces in the fiscal column build a JSON object of key and value pairs, which is
    // merged into a valid product.
    struct Row
    {
        const char *name;
        Json fiscal;
        QString failure;
    };
    // Limits are tested from both sides: a rate of 100.01 fails and "100,0" passes. An unparsable
    // rate is refused here, though the same kind of text in a stored row counts as absent. The CST
    // "999" has the right number of digits and fails on the table lookup instead. The last two
    // rows change name and price to show that the ordinary product rules hold on this route too.
    const Row rows[] = {
        {"empty origin", {{"icms_origin", ""}}, invalid("icms_origin")},
        {"origin 9", {{"icms_orig", "9"}}, invalid("icms_origin")},
        {"modality 4", {{"icms_mod_bc", 4}}, invalid("icms_mod_bc")},
        {"four digit cst", {{"csosn_code", "1020"}}, invalid("icms_cst")},
        {"empty cst is allowed", {{"icms_cst", " "}}, {}},
        {"seven digit ncm", {{"ncm", "2202100"}}, invalid("ncm")},
        {"cfop with a dot", {{"cfop_code", "5.102"}}, invalid("cfop")},
        {"ibs/cbs cst of two digits", {{"ibscbs_cst", "20"}}, invalid("ibscbs_cst")},
        {"classification of five digits",
         {{"ibscbs_cclasstrib", "20000"}},
         invalid("ibscbs_cclasstrib")},
        {"rate above 100", {{"cbs_rate", 100.01}}, percentage("cbs_rate")},
        {"negative rate", {{"ibs_aliq", "-1"}}, percentage("ibs_rate")},
        {"rate that does not parse",
         {{"icms_credit_rate", "doze"}},
         percentage("icms_credit_rate")},
        {"rate as a flag", {{"icms_reduction_bc", true}}, percentage("icms_reduction_bc")},
        {"rate 100 is allowed", {{"icms_base_percentage", "100,0"}}, {}},
        {"cst missing from the table",
         {{"ibscbs_cst", "999"}},
         QStringLiteral("FormatError: CST IBS/CBS inexistente na tabela cadastrada.")},
        {"classification of another cst",
         {{"ibscbs_cst", "200"}, {"ibscbs_cclasstrib", "210001"}},
         QStringLiteral("FormatError: cClassTrib incompatível com o CST IBS/CBS.")},
        {"empty name", {{"name", ""}}, QStringLiteral("ArgumentError: ERROR_PRODUCT_NAME_EMPTY")},
        {"price as text",
         {{"price", "9.90"}},
         QStringLiteral(
             "FormatError: Campo sellable_price ou price do produto deve ser numérico.")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Json remote = {{"id", "srv-4"}, {"name", "Vela"}, {"price", 1}};
        // The update overwrites keys that exist and adds the rest, so the row with an empty name
        // replaces "Vela".
        remote.update(row.fiscal);
        EXPECT_EQ(failureOf([&] { Product::fromRemoteMap(remote); }), row.failure);
    }
    // The shape is checked before any field: an array gives its own message, not a complaint about
    // a missing id.
    EXPECT_EQ(failureOf([] { Product::fromRemoteMap(Json::array()); }),
              QStringLiteral("FormatError: Produto remoto deve ser um objeto JSON."));
}

// A copy must distinguish a field left out, which keeps its value, from one passed as
// std::nullopt, which is cleared.
TEST(ProductTest, CopyKeepsWhatIsLeftOutAndClearsWhatIsPassedAsNothing)
{
    // Optional fields are filled first, since clearing or keeping a value can be seen only where
    // there was one.
    ProductFields fields = sampleProductFields();
    fields.wholesalePrice = 20;
    fields.wholesaleMinQuantity = 10;
    fields.icmsOrigin = QStringLiteral("0");
    fields.ibscbsCst = QStringLiteral("000");
    const Product original(fields);

    const Product copy = original.copyWith({.price = 27.5,
                                            .wholesalePrice = std::nullopt,
                                            .category = QStringLiteral("Grãos"),
                                            .icmsOrigin = QStringLiteral("2")});
    EXPECT_EQ(copy.id(), original.id());
    EXPECT_EQ(copy.price(), 27.5);
    EXPECT_EQ(copy.wholesalePrice(), std::nullopt);
    // Clearing the wholesale price leaves its minimum quantity of 10 alone; the two fields are not
    // tied together.
    EXPECT_EQ(copy.wholesaleMinQuantity(), 10.0);
    EXPECT_EQ(copy.category(), QStringLiteral("Grãos"));
    EXPECT_EQ(copy.icmsOrigin(), QStringLiteral("2"));
    EXPECT_EQ(copy.ibscbsCst(), QStringLiteral("000"));
    EXPECT_EQ(copy.name(), original.name());
    // The copy sets icmsOrigin, a fiscal field, yet no set is started: additions are made just
    // when the original already has one.
    EXPECT_EQ(copy.importedFiscalFields(), std::nullopt)
        << "a product that imported nothing stays so";

    // A copy is held to the same rules as a new product, so a change cannot bring in an amount or
    // name the constructor refuses.
    EXPECT_EQ(failureOf([&] { original.copyWith({.price = notANumber}); }),
              QStringLiteral("ArgumentError: ERROR_PRODUCT_PRICE_NEGATIVE"));
    EXPECT_EQ(failureOf([&] { original.copyWith({.name = QStringLiteral(" ")}); }),
              QStringLiteral("ArgumentError: ERROR_PRODUCT_NAME_EMPTY"));
}

TEST(ProductTest, CopyOfAnImportedProductAddsTheFiscalFieldsItSets)
{
    const Product imported = Product::fromRemoteMap(
        {{"id", "srv-5"}, {"name", "Água"}, {"price", 2}, {"ncm", "22011000"}});
    // Sets a rate to 0, which it would already be by default, and clears a modality that was never
    // given. Both still count as edited, because what matters is that the field was passed, not
    // that its value changed.
    const Product edited = imported.copyWith(
        {.name = QStringLiteral("Água mineral"), .icmsAliq = 0, .icmsModBc = std::nullopt});
    // The original ncm stays and the two edited fields join it; name is not fiscal and adds
    // nothing. The outer parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(edited.importedFiscalFields(),
              (QSet<QString>{QStringLiteral("ncm"), QStringLiteral("icms_rate"),
                             QStringLiteral("icms_mod_bc")}));

    // Passing the set itself replaces it, here with nothing, instead of adding to it.
    const Product replaced = imported.copyWith({.importedFiscalFields = std::nullopt});
    EXPECT_EQ(replaced.importedFiscalFields(), std::nullopt);
}

// Two products can be equal while differing in these four fields, so code that looks for changes
// with == will not notice an edit to them.
TEST(ProductTest, EqualityIgnoresCodeCostCategoryAndImportedSet)
{
    const Product base(sampleProductFields());
    struct Row
    {
        const char *name;
        ProductChanges changes;
        bool equal;
    };
    // Each row changes a single field of the base, so a wrong result points at the field that
    // equality wrongly includes or leaves out.
    const Row rows[] = {
        {"code", {.code = QStringLiteral("99")}, true},
        {"cost price", {.costPrice = 1}, true},
        {"category", {.category = QStringLiteral("Outra")}, true},
        {"imported set", {.importedFiscalFields = QSet<QString>{QStringLiteral("ncm")}}, true},
        {"price", {.price = 26}, false},
        {"wholesale price", {.wholesalePrice = 20.0}, false},
        {"unit", {.unit = QStringLiteral("KG")}, false},
        {"a fiscal field", {.ibscbsCclasstrib = QStringLiteral("000001")}, false},
        {"sync state", {.syncStatus = QStringLiteral("pending_update")}, false},
        {"production ticket", {.printProductionOrder = true}, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const Product other = base.copyWith(row.changes);
        // The result of == is compared with a flag so that one loop can cover both equal and
        // unequal rows.
        EXPECT_EQ(base == other, row.equal);
        // Equal products must have equal hashes. Unequal ones may collide by chance, so nothing is
        // asserted about their hashes.
        if (row.equal) {
            EXPECT_EQ(qHash(base), qHash(other));
        }
    }
    // -0.0 and 0.0 compare equal but have different bits. A hash taken from the raw bits would
    // break the rule that equal keys hash alike.
    ProductFields negativeZero = sampleProductFields();
    negativeZero.stock = -0.0;
    ProductFields zero = sampleProductFields();
    zero.stock = 0.0;
    EXPECT_EQ(Product(negativeZero), Product(zero));
    EXPECT_EQ(qHash(Product(negativeZero)), qHash(Product(zero)));

    QHash<Product, int> lines;
    lines.insert(base, 1);
    // The key differs just in its code, so it equals the first and replaces that entry's value;
    // the hash keeps one line, not two.
    lines.insert(base.copyWith({.code = QStringLiteral("77")}), 2);
    EXPECT_EQ(lines.size(), 1);
}

// Whole reals keep one decimal, so 12 prints as 12.0, while 0.125 appears in full without
// rounding.
TEST(ProductTest, TextFormShowsRealsWithAPoint)
{
    ProductFields fields = sampleProductFields();
    fields.price = 12;
    fields.stock = 0.125;
    EXPECT_EQ(
        Product(fields).toString(),
        QStringLiteral("Product(id: p-1, name: Arroz 5kg, barcode: 7891234567890, price: 12.0, "
                       "unit: UN, stock: 0.125, stockMin: 2.0, syncStatus: synced, "
                       "isActive: true)"));
}

// Both parsers fall back to a default on text they do not know and do not fail: un for units,
// synced for sync states.
TEST(ProductTest, UnitAndSyncStateAreReadFromTheirStoredTexts)
{
    struct UnitRow
    {
        const char *text;
        ProductUnit unit;
    };
    // Case is ignored but blanks are not trimmed, so "kg" is recognised while " KG" falls back to
    // un, as the unknown "CX" does.
    for (const UnitRow &row : {UnitRow{"kg", ProductUnit::kg}, UnitRow{"PCT", ProductUnit::pct},
                               UnitRow{"l", ProductUnit::l}, UnitRow{" KG", ProductUnit::un},
                               UnitRow{"CX", ProductUnit::un}}) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(productUnitFromString(QString::fromUtf8(row.text)), row.unit);
    }
    EXPECT_FALSE(productUnitIsFractional(ProductUnit::pct));
    EXPECT_TRUE(productUnitIsFractional(ProductUnit::g));

    struct StatusRow
    {
        const char *text;
        ProductSyncStatus status;
    };
    // Unlike units, these texts are case-sensitive: "PENDING_UPDATE" is not recognised and becomes
    // synced, which loses the pending state.
    for (const StatusRow &row : {StatusRow{"pending_create", ProductSyncStatus::pendingCreate},
                                 StatusRow{"pending_delete", ProductSyncStatus::pendingDelete},
                                 StatusRow{"PENDING_UPDATE", ProductSyncStatus::synced},
                                 StatusRow{"", ProductSyncStatus::synced}}) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(productSyncStatusFromString(QString::fromUtf8(row.text)), row.status);
    }
    // Writing must give the exact lower-case text that the parser accepts, or the state would not
    // survive being stored and read back.
    EXPECT_EQ(productSyncStatusText(ProductSyncStatus::pendingUpdate),
              QStringLiteral("pending_update"));
}

} // namespace
} // namespace pellacorda
