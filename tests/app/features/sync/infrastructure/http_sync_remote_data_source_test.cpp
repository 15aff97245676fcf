/*
 * Runs the sync's HTTP data source against a fake cloud and checks login, customers, products,
 * sales and branches: what is sent, in which order, and what each kind of failure turns into.
 * SyncClientFixture wires backend, store, HTTP client and data source together, and most tests
 * create a fresh one per case so that faults and logs do not mix. Faults come from a shared table
 * that each operation adapts, and outcomeOf turns a finished or failed task into one comparable
 * string. The log used to check warnings is shared by the process, so tests that read it clear it
 * first.
 */
#include "features/sync/infrastructure/http_sync_remote_data_source.h"

#include "core/logging/app_logger.h"
#include "core/network/authenticated_http_client.h"
#include "features/sync/domain/backend_id.h"
#include "features/sync/domain/sync_error.h"
#include "features/sync/infrastructure/backend_requests.h"
#include "features/sync/infrastructure/file_exchange_service.h"
#include "support/await_task.h"
#include "support/customer_fixture.h"
#include "support/cutting_relay.h"
#include "support/fake_cloud.h"
#include "support/product_fixture.h"
#include "support/sale_fixture.h"

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using fixtures::awaitTask;
using fixtures::FakeBackend;
using fixtures::FakeCloud;
using fixtures::FakeResponse;
using fixtures::RouteFault;
using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// These have the UUID form that the client treats as a backend id. Ids such as "local-1" lack it
// and count as known only on this device, which decides between PUT and POST and whether a sale
// names its client.
const QString uuidA = QStringLiteral("aaaaaaaa-1111-4111-8111-111111111111");
const QString uuidB = QStringLiteral("bbbbbbbb-2222-4222-8222-222222222222");
const QString uuidC = QStringLiteral("cccccccc-3333-4333-8333-333333333333");

// The client over the fake cloud with a signed-in session; the time limit is short.
struct SyncClientFixture
{
    // The HTTP client learns the backend's address here, once the members exist. A test that goes
    // through another address has to call updateBaseUrl again, as the relay test does.
    SyncClientFixture() { client.updateBaseUrl(base()); }

    QString base() const { return backend.baseAddress(); }
    // Matches the path for all methods together, so a count can include reads: a customer push
    // shows its GET before the creations.
    std::vector<fixtures::RecordedRequest> requestsTo(const QString &path) const
    {
        return backend.requestsTo(path);
    }

    // Called from the initializer of cloud, so the test authority is trusted before the HTTP
    // client is built. The same backend is handed back.
    static FakeBackend &trusted(FakeBackend &backend)
    {
        FakeBackend::trustTestAuthority();
        return backend;
    }

    // The declaration order matters: members are built from top to bottom, and cloud takes the
    // backend while source takes client and files. Destruction runs the other way, so the users go
    // before what they use.
    FakeBackend backend;
    FakeCloud cloud{trusted(backend)};
    // The callbacks below read this when they are called, so a test can change it between
    // requests. A renewed token is written back here.
    std::optional<QString> accessToken = QStringLiteral("access-1");
    // Empty at first; once set, fetchCustomers sends it as branch_owner.
    std::optional<QString> branchOwner;
    int expiredCount = 0;
    // The callbacks are matched by position, so their order must follow the struct's fields.
    // Several hold this, which ties them to the fixture staying where it was built.
    AuthenticatedHttpClient client{AuthenticatedHttpClientCallbacks{
        [this] { return accessToken; },
        [] { return std::optional<QString>(QStringLiteral("refresh-1")); },
        [this] { return branchOwner; },
        [] { return std::optional<QString>(QStringLiteral("device-1")); },
        [] { return QStringLiteral("caixa-01"); },
        [this] { ++expiredCount; },
        [this](const QString &token) { accessToken = token; },
    }};
    FileExchangeService files;
    // Delays of 1500 ms in this file are well beyond this limit of 400 ms, so they end in a
    // timeout.
    HttpSyncRemoteDataSource source{client, files, 400ms};
};

// "ok", the code of a sync failure, "transport" or the kind and text of any other failure.
template <typename T> QString outcomeOf(QCoro::Task<T> task)
{
    // The result of the task is thrown away; only how it ended counts. PellacordaError comes last,
    // as the net for what the specific handlers did not take, and an exception outside these types
    // leaves the function and fails the test.
    try {
        awaitTask(std::move(task));
        return QStringLiteral("ok");
    } catch (const HttpTransportError &) {
        return QStringLiteral("transport");
    } catch (const SyncError &error) {
        return error.message();
    } catch (const FormatError &error) {
        return QStringLiteral("FormatError: ") + error.message();
    } catch (const PellacordaError &error) {
        return error.text();
    }
}

// The failures every request can meet, with what an operation makes of them.
struct FaultRow
{
    // Shown through SCOPED_TRACE, so that a failing row can be told from the others.
    const char *name;
    RouteFault fault;
    // In the form that outcomeOf returns.
    QString expected;
};

// The parameter is the code the operation gives to a 503; the other rows are the same for all
// operations unless the caller changes them. Keep the row for invalid JSON last, because two tests
// replace its expectation through rows.back().
std::vector<FaultRow> requestFaults(const QString &refused)
{
    // A drop before storing and one after storing look alike to the client; they differ only in
    // what the fake store holds afterwards, which the sale test checks.
    return {
        {"timeout", {.delay = 1500ms}, "ERROR_TIMEOUT"},
        {"401 after renewal", {.status = 401}, "ERROR_SESSION_EXPIRED"},
        {"server error", {.status = 503}, refused},
        {"dropped before storing", {.drop = RouteFault::Drop::beforeStoring}, "transport"},
        {"dropped after storing", {.drop = RouteFault::Drop::afterStoring}, "transport"},
        {"answer cut in the body", {.cutBodyAfterBytes = 5}, "transport"},
        {"not json",
         {.body = QByteArray("<html>")},
         "FormatError: Resposta do servidor não é um JSON válido."},
    };
}

// Searches the whole log of the process, so a warning left by an earlier test would also match
// unless the log was cleared.
bool loggedSyncWarning(const QString &part)
{
    const auto &entries = AppLogger::instance().entries();
    return std::any_of(entries.cbegin(), entries.cend(), [&part](const AppLogEntry &entry) {
        return entry.level == AppLogLevel::warning && entry.source == QStringLiteral("SYNC") &&
               entry.message.contains(part);
    });
}

