/*
 * Runs the company lookup against two local TLS servers, one playing the backend and one the
 * public registry, and checks both the company returned and the requests each server received.
 * With a session token the backend is asked first; its reply is used, turned into a failure for
 * the user, or set aside in favour of the registry. Without a token the registry alone is asked.
 * Lookups wires the servers, base address, token and lookup together, and a test changes those
 * members before it calls lookup() or failure(). Two parameterised suites hold the tables of
 * replies, and a recording proxy at the end shows what would leave the machine.
 */
#include "features/issuer/infrastructure/api_company_lookup.h"

#include "support/await_task.h"
#include "support/fake_backend.h"

#include <QNetworkProxyFactory>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using namespace std::chrono_literals;
using fixtures::awaitTask;
using fixtures::FakeBackend;
using fixtures::FakeResponse;
using Json = nlohmann::ordered_json;

// The number is part of registryPath below and of the registry's usual answer, so the three have
// to change together.
const QString cnpj = QStringLiteral("11222333000181");
const QString searchPath = QStringLiteral("/api/v1/branches/search-cnpj/");
const QString registryPath = QStringLiteral("/api/cnpj/v1/11222333000181");

// The parameter lets a test have the registry answer about a different company than the one asked
// for. The spaces around the legal name and the lower-case "sp" are there to be cleaned up by the
// lookup.
Json registryAnswer(const QString &answeredCnpj = cnpj)
{
    return {{"cnpj", answeredCnpj.toStdString()},
            {"razao_social", " PADARIA DO ZE LTDA "},
            {"nome_fantasia", "Padaria do Zé"},
            {"descricao_tipo_de_logradouro", "RUA"},
            {"logradouro", "DAS FLORES"},
            {"numero", "10"},
            {"bairro", "CENTRO"},
            {"cep", "01310100"},
            {"municipio", "SAO PAULO"},
            {"uf", "sp"},
            {"ddd_telefone_1", "1133334444"}};
}

// The backend and the registry, each a fake server over TLS on loopback, and a lookup that reads
// the session's base and token at each call.
struct Lookups
{
    // The registry gets a good answer by default, so a fallback to it succeeds unless a test
    // replaces the route. The backend gets none: a test that keeps the token sets its own.
    Lookups()
    {
        FakeBackend::trustTestAuthority();
        registry.on(QStringLiteral("GET"), registryPath, FakeResponse::json(200, registryAnswer()));
    }

    // Runs the asynchronous lookup to its end. A CompanyLookupFailure comes out of here as an
    // ordinary exception, which failure() relies on.
    PublicCompanyData lookup(const QString &document = cnpj)
    {
        return awaitTask(companies.lookup(document));
    }

    // Returns the sentence meant for the user, or an empty text if the lookup succeeded. Other
    // exception types are not caught, so they fail the test.
    QString failure(const QString &document = cnpj)
    {
        try {
            lookup(document);
        } catch (const CompanyLookupFailure &error) {
            return error.message();
        }
        return {};
    }

    // Members are initialised in this order: both servers must exist before base and companies ask
    // them for their addresses.
    FakeBackend backend;
    FakeBackend registry;
    QString base = backend.baseAddress();
    std::optional<QString> token = QStringLiteral("access-1");
    // The lambdas read base and token through this object at each call, so a test can change them
    // after construction. For the same reason a Lookups must not be copied or moved: the lambdas
    // would still point at the old object. Both time limits are 500 ms, which late() is measured
    // against.
    ApiCompanyLookup companies{[this] { return base; }, [this] { return token; },
                               BrasilApiCompanyLookup(registry.baseUrl(), 500ms), 500ms};
};

// The document is given with punctuation, yet the registry's route is found under the bare 14
// digits. The street is joined from its type and name, "RUA" and "DAS FLORES", and the registry
// supplies no location id.
TEST(ApiCompanyLookup, WithoutSessionAsksOnlyTheRegistry)
{
    Lookups lookups;
    lookups.token.reset();
    const PublicCompanyData company = lookups.lookup(QStringLiteral("11.222.333/0001-81"));
    EXPECT_TRUE(lookups.backend.requests().empty());
    EXPECT_EQ(company.legalName, QStringLiteral("PADARIA DO ZE LTDA"));
    EXPECT_EQ(company.street, QStringLiteral("RUA DAS FLORES"));
    EXPECT_EQ(company.uf, QStringLiteral("SP"));
    EXPECT_EQ(company.postalCode, QStringLiteral("01310100"));
    EXPECT_EQ(company.cityLocationId, std::nullopt);
    // The registry is asked without credentials.
    EXPECT_EQ(lookups.registry.requests().at(0).header("Authorization"), std::nullopt);
}

