/*
 * Exercises the postal code, city and company lookups over HTTP against a local fake server that
 * plays all the public services. Typed text is checked first, then the request is sent, and the
 * reply passes limits on time, size and nesting before its fields are read. A company lookup has a
 * second step: when the first service gives no usable name, another one is asked, and the outcome
 * of that one is final. Tests register a reply for a path, await the lookup, and compare both the
 * result and the requests the server received.
 */
#include "features/customer/infrastructure/customer_address_lookup.h"

#include "support/await_task.h"
#include "support/failure_of.h"
#include "support/fake_backend.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>

namespace pellacorda {
namespace {

using namespace std::chrono_literals;
using fixtures::FakeBackend;
using fixtures::FakeResponse;
using Json = nlohmann::ordered_json;

// The four services on one fake server, told apart by their paths.
struct Services
{
    // The body runs once both members exist and before any request is made, so the fake server's
    // certificate authority is in place for the first connection.
    Services() { FakeBackend::trustTestAuthority(); }

    PublicServiceAddresses addresses() const
    {
        return {backend.baseUrl(), backend.baseUrl(), backend.baseUrl(), backend.baseUrl()};
    }

    // Must stay declared before the lookup. Members are initialised in declaration order, and the
    // lookup's initialiser calls addresses(), which reads this server's base URL.
    FakeBackend backend;
    // Both time limits are cut to 300 ms, so the timeout rows finish quickly.
    CustomerAddressLookup lookup{addresses(), 300ms, 300ms};
};

const QString cepPath = QStringLiteral("/ws/01310100/json/");
const QString primaryPath = QStringLiteral("/api/cnpj/v1/11222333000181");
const QString fallbackPath = QStringLiteral("/v1/cnpj/11222333000181");

// Delays a reply by 1500 ms, five times the 300 ms the lookup waits. The wide gap keeps a slow
// machine from turning a timeout into an answer.
FakeResponse late(FakeResponse response)
{
    response.delay = 1500ms;
    return response;
}

// A JSON answer whose `key` holds lists nested 50,000 levels deep.
FakeResponse deeplyNested(const char *key)
{
    // The brackets are balanced, so the text is well-formed JSON and its depth is the one reason
    // to refuse it.
    return FakeResponse::text(200,
                              "{\"" + QByteArray(key) + "\":" + QByteArray(50000, '[') +
                                  QByteArray(50000, ']') + "}",
                              "application/json");
}

// A readable answer padded past the size the lookups accept.
FakeResponse oversized(const Json &body)
{
    // Trailing spaces are allowed in JSON, so without a size limit this answer would parse
    // normally. The padding alone equals the limit, and the body in front of it takes the total
    // over.
    return FakeResponse::text(200,
                              QByteArray::fromStdString(body.dump()) +
                                  QByteArray(CustomerAddressLookup::maxReplyBytes, ' '),
                              "application/json");
}

// The limit is written out here as 1048576 while the padding above uses maxReplyBytes, so a change
// to the constant needs a change to this text too. The host is the fake server's.
const QString tooLarge =
    QStringLiteral("other: Resposta do servidor (127.0.0.1) maior que o limite de 1048576 bytes.");
const QString tooSlow = QStringLiteral("other: Tempo esgotado ao aguardar o servidor (127.0.0.1).");

TEST(CustomerAddressLookupTest, PostalCodeAnswersFailuresAndTimeOut)
{
    // Tells three outcomes apart: a city with an empty failure is a found address, no city with an
    // empty failure is an unknown postal code, and a failure text means the lookup threw.
    struct Row
    {
        const char *name;
        FakeResponse response;
        std::optional<QString> city; // the city of a found address
        QString failure;
    };
    // The service may mark an unknown code with erro as the text "true" or as a boolean, and both
    // mean "not found" rather than an error. Two messages look alike but differ in origin:
    // "serviço de consulta" is for a reply that cannot be parsed or is nested too deeply, and
    // "serviço de CEP" is for valid JSON of the wrong shape.
    const Row rows[] = {
        {"found",
         FakeResponse::json(200, {{"cep", "01310-100"},
                                  {"logradouro", "Avenida Paulista"},
                                  {"bairro", "Bela Vista"},
                                  {"localidade", "São Paulo"},
                                  {"uf", "SP"}}),
         QStringLiteral("São Paulo"),
         {}},
        {"found without district",
         FakeResponse::json(200, {{"localidade", "X"}}),
         QStringLiteral("X"),
         {}},
        {"erro as text", FakeResponse::json(200, {{"erro", "true"}}), std::nullopt, {}},
        {"erro as truth value", FakeResponse::json(200, {{"erro", true}}), std::nullopt, {}},
        {"server error", FakeResponse::json(500, {{"detail", "x"}}), std::nullopt,
         QStringLiteral("StateError: Consulta indisponível.")},
        {"redirect is not followed", FakeResponse::text(301, "", "text/plain"), std::nullopt,
         QStringLiteral("StateError: Consulta indisponível.")},
        {"not JSON", FakeResponse::text(200, "<html>"), std::nullopt,
         QStringLiteral("FormatError: Resposta ilegível do serviço de consulta.")},
        {"a list instead of an object", FakeResponse::json(200, Json::array()), std::nullopt,
         QStringLiteral("FormatError: Resposta ilegível do serviço de CEP.")},
        {"nested too deeply", deeplyNested("erro"), std::nullopt,
         QStringLiteral("FormatError: Resposta ilegível do serviço de consulta.")},
        {"larger than accepted", oversized({{"localidade", "X"}}), std::nullopt, tooLarge},
        {"too slow", late(FakeResponse::json(200, {{"localidade", "X"}})), std::nullopt, tooSlow},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new server for each row, so its reply and its request log belong to this row alone.
        Services services;
        services.backend.on(QStringLiteral("GET"), cepPath, row.response);
        std::optional<CustomerAddress> address;
        // The result is assigned inside the callable, so it stays empty when the lookup throws and
        // the city check below then expects none.
        EXPECT_EQ(failureOf([&] {
                      address =
                          fixtures::awaitTask(services.lookup.address(QStringLiteral("01310100")));
                  }),
                  row.failure);
        EXPECT_EQ(address ? std::optional(address->city) : std::nullopt, row.city);
        // Exactly one request, whatever the outcome. This rules out a retry after a failure and
        // shows that the 301 was not followed.
        EXPECT_EQ(services.backend.requestLines(), QStringList{"GET " + cepPath});
    }

    Services services;
    services.backend.on(QStringLiteral("GET"), cepPath,
                        FakeResponse::json(200, {{"logradouro", "Avenida Paulista"},
                                                 {"bairro", "Bela Vista"},
                                                 {"localidade", "São Paulo"},
                                                 {"uf", "SP"}}));
    const auto found = fixtures::awaitTask(services.lookup.address(QStringLiteral("01310100")));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->state, QStringLiteral("SP"));
    EXPECT_EQ(found->district, QStringLiteral("Bela Vista"));
    EXPECT_EQ(found->street, QStringLiteral("Avenida Paulista"));
}

// The text becomes part of a URL path, so an unchecked slash or question mark could change which
// resource is asked for. The check refuses such text rather than cleaning it.
TEST(CustomerAddressLookupTest, TypedTextReachesAPathOnlyAfterItsCheck)
{
    struct Row
    {
        const char *name;
        // The lambdas are coroutines and capture nothing, so no closure has to outlive a
        // suspension. The service is passed by reference and must live until the task has been
        // awaited.
        std::function<QCoro::Task<>(CustomerLookupService &)> call;
        QString failure;
    };
    const Row rows[] = {
        {"CEP with a slash",
         [](CustomerLookupService &l) -> QCoro::Task<> {
             // Eight characters long, so counting characters would let it through; the slash has
             // to be noticed.
             QString text = QStringLiteral("0131/100");
             co_await l.address(std::move(text));
         },
         QStringLiteral("ArgumentError: Informe 8 dígitos.")},
        {"CEP in digits of another script",
         [](CustomerLookupService &l) -> QCoro::Task<> {
             // Eight characters that Unicode classes as digits, so QChar::isDigit would accept
             // them. Only 0 to 9 may pass.
             QString text = QStringLiteral("٠١٣١٠١٠٠");
             co_await l.address(std::move(text));
         },
         QStringLiteral("ArgumentError: Informe 8 dígitos.")},
        {"CEP with a mask",
         [](CustomerLookupService &l) -> QCoro::Task<> {
             // The lookup does not strip a mask; callers must hand over the bare eight digits.
             QString text = QStringLiteral("01310-100");
             co_await l.address(std::move(text));
         },
         QStringLiteral("ArgumentError: Informe 8 dígitos.")},
        {"state not one of the 27",
         [](CustomerLookupService &l) -> QCoro::Task<> {
             QString text = QStringLiteral("XX");
             co_await l.cities(std::move(text));
         },
         QStringLiteral("ArgumentError: Estado desconhecido.")},
        {"state with a path",
         [](CustomerLookupService &l) -> QCoro::Task<> {
             // Starts with a valid state, so the whole text has to match a known one and not just
             // its first two letters.
             QString text = QStringLiteral("SP/../x");
             co_await l.cities(std::move(text));
         },
         QStringLiteral("ArgumentError: Estado desconhecido.")},
        {"CNPJ with a query",
         [](CustomerLookupService &l) -> QCoro::Task<> {
             // Exactly 14 characters, the length of a CNPJ, but the question mark would turn the
             // rest into a query.
             QString text = QStringLiteral("11222333?x=181");
             co_await l.company(std::move(text));
         },
         QStringLiteral("ArgumentError: Informe os 14 dígitos do CNPJ para consultar.")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Services services;
        EXPECT_EQ(failureOf([&] { fixtures::awaitTask(row.call(services.lookup)); }), row.failure);
        // The refusal must come before anything is sent, not from the server's answer.
        EXPECT_TRUE(services.backend.requests().empty());
    }
}

// The order is by character code and not by the Portuguese alphabet: Á is U+00C1, which lies after
// Z, so Águas comes after Santos. The entry with a null name is skipped and does not fail the
// list.
TEST(CustomerAddressLookupTest, CitiesOfAStateSortedByCharacterCode)
{
    Services services;
    services.backend.on(QStringLiteral("GET"),
                        QStringLiteral("/api/v1/localidades/estados/SP/municipios"),
                        FakeResponse::json(200, Json::array({{{"id", 1}, {"nome", "Santos"}},
                                                             {{"id", 2}, {"nome", "Águas"}},
                                                             {{"id", 3}, {"nome", "Americana"}},
                                                             {{"id", 4}, {"nome", nullptr}}})));
    EXPECT_EQ(fixtures::awaitTask(services.lookup.cities(QStringLiteral("SP"))),
              (QStringList{"Americana", "Santos", "Águas"}));

    // An answer longer than any state's list fills the menu with its first names only.
    Json many = Json::array();
    // Counts down so that the cut must follow the sort. Cutting first would keep 2500 to 0501 and
    // the list would begin at "Cidade 0501". The four-digit padding makes character order agree
    // with numeric order.
    for (int i = 2500; i > 0; --i)
        many.push_back(
            {{"nome", QStringLiteral("Cidade %1").arg(i, 4, 10, QLatin1Char('0')).toStdString()}});
    services.backend.on(QStringLiteral("GET"),
                        QStringLiteral("/api/v1/localidades/estados/MG/municipios"),
                        FakeResponse::json(200, many));
    const QStringList cities = fixtures::awaitTask(services.lookup.cities(QStringLiteral("MG")));
    ASSERT_EQ(cities.size(), CustomerAddressLookup::maxCities);
    EXPECT_EQ(cities.front(), QStringLiteral("Cidade 0001"));
    // Together with the first name and the size check, this fixes the cap at 2000 of the 2500
    // names sent.
    EXPECT_EQ(cities.back(), QStringLiteral("Cidade 2000"));
}

TEST(CustomerAddressLookupTest, CompanyAsksTheFallbackWhenThePrimaryFails)
{
    // A reply in the second service's field names, with values that need work: a name with outer
    // spaces, two phones in one text, and a house number sent as a number.
    const Json receita{{"status", "OK"},           {"nome", " Loja Beta Ltda "},
                       {"fantasia", "Beta"},       {"telefone", "(11) 3333-4444/(11) 5555-6666"},
                       {"cep", "01.310-100"},      {"uf", "SP"},
                       {"municipio", "São Paulo"}, {"numero", 123}};
    struct Row
    {
        const char *name;
        FakeResponse primary;
        // Left empty when the first service is expected to be enough; then no reply is registered
        // for the second one and just one request may arrive.
        std::optional<FakeResponse> fallback;
        QString companyName;
        QString failure;
    };
    // The first service counts as failed for an error status, a timeout, a reply that is
    // unreadable, too deep or too large, and also for a readable reply whose name is blank or not
    // text. Its own error is then dropped. When the second one fails too, its error is what the
    // caller sees, and a reply without status OK or without a name reads as "not found".
    const Row rows[] = {
        {"primary answers",
         FakeResponse::json(200, {{"razao_social", "Beta Comercio"}, {"nome_fantasia", nullptr}}),
         std::nullopt,
         QStringLiteral("Beta Comercio"),
         {}},
        {"primary blank name",
         FakeResponse::json(200, {{"razao_social", "  "}}),
         FakeResponse::json(200, receita),
         QStringLiteral("Loja Beta Ltda"),
         {}},
        {"primary not found",
         FakeResponse::json(404, {{"message", "x"}}),
         FakeResponse::json(200, receita),
         QStringLiteral("Loja Beta Ltda"),
         {}},
        {"primary too slow",
         late(FakeResponse::json(200, {{"razao_social", "X"}})),
         FakeResponse::json(200, receita),
         QStringLiteral("Loja Beta Ltda"),
         {}},
        {"primary malformed",
         FakeResponse::text(200, "oops"),
         FakeResponse::json(200, receita),
         QStringLiteral("Loja Beta Ltda"),
         {}},
        {"primary name a list",
         FakeResponse::json(200, {{"razao_social", Json::array({"Beta"})}}),
         FakeResponse::json(200, receita),
         QStringLiteral("Loja Beta Ltda"),
         {}},
        {"primary nested too deeply",
         deeplyNested("razao_social"),
         FakeResponse::json(200, receita),
         QStringLiteral("Loja Beta Ltda"),
         {}},
        {"primary larger than accepted",
         oversized({{"razao_social", "Beta"}}),
         FakeResponse::json(200, receita),
         QStringLiteral("Loja Beta Ltda"),
         {}},
        {"fallback status ERROR", FakeResponse::json(404, {}),
         FakeResponse::json(200, {{"status", "ERROR"}, {"nome", "X"}}), QString(),
         QStringLiteral("StateError: CNPJ não encontrado.")},
        {"fallback without name", FakeResponse::json(404, {}),
         FakeResponse::json(200, {{"status", "OK"}}), QString(),
         QStringLiteral("StateError: CNPJ não encontrado.")},
        {"fallback unavailable", FakeResponse::json(404, {}), FakeResponse::json(429, {}),
         QString(), QStringLiteral("StateError: Consulta indisponível.")},
        {"fallback nested too deeply", FakeResponse::json(404, {}), deeplyNested("nome"), QString(),
         QStringLiteral("FormatError: Resposta ilegível do serviço de consulta.")},
        {"fallback too slow", FakeResponse::json(404, {}), late(FakeResponse::json(200, receita)),
         QString(), tooSlow},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Services services;
        services.backend.on(QStringLiteral("GET"), primaryPath, row.primary);
        if (row.fallback)
            services.backend.on(QStringLiteral("GET"), fallbackPath, *row.fallback);
        std::optional<CustomerCompany> company;
        EXPECT_EQ(failureOf([&] {
                      company = fixtures::awaitTask(
                          services.lookup.company(QStringLiteral("11222333000181")));
                  }),
                  row.failure);
        EXPECT_EQ(company ? company->name : QString(), row.companyName);
        // Two requests when a fallback reply is registered and one otherwise, so the second
        // service is not contacted after a usable first answer.
        EXPECT_EQ(services.backend.requestLines().size(), row.fallback ? 2 : 1);
    }

    Services services;
    services.backend.on(QStringLiteral("GET"), primaryPath, FakeResponse::json(500, {}));
    services.backend.on(QStringLiteral("GET"), fallbackPath, FakeResponse::json(200, receita));
    const CustomerCompany company =
        fixtures::awaitTask(services.lookup.company(QStringLiteral("11222333000181")));
    EXPECT_EQ(company.fantasyName, QStringLiteral("Beta"));
    // Of "(11) 3333-4444/(11) 5555-6666", just the part before the slash is kept.
    EXPECT_EQ(company.phone, QStringLiteral("(11) 3333-4444"));
    // The postal code keeps its mask here, while address() accepts bare digits alone, so it has to
    // be stripped before being passed on.
    EXPECT_EQ(company.cep, QStringLiteral("01.310-100"));
    EXPECT_EQ(company.number, QStringLiteral("123"));
    // A field missing from the reply becomes an empty text and does not fail the lookup.
    EXPECT_EQ(company.email, QString());
}

TEST(CustomerAddressLookupTest, EnvironmentOverridesTheBuiltInAddresses)
{
    // The variable belongs to the whole process, so it is removed right after the read and before
    // the checks; later tests then see the built-in address again.
    qputenv("PELLACORDA_VIACEP_URL", "http://127.0.0.1:9/cep");
    const PublicServiceAddresses addresses = PublicServiceAddresses::fromEnvironment();
    qunsetenv("PELLACORDA_VIACEP_URL");
    EXPECT_EQ(addresses.postalCode, QUrl(QStringLiteral("http://127.0.0.1:9/cep")));
    // Overriding one address leaves the others at their built-in values. Nothing is contacted
    // here; the addresses are just read.
    EXPECT_EQ(addresses.localities.host(), QStringLiteral("servicodados.ibge.gov.br"));
}

} // namespace
} // namespace pellacorda
