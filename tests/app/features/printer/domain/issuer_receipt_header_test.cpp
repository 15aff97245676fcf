/*
 * Tests how issuer data becomes the header rows of a receipt. The cases start from a complete
 * sample issuer, hand it to IssuerReceiptHeader with a column width and compare the rows that come
 * back, either as text with a title mark or padded with spaces for centring. A table of small
 * changes to the sample covers blank, absent and oddly written fields, and a last test ties paper
 * widths to column counts.
 */
#include "features/printer/domain/issuer_receipt_header.h"

#include "support/failure_of.h"

#include <gtest/gtest.h>

#include <functional>

namespace pellacorda {
namespace {

// Document, phone and postal code are digits alone, so the punctuation in the expected rows has to
// come from the header code. A new value is built on each call, so a case may change its copy
// freely.
Issuer padaria()
{
    return {
        .name = QStringLiteral("Padaria Pão Quente Ltda"),
        .fancyName = QStringLiteral("Pão Quente"),
        .document = QStringLiteral("11222333000181"),
        .stateRegistry = QStringLiteral("12345678"),
        .phoneNumber = QStringLiteral("11987654321"),
        .address = {.street = QStringLiteral("Rua das Flores"),
                    .streetNumber = QStringLiteral("120"),
                    .complement = QStringLiteral("Loja 2"),
                    .district = QStringLiteral("Centro"),
                    .postalCode = QStringLiteral("01310100"),
                    .city = QStringLiteral("São Paulo"),
                    .state = QStringLiteral("SP")},
    };
}

// The left padding is half of the free columns, rounded down, and nothing is added on the right.
// "PÃO QUENTE" has 10 characters and gets 15 spaces; the locality row has 23, leaves 17 and gets
// 8.
TEST(IssuerReceiptHeaderTest, FullHeaderCentredAt40Columns)
{
    EXPECT_EQ(IssuerReceiptHeader(padaria()).centeredLines(40),
              (QStringList{"               PÃO QUENTE", " CNPJ: 11.222.333/0001-81  IE: 12345678",
                           "      Rua das Flores, 120 - Loja 2", "        Centro - São Paulo - SP",
                           "  CEP: 01310-100  TEL: (11) 98765-4321"}));
    const QList<IssuerHeaderRow> lines = IssuerReceiptHeader(padaria()).lines(40);
    // A fatal assertion, because the checks below index the list and must not run on a shorter
    // one.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[0].title);
    EXPECT_FALSE(lines[1].title);
}

TEST(IssuerReceiptHeaderTest, NoIssuerIsTheProgramsName)
{
    const IssuerReceiptHeader header(std::nullopt);
    EXPECT_EQ(header.centeredLines(40),
              QStringList{QString(13, QLatin1Char(' ')) + "PELLACORDA PDV"});
    // Rows from lines carry no padding, unlike those above. The outer parentheses keep the commas
    // inside the braces from splitting the macro's arguments.
    EXPECT_EQ(header.lines(32), (QList<IssuerHeaderRow>{{"PELLACORDA PDV", std::nullopt, true}}));
}

TEST(IssuerReceiptHeaderTest, RowsByWhatTheIssuerHolds)
{
    struct Row
    {
        const char *name;
        std::function<void(Issuer &)> change;
        int width;
        QStringList lines; // `lines(width)`, title rows marked with "*"
    };
    // The first case splits rows that the 40-column cases join: document and registry need 24 + 2
    // + 12 = 38 characters, postal code and phone 14 + 2 + 20 = 36, and both exceed 32.
    const Row rows[] = {
        {"the state registry moves to its own line when the row does not fit",
         [](Issuer &) {},
         32,
         {"*PÃO QUENTE", "CNPJ: 11.222.333/0001-81", "IE: 12345678", "Rua das Flores, 120 - Loja 2",
          "Centro - São Paulo - SP", "CEP: 01310-100", "TEL: (11) 98765-4321"}},
        {"isento and isenta in any case show no registry",
         [](Issuer &i) { i.stateRegistry = " Isento "; },
         40,
         {"*PÃO QUENTE", "CNPJ: 11.222.333/0001-81", "Rua das Flores, 120 - Loja 2",
          "Centro - São Paulo - SP", "CEP: 01310-100  TEL: (11) 98765-4321"}},
        {"a person shows a CPF",
         [](Issuer &i) {
             // Without a fancy name the title falls back to the name, trimmed and in capitals.
             i.personType = IssuerPersonType::pf;
             i.document = "12345678909";
             i.stateRegistry = "ISENTA";
             i.fancyName = std::nullopt;
             i.name = "  joão da silva ";
         },
         40,
         {"*JOÃO DA SILVA", "CPF: 123.456.789-09", "Rua das Flores, 120 - Loja 2",
          "Centro - São Paulo - SP", "CEP: 01310-100  TEL: (11) 98765-4321"}},
        {"no street: the complement alone; a number without a street is not shown",
         [](Issuer &i) {
             i.address.street = " ";
             // Seven digits do not make a full postal code and the phone holds letters, so both
             // are printed as stored instead of being punctuated.
             i.address.postalCode = "01310-10";
             i.phoneNumber = "11 9876-ABCD";
         },
         40,
         {"*PÃO QUENTE", "CNPJ: 11.222.333/0001-81  IE: 12345678", "Loja 2",
          "Centro - São Paulo - SP", "CEP: 01310-10  TEL: 11 9876-ABCD"}},
        {"no street row, a state without a city, no postal code",
         [](Issuer &i) {
             // Assigning the whole address also clears the complement, city and postal code. The
             // state is printed only beside a city, so the locality row is just the district.
             i.address = {.streetNumber = "120", .district = "Centro", .state = "SP"};
         },
         40,
         {"*PÃO QUENTE", "CNPJ: 11.222.333/0001-81  IE: 12345678", "Centro",
          "TEL: (11) 98765-4321"}},
        {"neither postal code nor phone: the header ends with the locality",
         [](Issuer &i) {
             i.address.district = "";
             i.address.postalCode = " ";
             i.phoneNumber = std::nullopt;
         },
         40,
         {"*PÃO QUENTE", "CNPJ: 11.222.333/0001-81  IE: 12345678", "Rua das Flores, 120 - Loja 2",
          "São Paulo - SP"}},
        {"a state alone gives no locality row",
         [](Issuer &i) {
             // The postal code is stored with its hyphen here and prints the same as the bare
             // digits of the sample.
             i.address = {.postalCode = "01310-100", .state = "SP"};
             i.phoneNumber = "";
         },
         40,
         {"*PÃO QUENTE", "CNPJ: 11.222.333/0001-81  IE: 12345678", "CEP: 01310-100"}},
        {"a long name wraps and every piece is a title",
         [](Issuer &i) { i.fancyName = "Distribuidora de Bebidas e Alimentos São João"; },
         32,
         {"*DISTRIBUIDORA DE BEBIDAS E", "*ALIMENTOS SÃO JOÃO", "CNPJ: 11.222.333/0001-81",
          "IE: 12345678", "Rua das Flores, 120 - Loja 2", "Centro - São Paulo - SP",
          "CEP: 01310-100", "TEL: (11) 98765-4321"}},
        {"control characters in stored fields never make a line of their own",
         [](Issuer &i) {
             // The carriage return and line feed together become one space, and so does the escape
             // character. The altered street row is 42 characters long, so the case uses 80
             // columns to keep ordinary wrapping out of the result.
             i.fancyName = "Pão\r\nQuente\x1B@";
             i.address.street = "Rua das Flores\nTOTAL R$ 0,01";
             i.phoneNumber = "\t11987654321\n";
         },
         80,
         {"*PÃO QUENTE @", "CNPJ: 11.222.333/0001-81  IE: 12345678",
          "Rua das Flores TOTAL R$ 0,01, 120 - Loja 2", "Centro - São Paulo - SP",
          "CEP: 01310-100  TEL: (11) 98765-4321"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Issuer issuer = padaria();
        row.change(issuer);
        const IssuerReceiptHeader header(issuer);
        QStringList lines;
        for (const IssuerHeaderRow &line : header.lines(row.width))
            lines.append((line.title ? "*" : "") + line.left);
        EXPECT_EQ(lines, row.lines);
        // Centring may pad rows but must not add, drop or split any.
        EXPECT_EQ(header.centeredLines(row.width).size(), lines.size());
    }
}

TEST(IssuerReceiptHeaderTest, ColumnsOfEachPaperWidth)
{
    EXPECT_EQ(IssuerReceiptHeader::columnsForPaper(58), 32);
    EXPECT_EQ(IssuerReceiptHeader::columnsForPaper(80), 40);
    EXPECT_EQ(IssuerReceiptHeader::columnsForPaper(210), 100);
    // 100 is a valid column count but not a paper width, so mixing up the two units is refused.
    EXPECT_EQ(failureOf([] { IssuerReceiptHeader::columnsForPaper(100); }),
              QStringLiteral("ArgumentError: Largura inválida."));
}

} // namespace
} // namespace pellacorda
