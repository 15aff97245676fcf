/*
 * Checks how an issuer moves between three forms: a row of the issuer table, the JSON that the
 * backend exchanges, and the C++ object with its getters. Most tests start from completeIssuer()
 * or branchJson(), change a few members and compare the result, so an expectation often depends on
 * a value set in those two functions. Times come from fixed clocks passed into the code, which
 * lets a test tell a stored time from a fallback one. Tables of named rows cover the variants, and
 * SCOPED_TRACE names the row that failed. The last tests cover the certificate info type and the
 * text-cutting helper that the request body relies on.
 */
#include "features/issuer/domain/digital_certificate_info.h"
#include "features/issuer/domain/issuer.h"

#include "support/failure_of.h"
#include "support/scoped_time_zone.h"
#include "support/test_database.h"

#include <SQLiteCpp/Statement.h>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace pellacorda {
namespace {

using Json = nlohmann::ordered_json;

// Dereferences the parsed result without a check, so the text must be a readable ISO timestamp. A
// typo in a test literal is undefined behaviour here, not a failed expectation.
TimePoint at(const char *localIso)
{
    return *parseIsoTimestamp(QString::fromLatin1(localIso));
}

// The text is parsed once, when the clock is made, and the lambda returns that stored time at each
// call. A clock therefore keeps its moment even if the time zone changes later.
Clock clockAt(const char *localIso)
{
    return [time = at(localIso)] { return time; };
}

// The fallback "now" for the whole file. It differs from the creation and update times in
// completeIssuer() and branchJson(), so a time equal to noon() shows that the code fell back to
// the clock.
const Clock noon = clockAt("2026-12-26T12:00:00");

// An issuer with every kind of value present, so that a member lost in a conversion shows up as a
// difference. Several texts carry punctuation on purpose: the phone and postal code are stored as
// typed here and are reduced to digits in the request body. Designated initialisers must follow
// the declaration order of the members, so a member reordered in Issuer has to be moved here as
// well.
Issuer completeIssuer()
{
    return {
        .id = QStringLiteral("2f0c8a52-6d2f-4c1e-9a57-1c2d3e4f5a6b"),
        .name = QStringLiteral("Padaria Pão Quente Ltda"),
        .fancyName = QStringLiteral("Pão Quente"),
        .document = QStringLiteral("11222333000181"),
        .personType = IssuerPersonType::pj,
        .stateRegistry = QStringLiteral("110.042.490.114"),
        .municipalRegistry = QStringLiteral("12345"),
        .mainCnae = QStringLiteral("1091102"),
        .crt = 3,
        .aliquotaCredito = 2.5,
        .phoneNumber = QStringLiteral("(11) 98765-4321"),
        .email = QStringLiteral("contato@paoquente.com.br"),
        .address = {.street = QStringLiteral("Rua das Flores"),
                    .streetNumber = QStringLiteral("120"),
                    .complement = QStringLiteral("Loja 2"),
                    .district = QStringLiteral("Centro"),
                    .postalCode = QStringLiteral("01310-100"),
                    .city = QStringLiteral("São Paulo"),
                    .state = QStringLiteral("SP"),
                    .cityLocationId = QStringLiteral("3550308"),
                    .stateLocationId = QStringLiteral("35")},
        .isMainCompany = true,
        .isActive = true,
        .syncStatus = IssuerSyncStatus::pendingUpdate,
        .isFiscal = true,
        .hasCertificate = true,
        .hasNfceCsc = true,
        .certificateExpiryDate = QStringLiteral("2027-03-01T00:00:00"),
        .countryCode = QStringLiteral("BR"),
        .currencyCode = QStringLiteral("BRL"),
        .hasFiscalConfig = true,
        .nfceIdCsc = QStringLiteral("000001"),
        .nfceSerie = QStringLiteral("1"),
        .nfceNumber = 42,
        .nfceDanfeOrientation = QStringLiteral("portrait"),
        .nfceEnvType = QStringLiteral("2"),
        .nfceConfigSyncedAt = at("2026-12-20T08:30:00.123456"),
        .createdAt = at("2026-01-05T09:00:00.250"),
        .updatedAt = at("2026-12-20T08:30:00.123456"),
    };
}

// Turns a SQLite value into the variant that Issuer::fromMap() reads, going by the type of the
// stored value and not by the column's declared type. NULL, and also a blob, becomes an invalid
// QVariant, which stands for a missing value.
QVariant columnValue(const SQLite::Column &column)
{
    switch (column.getType()) {
    case SQLITE_INTEGER:
        return QVariant::fromValue<qlonglong>(column.getInt64());
    case SQLITE_FLOAT:
        return column.getDouble();
    case SQLITE_TEXT:
        // The byte count is passed along so that the text does not end at an embedded zero byte.
        return QString::fromUtf8(column.getText(), column.getBytes());
    default:
        return {};
    }
}

// Ties toMap() to the schema: a column added to the table without a matching key, or the reverse,
// fails here. The separate count of 39 also makes a change on both sides at once visible.
TEST(IssuerRowTest, KeysAreTheColumnsOfTheIssuerTable)
{
    fixtures::TestDatabase database;
    SQLite::Statement columns(database.database(), "PRAGMA table_info(issuer)");
    QStringList names;
    while (columns.executeStep())
        names.append(QString::fromUtf8(columns.getColumn("name").getText()));
    names.sort();
    EXPECT_EQ(names.size(), 39);
    EXPECT_EQ(completeIssuer().toMap().keys(), names);
}

TEST(IssuerRowTest, IssuerWrittenToTheDatabaseReadsBackEqual)
{
    fixtures::TestDatabase database;
    // The second issuer leaves optional members empty to show that NULL survives the round trip as
    // "no value" and does not become an empty text or zero. It has its own id because both rows
    // end up in the same table.
    Issuer sparse = completeIssuer();
    sparse.id = QStringLiteral("local-2");
    sparse.fancyName = std::nullopt;
    sparse.nfceNumber = std::nullopt;
    sparse.nfceConfigSyncedAt = std::nullopt;
    sparse.address.cityLocationId = std::nullopt;
    for (const Issuer &issuer : {completeIssuer(), sparse}) {
        SCOPED_TRACE(issuer.id.toStdString());
        const QVariantMap row = issuer.toMap();
        const QStringList columns = row.keys();
        {
            // The statement is built from the map's keys, giving "INSERT INTO issuer (a,b) VALUES
            // (:a,:b)" for keys a and b. Each parameter has the name of its column, so the binding
            // below does not depend on position.
            SQLite::Statement insert(database.database(),
                                     "INSERT INTO issuer (" + columns.join(',').toStdString() +
                                         ") VALUES (:" + columns.join(",:").toStdString() + ")");
            for (const QString &column : columns) {
                const QVariant value = row.value(column);
                const std::string name = ":" + column.toStdString();
                // The null check comes first because a null variant can still carry a type and
                // would otherwise be bound as zero or as an empty text. Numbers are bound as
                // numbers so that columnValue() gets them back as such; the remaining types are
                // bound as text.
                if (value.isNull())
                    insert.bind(name);
                else if (value.typeId() == QMetaType::Double)
                    insert.bind(name, value.toDouble());
                else if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
                    insert.bind(name, static_cast<int64_t>(value.toLongLong()));
                else
                    insert.bind(name, value.toString().toStdString());
            }
            insert.exec();
        }
        // The block above has ended by now, so the insert statement is finalised before the
        // connection it belongs to is replaced. Reading after the reopen shows that the row was
        // really stored.
        database.reopen();
        SQLite::Statement select(database.database(), "SELECT * FROM issuer WHERE id = ?");
        select.bind(1, issuer.id.toStdString());
        ASSERT_TRUE(select.executeStep());
        QVariantMap stored;
        for (int i = 0; i < select.getColumnCount(); ++i)
            stored.insert(QString::fromUtf8(select.getColumnName(i)),
                          columnValue(select.getColumn(i)));
        // With noon as the fallback, a creation or update time that failed to parse would come
        // back as noon, which is not the time that was written.
        EXPECT_TRUE(Issuer::fromMap(stored, noon) == issuer);
    }
}

// Each row gives fromMap() a map with just a few keys, so the checks also show what the absent
// columns turn into. Reading does not throw for bad values: it falls back per field.
TEST(IssuerRowTest, ReadsRowsWithMissingAndMalformedValuesByTheirDefaults)
{
    // The check receives the converted issuer and looks at the fields its row is about, which
    // keeps unrelated defaults out of each case.
    struct Row
    {
        const char *name;
        QVariantMap row;
        std::function<void(const Issuer &)> check;
    };
    const Row rows[] = {
        {"an empty country is Brazil and its document is normalised",
         {{"country_code", " "}, {"document", "11.222.333/0001-81"}},
         [](const Issuer &i) {
             // A blank country counts as Brazil, and this decides the rest: the currency becomes
             // BRL and the document loses its punctuation, so "11.222.333/0001-81" becomes 14
             // characters and a company.
             EXPECT_EQ(i.countryCode, "BR");
             EXPECT_EQ(i.currencyCode, "BRL");
             EXPECT_EQ(i.document, "11222333000181");
             EXPECT_EQ(i.personType, IssuerPersonType::pj);
         }},
        {"a Brazilian 11-character document is a person whatever the stored type",
         {{"person_type", "pj"}, {"document", "123.456.789-09"}},
         [](const Issuer &i) { EXPECT_EQ(i.personType, IssuerPersonType::pf); }},
        {"a foreign issuer keeps its type and its document as typed",
         {{"country_code", "us"}, {"person_type", "pj"}, {"document", " 123.456.789-09 "}},
         [](const Issuer &i) {
             // Outside Brazil the length of the document says nothing about the person type. The
             // same digits that make a person in the row above leave "pj" in place here, and the
             // document is trimmed but keeps its dots and dash. The country code is put in upper
             // case.
             EXPECT_EQ(i.countryCode, "US");
             EXPECT_EQ(i.currencyCode, "USD");
             EXPECT_EQ(i.personType, IssuerPersonType::pj);
             EXPECT_EQ(i.document, "123.456.789-09");
         }},
        {"the older column names",
         {{"cnpj", "11222333000181"},
          {"razao_social", "Antiga SA"},
          {"number", "7"},
          {"neighborhood", "Vila"},
          {"cep", "01310100"},
          {"city_name", "Recife"},
          {"uf", "PE"},
          {"city_location", 26}},
         [](const Issuer &i) {
             EXPECT_EQ(i.document, "11222333000181");
             EXPECT_EQ(i.name, "Antiga SA");
             // The whole address is compared, so the members not named here must have stayed at
             // their defaults. The integer 26 is read as the text "26".
             EXPECT_EQ(i.address, (IssuerAddress{.streetNumber = "7",
                                                 .district = "Vila",
                                                 .postalCode = "01310100",
                                                 .city = "Recife",
                                                 .state = "PE",
                                                 .cityLocationId = "26"}));
         }},
        {"a text or null crt is 1; no flags: active, not the head office",
         {{"crt", "3"}, {"aliquota_credito", "2,5"}},
         [](const Issuer &i) {
             // Text is not converted for these two columns: "3" gives the default 1, not 3, and
             // "2,5" gives 1.0. The API reader differs, since there "2" is accepted as a crt of 2.
             EXPECT_EQ(i.crt, 1);
             EXPECT_EQ(i.aliquotaCredito, 1.0);
             EXPECT_TRUE(i.isActive);
             EXPECT_FALSE(i.isMainCompany);
             EXPECT_EQ(i.syncStatus, "local_only");
         }},
        {"truth values as integers or booleans",
         {{"is_active", 0}, {"is_main_company", true}, {"is_fiscal", 2}, {"has_certificate", 1}},
         [](const Issuer &i) {
             // A stored 0 is false and 1 is true, but 2 is not taken as true: is_fiscal comes back
             // false.
             EXPECT_FALSE(i.isActive);
             EXPECT_TRUE(i.isMainCompany);
             EXPECT_FALSE(i.isFiscal);
             EXPECT_TRUE(i.hasCertificate);
         }},
        {"an NFC-e number stored as text",
         {{"nfce_number", "118"}},
         [](const Issuer &i) { EXPECT_EQ(i.nfceNumber, 118); }},
        {"an NFC-e number that is no integer",
         {{"nfce_number", "12a"}},
         [](const Issuer &i) { EXPECT_EQ(i.nfceNumber, std::nullopt); }},
        {"missing or unreadable times",
         {{"updated_at", "ontem"}, {"nfce_config_synced_at", "x"}},
         [](const Issuer &i) {
             // The creation time is missing and the update time is unreadable; both take the
             // clock's time. The sync time has no such fallback, because an invented one would
             // claim a synchronisation that is not known to have happened.
             EXPECT_EQ(i.createdAt, noon());
             EXPECT_EQ(i.updatedAt, noon());
             EXPECT_EQ(i.nfceConfigSyncedAt, std::nullopt);
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        row.check(Issuer::fromMap(row.row, noon));
    }
}

// A complete backend answer with deliberately uneven values: numbers written as text, an id given
// as a number, texts with spaces around them and blank texts. Tests replace top-level members of
// it to make their variants.
Json branchJson()
{
    return Json::parse(R"({
        "id": "b-1", "name": "Mercado Sol Ltda", "phone_number": "11 3333-4444",
        "email": "sol@example.com", "status": 1, "is_active": true, "created_date": "2025-02-01T10:00:00Z",
        "company": {"cnpj": "11.222.333/0001-81", "fancy_name": "Mercado Sol", "state_registry": "ISENTO",
                    "cnae": {"id": "4711302"}},
        "branch": {"crt": "2", "main_company": false, "aliquota_credito": "1.25", "is_fiscal": true},
        "address": {"street": "Av. Brasil", "number": "900", "district": "Centro", "postal_code": "20040-020",
                    "city_name": "Rio de Janeiro", "state": " rj ", "city_id": 3304557, "state_id": " "},
        "certificate": {"expiry_date": "2027-01-31"},
        "fiscal_config": {"has_nfce_csc": false, "nfce_csc_token": " tok ", "nfce_id_csc": " 7 ",
                          "nfce_serie": "", "nfce_number": "55", "env_type": "1"}
    })");
}

TEST(IssuerApiJsonTest, ReadsABranchOfTheBackend)
{
    const Issuer issuer = Issuer::fromApiJson(branchJson(), noon);
    EXPECT_EQ(issuer.id, "b-1");
    EXPECT_EQ(issuer.document, "11222333000181");
    EXPECT_EQ(issuer.personType, IssuerPersonType::pj);
    EXPECT_EQ(issuer.fancyName, "Mercado Sol");
    EXPECT_EQ(issuer.mainCnae, "4711302");
    // The backend may write numbers as text: "2" is read as 2, and below "1.25" as 1.25 and "55"
    // as 55.
    EXPECT_EQ(issuer.crt, 2);
    EXPECT_EQ(issuer.aliquotaCredito, 1.25);
    EXPECT_FALSE(issuer.isMainCompany);
    EXPECT_TRUE(issuer.isActive);
    EXPECT_TRUE(issuer.isFiscal);
    EXPECT_EQ(issuer.syncStatus, "synced");
    // The state " rj " is trimmed and put in upper case, the numeric city_id becomes text, and the
    // blank state_id counts as no value, which is why stateLocationId does not appear here.
    EXPECT_EQ(issuer.address, (IssuerAddress{.street = "Av. Brasil",
                                             .streetNumber = "900",
                                             .district = "Centro",
                                             .postalCode = "20040-020",
                                             .city = "Rio de Janeiro",
                                             .state = "RJ",
                                             .cityLocationId = "3304557"}));
    EXPECT_TRUE(issuer.hasCertificate);
    EXPECT_EQ(issuer.certificateExpiryDate, "2027-01-31");
    EXPECT_TRUE(issuer.hasFiscalConfig);
    EXPECT_TRUE(issuer.hasNfceCsc); // the token counts, although the flag says no
    EXPECT_EQ(issuer.nfceIdCsc, "7");
    // An empty series is stored as no value, not as an empty text.
    EXPECT_EQ(issuer.nfceSerie, std::nullopt);
    EXPECT_EQ(issuer.nfceNumber, 55);
    EXPECT_EQ(issuer.nfceEnvType, "1");
    EXPECT_EQ(issuer.createdAt, at("2025-02-01T10:00:00Z"));
    // The answer has a creation date but no update date, so the update time is the clock's. The
    // sync time is also the clock's, as the fiscal configuration arrived with this answer.
    EXPECT_EQ(issuer.updatedAt, noon());
    EXPECT_EQ(issuer.nfceConfigSyncedAt, noon());
}

// Each row patches the branch and reads it again. The checks look at the members that the patch
// affects.
TEST(IssuerApiJsonTest, BranchVariants)
{
    struct Row
    {
        const char *name;
        // Merged at the top level: a member given here replaces the old one whole. A patch with
        // just a cnpj under "company" therefore also removes the trade name, which is how the
        // "Empresa" row gets a branch with no name at all.
        Json patch;
        std::function<void(const Issuer &)> check;
    };
    const Row rows[] = {
        {"status 2 is inactive even when is_active says true",
         {{"status", 2}, {"is_active", true}},
         [](const Issuer &i) { EXPECT_FALSE(i.isActive); }},
        {"an empty name takes the trade name",
         {{"name", ""}},
         [](const Issuer &i) { EXPECT_EQ(i.name, "Mercado Sol"); }},
        {"an empty name without a trade name is Empresa",
         {{"name", ""}, {"company", {{"cnpj", "1"}}}},
         [](const Issuer &i) { EXPECT_EQ(i.name, "Empresa"); }},
        {"empty certificate and fiscal configuration objects",
         {{"certificate", Json::object()}, {"fiscal_config", Json::object()}},
         [](const Issuer &i) {
             // An empty object counts the same as an absent one: there is a certificate or a
             // fiscal configuration only if the object holds something.
             EXPECT_FALSE(i.hasCertificate);
             EXPECT_EQ(i.certificateExpiryDate, std::nullopt);
             EXPECT_FALSE(i.hasFiscalConfig);
             EXPECT_FALSE(i.hasNfceCsc);
             EXPECT_EQ(i.nfceNumber, std::nullopt);
         }},
        {"numbers no branch can have fall back to the defaults",
         {{"branch", {{"crt", 1e30}, {"aliquota_credito", "nan"}, {"main_company", true}}}},
         [](const Issuer &i) {
             // 1e30 does not fit an int and "nan" parses as a floating-point number without being
             // usable as a rate, so both need an explicit refusal before the default 1 is taken.
             EXPECT_EQ(i.crt, 1);
             EXPECT_EQ(i.aliquotaCredito, 1.0);
         }},
        {"a person with a CPF",
         {{"individual", {{"cpf", "123.456.789-09"}}}},
         [](const Issuer &i) {
             // The patched branch still has its company with a cnpj, so this also shows that the
             // CPF of the individual takes precedence over it.
             EXPECT_EQ(i.personType, IssuerPersonType::pf);
             EXPECT_EQ(i.document, "12345678909");
         }},
        {"a foreign branch",
         {{"country_code", " ar "}, {"company", nullptr}, {"tax_id", " 30-1 "}},
         [](const Issuer &i) {
             // The country code is trimmed and put in upper case, and the document comes from
             // tax_id because the company is null. Trimming leaves the dash of "30-1" alone. A
             // null company is accepted, unlike the text in the next test.
             EXPECT_EQ(i.countryCode, "AR");
             EXPECT_EQ(i.currencyCode, "USD");
             EXPECT_EQ(i.document, "30-1");
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Json json = branchJson();
        json.update(row.patch);
        row.check(Issuer::fromApiJson(json, noon));
    }
}

// A wrong type in the structure throws, whereas an unusable number falls back to a default. The
// last patch shows that main_company must be a real boolean here: the integer 1, which a database
// row may hold for true, is refused.
TEST(IssuerApiJsonTest, MalformedNestingIsRefused)
{
    for (const Json &patch :
         {Json{{"company", "x"}}, Json{{"branch", Json::array()}}, Json{{"address", 3}},
          Json{{"individual", true}}, Json{{"branch", {{"main_company", 1}}}}}) {
        SCOPED_TRACE(patch.dump());
        Json json = branchJson();
        json.update(patch);
        EXPECT_TRUE(
            failureOf([&] { Issuer::fromApiJson(json, noon); }).startsWith("FormatError: "));
    }
}

// The texts are compared, not the JSON values, so the order of the members counts. Parsing the
// literal and dumping it again removes its line breaks and spaces. The phone and postal code
// appear as digits only, and branch_type is 2 for this company.
TEST(IssuerApiJsonTest, WritesTheBranchBodyInItsOrder)
{
    EXPECT_EQ(completeIssuer().toApiJson().dump(),
              Json::parse(R"({"name": "Padaria Pão Quente Ltda", "phone_number": "11987654321",
                  "email": "contato@paoquente.com.br", "country_code": "BR", "currency_code": "BRL",
                  "branch": {"crt": 3, "main_company": true, "aliquota_credito": 2.5, "is_fiscal": true,
                             "branch_type": 2},
                  "address": {"street": "Rua das Flores", "street_number": "120", "complement": "Loja 2",
                              "district": "Centro", "postal_code": "01310100", "city_location": "3550308",
                              "state_location": "35"},
                  "company": {"fancy_name": "Pão Quente", "cnpj": "11222333000181",
                              "state_registry": "110.042.490.114", "municipal_registry": "12345",
                              "main_cnae": "1091102"}})")
                  .dump());
}

// Each row changes a complete issuer and compares the listed members of the body as text,
// including the order inside them.
TEST(IssuerApiJsonTest, BodyVariants)
{
    struct Row
    {
        const char *name;
        std::function<void(Issuer &)> change;
        Json expected; // the members of the body that the row is about
    };
    const Row rows[] = {
        {"a person marked as head office is sent as a branch",
         [](Issuer &i) {
             // The issuer is still marked as the main company, yet main_company must be false and
             // branch_type 1 for a person. The document moves to "individual" with its punctuation
             // removed.
             i.personType = IssuerPersonType::pf;
             i.document = "123.456.789-09";
         },
         {{"branch",
           {{"crt", 3},
            {"main_company", false},
            {"aliquota_credito", 2.5},
            {"is_fiscal", true},
            {"branch_type", 1}}},
          {"individual", {{"cpf", "12345678909"}}}}},
        {"a foreign issuer without a document",
         [](Issuer &i) {
             // Outside Brazil the stored crt of 3 is sent as 1 and is_fiscal as false, even though
             // the fixture says true. The blank document must leave out both tax_id and cnpj, not
             // send empty texts.
             i.countryCode = "AR";
             i.document = " ";
             i.address.postalCode = "C1425 AB-9";
         },
         {{"branch",
           {{"crt", 1},
            {"main_company", true},
            {"aliquota_credito", 2.5},
            {"is_fiscal", false},
            {"branch_type", 2}}},
          {"company", {{"fancy_name", "Pão Quente"}}}}},
        {"a foreign issuer with a long tax id",
         [](Issuer &i) {
             // The trimmed tax id is sent whole in tax_id, but cnpj takes just its first 14
             // characters: "12-3456789-0000000" is cut to "12-3456789-000".
             i.countryCode = "US";
             i.document = " 12-3456789-0000000 ";
         },
         {{"tax_id", "12-3456789-0000000"},
          {"company", {{"fancy_name", "Pão Quente"}, {"cnpj", "12-3456789-000"}}}}},
        {"a phone of 14 digits keeps 13; no trade name sends the name",
         [](Issuer &i) {
             // The digits are 55119876543210, 14 of them, and the cut drops the last one. The
             // blank or missing registries and CNAE must leave no key behind in "company".
             i.phoneNumber = "+55 (11) 98765-43210";
             i.fancyName = "  ";
             i.stateRegistry = " ";
             i.municipalRegistry = std::nullopt;
             i.mainCnae = std::nullopt;
         },
         {{"phone_number", "5511987654321"},
          {"company", {{"fancy_name", "Padaria Pão Quente Ltda"}, {"cnpj", "11222333000181"}}}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Issuer issuer = completeIssuer();
        row.change(issuer);
        const Json body = issuer.toApiJson();
        // A key missing from the body yields null here, so it is reported as a mismatch under its
        // name and does not end the loop with an exception.
        for (const auto &[key, value] : row.expected.items())
            EXPECT_EQ(body.value(key, Json()).dump(), value.dump()) << key;
        // A person's body must not carry a company beside the individual; comparing the expected
        // members alone would not notice an extra one.
        if (row.expected.contains("individual")) {
            EXPECT_FALSE(body.contains("company"));
        }
        // Selects the foreign issuer without a document, the one row that expects a company but no
        // tax id of either kind. Its postal code "C1425 AB-9" keeps its digits only, giving 14259.
        if (row.expected.contains("company") && !row.expected.contains("tax_id") &&
            !row.expected["company"].contains("cnpj")) {
            EXPECT_FALSE(body.contains("tax_id"));
            EXPECT_EQ(body["address"]["postal_code"], "14259");
        }
    }
}

TEST(IssuerApiJsonTest, LongFieldsAreCutToWhatTheBackendTakes)
{
    Issuer issuer = completeIssuer();
    // This makes 301 characters. A cut at 300 leaves 299 letters and a space, and the expected
    // text has no space at its end, so the result has to be trimmed after the cut. The district
    // repeats this with 61 characters.
    issuer.name = QString(299, QLatin1Char('a')) + QStringLiteral(" b");
    issuer.address.street = QString(300, QLatin1Char('r'));
    issuer.address.district = QString(59, QLatin1Char('d')) + QStringLiteral(" e");
    issuer.stateRegistry = QString(25, QLatin1Char('1'));
    const Json body = issuer.toApiJson();
    EXPECT_EQ(body["name"], std::string(299, 'a'));
    EXPECT_EQ(body["address"]["street"], std::string(255, 'r'));
    EXPECT_EQ(body["address"]["district"], std::string(59, 'd'));
    EXPECT_EQ(body["company"]["state_registry"], std::string(20, '1'));
}

// For an issuer the certificate is good through the whole of its last day, whatever time of day
// the expiry carries.
TEST(IssuerGettersTest, CertificateExpiresAfterItsLastDay)
{
    // Set before any clock of this test is made, so that the clocks and the calendar day of the
    // expiry are worked out in the same zone on any machine.
    fixtures::ScopedTimeZone zone("America/Sao_Paulo");
    struct Row
    {
        const char *expiry;
        const char *today;
        bool expired;
    };
    // Both 31/12/2026 and ISO dates are understood. "2026-12-31T10:00:00" is still valid at 23:59
    // that day and expired a minute after midnight. An unreadable or blank date counts as not
    // expired.
    const Row rows[] = {
        {"31/12/2026", "2026-12-31T23:59:00", false},
        {"31/12/2026", "2027-01-01T00:00:00", true},
        {"2026-12-31T10:00:00", "2026-12-31T23:59:00", false},
        {"2026-12-31T10:00:00", "2027-01-01T00:01:00", true},
        {"2026-12-31", "2027-01-01T00:01:00", true},
        {"sem data", "2030-01-01T00:00:00", false},
        {"  ", "2030-01-01T00:00:00", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.expiry) + " on " + row.today);
        Issuer issuer = completeIssuer();
        issuer.certificateExpiryDate = QString::fromLatin1(row.expiry);
        EXPECT_EQ(issuer.isCertificateExpired(clockAt(row.today)), row.expired);
        // The two getters are exact opposites here because the fixture has a certificate. Without
        // one, as checked after the loop, the certificate is not valid even though its date lies
        // ahead.
        EXPECT_EQ(issuer.hasValidCertificate(clockAt(row.today)), !row.expired);
    }
    Issuer without = completeIssuer();
    without.hasCertificate = false;
    EXPECT_FALSE(without.hasValidCertificate(noon));
}

// The steps share one issuer, so each expectation builds on the changes made before it.
TEST(IssuerGettersTest, NamesRegistryAndEnvironment)
{
    Issuer issuer = completeIssuer();
    issuer.fancyName = QStringLiteral("  Pão Quente  ");
    EXPECT_EQ(issuer.displayName(), "Pão Quente");
    issuer.fancyName = QStringLiteral(" ");
    issuer.name = QStringLiteral(" Padaria ");
    EXPECT_EQ(issuer.displayName(), "Padaria");

    issuer.stateRegistry = QStringLiteral("  ");
    EXPECT_FALSE(issuer.hasValidStateRegistry());
    // The registry is still blank from the step above; a person passes without one while a company
    // does not.
    issuer.personType = IssuerPersonType::pf;
    EXPECT_TRUE(issuer.hasValidStateRegistry());

    // The first element spells out std::pair because the element type cannot be deduced from bare
    // braces. The code is trimmed before it is matched, and an unknown one such as "3" gets the
    // neutral label.
    for (const auto &[type, label] :
         {std::pair{" 1 ", "Produção"}, {"2", "Homologação"}, {"3", "Não informado"}}) {
        issuer.nfceEnvType = QString::fromLatin1(type);
        EXPECT_EQ(issuer.nfceEnvironmentLabel(), QString::fromUtf8(label));
    }
    issuer.countryCode = QStringLiteral(" br ");
    EXPECT_TRUE(issuer.isBrazil());
}

// A number is shown only with its street and a state only with its city: the second address has
// "9" and "SP", and neither appears. An eight-digit postal code gets its dash after the fifth
// digit, while one of six is shown as stored.
TEST(IssuerGettersTest, FormattedAddressJoinsThePartsPresent)
{
    const IssuerAddress streetAndCity{
        .street = "Rua A", .postalCode = "01310100", .city = "Santos", .state = "SP"};
    EXPECT_EQ(streetAndCity.formattedAddress(), "Rua A - Santos - SP - CEP: 01310-100");
    const IssuerAddress short6{
        .streetNumber = "9", .district = "Centro", .postalCode = "123456", .state = "SP"};
    EXPECT_EQ(short6.formattedAddress(), "Centro - CEP: 123456");
}

// Unlike the issuer's getter, this type compares exact moments: with an expiry at 11:00:00 it is
// valid at 10:59:59 and expired at noon the same day. An unreadable date gives no expiry, and that
// counts as not expired.
TEST(DigitalCertificateInfoTest, ReadsEitherSpellingAndExpiresAtItsMoment)
{
    const auto info = DigitalCertificateInfo::fromJson(
        Json{{"issuerName", "AC Teste"}, {"expiryDate", "2026-12-26T11:00:00"}, {"sha1fp", "x"}});
    EXPECT_EQ(info.issuerName, "AC Teste");
    EXPECT_TRUE(info.isExpired(noon));
    EXPECT_FALSE(info.isExpired(clockAt("2026-12-26T10:59:59")));
    const auto none =
        DigitalCertificateInfo::fromJson(Json{{"issuer_name", "B"}, {"expiry_date", "?"}});
    EXPECT_EQ(none.expiryDate, std::nullopt);
    EXPECT_FALSE(none.isExpired(noon));
}

// Trimming happens on both sides of the cut: "ab cd" cut to 3 is "ab " and comes back as "ab", so
// the result can be shorter than the limit.
TEST(IssuerTruncateTest, TrimsAndCuts)
{
    EXPECT_EQ(Issuer::truncate(QStringLiteral("  abc  "), 10), "abc");
    EXPECT_EQ(Issuer::truncate(QStringLiteral("ab cd"), 3), "ab");
    EXPECT_EQ(Issuer::truncate(QStringLiteral("abcdef"), 4), "abcd");
}

} // namespace
} // namespace pellacorda