TEST(HttpSyncRemoteDataSource, BaseUrlsTakeOneCanonicalForm)
{
    // Blanks are trimmed, https is added when no scheme is given, and a trailing "/api/v1/" or
    // slash is cut. An http scheme stays, and so does "/api/v1" when more path follows it.
    for (const auto &[given, expected] : std::vector<std::pair<QString, QString>>{
             {"  api.loja.com.br/api/v1/ ", "https://api.loja.com.br"},
             {"http://127.0.0.1:8000/", "http://127.0.0.1:8000"},
             {"https://api.loja.com.br/api/v1/sales", "https://api.loja.com.br/api/v1/sales"},
         }) {
        EXPECT_EQ(HttpSyncRemoteDataSource::sanitizeUrl(given), expected);
    }
}

TEST(HttpSyncRemoteDataSource, LoginSendsTheCredentialsAndLearnsProfileBranchAndPaymentMethods)
{
    SyncClientFixture fixture;
    // Two entries count as debit cards, and the later one, deb-2, is kept. "Boleto" matches none
    // of the methods checked below, and "Dinheiro" has no id, so it cannot replace the built-in id
    // for cash.
    fixture.cloud.paymentMethods = Json::array({
        {{"id", "deb-1"}, {"name", "Cartão de Débito"}},
        {{"id", "deb-2"}, {"name", "Débito Elo"}},
        {{"id", "pix-1"}, {"name", "PIX"}},
        {{"id", "other"}, {"name", "Boleto"}},
        {{"name", "Dinheiro"}},
    });

    // The address is passed with "/api/v1/" at its end. The request paths below hold it only once,
    // so the login must reduce the address first.
    const AuthCredentials credentials = awaitTask(
        fixture.source.fetchCredentials(QStringLiteral("dona@loja.com.br"),
                                        QStringLiteral("segredo1"), fixture.base() + "/api/v1/"));

    EXPECT_EQ(credentials.accessToken, "access-1");
    EXPECT_EQ(credentials.refreshToken, "refresh-1");
    EXPECT_EQ(credentials.accessType, 1);
    EXPECT_EQ(credentials.branchOwnerId, "branch-7");
    EXPECT_FALSE(credentials.branchOwner);
    // The token has to come first because the three reads after it are authorized with it.
    EXPECT_EQ(fixture.backend.requestLines(),
              (QStringList{"POST /api/token/", "GET /api/v1/users/", "GET /api/v1/branches/",
                           "GET /api/v1/payment-methods/"}));
    const auto login = fixture.requestsTo(QStringLiteral("/api/token/")).at(0);
    EXPECT_EQ(login.query.toString(), "utm_source=desktop&platform=desktop");
    EXPECT_EQ(login.header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(login.header("X-Client-Platform"), QByteArray("desktop"));
    // The fixture already holds an access token, yet the login request must go out without it.
    EXPECT_FALSE(login.header("Authorization"));
    // Compared as raw text, so the order of the keys counts as well.
    EXPECT_EQ(login.body, R"({"email":"dona@loja.com.br","password":"segredo1"})");
    EXPECT_EQ(fixture.requestsTo(QStringLiteral("/api/v1/users/")).at(0).header("Authorization"),
              QByteArray("Bearer access-1"));

    // The login stores the learned ids in the source itself. Methods for which it found no usable
    // entry keep their built-in id, as cash and creditCard do here.
    const PaymentMethodIds ids = fixture.source.paymentMethodIds();
    EXPECT_EQ(ids.value("debitCard"), "deb-2");
    EXPECT_EQ(ids.value("pix"), "pix-1");
    EXPECT_EQ(ids.value("cash"), builtInPaymentMethodIds().value("cash"));
    EXPECT_EQ(ids.value("creditCard"), builtInPaymentMethodIds().value("creditCard"));
}

TEST(HttpSyncRemoteDataSource, LoginVariantsOfTokenProfileAndBranch)
{
    {
        SCOPED_TRACE("token instead of access, no refresh; profile 500, first active branch");
        SyncClientFixture fixture;
        // A token under "token" serves as well as one under "access", and a missing refresh token
        // becomes an empty string instead of a failure.
        fixture.backend.on(QStringLiteral("POST"), QStringLiteral("/api/token/"),
                           FakeResponse::json(200, {{"token", "access-1"}}));
        // A failed profile read does not end the login: the access type becomes 1 and the branch
        // is taken from the branch list.
        fixture.cloud.setFault(QStringLiteral("GET"), QStringLiteral("/api/v1/users/"),
                               {.status = 500});
        // The first entry has status 2 and is passed over, so the id is "on".
        fixture.cloud.branches =
            Json::array({{{"id", "off"}, {"status", 2}}, {{"id", "on"}, {"status", 1}}});
        const AuthCredentials credentials =
            awaitTask(fixture.source.fetchCredentials("dona@loja.com.br", "x", fixture.base()));
        EXPECT_EQ(credentials.accessToken, "access-1");
        EXPECT_EQ(credentials.refreshToken, "");
        EXPECT_EQ(credentials.accessType, 1);
        EXPECT_EQ(credentials.branchOwnerId, "on");
    }
    {
        SCOPED_TRACE("a salesperson bound to a bare branch id");
        SyncClientFixture fixture;
        // The access type is not a number, yet having a salesperson makes it 2. The branch is a
        // bare number, which becomes the id "31" with no branch object to go with it.
        fixture.cloud.profile = {{"access_type", "x"}, {"salesperson", {{"branch_owner", 31}}}};
        const AuthCredentials credentials = awaitTask(
            fixture.source.fetchCredentials("dona@loja.com.br", "segredo1", fixture.base()));
        EXPECT_EQ(credentials.accessType, 2);
        EXPECT_EQ(credentials.branchOwnerId, "31");
        EXPECT_FALSE(credentials.branchOwner);
        // The profile already named the branch, so the list is not asked for.
        EXPECT_TRUE(fixture.requestsTo(QStringLiteral("/api/v1/branches/")).empty());
    }
    {
        SCOPED_TRACE("a salesperson with the branch object");
        SyncClientFixture fixture;
        // With a whole object in branch_owner, both the id and a parsed branch are returned.
        fixture.cloud.profile = {
            {"access_type", 2},
            {"salesperson",
             {{"branch_owner",
               {{"id", uuidA.toStdString()}, {"company", {{"name", "Loja Centro"}}}}}}}};
        const AuthCredentials credentials = awaitTask(
            fixture.source.fetchCredentials("dona@loja.com.br", "segredo1", fixture.base()));
        EXPECT_EQ(credentials.accessType, 2);
        EXPECT_EQ(credentials.branchOwnerId, uuidA);
        // Has to stop the test when empty, since the next line reads through it.
        ASSERT_TRUE(credentials.branchOwner);
        EXPECT_EQ(credentials.branchOwner->id, uuidA);
    }
}

TEST(HttpSyncRemoteDataSource, LoginFailuresCarryTheirCodes)
{
    // At login a 401 means wrong credentials, not an expired session. A 200 with valid JSON but no
    // usable token is ERROR_CONNECTION, whereas a body that is no JSON at all is a FormatError.
    for (const auto &[name, answer, expected] :
         std::vector<std::tuple<const char *, FakeResponse, QString>>{
             {"wrong password", FakeResponse::json(401, {{"detail", "no"}}),
              "ERROR_AUTH_INVALID_CREDENTIALS"},
             {"server error", FakeResponse::json(500, {}), "ERROR_SERVER_COMMUNICATION"},
             {"a list", FakeResponse::json(200, Json::array()), "ERROR_CONNECTION"},
             {"no token at all", FakeResponse::json(200, {{"refresh", "r"}}), "ERROR_CONNECTION"},
             {"not json", FakeResponse::text(200, "ok"),
              "FormatError: Resposta do servidor não é um JSON válido."},
             {"slow",
              [] {
                  // Built in a lambda called on the spot, because the delay can only be set after
                  // the response has been made.
                  FakeResponse slow = FakeResponse::json(200, {{"access", "a"}});
                  slow.delay = 1500ms;
                  return slow;
              }(),
              "ERROR_TIMEOUT"},
             {"dropped",
              [] {
                  FakeResponse dropped;
                  dropped.dropConnection = true;
                  return dropped;
              }(),
              "transport"},
         }) {
        SCOPED_TRACE(name);
        SyncClientFixture fixture;
        fixture.backend.on(QStringLiteral("POST"), QStringLiteral("/api/token/"), answer);
        EXPECT_EQ(outcomeOf(fixture.source.fetchCredentials("a@b.c", "x", fixture.base())),
                  expected);
        // Nothing follows a failed login.
        EXPECT_EQ(fixture.backend.requestLines().filter("/api/token/").size(),
                  fixture.backend.requestLines().size());
    }
}

TEST(HttpSyncRemoteDataSource, FetchesCustomersAndReportsEachRequestFailure)
{
    SyncClientFixture fixture;
    // The list is wrapped in "results"; the rows below also feed bare arrays to the same call.
    fixture.cloud.clients = {{"results",
                              {{{"id", uuidA.toStdString()},
                                {"name", "Joana"},
                                {"individual", {{"cpf", "12345678909"}}}}}}};
    // Set before the fetch, because the callback reads it as the request is prepared.
    fixture.branchOwner = QStringLiteral("branch-7");
    const QList<Customer> customers = awaitTask(fixture.source.fetchCustomers(fixture.base()));
    ASSERT_EQ(customers.size(), 1);
    EXPECT_EQ(customers[0].id(), uuidA);
    EXPECT_EQ(customers[0].cpfCnpj(), "12345678909");
    const auto request = fixture.requestsTo(QStringLiteral("/api/v1/clients/")).at(0);
    EXPECT_EQ(request.query.queryItemValue(QStringLiteral("branch_owner")), "branch-7");
    EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer access-1"));

    std::vector<FaultRow> rows = requestFaults(QStringLiteral("ERROR_SERVER_COMMUNICATION"));
    // One bad element fails the whole fetch instead of being skipped, and so does a customer
    // without an id in the next row.
    rows.push_back({"an element not an object", {.body = QByteArray("[1]")}, "ERROR_CONNECTION"});
    rows.push_back(
        {"a customer without id", {.body = QByteArray(R"([{"name": "x"}])")}, "ERROR_CONNECTION"});
    for (const FaultRow &row : rows) {
        SCOPED_TRACE(row.name);
        SyncClientFixture failing;
        // The same customers stand behind each fault, so only the fault can explain a different
        // outcome.
        failing.cloud.clients = fixture.cloud.clients;
        failing.cloud.setFault(QStringLiteral("GET"), QStringLiteral("/api/v1/clients/"),
                               row.fault);
        EXPECT_EQ(outcomeOf(failing.source.fetchCustomers(failing.base())), row.expected);
    }
}

TEST(HttpSyncRemoteDataSource, EnsuresCustomersByIdOrDocumentAndCreatesTheRest)
{
    SyncClientFixture fixture;
    fixture.cloud.clients = Json::array({{{"id", uuidA.toStdString()},
                                          {"name", "Joana"},
                                          {"individual", {{"cpf", "12345678909"}}}}});
    // Four cases in turn: known by document though the id and name differ, known by id, new with
    // unusable data, and new as a company. The first document becomes 12345678909 once its
    // punctuation is removed, which equals Joana's cpf in the cloud.
    const QList<Customer> customers{
        fixtures::sampleCustomer("local-1", "Joana S.",
                                 [](CustomerFields &f) { f.cpfCnpj = "123.456.789-09"; }),
        fixtures::sampleCustomer(uuidA, "Joana"),
        fixtures::sampleCustomer("local-3", "  Pedro  ",
                                 [](CustomerFields &f) {
                                     // Ten digits are neither an 11-digit cpf nor a 14-digit cnpj,
                                     // so the created customer carries no document.
                                     f.cpfCnpj = "1234567890";
                                     // This comes to 15 digits, too long for a phone number, and
                                     // the field is left out of the body.
                                     f.phone = "+55 (11) 98765-432101";
                                     f.email = " pedro@mail.com ";
                                 }),
        fixtures::sampleCustomer("local-4", "Padaria",
                                 [](CustomerFields &f) {
                                     // Without punctuation this has 14 digits, so the customer is
                                     // sent as a company, with its name repeated as fancy_name.
                                     f.cpfCnpj = "12.345.678/0001-95";
                                     f.phone = "(11) 3333-4444";
                                     // Without an @ it is not sent, though the customer is still
                                     // created.
                                     f.email = "sem-arroba";
                                 }),
    };

    // The branch id is given with blanks around it and reaches the query as "own-1".
    const QMap<QString, QString> ids = awaitTask(fixture.source.ensureCustomersOnWeb(
        fixture.base(), QStringLiteral(" own-1 "), customers, QStringLiteral("access-1")));

    EXPECT_EQ(ids.value("local-1"), uuidA);
    EXPECT_EQ(ids.value(uuidA), uuidA);
    const auto posts = fixture.requestsTo(QStringLiteral("/api/v1/clients/"));
    ASSERT_EQ(posts.size(), 3u); // one GET, two creations
    EXPECT_EQ(posts[1].body, R"({"name":"Pedro","email":"pedro@mail.com"})");
    EXPECT_EQ(
        posts[2].body,
        R"({"name":"Padaria","phone_number":"1133334444","company":{"cnpj":"12345678000195","fancy_name":"Padaria"}})");
    EXPECT_EQ(posts[1].query.queryItemValue(QStringLiteral("branch_owner")), "own-1");
    EXPECT_EQ(posts[1].header("Authorization"), QByteArray("Bearer access-1"));
    EXPECT_TRUE(isValidUuid(ids.value("local-3")));
    EXPECT_TRUE(isValidUuid(ids.value("local-4")));
    // One was there at the start and two were created; the two matched customers added nothing.
    EXPECT_EQ(fixture.cloud.clients.size(), 3u);

    SyncClientFixture refusing;
    refusing.cloud.setFault(QStringLiteral("POST"), QStringLiteral("/api/v1/clients/"),
                            {.status = 400});
    // A 400 on one customer is not raised: that customer is simply missing from the returned map.
    EXPECT_TRUE(awaitTask(refusing.source.ensureCustomersOnWeb(refusing.base(), std::nullopt,
                                                               {customers[2]}, "access-1"))
                    .isEmpty());
    // Replaces the fault set above on the same route. Unlike a 400, a 401 ends the call, since the
    // customers after it would fail in the same way.
    refusing.cloud.setFault(QStringLiteral("POST"), QStringLiteral("/api/v1/clients/"),
                            {.status = 401});
    EXPECT_EQ(outcomeOf(refusing.source.ensureCustomersOnWeb(refusing.base(), std::nullopt,
                                                             {customers[2]}, "access-1")),
              "ERROR_SESSION_EXPIRED");
}

Product product(const QString &id, const std::function<void(ProductFields &)> &change = {})
{
    ProductFields fields = sampleProductFields();
    fields.id = id;
    // Each its own barcode, as the store keeps them.
    fields.barcode = QStringLiteral("barcode-") + id;
    // Runs after the defaults, so a test can override the id or the barcode too.
    if (change)
        change(fields);
    return Product(fields);
}

TEST(HttpSyncRemoteDataSource, PushesProductsCreatingEachUnknownUnitAndCategoryOnce)
{
    SyncClientFixture fixture;
    // The name is nested under "unit" and has blanks around it. The second product's "kg" must
    // still find it, so no second kg unit is created.
    fixture.cloud.units = Json::array({{{"id", "unit-kg"}, {"unit", {{"name", " kg "}}}}});
    // The catalog knows uuidB but not uuidA, so of the two updates one succeeds and the other
    // meets a 404.
    fixture.cloud.products = Json::array({{{"id", uuidB.toStdString()}, {"name", "antigo"}}});
    const QList<Product> products{
        product("local-1",
                [](ProductFields &f) {
                    // A blank unit stands for "UN", which has to be created, and the empty
                    // category below becomes "Sem Categoria".
                    f.unit = " ";
                    f.category = "";
                    // The backend gets whole quantities: 2.5 is sent as 3, and the second
                    // product's -2.5 as -3, so halves are rounded away from zero.
                    f.stock = 2.5;
                    // A blank code goes out as a null ref_code, not as blank text.
                    f.code = "  ";
                    f.ncm = "22021000";
                    f.cfop = "5102";
                    f.icmsOrigin = "0";
                    f.icmsAliq = 18;
                    f.wholesalePrice = 20;
                    f.wholesaleMinQuantity = 6;
                }),
        product("local-2",
                [](ProductFields &f) {
                    f.unit = "kg";
                    f.category = " ";
                    // The second product's category is blank instead of empty and shares the one
                    // created for the first.
                    f.stock = -2.5;
                    // With a CST the body has "cst" and no "csosn_code"; the first product shows
                    // the opposite case.
                    f.icmsCst = "00";
                }),
        product(uuidA, [](ProductFields &f) { f.syncStatus = "pending_update"; }),
        product(uuidB, [](ProductFields &f) { f.syncStatus = "pending_update"; }),
        product("local-5", [](ProductFields &f) { f.syncStatus = "pending_update"; }),
    };

    const QMap<QString, QString> ids =
        awaitTask(fixture.source.pushProducts(fixture.base(), QStringLiteral("own-1"), products,
                                              QStringLiteral("access-1")))
            .backendIds;

    // Both lists are read first, then the first product brings a new unit and category before the
    // catalog is read. The second needs nothing new. The third brings the category "Mercearia",
    // meets a 404 on its PUT and is posted instead. The fourth is updated and the fifth is posted.
    EXPECT_EQ(fixture.backend.requestLines(),
              (QStringList{"GET /api/v1/products/units/", "GET /api/v1/products/categories/",
                           "POST /api/v1/products/units/", "POST /api/v1/products/categories/",
                           "GET /api/v1/products/", "POST /api/v1/products/",
                           "POST /api/v1/products/", "POST /api/v1/products/categories/",
                           "PUT /api/v1/products/" + uuidA + "/", "POST /api/v1/products/",
                           "PUT /api/v1/products/" + uuidB + "/", "POST /api/v1/products/"}));
    // The owner and the token must be on the reads as well as on the writes.
    for (const auto &request : fixture.backend.requests()) {
        EXPECT_EQ(request.query.queryItemValue(QStringLiteral("branch_owner")), "own-1");
        EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer access-1"));
    }
    // Index 1, because the kg unit put in at the start holds index 0.
    const Json unitUn = fixture.cloud.units[1];
    const Json noCategory = fixture.cloud.categories[0];
    EXPECT_EQ(unitUn["name"], "UN");
    EXPECT_EQ(noCategory["name"], "Sem Categoria");
    EXPECT_EQ(fixture.cloud.categories[1]["name"], "Mercearia");

    auto uploads = fixture.requestsTo(QStringLiteral("/api/v1/products/"));
    // Drops the catalog read, which shares the path, so that uploads[0] and uploads[1] are the
    // first two products.
    std::erase_if(uploads, [](const fixtures::RecordedRequest &request) {
        return request.method == QStringLiteral("GET");
    });
    // Both sides are compared as text, so the key order and the number form count: a price of 20
    // must be written as 20.0, while the rounded stock is a plain 3.
    EXPECT_EQ(uploads[0].json().dump(), Json({{"name", "Arroz 5kg"},
                                              {"barcode", "barcode-local-1"},
                                              {"ref_code", nullptr},
                                              {"unit", unitUn["id"]},
                                              {"price", 25.9},
                                              {"cost", 18.5},
                                              {"wholesale_price", 20.0},
                                              {"wholesale_min_quantity", 6.0},
                                              {"category", noCategory["id"]},
                                              {"stock", {{"quantity", 3}}},
                                              {"ncm", "22021000"},
                                              {"cfop", "5102"},
                                              {"icms_origin", "0"},
                                              {"csosn_code", "102"},
                                              {"icms_rate", 18.0},
                                              {"cbs_rate", 0.0},
                                              {"ibs_rate", 0.0}})
                                            .dump());
    const Json second = uploads[1].json();
    EXPECT_EQ(second["unit"], "unit-kg");
    EXPECT_EQ(second["category"], noCategory["id"]);
    EXPECT_EQ(second["stock"]["quantity"], -3);
    EXPECT_EQ(second["cst"], "00");
    EXPECT_FALSE(second.contains("csosn_code"));
    EXPECT_EQ(second["ref_code"], "10");

    // Every product was accepted: the new ones under the backend's ids.
    EXPECT_EQ(ids.size(), 5);
    EXPECT_TRUE(isValidUuid(ids.value("local-1")));
    // Two products created in one call must not end up under one backend id.
    EXPECT_NE(ids.value("local-1"), ids.value("local-2"));
    EXPECT_EQ(ids.value(uuidB), uuidB);
    EXPECT_TRUE(isValidUuid(ids.value(uuidA))); // its PUT met 404, so it was created
    EXPECT_NE(ids.value(uuidA), uuidA);
}

TEST(HttpSyncRemoteDataSource, ProductUploadsKeepGoingPastRefusalsButNotPastTheSession)
{
    SyncClientFixture fixture;
    // The first product is refused and the second is accepted with an answer that names no id. The
    // product p-2 then keeps its own id in the result, and the refusal of p-1 did not stop it from
    // being sent.
    fixture.backend.onSequence(QStringLiteral("POST"), QStringLiteral("/api/v1/products/"),
                               {FakeResponse::json(400, {{"name", "duplicado"}}),
                                FakeResponse::json(201, {{"name", "sem id"}})});
    const ProductUpload upload = awaitTask(fixture.source.pushProducts(
        fixture.base(), std::nullopt, {product("p-1"), product("p-2")}, "access-1"));
    EXPECT_EQ(upload.backendIds, (QMap<QString, QString>{{"p-2", "p-2"}}));
    // The text joins the HTTP status with the reason, built from the field name and its message.
    EXPECT_EQ(upload.refusals,
              (QMap<QString, QString>{
                  {"p-1", "recusado pelo Pellacorda Web (HTTP 400): name: duplicado"}}));

    // A server error leaves it unknown whether the product was stored: the call ends.
    for (const FaultRow &row : requestFaults(QStringLiteral("ERROR_SERVER_COMMUNICATION"))) {
        SCOPED_TRACE(row.name);
        SyncClientFixture failing;
        failing.cloud.setFault(QStringLiteral("POST"), QStringLiteral("/api/v1/products/"),
                               row.fault);
        EXPECT_EQ(outcomeOf(failing.source.pushProducts(failing.base(), std::nullopt,
                                                        {product("p-1")}, "access-1")),
                  row.expected);
    }
}

TEST(HttpSyncRemoteDataSource, ABadFiscalFieldHoldsBackOnlyItsProductUnsent)
{
    const QString cstMessage = QStringLiteral("CST/CSOSN deve conter somente o código.");
    const QString codeMessage = QStringLiteral("Código tributário inválido para envio.");
    const QString rateMessage = QStringLiteral("Percentual tributário inválido.");
    // A code of one digit, of four digits or with a letter is refused, while "00" passes in the
    // push test above. The origin and base mode rows use values outside those accepted, and rates
    // must lie from 0 to 100, so 100.5 and -1 are both refused.
    for (const auto &[name, change, expected] :
         std::vector<std::tuple<const char *, std::function<void(ProductFields &)>, QString>>{
             {"one-digit CST", [](ProductFields &f) { f.icmsCst = "1"; }, cstMessage},
             {"four-digit CST", [](ProductFields &f) { f.icmsCst = "1020"; }, cstMessage},
             {"CST with letters", [](ProductFields &f) { f.icmsCst = "1a"; }, cstMessage},
             {"origin 9", [](ProductFields &f) { f.icmsOrigin = "9"; }, codeMessage},
             {"base mode 4", [](ProductFields &f) { f.icmsModBc = "4"; }, codeMessage},
             {"rate above 100", [](ProductFields &f) { f.icmsAliq = 100.5; }, rateMessage},
             {"negative rate", [](ProductFields &f) { f.icmsCreditRate = -1; }, rateMessage},
         }) {
        SCOPED_TRACE(name);
        SyncClientFixture fixture;
        // The unchanged p-1 goes along to show that the fault of p-2 does not hold it back.
        const ProductUpload upload = awaitTask(fixture.source.pushProducts(
            fixture.base(), std::nullopt, {product("p-1"), product("p-2", change)}, "access-1"));
        // The refusal is the bare message without an HTTP status, since p-2 was never sent.
        EXPECT_EQ(upload.refusals, (QMap<QString, QString>{{"p-2", expected}}));
        EXPECT_EQ(upload.backendIds.keys(), QStringList{"p-1"});
        const auto uploads = fixture.requestsTo(QStringLiteral("/api/v1/products/"));
        ASSERT_EQ(uploads.size(), 2u); // the catalog read, then p-1
        EXPECT_EQ(uploads.back().json()["barcode"], "barcode-p-1");
    }
}

// The id is the number as text, so passing the same number twice makes a repeated product.
Json catalogProduct(int number)
{
    return {{"id", QString::number(number).toStdString()},
            {"name", "Produto " + std::to_string(number)},
            {"price", 1.5}};
}

TEST(HttpSyncRemoteDataSource, FetchesAtMostTwentyPagesEachIdOnce)
{
    SyncClientFixture fixture;
    // Fifty products at two per page make 25 pages, five more than the client will read.
    fixture.cloud.pageSize = 2;
    // The fourth product is given the id 1, a repeat that already shows up on the second page.
    for (int number = 1; number <= 50; ++number)
        fixture.cloud.products.push_back(catalogProduct(number == 4 ? 1 : number));
    // Links relative to the backend are followed like full ones.
    fixture.cloud.nextLink = [](int page) {
        return QStringLiteral("/api/v1/products/?end_count=2&page=%1").arg(page);
    };
    // Warnings from earlier tests must go, or the check at the end could pass on one of them.
    AppLogger::instance().clearEntries();

    const QList<Product> products = awaitTask(fixture.source.fetchProducts(fixture.base()));

    const auto pages = fixture.requestsTo(QStringLiteral("/api/v1/products/"));
    ASSERT_EQ(pages.size(), 20u);
    // The client asks for 200 at a time, but the fake serves two; paging goes by the links and not
    // by the size asked for.
    EXPECT_EQ(pages[0].query.toString(), "end_count=200");
    EXPECT_EQ(pages[19].query.queryItemValue(QStringLiteral("page")), "20");
    ASSERT_EQ(products.size(), 39); // 40 read, one a repeat
    EXPECT_EQ(products[0].id(), "1");
    EXPECT_EQ(products[2].id(), "3");
    // The repeat at position four is dropped and the first "1" keeps its place, so "5" follows
    // "3".
    EXPECT_EQ(products[3].id(), "5");
    // Stopping at the limit raises no error, so this warning is the only sign that the list is
    // incomplete.
    EXPECT_TRUE(loggedSyncWarning(QStringLiteral("página 20")));
}

TEST(HttpSyncRemoteDataSource, APageThatIsNotUtf8IsReadInItsDeclaredCharset)
{
    SyncClientFixture fixture;
    // The byte e3 followed by "o" is not valid UTF-8 but is "ão" in ISO-8859-1, so the name comes
    // out right only if the charset in the header is used.
    fixture.backend.on(QStringLiteral("GET"), QStringLiteral("/api/v1/products/"),
                       FakeResponse::text(200,
                                          "[{\"id\": \"1\", \"name\": \"P\xe3o\", \"price\": 1}]",
                                          "application/json; charset=iso-8859-1"));
    const QList<Product> products = awaitTask(fixture.source.fetchProducts(fixture.base()));
    ASSERT_EQ(products.size(), 1);
    EXPECT_EQ(products[0].name(), QStringLiteral("Pão"));
}

TEST(HttpSyncRemoteDataSource, ANextLinkToAnotherServerIsNeverFollowed)
{
    SyncClientFixture fixture;
    // A second server with an address of its own, which would record a request if the link were
    // followed.
    FakeBackend elsewhere;
    AppLogger::instance().clearEntries();
    // One product per page, so that two products are enough for the first page to have a next
    // link.
    fixture.cloud.pageSize = 1;
    fixture.cloud.products = Json::array({catalogProduct(1), catalogProduct(2)});
    fixture.cloud.nextLink = [&elsewhere](int) {
        return elsewhere.baseAddress() + QStringLiteral("/api/v1/products/?page=2");
    };

    const QList<Product> products = awaitTask(fixture.source.fetchProducts(fixture.base()));

    // The page already read is kept and the fetch ends without an error.
    EXPECT_EQ(products.size(), 1);
    EXPECT_TRUE(elsewhere.requests().empty());
    EXPECT_TRUE(loggedSyncWarning(QStringLiteral("não é do servidor configurado")));
}

TEST(HttpSyncRemoteDataSource, ProductPageFailuresCarryTheirCodes)
{
    std::vector<FaultRow> rows = requestFaults(QStringLiteral("ERROR_SERVER_COMMUNICATION"));
    // Product pages report invalid JSON with a different text. The change has to come before the
    // push_back calls below, which would make back() another row.
    rows.back().expected = QStringLiteral("FormatError: O texto não é um JSON válido.");
    rows.push_back({"an element not an object", {.body = QByteArray("[1]")}, "ERROR_CONNECTION"});
    // An object without a list under a known key is a format error, while a list with a bad
    // element gives ERROR_CONNECTION.
    rows.push_back({"another shape",
                    {.body = QByteArray(R"({"items": []})")},
                    "FormatError: ERROR_SYNC_FILE_FORMAT_INVALID"});
    for (const FaultRow &row : rows) {
        SCOPED_TRACE(row.name);
        SyncClientFixture fixture;
        fixture.cloud.products = Json::array({catalogProduct(1)});
        fixture.cloud.setFault(QStringLiteral("GET"), QStringLiteral("/api/v1/products/"),
                               row.fault);
        EXPECT_EQ(outcomeOf(fixture.source.fetchProducts(fixture.base())), row.expected);
    }
}

Sale uploadableSale(const QString &id, const std::function<void(SaleFields &)> &change = {})
{
    SaleFields fields = sampleSaleFields();
    fields.id = id;
    // A surcharge would have the sale refused before upload, so it is cleared here.
    fields.surchargeValue = 0;
    // The product id must be a UUID, as a sale of a product known only locally is refused.
    fields.items = {SaleItem({.id = "item-1",
                              .saleId = id,
                              .productId = uuidA,
                              .productName = "Arroz 5kg",
                              .unitPrice = 50,
                              .quantity = 2,
                              .totalPrice = 100})};
    // Net 90.00 paid with 100.00, 10.00 back in cash.
    fields.payments = {salePayment(PaymentMethod::cash, 55),
                       salePayment(PaymentMethod::debitCard, 45, "pay-2")};
    fields.paidAmount = 100;
    fields.changeAmount = 10;
    // Runs last, so a change can replace items, payments or amounts, but it must then keep the
    // sums consistent itself.
    if (change)
        change(fields);
    return Sale(fields);
}

TEST(HttpSyncRemoteDataSource, PushesEachSaleOnceWithItsBody)
{
    SyncClientFixture fixture;
    // This sale brings its own branch, and its second payment its own method id; both take
    // precedence over the branch passed to pushSales and the built-in ids.
    const Sale sale = uploadableSale("sale-1", [](SaleFields &f) {
        f.customerId = uuidC;
        f.customerDocument = "12.345.678/0001-95";
        f.branchOwnerId = "own-sale";
        f.payments[1] = SalePayment({.id = "pay-2",
                                     .saleId = "sale-1",
                                     .method = PaymentMethod::debitCard,
                                     .value = 45,
                                     .paymentMethodId = uuidB});
    });
    // The customer id is no UUID, so the sale is sent without "client" and is tied to the buyer by
    // document alone. Eleven digits go out as cpf_client, where the first sale's fourteen go out
    // as cnpj_client.
    const Sale local = uploadableSale("sale-2", [](SaleFields &f) {
        f.customerId = "local-9";
        f.customerDocument = "123.456.789-09";
    });

    EXPECT_EQ(
        awaitTask(fixture.source.pushSales(fixture.base(), QStringLiteral("own-1"), {sale, local})),
        2);

    const auto uploads = fixture.requestsTo(QStringLiteral("/api/v1/sales/"));
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[0].query.queryItemValue(QStringLiteral("branch_owner")), "own-sale");
    EXPECT_EQ(uploads[1].query.queryItemValue(QStringLiteral("branch_owner")), "own-1");
    EXPECT_EQ(uploads[0].header("Content-Type"), QByteArray("application/json"));
    // Compared as text, key order included. No login has run, so the cash payment has the built-in
    // id, while the card payment has the one set on it.
    EXPECT_EQ(
        uploads[0].json().dump(),
        Json({{"external_id", "sale-1"},
              {"status", 2},
              {"is_active", true},
              {"paid_value", 100.0},
              {"change", 10.0},
              {"discount_value", 10.0},
              {"notes", "Sincronizado via Pellacorda Desktop"},
              {"client", uuidC.toStdString()},
              {"cnpj_client", "12345678000195"},
              {"items",
               {{{"product", uuidA.toStdString()}, {"quantity", 2.0}, {"item_sale_price", 50.0}}}},
              {"payments",
               {{{"value", 55.0},
                 {"payment_method", builtInPaymentMethodIds().value("cash").toStdString()}},
                {{"value", 45.0}, {"payment_method", uuidB.toStdString()}}}}})
            .dump());
    const Json second = uploads[1].json();
    EXPECT_FALSE(second.contains("client"));
    EXPECT_EQ(second["cpf_client"], "12345678909");

    // A sale sent again after a lost answer is accepted and stored once.
    EXPECT_EQ(awaitTask(fixture.source.pushSales(fixture.base(), std::nullopt, {sale})), 1);
    EXPECT_EQ(fixture.cloud.sales.size(), 2u);
}

