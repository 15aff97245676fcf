/*
 * Checks the tax rules, which are static functions over product fields and a regime number (CRT).
 * The fault table starts each row from one valid product, changes a few fields and compares the
 * complete list of field and message pairs, so an extra, missing or reordered message fails. The
 * other tests cover the throwing variant, the code table and field policy of each regime, and the
 * reduction of stored texts to a bare code.
 */
#include "features/catalog/domain/product_tax_rules.h"

#include "features/catalog/domain/product.h"
#include "support/failure_of.h"
#include "support/product_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace pellacorda {
namespace {

// The valid base case: CRT 1, CSOSN 102, origin 0, no own ICMS, IBS/CBS 000 / 000001.
ProductFields validTaxFields()
{
    // Tax fields not set here keep the sample's values, so a change to the sample can alter which
    // faults the rows below report.
    ProductFields fields = sampleProductFields();
    fields.icmsCst = QStringLiteral("102");
    fields.icmsOrigin = QStringLiteral("0");
    fields.icmsCreditRate = 0;
    fields.ibscbsCst = QStringLiteral("000");
    fields.ibscbsCclasstrib = QStringLiteral("000001");
    return fields;
}

QStringList codesOf(const QList<TaxCodeOption> &options)
{
    QStringList codes;
    for (const TaxCodeOption &option : options)
        codes.append(option.code);
    return codes;
}

TEST(ProductTaxRulesTest, FiscalFaultsAreKeyedByFieldInTheOrderFirstWritten)
{
    struct Row
    {
        const char *name;
        int crt;
        std::function<void(ProductFields &)> change;
        TaxFieldMessages messages;
    };
    // Some rows hold a second fault that must stay silent. CSOSN 101 under CRT 4 is reported as an
    // invalid code, without a word on the rate of 18 that comes with it. CRT 0 stops at the regime
    // message although the NCM "1" is wrong too, and CRT 5 is refused in the same way with valid
    // fields.
    const Row rows[] = {
        {"the base case is valid", 1, [](ProductFields &) {}, {}},
        {"own rate on a code without own ICMS",
         1,
         [](ProductFields &f) { f.icmsAliq = 18; },
         {{QStringLiteral("icms_rate"),
           QStringLiteral(
               "Este código não utiliza os campos de ICMS próprio ad valorem deste cadastro.")}}},
        {"101 needs a credit rate",
         1,
         [](ProductFields &f) { f.icmsCst = QStringLiteral("101"); },
         {{QStringLiteral("icms_credit_rate"),
           QStringLiteral("Informe a alíquota de crédito do Simples Nacional maior que zero.")}}},
        {"101 is not offered to MEI, so no policy checks run",
         4,
         [](ProductFields &f) { f.icmsCst = QStringLiteral("101"), f.icmsAliq = 18; },
         {{QStringLiteral("icms_cst"),
           QStringLiteral("Selecione um código CSOSN válido para o CRT 4.")}}},
        {"cst 20 without a reduction",
         3,
         [](ProductFields &f) {
             // Rate, base and modality are filled in so that the reduction is the one thing left
             // to report.
             f.icmsCst = QStringLiteral("20"), f.icmsAliq = 12, f.icmsBasePercentage = 100,
             f.icmsModBc = QStringLiteral("3");
         },
         {{QStringLiteral("icms_reduction_bc"),
           QStringLiteral("Informe redução de BC maior que zero para CST 20.")}}},
        {"base percentage above 100",
         2,
         [](ProductFields &f) {
             f.icmsCst = QStringLiteral("00"), f.icmsAliq = 12, f.icmsModBc = QStringLiteral("3"),
             f.icmsBasePercentage = 150;
         },
         {{QStringLiteral("icms_base_percentage"),
           QStringLiteral("Percentual de base deve ser um percentual entre 0 e 100.")}}},
        {"negative base percentage: the later message takes the first place",
         2,
         [](ProductFields &f) {
             // A base of -5 is outside 0 to 100 and also not above zero, yet the field appears
             // once: messages are keyed by field, and the second one replaces the first. The 150
             // in the row above fails the range alone and so keeps the range message.
             f.icmsCst = QStringLiteral("00"), f.icmsAliq = 12, f.icmsModBc = QStringLiteral("3"),
             f.icmsBasePercentage = -5, f.ncm = QStringLiteral("123");
         },
         {{QStringLiteral("ncm"), QStringLiteral("NCM deve conter 8 dígitos.")},
          {QStringLiteral("icms_base_percentage"),
           QStringLiteral("Informe um percentual de base maior que zero.")}}},
        {"own ICMS asks for modality, base and rate",
         1,
         [](ProductFields &f) { f.icmsCst = QStringLiteral("900"); },
         {{QStringLiteral("icms_mod_bc"),
           QStringLiteral("Selecione a modalidade da base de cálculo.")},
          {QStringLiteral("icms_base_percentage"),
           QStringLiteral("Informe um percentual de base maior que zero.")}}},
        {"credit rate on a code without credit",
         3,
         [](ProductFields &f) { f.icmsCst = QStringLiteral("40"), f.icmsCreditRate = 2; },
         {{QStringLiteral("icms_credit_rate"),
           QStringLiteral("Este código não utiliza alíquota de crédito do Simples Nacional.")}}},
        {"rate that is not a number fails the range only",
         2,
         [](ProductFields &f) {
             // Ordered comparisons with NaN are false, so a test of the form "below 0 or above
             // 100" would accept it. The expected range message pins down that the rate must be
             // proven to lie inside the range.
             f.icmsCst = QStringLiteral("00"), f.icmsModBc = QStringLiteral("0"),
             f.icmsBasePercentage = 100, f.icmsAliq = std::nan("");
         },
         {{QStringLiteral("icms_rate"),
           QStringLiteral("Alíquota ICMS deve ser um percentual entre 0 e 100.")}}},
        {"unsupported regime",
         0,
         [](ProductFields &f) { f.ncm = QStringLiteral("1"); },
         {{QStringLiteral("crt"),
           QStringLiteral(
               "Configure um emitente ativo com CRT válido antes de alterar a tributação.")}}},
        {"regime 5",
         5,
         [](ProductFields &) {},
         {{QStringLiteral("crt"),
           QStringLiteral(
               "Configure um emitente ativo com CRT válido antes de alterar a tributação.")}}},
        {"origin missing",
         1,
         [](ProductFields &f) { f.icmsOrigin.reset(); },
         {{QStringLiteral("icms_origin"),
           QStringLiteral("Selecione a origem da mercadoria (0 a 8).")}}},
        {"cfop of three digits and ibs rate above 100",
         1,
         [](ProductFields &f) { f.cfop = QStringLiteral("510"), f.ibsAliq = 101; },
         {{QStringLiteral("cfop"), QStringLiteral("CFOP deve conter 4 dígitos.")},
          {QStringLiteral("ibs_rate"),
           QStringLiteral("Alíquota IBS UF deve ser um percentual entre 0 e 100.")}}},
        {"ibs/cbs cst 200 without a classification",
         1,
         [](ProductFields &f) { f.ibscbsCst = QStringLiteral("200"), f.ibscbsCclasstrib.reset(); },
         {{QStringLiteral("ibscbs_cclasstrib"),
           QStringLiteral("cClassTrib deve conter 6 dígitos.")}}},
        {"classification of another cst",
         1,
         [](ProductFields &f) {
             // The classification has its six digits, so the format passes; it is refused because
             // it begins with 220 while the selected CST is 200.
             f.ibscbsCst = QStringLiteral("200"), f.ibscbsCclasstrib = QStringLiteral("220001");
         },
         {{QStringLiteral("ibscbs_cclasstrib"),
           QStringLiteral("cClassTrib deve ser compatível com o CST IBS/CBS selecionado.")}}},
        {"no ibs/cbs data at all",
         1,
         [](ProductFields &f) { f.ibscbsCst.reset(), f.ibscbsCclasstrib.reset(); },
         {{QStringLiteral("ibscbs_cst"),
           QStringLiteral("Selecione um CST IBS/CBS válido de 3 dígitos.")},
          {QStringLiteral("ibscbs_cclasstrib"),
           QStringLiteral("cClassTrib deve conter 6 dígitos.")}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Built anew for each row, so that no change carries over to the next.
        ProductFields fields = validTaxFields();
        row.change(fields);
        EXPECT_EQ(ProductTaxRules::validate(Product(fields), row.crt), row.messages);
    }
}

TEST(ProductTaxRulesTest, ValidateOrThrowReportsTheFirstFault)
{
    ProductFields fields = validTaxFields();
    // Three faults at once: a CST code under CRT 1, no origin and a short NCM. The exception
    // carries the message about the code, the first in the list.
    fields.icmsCst = QStringLiteral("00");
    fields.icmsOrigin.reset();
    fields.ncm = QStringLiteral("12");
    EXPECT_EQ(failureOf([&] { ProductTaxRules::validateOrThrow(Product(fields), 1); }),
              QStringLiteral("FormatError: Selecione um código CSOSN válido para o CRT 1."));
    // For a valid product nothing is thrown, and failureOf gives an empty text.
    EXPECT_EQ(failureOf([] { ProductTaxRules::validateOrThrow(Product(validTaxFields()), 1); }),
              QString());
}

TEST(ProductTaxRulesTest, EachRegimeOffersItsCodeTableAndFieldPolicy)
{
    EXPECT_EQ(codesOf(ProductTaxRules::icmsCodes(1)),
              QStringList({"101", "102", "103", "201", "202", "203", "300", "400", "500", "900"}));
    // Regimes 2 and 3 offer CST codes, 1 and 4 CSOSN codes; an unsupported regime gets an empty
    // list instead of an error.
    EXPECT_EQ(codesOf(ProductTaxRules::icmsCodes(2)), codesOf(ProductTaxRules::cstOptions()));
    EXPECT_EQ(codesOf(ProductTaxRules::icmsCodes(3)).join(u' '),
              QStringLiteral("00 02 10 15 20 30 40 41 50 51 53 60 61 70 90"));
    EXPECT_TRUE(ProductTaxRules::icmsCodes(0).isEmpty());
    EXPECT_EQ(ProductTaxRules::icmsCodeFamily(4), QStringLiteral("CSOSN"));
    EXPECT_EQ(ProductTaxRules::icmsCodeFamily(2), QStringLiteral("CST"));

    // Regime 4 offers four of the ten CSOSN codes, and the whole display text is compared because
    // the NFC-e mark depends on the regime: 400 goes without it here but carries it in the general
    // table checked below.
    QStringList meiRows;
    for (const TaxCodeOption &option : ProductTaxRules::icmsCodes(4))
        meiRows.append(option.displayText());
    EXPECT_EQ(meiRows,
              QStringList({QStringLiteral("102 - Tributada pelo Simples Nacional sem permissão de "
                                          "crédito • NFC-e"),
                           QStringLiteral("300 - Imune • NFC-e"),
                           QStringLiteral("400 - Não tributada pelo Simples Nacional"),
                           QStringLiteral("900 - Outros")}));
    EXPECT_EQ(ProductTaxRules::csosnOptions().at(7).displayText(),
              QStringLiteral("400 - Não tributada pelo Simples Nacional • NFC-e"));
    EXPECT_EQ(ProductTaxRules::ibscbsCstOptions().size(), 18);
    EXPECT_EQ(ProductTaxRules::originOptions().at(3).description,
              QStringLiteral("Nacional — conteúdo de importação superior a 40% e até 70%"));
    EXPECT_EQ(ProductTaxRules::baseModalityOptions().at(2).description,
              QStringLiteral("Preço tabelado máximo (valor)"));

    struct Row
    {
        int crt;
        const char *code;
        IcmsFieldPolicy policy;
    };
    // Flags not named in a policy are false, so {} means that the code uses none of these fields.
    // That is also the answer for a code the regime does not offer: 101 under CRT 4, 900 under CRT
    // 3, and 00 under the unsupported CRT 7.
    const Row rows[] = {
        {1, "900", {.usesOwnIcms = true, .usesSimplesCredit = true}},
        {1, "101", {.usesSimplesCredit = true}},
        {1, "102", {}},
        {4, "900", {.usesOwnIcms = true, .usesSimplesCredit = true}},
        {4, "101", {}},
        {3, "20", {.usesOwnIcms = true, .usesReduction = true}},
        {2, "51", {.usesOwnIcms = true}},
        {2, "40", {}},
        {3, "900", {}},
        {7, "00", {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::to_string(row.crt) + " " + row.code);
        EXPECT_EQ(ProductTaxRules::fieldsFor(row.crt, QString::fromUtf8(row.code)), row.policy);
    }
}

TEST(ProductTaxRulesTest, OldCodeWithDescriptionIsReducedToTheCode)
{
    struct Row
    {
        const char *text;
        const char *code;
    };
    // A code is cut out when two or three digits are followed by a dash and a description, with or
    // without spaces around the dash. Other texts are just trimmed: "1020 - x" has four digits,
    // and "102 - " has no description, so it ends as "102 -".
    const Row rows[] = {
        {"102 - Tributada pelo Simples Nacional sem permissão de crédito", "102"},
        {"  20-Com redução ", "20"},
        {"102", "102"},
        {" 102 ", "102"},
        {"1020 - x", "1020 - x"},
        {"102 - ", "102 -"},
        {"", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(ProductTaxRules::normalizeIcmsCode(QString::fromUtf8(row.text)),
                  QString::fromUtf8(row.code));
    }
}

} // namespace
} // namespace pellacorda
