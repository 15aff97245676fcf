/*
 * Exercises the rules for single product values: quantities, codes, search text and the IBS/CBS
 * classification. Typed quantities pass through a format check and then through the same unit and
 * sign rules as numeric ones; a further function turns quantities into whole thousandths. Most
 * rules report a failure by throwing, but the code check returns its message. Expected texts are
 * exact, so a change of wording in a rule must be repeated here.
 */
#include "features/catalog/domain/product_value_rules.h"

#include "features/catalog/domain/product.h"
#include "support/failure_of.h"
#include "support/product_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pellacorda {
namespace {

const QString threeDecimals =
    QStringLiteral("FormatError: Informe uma quantidade com até 3 casas decimais.");
const QString noFractions =
    QStringLiteral("FormatError: Este produto não aceita quantidades fracionadas.");
// Used when zero is allowed but negatives are not; when zero is refused as well, the message below
// applies instead.
const QString notNegative = QStringLiteral("FormatError: A quantidade não pode ser negativa.");
const QString aboveZero = QStringLiteral("FormatError: A quantidade deve ser maior que zero.");
const QString unknownUnit = QStringLiteral("FormatError: Unidade de medida inválida.");
const QString notFinite = QStringLiteral("FormatError: Informe uma quantidade numérica finita.");
const QString tooLarge =
    QStringLiteral("FormatError: Quantidade excede o limite numérico suportado.");
// The options of a stock field, where any balance may be typed.
const ProductQuantityOptions anySign = {.allowZero = true, .allowNegative = true};
// One message covers every malformed number: letters, an exponent, a lone sign, empty text and
// misplaced separators.
const QString badSeparator =
    QStringLiteral("FormatError: Informe uma quantidade válida, usando ponto ou vírgula decimal.");

// Covers numeric quantities. With empty options neither zero nor a negative amount is accepted.
TEST(ProductValueRulesTest, QuantityIsCheckedAgainstItsUnitAndSign)
{
    struct Row
    {
        const char *name;
        const char *unit;
        double quantity;
        ProductQuantityOptions options;
        QString failure;
    };
    const double infinity = std::numeric_limits<double>::infinity();
    // A small tolerance divides noise from real digits: 0.1 + 0.2 is about 0.30000000000000004 and
    // passes, while 1.0005 has a true fourth decimal and fails. The upper limit comes from doubles
    // counting integers exactly up to 2^53, about 9007199254740992: 9007199254740 gives
    // 9007199254740000 thousandths and fits, and one more gives 9007199254741000 and does not.
    const Row rows[] = {
        {"three decimals in kilograms pass", "kg", 1.125, {}, {}},
        {"a fourth decimal fails", "kg", 1.0005, {}, threeDecimals},
        {"float noise below the tolerance passes", "L", 0.1 + 0.2, {}, {}},
        {"whole pieces pass", "UN", 3, {}, {}},
        {"a fraction of a piece fails", "UN", 2.5, {}, noFractions},
        {"packs are whole too", "PCT", 0.5, {}, noFractions},
        {"an unknown unit fails", "CX", 1, {}, unknownUnit},
        {"the unit is trimmed and upper-cased", " kg ", 0.5, {}, {}},
        {"zero passes when allowed", "UN", 0, {.allowZero = true}, {}},
        {"zero fails by default", "UN", 0, {}, aboveZero},
        {"negative with zero allowed names the sign", "UN", -1, {.allowZero = true}, notNegative},
        {"negative by default asks for more than zero", "KG", -1, {}, aboveZero},
        {"negative passes when allowed", "KG", -1.5, anySign, {}},
        {"not a number", "KG", std::nan(""), {}, notFinite},
        {"infinite", "KG", infinity, {.allowNegative = true}, notFinite},
        {"beyond whole thousandths", "UN", 9007199254741.0, {}, tooLarge},
        {"the largest whole thousandths pass", "UN", 9007199254740.0, {}, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(failureOf([&] {
                      validateProductQuantity(QString::fromUtf8(row.unit), row.quantity,
                                              row.options);
                  }),
                  row.failure);
    }
}

// The text is judged by its form first, and the unit and sign rules apply to the parsed number
// afterwards.
TEST(ProductValueRulesTest, TypedQuantityIsParsedWithPointOrComma)
{
    // Rows that expect a failure carry the value 0, which is what the variable holds when nothing
    // is assigned.
    struct Row
    {
        const char *name;
        const char *text;
        const char *unit;
        ProductQuantityOptions options;
        double value;
        QString failure;
    };
    // "1,2345" gets the message about decimals, since its form is otherwise good. "1.234,5" is
    // refused outright and not read as one thousand two hundred and thirty-four and a half:
    // thousands separators are not supported.
    const Row rows[] = {
        {"comma decimal", "2,5", "KG", {}, 2.5, {}},
        {"point decimal", "2.5", "KG", {}, 2.5, {}},
        {"leading comma", ",5", "KG", {}, 0.5, {}},
        {"leading point", ".25", "KG", {}, 0.25, {}},
        {"surrounding blanks", "  3 ", "UN", {}, 3, {}},
        {"negative when allowed", "-1,125", "KG", anySign, -1.125, {}},
        {"four decimals fail before parsing", "1,2345", "KG", {}, 0, threeDecimals},
        {"thousands separator", "1.234,5", "KG", {}, 0, badSeparator},
        {"trailing separator", "5.", "KG", {}, 0, badSeparator},
        {"two separators", "1,2,3", "KG", {}, 0, badSeparator},
        {"letters", "2kg", "KG", {}, 0, badSeparator},
        {"empty", "", "KG", {}, 0, badSeparator},
        {"sign alone", "-", "KG", {}, 0, badSeparator},
        {"exponent", "1e3", "KG", {}, 0, badSeparator},
        {"the unit rules still apply", "1,5", "UN", {}, 0, noFractions},
        {"the sign rules still apply", "-2", "UN", {}, 0, aboveZero},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // If the parser throws, the assignment does not happen and this 0 remains, so the check
        // after the call holds for failing rows too.
        double value = 0;
        EXPECT_EQ(failureOf([&] {
                      value = parseProductQuantity(QString::fromUtf8(row.text),
                                                   QString::fromUtf8(row.unit), row.options);
                  }),
                  row.failure);
        EXPECT_EQ(value, row.value);
    }
}

TEST(ProductValueRulesTest, QuantityBecomesWholeThousandthsAndShortText)
{
    EXPECT_EQ(productQuantityMillis(0.1 + 0.2), 300);
    EXPECT_EQ(productQuantityMillis(-2.5), -2500);
    // In doubles, 1.001 * 1000 is slightly below 1001, so cutting off the fraction would give
    // 1000; the result has to be rounded.
    EXPECT_EQ(productQuantityMillis(1.001), 1001);
    // The same message covers too many decimals (1.0004 is 1000.4 thousandths), NaN, and amounts
    // too large: 1e13 would need 1e16 thousandths.
    const QString outOfRange =
        QStringLiteral("FormatError: Quantidade fora da precisão ou limite suportado.");
    EXPECT_EQ(failureOf([] { productQuantityMillis(1.0004); }), outOfRange);
    EXPECT_EQ(failureOf([] { productQuantityMillis(std::nan("")); }), outOfRange);
    EXPECT_EQ(failureOf([] { productQuantityMillis(1e13); }), outOfRange);

    struct Row
    {
        double quantity;
        const char *text;
    };
    // Formatting does not round to three decimals: the noise in 0.1 + 0.2 is shown in full. Whole
    // numbers have no decimal part, so 2 gives "2", unlike the "2.0" style of the product's text
    // form.
    for (const Row &row : {Row{2, "2"}, Row{1.5, "1.5"}, Row{0.125, "0.125"}, Row{-3, "-3"},
                           Row{0.1 + 0.2, "0.30000000000000004"}}) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(formatProductQuantity(row.quantity), QString::fromUtf8(row.text));
    }
}

// The message is returned and not thrown, so it has no error type in front of it; no value means
// the code is valid. An empty code is valid because a product may go without one.
TEST(ProductValueRulesTest, ProductCodeAllowsUpperCaseLettersDigitsPointAndHyphen)
{
    const QString message = QStringLiteral(
        "Use até 15 caracteres: letras maiúsculas sem acento, números, hífen e ponto.");
    struct Row
    {
        const char *code;
        bool valid;
    };
    // The limit is tested on both sides, with 15 characters accepted and 16 refused.
    const Row rows[] = {
        {"", true},
        {"A1-2.3", true},
        {"123456789012345", true},
        {"1234567890123456", false},
        {"a1", false},
        {"AÇ", false},
        {"A 1", false},
        {"A_1", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.code);
        const std::optional<QString> result = validateProductCode(QString::fromUtf8(row.code));
        EXPECT_EQ(result, row.valid ? std::nullopt : std::optional<QString>(message));
    }
    // A null string is treated like an empty one.
    EXPECT_EQ(validateProductCode(QString()), std::nullopt);
}

// Numeric codes are ordered by value, so 2 comes before 10, which a plain text comparison would
// reverse.
TEST(ProductValueRulesTest, CodesSortNumbersFirstThenTextsThenProductsWithoutCode)
{
    // The id doubles as a label for reading the resulting order and as the tie-breaker between
    // equal codes.
    const auto product = [](const char *id, const char *code) {
        ProductFields fields = sampleProductFields();
        fields.id = QString::fromUtf8(id);
        fields.code = QString::fromUtf8(code);
        return Product(fields);
    };
    std::vector<Product> products = {
        product("a", "2"),
        product("b", "10"),
        product("c", "A1"),
        product("d", ""),
        product("e", "010"),
        product("f", " b2 "),
        product("g", "99999999999999999999"),
        product("h", "10"),
    };
    // std::sort needs a consistent strict ordering, and the test for a result below zero supplies
    // it from the three-way comparison.
    std::sort(products.begin(), products.end(),
              [](const Product &x, const Product &y) { return compareProductCodes(x, y) < 0; });
    QStringList order;
    for (const Product &p : products)
        order.append(p.id());
    // 010 and 10 are the same number, then compare as texts; equal codes fall back to the ids;
    // " b2 " is compared as "B2"; a code beyond 64 bits still sorts as a number.
    EXPECT_EQ(order.join(u','), QStringLiteral("a,e,b,h,g,c,f,d"));

    // Two products without a code are still ordered by id; zero comes back below, where both code
    // and id are the same.
    EXPECT_EQ(compareProductCodes(product("x", ""), product("y", "")), -1);
    EXPECT_EQ(compareProductCodes(product("x", "7"), product("x", "7")), 0);
}

// The key is meant for comparing, so different spellings such as "AÇÚCAR" and "acucar" must give
// the same text.
TEST(ProductValueRulesTest, SearchKeyFoldsAccentsCaseAndOuterBlanks)
{
    struct Row
    {
        const char *name;
        const char *text;
        const char *key;
    };
    // Lower-casing comes before folding, so the capital Ÿ ends as y. Letters with no fold are
    // still lowered: Œ becomes œ, not oe. Accents written as separate combining marks are dropped,
    // which makes both ways of encoding "café" match. Outer blanks go, but the two inner ones in
    // "Leite  1,5L" stay.
    const Row rows[] = {
        {"accents, case and blanks", "  Pão de AÇÚCAR ", "pao de acucar"},
        {"slashed o", "Ø", "o"},
        {"sharp s stays", "ß", "ß"},
        {"dotless i", "ı", "i"},
        {"every row of the fold table", "ÀÇĎÈĜĤÌĴĶĹÑÒŔŚŢÙŴÝŹ", "acdeghijklnorstuwyz"},
        {"decomposed accents lose their marks", "Cafe\u0301 na\u0303o", "cafe nao"},
        {"capital i with dot loses the dot", "İ", "i"},
        {"inner blanks, digits and punctuation stay", "Leite  1,5L (Cx.)", "leite  1,5l (cx.)"},
        {"letters outside the table stay", "ǅ Ʃ", "ǆ ʃ"},
        {"capitals lower before they fold", "ŸŒĲĀ", "yœĳa"},
        {"latin beside letters outside the table", " Ação Ǆ", "acao ǆ"},
        {"empty", "", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(normalizeProductSearch(QString::fromUtf8(row.text)), QString::fromUtf8(row.key));
    }
}

// Either value may be missing: a classification alone has just its length checked here, and a CST
// alone is looked up in the table.
TEST(ProductValueRulesTest, IbscbsClassificationMustBelongToItsCst)
{
    struct Row
    {
        const char *name;
        std::optional<QString> classification;
        std::optional<QString> cst;
        QString failure;
    };
    const Row rows[] = {
        {"matching pair", QStringLiteral("200001"), QStringLiteral("200"), {}},
        {"classification of another cst", QStringLiteral("210001"), QStringLiteral("200"),
         QStringLiteral("FormatError: cClassTrib incompatível com o CST IBS/CBS.")},
        {"cst outside the table", std::nullopt, QStringLiteral("999"),
         QStringLiteral("FormatError: CST IBS/CBS inexistente na tabela cadastrada.")},
        {"short classification", QStringLiteral("20001"), std::nullopt,
         QStringLiteral("FormatError: cClassTrib deve conter 6 dígitos.")},
        {"classification alone", QStringLiteral("000001"), std::nullopt, {}},
        {"nothing given", std::nullopt, std::nullopt, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The classification comes first and the CST second. Both have the same type in the rows,
        // so swapping them would still compile.
        EXPECT_EQ(failureOf([&] { validateIbscbsClassification(row.classification, row.cst); }),
                  row.failure);
    }
}

} // namespace
} // namespace pellacorda