TEST(HttpSyncRemoteDataSource, ASaleTheBackendCannotTakeRefusesTheWholeListUnsent)
{
    // The bad sale stands between two good ones. Since not even the first is sent, the whole list
    // has to be checked before the first request.
    for (const auto &[name, change, expected] :
         std::vector<std::tuple<const char *, std::function<void(SaleFields &)>, QString>>{
             {"voucher",
              [](SaleFields &f) {
                  f.payments[1] = salePayment(PaymentMethod::voucher, 45, "pay-2");
              },
              "Venda por aplicativo ou forma adicional aguarda integração para sincronização."},
             {"surcharge",
              [](SaleFields &f) {
                  // The change drops from 10 to 5 along with it: the net rises to 95 against 100
                  // paid. The amounts still agree, so the surcharge is the only reason for the
                  // refusal.
                  f.surchargeValue = 5;
                  f.changeAmount = 5;
              },
              "Venda com acréscimo aguardando integração para sincronização."},
             {"cancelled", [](SaleFields &f) { f.saleStatus = SaleState::cancelled; },
              "Cancelamento pendente: contrato remoto não configurado."},
             {"local product", [](SaleFields &f) { f.items = {sampleSaleItem(f.id)}; },
              "Produto sem identificador remoto válido; venda mantida pendente para conciliação."},
         }) {
        SCOPED_TRACE(name);
        SyncClientFixture fixture;
        EXPECT_EQ(
            outcomeOf(fixture.source.pushSales(
                fixture.base(), std::nullopt,
                {uploadableSale("ok-1"), uploadableSale("bad", change), uploadableSale("ok-2")})),
            "Bad state: " + expected);
        EXPECT_TRUE(fixture.backend.requests().empty());
    }
}

