/*
 * Drives the branch, salesperson and certificate operations of the sync's remote data source
 * against a fake backend, checking both the requests that reach it and the result or failure the
 * caller sees. Each test builds its own ClientFixture, scripts answers for some routes, runs an
 * operation and then reads the recorded requests. A route set again replaces the earlier answer,
 * and the request log grows until it is cleared, so indexes and counts depend on the order of
 * steps within a test. Failures are compared by their exact text, because callers show it or match
 * it as a code.
 */
#include "features/sync/domain/branch_sync_exception.h"
#include "support/failure_of.h"
#include "support/fake_branch_cloud.h"
#include "support/sync_fixture.h"

namespace pellacorda {
namespace {

using fixtures::awaitTask;
using fixtures::FakeResponse;
using fixtures::RecordedRequest;
using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// Sets neither location id, so creating this issuer makes the client look up both state and city.
// The 14-digit document goes with the company form of the body; a test for a person must replace
// it along with personType.
Issuer companyIn(const QString &city, const QString &uf = QStringLiteral("SP"))
{
    Issuer issuer;
    issuer.id = QStringLiteral("local-1");
    issuer.name = QStringLiteral("Loja da Ana Ltda");
    issuer.document = QStringLiteral("11222333000181");
    issuer.address.city = city;
    issuer.address.state = uf;
    return issuer;
}

// The sync's backend client on its own, signed in to the fake cloud with its branch routes.
struct ClientFixture : fixtures::SyncFixture
{
    ClientFixture() { signIn(); }

    QString token() const { return QStringLiteral("access-1"); }

    // Compares the bare path, without the query, and returns copies in recorded order, so at(n) is
    // the n-th matching request since the log was last cleared.
    std::vector<RecordedRequest> requestsTo(const QString &method, const QString &path) const
    {
        std::vector<RecordedRequest> found;
        for (const RecordedRequest &request : backend.requests()) {
            if (request.method == method && request.path == path)
                found.push_back(request);
        }
        return found;
    }

    // Writes each city lookup as "city|uf_code", for example "São|35". The city is fully decoded
    // so that accents compare as plain text, and a lookup without a state code ends in the bar, as
    // in "Ipu|".
    QStringList citiesAsked() const
    {
        QStringList asked;
        for (const RecordedRequest &request : requestsTo("GET", "/api/v1/city-location/"))
            asked.append(request.query.queryItemValue("city", QUrl::FullyDecoded) + u'|' +
                         request.query.queryItemValue("uf_code"));
        return asked;
    }

    // Returns the JSON of the creation request. The log is cleared first, so at(0) is this call's
    // POST, and citiesAsked() or requestsTo() afterwards describe this call alone.
    Json createdBody(const Issuer &issuer)
    {
        backend.clearRequests();
        awaitTask(remote.createRemoteBranch(base(), issuer, token()));
        return requestsTo("POST", "/api/v1/branches/").at(0).json();
    }

    // Returns the message of the BranchSyncException raised for the given answer, or an empty
    // string when none is raised. The status is written only on an exception, so a reused variable
    // otherwise keeps its previous value. Other exception types pass through and fail the test.
    QString createFailure(FakeResponse answer, std::optional<int> *status = nullptr)
    {
        backend.on("POST", "/api/v1/branches/", std::move(answer));
        try {
            awaitTask(quick.createRemoteBranch(base(), companyIn("Ipu", ""), token()));
        } catch (const BranchSyncException &error) {
            if (status)
                *status = error.statusCode();
            return error.message();
        }
        return {};
    }