TEST(ApiCompanyLookup, AsksTheBackendWithTheBearerOnlyAndReadsItsAnswer)
{
    Lookups lookups;
    // Extra slashes at the end of the base must not reach the request: the path recorded below has
    // to equal searchPath exactly.
    lookups.base = lookups.backend.baseAddress() + QStringLiteral("///");
    lookups.backend.on(
        QStringLiteral("GET"), searchPath,
        FakeResponse::json(200, {{"name", "Padaria do Zé Ltda"},
                                 {"company", {{"fancy_name", "Zé"}, {"cnae", {{"id", "1091102"}}}}},
                                 {"address",
                                  {{"street", "Rua das Flores"},
                                   {"street_number", 10},
                                   {"postal_code", "01310-100"},
                                   {"city", "São Paulo"},
                                   {"city_id", "c-1"},
                                   {"state_id", "s-35"},
                                   {"state", "São Paulo"},
                                   {"uf", "sp"}}},
                                 {"email", "ze@padaria.com"}}));
    const PublicCompanyData company = lookups.lookup();

    // An assertion that stops the test, because the next line reads the first request.
    ASSERT_EQ(lookups.backend.requests().size(), 1u);
    const fixtures::RecordedRequest &request = lookups.backend.requests().at(0);
    EXPECT_EQ(request.path, searchPath);
    EXPECT_EQ(request.query.queryItemValue(QStringLiteral("cnpj")), cnpj);
    EXPECT_EQ(request.query.queryItemValue(QStringLiteral("type")), QStringLiteral("2"));
    EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer access-1"));
    EXPECT_EQ(request.header("Accept"), QByteArray("application/json"));
    // A plain client of its own: no device headers, no branch scope.
    EXPECT_EQ(request.header("X-Device-Id"), std::nullopt);
    EXPECT_FALSE(request.query.hasQueryItem(QStringLiteral("branch_owner")));
    EXPECT_TRUE(lookups.registry.requests().empty());

    EXPECT_EQ(company.legalName, QStringLiteral("Padaria do Zé Ltda"));
    EXPECT_EQ(company.tradeName, QStringLiteral("Zé"));
    // The backend sent the number as the integer 10, and the postal code with a dash that is
    // removed here.
    EXPECT_EQ(company.number, QStringLiteral("10"));
    EXPECT_EQ(company.postalCode, QStringLiteral("01310100"));
    // The answer holds both the full state name and an abbreviation in lower case; the
    // abbreviation is used.
    EXPECT_EQ(company.uf, QStringLiteral("SP"));
    EXPECT_EQ(company.cityLocationId, QStringLiteral("c-1"));
    EXPECT_EQ(company.stateLocationId, QStringLiteral("s-35"));
    EXPECT_EQ(company.mainCnae, QStringLiteral("1091102"));
    EXPECT_EQ(company.email, QStringLiteral("ze@padaria.com"));
}

// The two places are treated differently. A full name in the top-level "uf" is kept in upper case,
// accent included, while a full name in the address's "state" is not an abbreviation and leaves
// the field empty.
TEST(ApiCompanyLookup, StateNamesInPlaceOfAnAbbreviation)
{
    Lookups lookups;
    // Sets the same route again for each answer, so it relies on the latest registration being the
    // one served.
    const auto ufOf = [&lookups](const Json &answer) {
        lookups.backend.on(QStringLiteral("GET"), searchPath, FakeResponse::json(200, answer));
        return lookups.lookup().uf;
    };
    EXPECT_EQ(ufOf({{"name", "Loja"}, {"uf", "São Paulo"}}), QStringLiteral("SÃO PAULO"));
    EXPECT_EQ(ufOf({{"name", "Loja"}, {"address", {{"state", "São Paulo"}}}}), QString());
}