TEST(HttpSyncRemoteDataSource, SaleUploadFailuresCarryTheirCodes)
{
    std::vector<FaultRow> rows = requestFaults(QStringLiteral("ERROR_SYNC_FAILED"));
    // The answer is not read: a body of any kind after 200 counts the sale.
    rows.back().expected = QStringLiteral("ok");
    rows.push_back({"answer written twice", {.answerTwice = true}, "ok"});
    for (const FaultRow &row : rows) {
        SCOPED_TRACE(row.name);
        SyncClientFixture fixture;
        fixture.cloud.setFault(QStringLiteral("POST"), QStringLiteral("/api/v1/sales/"), row.fault);
        EXPECT_EQ(outcomeOf(fixture.source.pushSales(fixture.base(), std::nullopt,
                                                     {uploadableSale("s-1")})),
                  row.expected);
        // Lists the faults that strike after the fake has stored the sale. A timeout is among
        // them, so a failed upload may still have been stored. The row with an unreadable body is
        // not: it ends in "ok", but that body replaces the normal handling and nothing is stored.
        const bool stored = row.fault.delay > 0ms ||
                            row.fault.drop == RouteFault::Drop::afterStoring ||
                            row.fault.cutBodyAfterBytes || row.fault.answerTwice;
        EXPECT_EQ(fixture.cloud.sales.size(), stored ? 1u : 0u);
    }
}

