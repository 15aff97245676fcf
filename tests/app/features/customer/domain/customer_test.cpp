/*
 * Checks the customer value from its three entrances: direct construction, a database row and a
 * backend JSON record. The constructor refuses blank ids and names, and both readers end in it, so
 * the same refusal surfaces from them after their own format checks. Database rows are read
 * strictly and carry the registration map, whereas backend records are read leniently, with
 * unusable values treated as absent. The registration type is derived on request from the map or
 * the document, and equality leaves the map out, so the tests compare it separately.
 */
#include "features/customer/domain/customer.h"

#include "support/customer_fixture.h"
#include "support/failure_of.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace pellacorda {
namespace {

using Json = nlohmann::ordered_json;

// Builds a customer in which just the document and the map vary, the two inputs from which the
// type is derived.
QString registrationTypeOf(const std::optional<QString> &document,
                           const CustomerRegistration &registration)
{
    return Customer({.id = QStringLiteral("c1"),
                     .name = QStringLiteral("Ana"),
                     .cpfCnpj = document,
                     .registration = registration})
        .registrationType();
}

TEST(CustomerTest, ConstructionRefusesBlankIdThenBlankName)
{
    // Both id and name are blank here, so the id error also fixes the order of the checks.
    EXPECT_EQ(failureOf([] { Customer({.id = QStringLiteral(" "), .name = {}}); }),
              QStringLiteral("ArgumentError: ERROR_CUSTOMER_ID_EMPTY"));
    EXPECT_EQ(
        failureOf([] { Customer({.id = QStringLiteral("c1"), .name = QStringLiteral("\t")}); }),
        QStringLiteral("ArgumentError: ERROR_CUSTOMER_NAME_EMPTY"));
    // Trimming serves only the blank check. Accepted values keep their surrounding spaces, so " c1
    // " and "c1" are different ids.
    const Customer kept({.id = QStringLiteral(" c1 "), .name = QStringLiteral(" Ana ")});
    EXPECT_EQ(kept.id(), QStringLiteral(" c1 "));
    EXPECT_EQ(kept.name(), QStringLiteral(" Ana "));
    EXPECT_TRUE(kept.isActive());
}

TEST(CustomerTest, RegistrationTypeComesFromTheMapOrElseFromTheDocumentLength)
{
    struct Row
    {
        const char *name;
        std::optional<QString> document;
        CustomerRegistration registration;
        QString type;
    };
    // Without a usable stored type the digits decide: 11.222.333/0001-81 is 18 characters long but
    // has 14 digits, which makes it pj, while 11 digits or no document give pf. Stored types are
    // matched by exact case, so "PJ" is unknown and the 11-digit document beside it yields pf.
    const Row rows[] = {
        {"no map, plain CNPJ", QStringLiteral("11222333000181"), {}, QStringLiteral("pj")},
        {"no map, formatted CNPJ", QStringLiteral("11.222.333/0001-81"), {}, QStringLiteral("pj")},
        {"no map, CPF", QStringLiteral("12345678901"), {}, QStringLiteral("pf")},
        {"no map, no document", std::nullopt, {}, QStringLiteral("pf")},
        {"stored rural wins over a CNPJ",
         QStringLiteral("11222333000181"),
         {{QStringLiteral("type"), QStringLiteral("rural")}},
         QStringLiteral("rural")},
        {"unknown stored type falls back",
         QStringLiteral("12345678901"),
         {{QStringLiteral("type"), QStringLiteral("PJ")}},
         QStringLiteral("pf")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(registrationTypeOf(row.document, row.registration), row.type);
    }
}

TEST(CustomerTest, ACompanyStaysACompanyAndAPersonMayBecomeARuralProducer)
{
    // Leaves the document out, so the permitted changes depend on the stored type alone.
    const auto withType = [](const QString &type) {
        return fixtures::sampleCustomer(
            QStringLiteral("c1"), QStringLiteral("Ana"),
            [&](CustomerFields &f) { f.registration[QStringLiteral("type")] = type; });
    };
    const QStringList all{QStringLiteral("pf"), QStringLiteral("pj"), QStringLiteral("rural")};
    // Each stored type with the types it may change to. A type missing from the list must be
    // refused, and keeping the current type is allowed in all three rows.
    const std::pair<QString, QStringList> rows[] = {
        {QStringLiteral("pj"), {QStringLiteral("pj")}},
        {QStringLiteral("pf"), {QStringLiteral("pf"), QStringLiteral("rural")}},
        {QStringLiteral("rural"), {QStringLiteral("pf"), QStringLiteral("rural")}},
    };
    for (const auto &[stored, allowed] : rows) {
        SCOPED_TRACE(stored.toStdString());
        // Tries all three types against each stored one, nine pairs in total, so refusals are
        // checked as well as permissions.
        for (const QString &type : all)
            EXPECT_EQ(withType(stored).allowsRegistrationType(type), allowed.contains(type))
                << type.toStdString();
    }
}

TEST(CustomerTest, RowsRoundTripAndOddStoredValuesReadAsDocumented)
{
    // Fills every field with something other than its default, so a field lost on the way through
    // the map would show up below.
    const Customer full({.id = QStringLiteral("c1"),
                         .originalId = QStringLiteral("o1"),
                         .name = QStringLiteral("Ana"),
                         .cpfCnpj = QStringLiteral("123.456.789-01"),
                         .phone = QStringLiteral("(11) 98765-4321"),
                         .email = QStringLiteral("ana@x.com"),
                         .isActive = false,
                         .registration = {{QStringLiteral("type"), QStringLiteral("pf")},
                                          {QStringLiteral("city"), QStringLiteral("São Paulo")}}});
    const QVariantMap row = full.toMap();
    // The row holds the bare digits, while the phone keeps its mask. The active state is stored as
    // the integer 0 or 1.
    EXPECT_EQ(row.value(QStringLiteral("cpf_cnpj")).toString(), QStringLiteral("12345678901"));
    EXPECT_EQ(row.value(QStringLiteral("is_active")).toInt(), 0);
    const Customer back = Customer::fromMap(row);
    // The expected value has no registration, yet it compares equal because equality skips that
    // map. That is why the map needs its own check right after.
    EXPECT_EQ(back, Customer({.id = QStringLiteral("c1"),
                              .originalId = QStringLiteral("o1"),
                              .name = QStringLiteral("Ana"),
                              .cpfCnpj = QStringLiteral("12345678901"),
                              .phone = QStringLiteral("(11) 98765-4321"),
                              .email = QStringLiteral("ana@x.com"),
                              .isActive = false}));
    EXPECT_EQ(back.registration(), full.registration());

    const QVariantMap bare =
        fixtures::sampleCustomer(QStringLiteral("c2"), QStringLiteral("Bia")).toMap();
    // An empty registration writes no key at all, rather than an empty JSON object.
    EXPECT_FALSE(bare.contains(QStringLiteral("registration_json")));
    // QVariantMap::value() gives a null variant for an absent key too, so this holds whether the
    // column is written as null or left out.
    EXPECT_TRUE(bare.value(QStringLiteral("cpf_cnpj")).isNull());

    struct Row
    {
        const char *name;
        QVariantMap extra;
        bool isActive;
        std::optional<QString> phone;
    };
    // The active state is not read as "anything but zero": the integer 2 means inactive, a missing
    // column means active, and a boolean is used directly. For the phone, a null phone_number
    // falls through to the phone column.
    const Row rows[] = {
        {"is_active 2 is inactive", {{QStringLiteral("is_active"), 2}}, false, std::nullopt},
        {"no is_active is active", {}, true, std::nullopt},
        {"a truth value is taken as it is",
         {{QStringLiteral("is_active"), false}},
         false,
         std::nullopt},
        {"phone read from phone when phone_number is null",
         {{QStringLiteral("phone_number"), QVariant()},
          {QStringLiteral("phone"), QStringLiteral("119")}},
         true,
         QStringLiteral("119")},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        QVariantMap stored{{QStringLiteral("id"), QStringLiteral("c3")},
                           {QStringLiteral("name"), QStringLiteral("Caio")}};
        // Merges the row's own columns into the minimum a customer needs, which is an id and a
        // name.
        stored.insert(r.extra);
        const Customer read = Customer::fromMap(stored);
        EXPECT_EQ(read.isActive(), r.isActive);
        EXPECT_EQ(read.phone(), r.phone);
        // A row without registration_json reads as an empty map and is not an error.
        EXPECT_TRUE(read.registration().isEmpty());
    }
}

// Two kinds of refusal meet here. A value of the wrong type, or one that is missing, gives a
// FormatError from the reader, whereas a well-typed but blank name passes the reader and is
// refused by the constructor's ArgumentError.
TEST(CustomerTest, UnreadableRowsAreRefused)
{
    struct Row
    {
        const char *name;
        QVariantMap row;
        QString failure;
    };
    const QVariant id = QStringLiteral("c1");
    const QVariant name = QStringLiteral("Ana");
    // The id 7 is not converted to text. The registration must be a JSON object whose values are
    // texts: "{oops" does not parse, "[]" parses but is a list, and {"number": 12} is an object
    // holding a number. All three give the same message.
    const Row rows[] = {
        {"numeric id",
         {{QStringLiteral("id"), 7}, {QStringLiteral("name"), name}},
         QStringLiteral("FormatError: Cliente com id inválido no banco de dados.")},
        {"missing name",
         {{QStringLiteral("id"), id}},
         QStringLiteral("FormatError: Cliente com name inválido no banco de dados.")},
        {"blank name",
         {{QStringLiteral("id"), id}, {QStringLiteral("name"), QStringLiteral(" ")}},
         QStringLiteral("ArgumentError: ERROR_CUSTOMER_NAME_EMPTY")},
        {"registration not JSON",
         {{QStringLiteral("id"), id},
          {QStringLiteral("name"), name},
          {QStringLiteral("registration_json"), QStringLiteral("{oops")}},
         QStringLiteral("FormatError: Cadastro do cliente ilegível no banco de dados.")},
        {"registration with a number",
         {{QStringLiteral("id"), id},
          {QStringLiteral("name"), name},
          {QStringLiteral("registration_json"), QStringLiteral(R"({"number": 12})")}},
         QStringLiteral("FormatError: Cadastro do cliente ilegível no banco de dados.")},
        {"registration a list",
         {{QStringLiteral("id"), id},
          {QStringLiteral("name"), name},
          {QStringLiteral("registration_json"), QStringLiteral("[]")}},
         QStringLiteral("FormatError: Cadastro do cliente ilegível no banco de dados.")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(failureOf([&] { Customer::fromMap(row.row); }), row.failure);
    }
}

// Covers the choice between the individual and company parts, the substitute name, and the default
// state of a backend record.
TEST(CustomerTest, BackendRecordsPickTheirDocumentNameAndState)
{
    struct Row
    {
        const char *name;
        std::string json;
        std::optional<QString> document;
        QString customerName;
        bool isActive;
    };
    // Writing this out as text would recurse once per level and overflow the stack.
    const std::string deepList = std::string(100000, '[') + std::string(100000, ']');
    // An individual object decides the document even when its cpf is null, so the company's cnpj
    // is then ignored; a null individual lets the company be used. A numeric cnpj becomes text,
    // here "123", with no check of its length. An absent, null or non-text name becomes "Sem
    // Nome", and a null state counts as active.
    const Row rows[] = {
        {"individual with a null cpf hides the company cnpj",
         R"({"id":"a","name":"Ana","individual":{"cpf":null},"company":{"cnpj":"11222333000181"}})",
         std::nullopt, QStringLiteral("Ana"), true},
        {"individual null, numeric company cnpj",
         R"({"id":"a","name":"Ana","individual":null,"company":{"cnpj":123}})",
         QStringLiteral("123"), QStringLiteral("Ana"), true},
        {"individual cpf", R"({"id":"a","name":"Ana","individual":{"cpf":"12345678901"}})",
         QStringLiteral("12345678901"), QStringLiteral("Ana"), true},
        {"no name", R"({"id":"a","is_active":false})", std::nullopt, QStringLiteral("Sem Nome"),
         false},
        {"null name and null state", R"({"id":"a","name":null,"is_active":null})", std::nullopt,
         QStringLiteral("Sem Nome"), true},
        {"name and cpf as objects count as absent",
         R"({"id":"a","name":{"first":"Ana"},"individual":{"cpf":["123"]}})", std::nullopt,
         QStringLiteral("Sem Nome"), true},
        {"name nested a hundred thousand levels deep", R"({"id":"a","name":)" + deepList + "}",
         std::nullopt, QStringLiteral("Sem Nome"), true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const Customer customer = Customer::fromApiJson(Json::parse(row.json));
        EXPECT_EQ(customer.cpfCnpj(), row.document);
        EXPECT_EQ(customer.name(), row.customerName);
        EXPECT_EQ(customer.isActive(), row.isActive);
        // None of these records fills the registration map, not even those with an individual or
        // company part.
        EXPECT_TRUE(customer.registration().isEmpty());
    }
    // The id gets no such leniency: the number 5 is refused, although a numeric cnpj is converted.
    EXPECT_EQ(failureOf([] { Customer::fromApiJson(Json::parse(R"({"id":5,"name":"Ana"})")); }),
              QStringLiteral("FormatError: Cliente do servidor sem identificador."));
    // An empty name is not treated as absent. It reaches the constructor and is refused, while a
    // null name would have been replaced by "Sem Nome".
    EXPECT_EQ(failureOf([] { Customer::fromApiJson(Json::parse(R"({"id":"a","name":""})")); }),
              QStringLiteral("ArgumentError: ERROR_CUSTOMER_NAME_EMPTY"));
}

// Two customers that differ only in registration are equal, so a comparison cannot be used to
// detect an edit to that map.
TEST(CustomerTest, EqualityAndHashIgnoreTheRegistrationMap)
{
    const Customer plain = fixtures::sampleCustomer(QStringLiteral("c1"), QStringLiteral("Ana"));
    const Customer mapped = fixtures::sampleCustomer(
        QStringLiteral("c1"), QStringLiteral("Ana"),
        [](CustomerFields &f) { f.registration[QStringLiteral("city")] = QStringLiteral("X"); });
    const Customer emailed =
        fixtures::sampleCustomer(QStringLiteral("c1"), QStringLiteral("Ana"),
                                 [](CustomerFields &f) { f.email = QStringLiteral("a@b"); });
    EXPECT_EQ(plain, mapped);
    // Equal values must have equal hashes, or QHash and QSet would fail to find one through the
    // other. The hash therefore has to leave out the map as well.
    EXPECT_EQ(qHash(plain), qHash(mapped));
    EXPECT_NE(plain, emailed);
    // The text form shows an absent document or phone as null and leaves out the e-mail, even
    // though the e-mail takes part in equality.
    EXPECT_EQ(emailed.toString(),
              QStringLiteral("Customer(id: c1, name: Ana, cpfCnpj: null, phone: null)"));
}

} // namespace
} // namespace pellacorda