    fixtures::FakeBranchCloud branchCloud{backend, cloud};
    // Same client with limits of 300 ms, so that the answer delayed by one second below runs into
    // the time limit without a long wait.
    HttpSyncRemoteDataSource quick{client, files, 300ms, 300ms};
};

TEST(HttpSyncBranchOperations, CityIsAskedWholeThenByItsFirstWordThenByItsFirstLetter)
{
    ClientFixture fixture;
    fixture.backend.on("GET", "/api/v1/city-location/", [](const RecordedRequest &request) {
        // The two longer queries get an empty list, which is what pushes the client on to the next
        // shorter one.
        if (request.query.queryItemValue("city") != QStringLiteral("S"))
            return FakeResponse::json(200, Json::array());
        // The right city comes second and is spelled without accents and with a double space.
        // Choosing c-9 therefore needs a comparison that ignores both, and taking the first entry
        // would give c-1.
        return FakeResponse::json(200, {{{"id", "c-1"}, {"city_name", "Santos"}},
                                        {{"id", "c-9"}, {"city_name", "Sao  Jose dos Campos"}}});
    });
    const Json body = fixture.createdBody(companyIn(QStringLiteral("São José dos Campos")));
    EXPECT_EQ(fixture.citiesAsked(), QStringList({"São José dos Campos|35", "São|35", "S|35"}));
    EXPECT_EQ(body["address"]["city_location"], "c-9");
    EXPECT_EQ(body["address"]["state_location"], "st-35");

    // The returned body is ignored; this call is made for the lookups it leaves in the log.
    fixture.createdBody(companyIn(QStringLiteral("Ipu"), QStringLiteral("CE")));
    // No state was found, so no state code goes along; a one-word city is asked by its letter.
    EXPECT_EQ(fixture.citiesAsked(), QStringList({"Ipu|", "I|"}));
}

TEST(HttpSyncBranchOperations, LocationsAndStateRegistryAreCompletedOnlyWhenMissing)
{
    ClientFixture fixture;
    Issuer located = companyIn(QStringLiteral("São Paulo"));
    located.address.cityLocationId = QStringLiteral("c-own");
    located.address.stateLocationId = QStringLiteral("s-own");
    located.stateRegistry = QStringLiteral("123456");
    // With both ids present no lookup is made, although the ids are not checked against the
    // backend.
    Json body = fixture.createdBody(located);
    EXPECT_TRUE(fixture.requestsTo("GET", "/api/v1/state-location/").empty());
    EXPECT_TRUE(fixture.citiesAsked().isEmpty());
    EXPECT_EQ(body["company"]["state_registry"], "123456");

    // One missing id is enough to redo both: the state is looked up again and the body carries
    // st-35, not the "s-own" that is still set on the issuer.
    located.address.cityLocationId.reset();
    body = fixture.createdBody(located);
    EXPECT_EQ(fixture.requestsTo("GET", "/api/v1/state-location/").size(), 1u);
    EXPECT_EQ(body["address"]["state_location"], "st-35");
    EXPECT_EQ(body["address"]["city_location"], "city-3550308");

    // A person is sent under "individual" with a cpf, and the "company" object is left out
    // altogether.
    Issuer person = companyIn(QStringLiteral("São Paulo"));
    person.personType = IssuerPersonType::pf;
    person.document = QStringLiteral("12345678901");
    body = fixture.createdBody(person);
    EXPECT_FALSE(body.contains("company"));
    EXPECT_EQ(body["individual"]["cpf"], "12345678901");
}

TEST(HttpSyncBranchOperations, BranchRefusalsCarryTheBackendsReasonAndStatus)
{
    ClientFixture fixture;
    std::optional<int> status;
    EXPECT_EQ(
        fixture.createFailure(FakeResponse::json(422, {{"detail", "CNPJ inválido"}}), &status),
        QStringLiteral("CNPJ inválido"));
    EXPECT_EQ(status, 422);
    // An empty body offers no reason, so the message is the fixed text with the HTTP status in it.
    EXPECT_EQ(fixture.createFailure(FakeResponse::text(500, {}), &status),
              QStringLiteral("Erro no servidor ao cadastrar empresa (HTTP 500)."));
    EXPECT_EQ(status, 500);
    // The 403 has its own fixed text, used here because the object holds no message.
    EXPECT_EQ(fixture.createFailure(FakeResponse::json(403, Json::object()), &status),
              QStringLiteral("Sessão expirada ou sem permissão para cadastrar empresa."));
    // The 201 would mean success, but it arrives after 1 s against a limit of 300 ms. The client
    // gives up first, so the failure has no status, and the 403 left in the variable must be
    // overwritten with nothing.
    FakeResponse late = FakeResponse::json(201, {{"id", "x"}});
    late.delay = 1s;
    EXPECT_EQ(fixture.createFailure(late, &status),
              QStringLiteral("O servidor demorou para responder ao cadastrar a empresa. Tente "
                             "novamente."));
    EXPECT_EQ(status, std::nullopt);
    // A broken exchange is no refusal: nothing is created and nothing raised.
    FakeResponse dropped;
    dropped.dropConnection = true;
    EXPECT_EQ(fixture.createFailure(dropped), QString());
}

TEST(HttpSyncBranchOperations, BranchErrorMessageIsTheFirstTextFound)
{
    // A field error is prefixed with its innermost key, so address.city_location reads
    // "city_location: Inválido", while detail and non_field_errors stand alone. In the third row
    // the blank error is passed over, and so is message, whose first entry is empty: its "x" is
    // not used. A body that is not a JSON object gives no message.
    const struct
    {
        QByteArray body;
        std::optional<QString> message;
    } rows[] = {
        {R"({"name": ["Este campo é obrigatório."]})", "name: Este campo é obrigatório."},
        {R"({"detail": " Sem permissão. "})", "Sem permissão."},
        {R"({"error": "  ", "message": ["", "x"], "non_field_errors": ["Duplicado"]})",
         "Duplicado"},
        {R"({"address": {"city_location": ["Inválido"]}})", "city_location: Inválido"},
        {R"(["texto"])", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const auto &row : rows)
        EXPECT_EQ(HttpSyncRemoteDataSource::extractBranchErrorMessage(row.body), row.message)
            << row.body.toStdString();
    // Besides removing accents it lowercases, trims the ends and turns runs of blanks, tabs
    // included, into one space. This is the form that lets differently typed city names match.
    EXPECT_EQ(HttpSyncRemoteDataSource::stripAccents(QStringLiteral("  São  JOSÉ\tdos Ñandus ")),
              QStringLiteral("sao jose dos nandus"));
}

TEST(HttpSyncBranchOperations, SalespersonWritesTryTheOlderAddressAndKeepTheLastReason)
{
    ClientFixture fixture;
    // Gives the text of the failure raised by one creation. The same account is sent each time, so
    // only the scripted answer varies.
    const auto createFailure = [&fixture] {
        return failureTextOf([&fixture] {
            awaitTask(fixture.remote.createSalesperson(fixture.base(), "branch-7", "12345678901",
                                                       "bia@loja.com", "Bia", " a b ",
                                                       "11988887777", fixture.token()));
        });
    };
    fixture.backend.on("POST", "/api/v1/salespersons/", FakeResponse::json(404, {}));
    EXPECT_EQ(createFailure(),
              QStringLiteral("Exception: Não foi possível cadastrar o vendedor no servidor."));
    fixture.backend.on("POST", "/api/v1/salespersons/", FakeResponse::json(401, {}));
    EXPECT_EQ(createFailure(), QStringLiteral("Exception: Sessão expirada. Faça login novamente."));
    // Two earlier calls, one older-address request each: after the 401 the older address was tried
    // as well, and the caller still got the expired-session message.
    EXPECT_EQ(fixture.requestsTo("POST", "/salespersons/").size(), 2u);
    // The password goes exactly as typed, blanks included.
    EXPECT_EQ(fixture.requestsTo("POST", "/api/v1/salespersons/").at(0).json()["password"],
              " a b ");

    // A 400 is a verdict on the data, so the older address is not tried and its count below stays
    // at 2. The code inside the cpf list is turned into a readable sentence.
    fixture.backend.on("POST", "/api/v1/salespersons/",
                       FakeResponse::json(400, {{"cpf", Json::array({"cpf_already_exists"})}}));
    EXPECT_EQ(createFailure(),
              QStringLiteral("Exception: Este CPF já está cadastrado nesta filial."));
    EXPECT_EQ(fixture.requestsTo("POST", "/salespersons/").size(), 2u);

    // Stores an account under the id that the update addresses.
    fixture.branchCloud.salespersons.push_back(
        {{"id", "sp-1"}, {"email", "bia@loja.com"}, {"branch_owner", "branch-7"}});
    // Here the inputs are cleaned: the id is trimmed before it enters the path, the cpf is cut to
    // its digits, and the email is trimmed and lowercased. A blank password is left out of the
    // body, unlike on creation, where blanks are sent as typed.
    awaitTask(fixture.remote.updateSalesperson(fixture.base(), "branch-7", "123.456.789-01",
                                               " BIA@loja.com ", "Bia", QStringLiteral("   "),
                                               "(11) 98888-7777", " sp-1 ", fixture.token()));
    const Json sent = fixture.requestsTo("PUT", "/api/v1/salespersons/sp-1/").at(0).json();
    EXPECT_FALSE(sent.contains("password"));
    EXPECT_EQ(sent["cpf"], "12345678901");
    EXPECT_EQ(sent["email"], "bia@loja.com");
}

TEST(HttpSyncBranchOperations, ListShapesAndFallbackAddresses)
{
    ClientFixture fixture;
    // The first entry has a numeric id and untidy text, and the second is not an object and must
    // be skipped, which leaves one account.
    const Json people = Json::array(
        {{{"id", 7}, {"name", " Bia "}, {"cpf", "123.456.789-01"}, {"email", " BIA@Loja.com "}},
         "not an object"});
    fixture.backend.on("GET", "/api/v1/salespersons/", FakeResponse::json(200, people));
    const QList<SalespersonAccount> bare =
        awaitTask(fixture.remote.fetchSalespersons(fixture.base(), "branch-7", fixture.token()));
    // The same entries wrapped in "results" must give an equal list.
    fixture.backend.on("GET", "/api/v1/salespersons/",
                       FakeResponse::json(200, {{"results", people}}));
    const QList<SalespersonAccount> paged =
        awaitTask(fixture.remote.fetchSalespersons(fixture.base(), "branch-7", fixture.token()));
    ASSERT_EQ(bare.size(), 1);
    EXPECT_EQ(bare, paged);
    EXPECT_EQ(bare[0].id, QStringLiteral("7"));
    EXPECT_EQ(bare[0].email, QStringLiteral("bia@loja.com"));

    // The 404 at the first address sends the activation to "/branches/", where a 204 without a
    // body counts as success.
    fixture.backend.onPrefix("PUT", "/api/v1/branches/", FakeResponse::json(404, {}));
    fixture.backend.onPrefix("PUT", "/branches/", FakeResponse::text(204, {}));
    EXPECT_TRUE(
        awaitTask(fixture.remote.activateRemoteBranch(fixture.base(), " b-2 ", fixture.token())));
    EXPECT_FALSE(
        awaitTask(fixture.remote.activateRemoteBranch(fixture.base(), " ", fixture.token())));

    // An empty answer means no certificate: the older address is not asked.
    fixture.backend.clearRequests();
    EXPECT_EQ(awaitTask(fixture.remote.fetchDigitalCertificate(fixture.base(), "branch-7",
                                                               fixture.token())),
              std::nullopt);
    EXPECT_TRUE(fixture.requestsTo("GET", "/certificates/").empty());
}

TEST(HttpSyncBranchOperations, CertificateUploadAnswersBecomeCodes)
{
    ClientFixture fixture;
    // Returns the failure text, or an empty string when the upload is accepted.
    const auto upload = [&fixture](QByteArray bytes, const QString &fileName) {
        return failureTextOf([&] {
            awaitTask(fixture.remote.uploadDigitalCertificate(fixture.base(), "branch-7", bytes,
                                                              fileName, "senha", fixture.token()));
        });
    };
    // No file name is passed, so the part gets the default name checked below.
    EXPECT_EQ(upload(QByteArray(25000, 'c'), {}), QString());
    const auto sent =
        fixtures::multipartParts(fixture.requestsTo("POST", "/api/v1/certificates/").at(0));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].fileName, QByteArray("certificado.pfx"));
    // A file name cannot add headers to its part.
    EXPECT_EQ(upload("c", QStringLiteral("a\"\r\nX-Evil: 1.pfx")), QString());
    // The log has not been cleared since the first upload, so at(1) is the second one. The quote
    // and the line break are dropped and the rest of the name is kept.
    EXPECT_EQ(fixtures::multipartParts(fixture.requestsTo("POST", "/api/v1/certificates/").at(1))
                  .at(1)
                  .fileName,
              QByteArray("aX-Evil: 1.pfx"));

    const struct
    {
        // A 400 that speaks of the password gets its own code; another 400 gets the general code
        // followed by the answer's body. For 401 and 500 the code stands alone.
        FakeResponse answer;
        QString failure;
    } rows[] = {
        {FakeResponse::json(400, {{"detail", "Senha incorreta"}}),
         "Exception: ERROR_CERTIFICATE_INVALID_PASSWORD"},
        {FakeResponse::json(400, {{"detail", "expirado"}}),
         "Exception: ERROR_CERTIFICATE_INVALID: {\"detail\":\"expirado\"}"},
        {FakeResponse::json(401, {}), "Exception: ERROR_SESSION_EXPIRED"},
        {FakeResponse::json(500, {}), "Exception: ERROR_CERTIFICATE_UPLOAD_FAILED"},
    };
    for (const auto &row : rows) {
        fixture.backend.on("POST", "/api/v1/certificates/", row.answer);
        EXPECT_EQ(upload("c", "a.pfx"), row.failure);
    }
}

} // namespace
} // namespace pellacorda
