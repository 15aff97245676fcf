/*
 * Runs tables of text through the masking helpers and compares the whole result, so masking too
 * much fails as surely as masking too little. One helper rewrites free text, two shorten a single
 * id or e-mail, one reduces an address to its path and cleaned query, and one folds text into a
 * single bounded line.
 */
#include "core/logging/log_masking.h"

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

// The literals are UTF-8 bytes. The loops decode both sides before comparing, so "Café" is checked
// as text.
struct MaskRow
{
    const char *name;
    const char *input;
    const char *expected;
};

TEST(LogMaskingTest, MaskSensitiveText)
{
    // A JSON key is secret when it contains a secret word, as "senha_admin" does, and just string
    // values are replaced. A masked pair is rewritten whole and loses the space after its colon,
    // while an unmasked "count": 3 keeps it. In form text a secret value ends at "&", "<", ";" or
    // a space, and an empty value stays as it is.
    const MaskRow rows[] = {
        {"address keeps only path and query", "GET https://api.loja.com.br:8443/v1/sales?page=2 ok",
         "GET /v1/sales?page=2 ok"},
        {"bearer in lower case", "authorization: bearer abc.DEF-123_x",
         "authorization: Bearer ***"},
        {"string under access masked, number kept", R"({"access": "tok", "count": 3})",
         R"({"access":"***", "count": 3})"},
        {"key case kept as written", R"({"Password":"x","phone_number":"11"})",
         R"({"Password":"***","phone_number":"***"})"},
        {"non-string values stay", R"({"token": null, "email": 42})",
         R"({"token": null, "email": 42})"},
        {"keys containing secret words",
         R"({"refresh_token":"a","client_secret":"b","senha_admin":"c","x_authorization":"d"})",
         R"({"refresh_token":"***","client_secret":"***","senha_admin":"***","x_authorization":"***"})"},
        {"harmless keys stay", R"({"name":"Café","unit":"UN"})", R"({"name":"Café","unit":"UN"})"},
        {"uuid shortened", "sale 550e8400-e29b-41d4-a716-446655440000 saved",
         "sale 550e...0000 saved"},
        {"email in free text", "login de maria.silva@gmail.com falhou",
         "login de ma***@gmail.com falhou"},
        {"formatted cpf", "cliente 123.456.789-09 criado", "cliente *** criado"},
        {"bare cpf", "cpf 12345678909 ok", "cpf *** ok"},
        {"formatted cnpj", "emitente 12.345.678/0001-95", "emitente ***"},
        {"alphanumeric cnpj", "emitente 12.ABC.345/01DE-35", "emitente ***"},
        {"bare cnpj", "cnpj 12345678000195", "cnpj ***"},
        {"phone with area code", "ligar (11) 98765-4321 hoje", "ligar *** hoje"},
        {"phone with country code", "fone +55 11 98765-4321", "fone ***"},
        {"landline", "fone 11 3333-4444", "fone ***"},
        {"host name in free text", "falha ao conectar em api.pellacorda.com.br",
         "falha ao conectar em ***"},
        {"file names and versions stay", "app.log 1.0.9.64 pellacordadesktop.db",
         "app.log 1.0.9.64 pellacordadesktop.db"},
        {"an escaped quote inside a secret", R"({"password":"se\"cret","unit":"UN"})",
         R"({"password":"***","unit":"UN"})"},
        {"stored alphanumeric cnpj", R"(emitente 12ABC34501DE35 {"doc":"12ABC34501DE35"})",
         R"(emitente *** {"doc":"***"})"},
        {"form text repeated by an error page",
         "<p>password=Quinhentos$500x&email=ana&senha_atual=x9</p>",
         "<p>password=***&email=ana&senha_atual=***</p>"},
        {"secret words inside longer names, any case",
         "refresh_token=abc.def== X-Authorization=Basic; client_secret=s3;Token=t",
         "refresh_token=*** X-Authorization=***; client_secret=***;Token=***"},
        {"a query in free text", "falha em /v1/auth?access_token=eyJ0&page=2",
         "falha em /v1/auth?access_token=***&page=2"},
        {"harmless names, empty values and comparisons stay", "page=2&unit=UN password= a==b x=y",
         "page=2&unit=UN password= a==b x=y"},
        {"amounts, dates and short numbers stay",
         "total 1234.56 em 2026-12-21 19:05 venda 42 (830ms)",
         "total 1234.56 em 2026-12-21 19:05 venda 42 (830ms)"},
    };
    for (const MaskRow &row : rows) {
        SCOPED_TRACE(row.name);
        // The call applies the full set of rules to each row, so the rows that must stay unchanged
        // guard against a pattern for phones, hosts or documents that reaches too far, such as one
        // that takes a date or a file name.
        EXPECT_EQ(LogMasking::maskSensitiveText(QString::fromUtf8(row.input)),
                  QString::fromUtf8(row.expected));
    }
}

