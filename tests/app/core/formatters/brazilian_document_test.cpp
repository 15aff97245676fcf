/*
 * Exercises the handling of CPF and CNPJ texts from raw input to the message a form shows.
 * Normalizing strips the mask; formatting puts one on, even for partial input; the validity checks
 * and the validation message accept masked and bare texts alike. A CNPJ may contain letters and
 * has its check digits verified, whereas a CPF is judged by its eleven digits alone.
 */
#include "core/formatters/brazilian_document.h"

#include <gtest/gtest.h>

#include <optional>

namespace pellacorda {
namespace {

TEST(BrazilianDocumentTest, NormalizeKeepsUpperCaseCharactersWithoutSeparators)
{
    struct Row
    {
        const char *name;
        QString text;
        QString normalized;
    };
    // Only separators and blanks go. The asterisk stays, so that a foreign character remains
    // visible to later checks and is not silently lost.
    const Row rows[] = {
        {"masked CPF", QStringLiteral("123.456.789-09"), QStringLiteral("12345678909")},
        {"bare CPF", QStringLiteral("12345678909"), QStringLiteral("12345678909")},
        {"lower-case CNPJ with separators and blanks", QStringLiteral(" 12.abc.345/01de-35 \t"),
         QStringLiteral("12ABC34501DE35")},
        {"other characters stay", QStringLiteral("12*3"), QStringLiteral("12*3")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(BrazilianDocument::normalize(row.text), row.normalized);
    }
}

TEST(BrazilianDocumentTest, FormatBuildsTheMaskAsTheTextGrows)
{
    struct Row
    {
        const char *name;
        QString text;
        // true asks for a CNPJ, false for a CPF, and no value lets the text decide.
        std::optional<bool> cnpj;
        QString formatted;
    };
    // Without a requested kind, up to eleven digits take the CPF mask, and a letter or a twelfth
    // digit switches to the CNPJ mask. Groups are cut at 3, 6 and 9 characters for a CPF and at 2,
    // 5, 8 and 12 for a CNPJ. Surplus characters stay in the last group: 1122233300018199 ends in
    // -8199.
    const Row rows[] = {
        {"empty", QString(), std::nullopt, QString()},
        {"three digits stand alone", QStringLiteral("123"), std::nullopt, QStringLiteral("123")},
        {"a fourth digit brings the dot", QStringLiteral("1234"), std::nullopt,
         QStringLiteral("123.4")},
        {"eleven digits are a CPF", QStringLiteral("12345678909"), std::nullopt,
         QStringLiteral("123.456.789-09")},
        {"eleven characters with a letter are a CNPJ so far", QStringLiteral("12ABC345010"),
         std::nullopt, QStringLiteral("12.ABC.345/010")},
        {"twelve digits are a CNPJ", QStringLiteral("112223330001"), std::nullopt,
         QStringLiteral("11.222.333/0001")},
        {"a full alphanumeric CNPJ", QStringLiteral("12abc34501de35"), std::nullopt,
         QStringLiteral("12.ABC.345/01DE-35")},
        {"a CNPJ asked for with few digits", QStringLiteral("1122"), true, QStringLiteral("11.22")},
        {"a CPF asked for with a twelfth digit", QStringLiteral("123456789091"), false,
         QStringLiteral("123.456.789-091")},
        {"a CNPJ beyond fourteen keeps the rest", QStringLiteral("1122233300018199"), true,
         QStringLiteral("11.222.333/0001-8199")},
        {"an asterisk leaves the input untouched", QStringLiteral("12.3*"), std::nullopt,
         QStringLiteral("12.3*")},
        {"an accented letter leaves the input untouched", QStringLiteral("12é"), std::nullopt,
         QStringLiteral("12é")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(BrazilianDocument::format(row.text, row.cnpj), row.formatted);
    }
}

TEST(BrazilianDocumentTest, ValidatesCnpjCheckDigitsAndTakesAnyElevenDigitCpf)
{
    struct Row
    {
        const char *name;
        QString text;
        bool validCnpj;
        bool validDocument;
    };
    // For 112223330001 the weights 5,4,3,2,9,8,7,6,5,4,3,2 sum to 102; 102 mod 11 is 3, so the
    // first check digit is 11 - 3 = 8. With that 8 included, the second sum is 120, the remainder
    // 10 and the digit 1, giving 81. A letter enters the sum by its code, A being 65 - 48 = 17.
    // Fourteen zeros sum to 0 and would pass, hence the separate rule against one repeated
    // character.
    const Row rows[] = {
        {"numeric CNPJ", QStringLiteral("11.222.333/0001-81"), true, true},
        {"alphanumeric CNPJ: letters count as their code minus 48",
         QStringLiteral("12.ABC.345/01DE-35"), true, true},
        {"the same CNPJ in lower case", QStringLiteral("12abc34501de35"), true, true},
        {"wrong first check digit", QStringLiteral("11222333000191"), false, false},
        {"wrong second check digit", QStringLiteral("11222333000182"), false, false},
        {"fourteen zeros pass the digits but repeat one digit", QStringLiteral("00000000000000"),
         false, false},
        {"fourteen ones", QStringLiteral("11111111111111"), false, false},
        {"letters where the check digits go", QStringLiteral("112223330001AB"), false, false},
        {"fourteen equal letters", QStringLiteral("AAAAAAAAAAAAAA"), false, false},
        {"thirteen characters", QStringLiteral("1122233300018"), false, false},
        {"CPF with wrong check digits", QStringLiteral("123.456.789-00"), false, true},
        {"CPF of one repeated digit", QStringLiteral("11111111111"), false, true},
        {"ten digits", QStringLiteral("1234567890"), false, false},
        {"eleven characters with a letter", QStringLiteral("1234567890A"), false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(BrazilianDocument::isValidCnpj(row.text), row.validCnpj);
        EXPECT_EQ(BrazilianDocument::isValidDocument(row.text), row.validDocument);
    }
}

TEST(BrazilianDocumentTest, ValidationMessageNamesWhatIsWrong)
{
    const QString cnpjMessage =
        QStringLiteral("CNPJ inválido. Confira os 14 caracteres e os dígitos verificadores.");
    const QString cpfMessage = QStringLiteral("CPF deve conter 11 números.");
    const QString eitherMessage =
        QStringLiteral("Informe um CPF com 11 números ou um CNPJ válido.");
    struct Row
    {
        const char *name;
        QString text;
        std::optional<bool> cnpj;
        // Matters only when nothing is left after normalizing; a filled field is judged the same
        // way with either value.
        bool required;
        // No value means the text is accepted.
        std::optional<QString> message;
    };
    // The separators .-/ count as empty, so a required field asks for the document and does not
    // complain about the CPF. When a kind is requested, a valid document of the other kind is
    // refused with the message of the requested one.
    const Row rows[] = {
        {"empty and optional", QString(), std::nullopt, false, std::nullopt},
        {"blanks and required", QStringLiteral("   "), std::nullopt, true,
         QStringLiteral("Informe o documento.")},
        {"separators only and required", QStringLiteral(".-/"), false, true,
         QStringLiteral("Informe o documento.")},
        {"a CPF with wrong check digits is accepted", QStringLiteral("123.456.789-00"), false,
         false, std::nullopt},
        {"a CPF of ten digits", QStringLiteral("123.456.789-0"), false, false, cpfMessage},
        {"a valid CNPJ in a CPF field", QStringLiteral("11222333000181"), false, false, cpfMessage},
        {"a valid CNPJ", QStringLiteral("11.222.333/0001-81"), true, true, std::nullopt},
        {"a CNPJ with a wrong digit", QStringLiteral("11.222.333/0001-82"), true, false,
         cnpjMessage},
        {"a CPF in a CNPJ field", QStringLiteral("12345678909"), true, false, cnpjMessage},
        {"either: a CPF", QStringLiteral("12345678909"), std::nullopt, false, std::nullopt},
        {"either: an alphanumeric CNPJ", QStringLiteral("12ABC34501DE35"), std::nullopt, false,
         std::nullopt},
        {"either: twelve digits", QStringLiteral("123456789012"), std::nullopt, false,
         eitherMessage},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(BrazilianDocument::validationMessage(row.text, row.cnpj, row.required),
                  row.message);
    }
}

} // namespace
} // namespace pellacorda