// What the backend answers, and what the user gets.
struct BackendCase
{
    // Also becomes the last part of the test's name, so it must be unique in its suite and hold
    // only letters, digits or underscores.
    const char *name;
    FakeResponse answer;
    QString expectedFailure; // empty: the registry's company
    bool registryAsked;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BackendCase. Without it a failure would print the raw bytes of the row.
void PrintTo(const BackendCase &row, std::ostream *out)
{
    *out << row.name;
}

class BackendAnswers : public testing::TestWithParam<BackendCase>
{
};

// The registry keeps its good answer here, so an empty failure means that the fallback delivered a
// company. The request count is checked separately to show that a refusal by the backend is final
// and does not lead to a second query.
TEST_P(BackendAnswers, DecideBetweenItsAnswerAndTheRegistry)
{
    Lookups lookups;
    lookups.backend.on(QStringLiteral("GET"), searchPath, GetParam().answer);
    const QString failure = lookups.failure();
    EXPECT_EQ(failure, GetParam().expectedFailure);
    EXPECT_EQ(lookups.registry.requests().size(), GetParam().registryAsked ? 1u : 0u);
}

// 1500 ms is three times the 500 ms limit given to both lookups, so the reply misses it with a
// wide margin.
FakeResponse late(FakeResponse response)
{
    response.delay = 1500ms;
    return response;
}

// Takes the body as raw bytes because a JSON value cannot express broken JSON or invalid UTF-8.
// The content type still says JSON, so the refusal has to come from reading the body.
FakeResponse rawJson(int status, QByteArray body)
{
    return FakeResponse::text(status, std::move(body), "application/json");
}

// A refusal with a text is shown to the user, trimmed; of the list, the first text is taken. A
// rate limit also stops there. A blank detail, a server error, a time-out and a body that is not a
// JSON object lead to the registry. A readable object without any name differs from these: it is
// reported as invalid data and the registry is not asked.
INSTANTIATE_TEST_SUITE_P(
    ApiCompanyLookup,
    BackendAnswers,
    testing::Values(
        BackendCase{"refusalListGivesItsFirstText",
                    FakeResponse::json(422, {{"cnpj_error", {"  CNPJ baixado na Receita  ", "x"}}}),
                    QStringLiteral("CNPJ baixado na Receita"), false},
        BackendCase{
            "blankDetailAsksTheRegistry", FakeResponse::json(400, {{"detail", "   "}}), {}, true},
        BackendCase{"rateLimitedAsksNobodyElse", FakeResponse::json(429, {{"detail", "slow"}}),
                    QStringLiteral("Limite de consultas atingido. Aguarde e tente novamente."),
                    false},
        BackendCase{
            "serverErrorAsksTheRegistry", FakeResponse::json(500, {{"detail", "x"}}), {}, true},
        BackendCase{
            "timeOutAsksTheRegistry", late(FakeResponse::json(200, {{"name", "Loja"}})), {}, true},
        BackendCase{"answerWithoutNamesIsInvalid",
                    FakeResponse::json(200, {{"company", {{"fancy_name", " "}}}}),
                    QStringLiteral("A consulta retornou dados inválidos. Preencha manualmente."),
                    false},
        BackendCase{"malformedAnswerAsksTheRegistry", rawJson(200, "{\"name\": "), {}, true},
        BackendCase{"listAnswerAsksTheRegistry", FakeResponse::json(200, Json::array()), {}, true}),
    [](const testing::TestParamInfo<BackendCase> &info) { return info.param.name; });

// What the registry answers when no backend session exists.
struct RegistryCase
{
    const char *name;
    FakeResponse answer;
    QString expectedFailure;
};

// Serves RegistryCase as the overload above serves BackendCase; each row type needs its own.
void PrintTo(const RegistryCase &row, std::ostream *out)
{
    *out << row.name;
}

class RegistryAnswers : public testing::TestWithParam<RegistryCase>
{
};

// Without a token there is nothing left to fall back on, so each bad reply of the registry has to
// end in a sentence for the user.
TEST_P(RegistryAnswers, FailWithASentenceThatSaysWhatToDo)
{
    Lookups lookups;
    lookups.token.reset();
    lookups.registry.on(QStringLiteral("GET"), registryPath, GetParam().answer);
    EXPECT_EQ(lookups.failure(), GetParam().expectedFailure);
}

// Shared by the four rows whose body arrives but cannot be used: another company's number, broken
// JSON, invalid UTF-8 and excessive nesting.
const QString invalidData =
    QStringLiteral("A consulta retornou dados inválidos. Preencha manualmente.");

// The "huge" body is valid JSON followed by maxReplyBytes spaces, so it exceeds the limit by the
// length of the JSON and nothing but its size can be the reason for refusal. It is reported as a
// failed query, not as invalid data. In "anotherCompany" the reply is well formed, but its number
// is not the one asked for.
INSTANTIATE_TEST_SUITE_P(
    ApiCompanyLookup,
    RegistryAnswers,
    testing::Values(
        RegistryCase{"anotherCompany",
                     FakeResponse::json(200, registryAnswer(QStringLiteral("99888777000166"))),
                     invalidData},
        RegistryCase{"malformed", rawJson(200, "{\"cnpj\": \"112"), invalidData},
        RegistryCase{"notUtf8", rawJson(200, "{\"cnpj\": \"\xff\xfe\"}"), invalidData},
        RegistryCase{"nestedHundredLevels",
                     rawJson(200, "{\"cnpj\":" + QByteArray(100, '[') + QByteArray(100, ']') + "}"),
                     invalidData},
        RegistryCase{"huge",
                     rawJson(200,
                             QByteArray::fromStdString(registryAnswer().dump()) +
                                 QByteArray(BrasilApiCompanyLookup::maxReplyBytes, ' ')),
                     QStringLiteral("Não foi possível consultar o CNPJ. Verifique a conexão ou "
                                    "preencha manualmente.")},
        RegistryCase{"notFound", FakeResponse::json(404, {{"message", "x"}}),
                     QStringLiteral("CNPJ não encontrado. Você pode preencher os dados "
                                    "manualmente.")},
        RegistryCase{"timeOut", late(FakeResponse::json(200, registryAnswer())),
                     QStringLiteral("A consulta demorou para responder. Tente novamente ou "
                                    "preencha manualmente.")}),
    [](const testing::TestParamInfo<RegistryCase> &info) { return info.param.name; });

// Fourteen equal digits have the right length but are no valid CNPJ. The second text starts with a
// valid number; dropping its other characters would make it pass, so it must be refused as a whole
// and not reach a request path.
TEST(ApiCompanyLookup, RefusesAnInvalidCnpjBeforeAnyRequest)
{
    Lookups lookups;
    EXPECT_EQ(lookups.failure(QStringLiteral("11111111111111")),
              QStringLiteral("Informe um CNPJ válido para consultar."));
    EXPECT_EQ(lookups.failure(QStringLiteral("11222333000181/../x")),
              QStringLiteral("Informe um CNPJ válido para consultar."));
    EXPECT_TRUE(lookups.backend.requests().empty());
    EXPECT_TRUE(lookups.registry.requests().empty());
}

// The base is just a host and a port. The fake backend speaks TLS, so an answer from it shows that
// https was assumed, and the name "Loja da Ana" can only have come from there, as the registry
// would give another.
TEST(ApiCompanyLookup, SchemeLessBaseIsReachedOverHttps)
{
    Lookups lookups;
    lookups.base = QStringLiteral("127.0.0.1:%1").arg(lookups.backend.port());
    lookups.backend.on(QStringLiteral("GET"), searchPath,
                       FakeResponse::json(200, {{"name", "Loja da Ana"}}));
    EXPECT_EQ(lookups.lookup().legalName, QStringLiteral("Loja da Ana"));
    EXPECT_EQ(lookups.backend.requests().size(), 1u);
}

// A proxy for one host name that records what reaches it and then hangs up: whatever the lookup
// sends to that host passes here.
class RecordingProxy : public QNetworkProxyFactory
{
public:
    // Listens on loopback at a port the system chooses. Data is recorded on arrival and the
    // connection is then closed without a reply, so a lookup sent through here fails and has to go
    // on to the registry.
    explicit RecordingProxy(QString host) : m_host(std::move(host))
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            QTcpSocket *socket = m_server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                received += socket->readAll();
                socket->disconnectFromHost();
            });
        });
    }

    // Only the watched host is routed to the recorder. The registry on loopback is reached
    // directly, so it can still answer.
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        if (query.peerHostName() == m_host)
            return {QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"),
                                  m_server.serverPort())};
        return {QNetworkProxy(QNetworkProxy::NoProxy)};
    }

    QByteArray received;