// Half of an emoji left alone makes Qt's patterns match nothing; the rest of the text is still
// masked.
TEST(LogMaskingTest, ALoneSurrogateLeavesNothingUnmasked)
{
    const QString text = QStringLiteral(R"({"password":"segredo123"} Bearer eyJabc.def )"
                                        "cpf 12345678909 maria@loja.com.br ") +
                         QChar(0xD83D);
    // The half pair returns as the replacement character, so it was swapped for a valid one rather
    // than dropped, and the secrets before it are all masked.
    EXPECT_EQ(LogMasking::maskSensitiveText(text),
              QStringLiteral(R"({"password":"***"} Bearer *** cpf *** ma***@loja.com.br )") +
                  QChar(QChar::ReplacementCharacter));

    // A cut at 160 never splits an emoji in two.
    const QString cut = LogMasking::truncateForLog(QString(159, u'x') + QStringLiteral("😀 fim"));
    // The emoji takes two UTF-16 units, the 160th and the 161st. The cut therefore steps back to
    // 159 before the dots are added.
    EXPECT_EQ(cut, QString(159, u'x') + QStringLiteral("..."));
}

TEST(LogMaskingTest, MaskUuidAndEmail)
{
    // Four characters, three dots and four characters.
    EXPECT_EQ(LogMasking::maskUuid(QStringLiteral("550e8400-e29b-41d4-a716-446655440000")).size(),
              11);
    // The spaces are trimmed before the length is measured, which leaves eight characters. Four
    // from each end would show all of them, so the whole value is hidden; nine is the first length
    // that is shortened, and it hides just the "5".
    EXPECT_EQ(LogMasking::maskUuid(QStringLiteral(" 12345678 ")), QStringLiteral("***"));
    EXPECT_EQ(LogMasking::maskUuid(QStringLiteral("123456789")), QStringLiteral("1234...6789"));

    // Two letters of the local part are shown only if more remain hidden. Without exactly one at
    // sign nothing is shown.
    const MaskRow emails[] = {
        {"five-letter local part keeps two", "maria@loja.com", "ma***@loja.com"},
        {"three letters keep two", "ana@x.com", "an***@x.com"},
        {"two letters hide all", "jo@x.com", "***@x.com"},
        {"no at sign", "maria", "***"},
        {"two at signs", "a@b@c", "***"},
    };
    for (const MaskRow &row : emails) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(LogMasking::maskEmail(QString::fromUtf8(row.input)),
                  QString::fromUtf8(row.expected));
    }
}

TEST(LogMaskingTest, EndpointForDisplay)
{
    // The parameter name decides the treatment: "user_id" is shortened though its value is no
    // UUID, and "api_key" is hidden altogether. A pair without a name is dropped, but a name
    // without a value stays, as "page=" does. With q=1, page=2 and q=3, the last q replaces the
    // first value in its original place.
    const MaskRow rows[] = {
        {"query secrets and ids",
         "https://api.x.com/v1/"
         "products?branch_owner=550e8400-e29b-41d4-a716-446655440000&page=3&api_key=s3cr3t",
         "/v1/products?branch_owner=550e...0000&page=3&api_key=***"},
        {"empty path", "https://api.x.com", "/"},
        {"uuid in path", "https://x.com/sales/550e8400-e29b-41d4-a716-446655440000",
         "/sales/550e...0000"},
        {"repeated name keeps its first place and last value", "https://x.com/a?q=1&page=2&q=3",
         "/a?q=3&page=2"},
        {"no parameter after the question mark", "https://x.com/x?", "/x"},
        {"empty pairs dropped", "https://x.com/x?=&&api_key=k&=v&page=", "/x?api_key=***&page="},
        {"token and password names", "https://x.com/a?access_token=t&Password=p&user_id=abcdefghij",
         "/a?access_token=***&Password=***&user_id=abcd...ghij"},
    };
    for (const MaskRow &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(LogMasking::sanitizeEndpointForDisplay(QUrl(QString::fromUtf8(row.input))),
                  QString::fromUtf8(row.expected));
    }
}

TEST(LogMaskingTest, TruncateKeepsOneLineOf160)
{
    // CR and LF each become a space here, so the pair leaves two between "a" and "b". The spaces
    // at the ends are trimmed.
    EXPECT_EQ(LogMasking::truncateForLog(QStringLiteral(" a\r\nb\n ")), QStringLiteral("a  b"));
    const QString exact(160, u'x');
    EXPECT_EQ(LogMasking::truncateForLog(exact), exact);
    // The limit does not count the dots: 161 characters come back as 160 plus three, 163 in all.
    EXPECT_EQ(LogMasking::truncateForLog(exact + u'y'), exact + QStringLiteral("..."));
}

} // namespace
} // namespace pellacorda