TEST(HttpSyncRemoteDataSource, ASaleCutWhileBeingSentIsNeitherCountedNorStored)
{
    SyncClientFixture fixture;
    // Stands between client and backend and can cut a request halfway.
    fixtures::CuttingRelay relay(fixture.backend.port());
    const QString relayed = QStringLiteral("https://127.0.0.1:%1").arg(relay.port());
    // The fixture pointed the client straight at the backend, so it must be moved to the relay's
    // address, the same one that pushSales is given.
    fixture.client.updateBaseUrl(relayed);
    // Goes through uncut, which shows that the relay passes traffic on and leaves a connection
    // open.
    EXPECT_EQ(awaitTask(fixture.source.pushSales(relayed, std::nullopt, {uploadableSale("s-1")})),
              1);

    // Inside the next request, on the connection that is already open.
    relay.cutRequestsAfter(200);
    EXPECT_EQ(outcomeOf(fixture.source.pushSales(relayed, std::nullopt, {uploadableSale("s-2")})),
              "transport");
    // Confirms that the relay did cut a request; otherwise the transport failure could have
    // another cause.
    EXPECT_GT(relay.cutCount(), 0);
    // Only s-1 is stored; the partial request for s-2 left nothing behind.
    EXPECT_EQ(fixture.cloud.sales.size(), 1u);
}