private:
    QString m_host;
    QTcpServer m_server;
};

// Works in two halves. The https half proves that traffic to the host does arrive at the recorder;
// without it, the silence expected in the http half would prove nothing.
TEST(ApiCompanyLookup, NeverSendsTheTokenOverPlainHttpToAnotherComputer)
{
    Lookups lookups;
    auto *proxy = new RecordingProxy(QStringLiteral("loja.example"));
    QNetworkProxyFactory::setApplicationProxyFactory(proxy); // owned by Qt from here on

    lookups.base = QStringLiteral("https://loja.example");
    EXPECT_EQ(lookups.lookup().legalName, QStringLiteral("PADARIA DO ZE LTDA"));
    // For https the client first asks the proxy for a tunnel, so this line is what arrives; the
    // request with the token would follow inside TLS.
    EXPECT_TRUE(proxy->received.startsWith("CONNECT loja.example:443"))
        << proxy->received.toStdString();

    // Drops what the https half recorded, since the next check expects nothing at all.
    proxy->received.clear();
    lookups.base = QStringLiteral("http://loja.example");
    EXPECT_EQ(lookups.lookup().legalName, QStringLiteral("PADARIA DO ZE LTDA"));
    // Not even a connection request may arrive: with a plain http base on another host the backend
    // is skipped, and the company checked above came from the registry.
    EXPECT_TRUE(proxy->received.isEmpty()) << proxy->received.toStdString();
    // Restores direct connections for the tests that follow in this process. Qt deletes the old
    // factory here, so proxy must not be used after this line.
    QNetworkProxyFactory::setApplicationProxyFactory(nullptr);
}

} // namespace
} // namespace pellacorda