// What the backend's three branch addresses and the profile answer, the branch ids read from them
// ("none": nothing could be read; "unanswered": the call raised as for a backend that did not
// answer) and how many addresses were asked: the next one only after a 404.
TEST(HttpSyncRemoteDataSource, BranchesComeFromTheFirstAddressThatExists)
{
    // Reading this list gives "b1,b2": status 2 is left out, the text entry is skipped, and a
    // branch without a status counts as active.
    const Json listed = Json::array({{{"id", "b1"}, {"status", 1}},
                                     {{"id", "off"}, {"status", 2}},
                                     "not a branch",
                                     {{"id", "b2"}}});
    const Json salesperson = {{"id", "7"},
                              {"salesperson", {{"branch_owner", {{"id", "sp-branch"}}}}}};
    const FakeResponse absent = FakeResponse::json(404, {{"detail", "Not found."}});
    // Holds a good list that arrives after the 400 ms limit, so only the wait can make it fail.
    FakeResponse held = FakeResponse::json(200, listed);
    held.delay = 1500ms;
    // The four answers stand in the order in which the client asks for them, and asked counts the
    // profile too, so a search through all of them makes 4.
    struct Row
    {
        const char *name;
        FakeResponse first;
        FakeResponse activeBranch;
        FakeResponse legacy;
        FakeResponse profile;
        QString expected;
        std::size_t asked;
    };
    const auto ok = [](const Json &body) { return FakeResponse::json(200, body); };
    // An empty list, an unreadable body and a 403 all end the search at once, although the second
    // address has a list ready. A 503 or a timeout ends it as well, but by raising. So a caller
    // can tell a backend without branches from one that gave no usable reply.
    const std::vector<Row> rows = {
        {"a bare list, switched-off branches left out", ok(listed), absent, absent, absent, "b1,b2",
         1},
        {"a list under results", ok({{"results", listed}}), absent, absent, absent, "b1,b2", 1},
        {"the first does not exist, the second lists", absent, ok(listed), absent, absent, "b1,b2",
         2},
        {"only the third exists", absent, absent, ok(listed), absent, "b1,b2", 3},
        {"no list address exists, the salesperson's branch", absent, absent, absent,
         ok(salesperson), "sp-branch", 4},
        {"no list address exists, a profile without a branch", absent, absent, absent,
         ok({{"id", "7"}}), "none", 4},
        {"nothing exists", absent, absent, absent, absent, "none", 4},
        {"an empty list is the backend's answer", ok(Json::array()), ok(listed), absent, absent, "",
         1},
        {"an object without results", ok({{"branches", listed}}), ok(listed), absent, absent,
         "none", 1},
        {"a body that is not UTF-8", FakeResponse::text(200, "[{\"id\": \"\xff\"}]"), ok(listed),
         absent, absent, "none", 1},
        {"a refusal is an answer", FakeResponse::json(403, {{"detail", "no"}}), ok(listed), absent,
         absent, "none", 1},
        {"a server failure", FakeResponse::json(503, {{"detail", "down"}}), ok(listed), absent,
         absent, "unanswered", 1},
        {"a first address that does not answer in time", held, ok(listed), absent, absent,
         "unanswered", 1},
        {"a later address that does not answer in time", absent, held, ok(listed), absent,
         "unanswered", 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SyncClientFixture fixture;
        // All four routes are set again for each row, so that none falls back to what the fake
        // cloud would answer by itself.
        fixture.backend.on("GET", "/api/v1/branches/", row.first);
        fixture.backend.on("GET", "/api/v1/users/get-active-branch/", row.activeBranch);
        fixture.backend.on("GET", "/branches/", row.legacy);
        fixture.backend.on("GET", "/api/v1/users/", row.profile);
        QString outcome;
        try {
            const std::optional<QList<Issuer>> branches =
                awaitTask(fixture.source.fetchBranches(fixture.base(), "access-1"));
            QStringList ids;
            for (const Issuer &branch : branches.value_or(QList<Issuer>{}))
                ids.append(branch.id);
            // Keeps an empty list, which joins to an empty string, apart from no result at all,
            // which reads "none".
            outcome = branches ? ids.join(u',') : QStringLiteral("none");
        } catch (const std::exception &error) {
            // An unexpected error shows its own text instead, so the comparison below reports what
            // went wrong.
            outcome = BackendRequests::isUnanswered(error) ? QStringLiteral("unanswered")
                                                           : QString::fromUtf8(error.what());
        }
        EXPECT_EQ(outcome, row.expected);
        // Counts requests to all addresses, so one attempt too many or a repeated one would show
        // here.
        EXPECT_EQ(fixture.backend.requests().size(), row.asked);
    }
}

TEST(HttpSyncRemoteDataSource, BranchesAreAskedWithTheSessionsToken)
{
    SyncClientFixture fixture;
    const auto branches = awaitTask(fixture.source.fetchBranches(fixture.base(), "access-1"));
    ASSERT_TRUE(branches);
    ASSERT_EQ(branches->size(), 1);
    // The untouched fake cloud lists one branch, the one its account belongs to.
    EXPECT_EQ(branches->first().id, fixture.cloud.account().branchOwnerId);
    const auto requests = fixture.requestsTo("/api/v1/branches/");
    ASSERT_EQ(requests.size(), 1u);
    // The token passed as an argument must reach the header in Bearer form.
    EXPECT_EQ(requests.front().header("Authorization"), QByteArray("Bearer access-1"));
}

} // namespace
} // namespace pellacorda
