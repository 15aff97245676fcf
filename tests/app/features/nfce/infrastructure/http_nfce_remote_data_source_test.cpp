/*
 * Checks the HTTP client for NFC-e against a fake backend: what it sends, and which code and text
 * each answer or failure turns into. The table tests start one of four operations through run(),
 * while pathOf() and methodOf() name the route on which an answer or fault is planted, so the
 * three have to agree. The fixture's backend records every request and its cloud keeps the
 * emissions it accepted, which lets a test tell a refusal before sending from a later one, and a
 * repeated request from a repeated sale. Tables build a new fixture for each row, so no tokens,
 * learned ids or recorded requests carry over.
 */
#include "support/nfce_client_fixture.h"

#include "features/sync/domain/payment_method_ids.h"

#include <QTcpServer>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

using namespace fixtures;
using fixtures::FakeResponse;
using fixtures::RouteFault;
using Json = nlohmann::ordered_json;

const QString salesPath = QStringLiteral("/api/v1/sales/");
const QString downloadPath = QStringLiteral("/api/v1/nfe/download/");
// The id in this path is the one that run() cancels and that the fault table puts into the cloud;
// changing one means changing all three.
const QString cancelPath = QStringLiteral("/api/v1/nfce/nfce-1/cancel/");
const QString configPath = QStringLiteral("/api/v1/config/");

TEST(HttpNfceRemoteDataSource, EmitsTheSaleWithTheBodyTheBackendExpects)
{
    NfceClientFixture fixture;
    // The token has blanks around it, and the address has leading blanks and a trailing slash. The
    // header and the request line below must come out without them.
    const NfceEmissionResponse answer = fixtures::awaitTask(fixture.source.emitSaleWithNfce(
        QStringLiteral(" access-1 "), QStringLiteral("  ") + fixture.base() + QStringLiteral("/"),
        QStringLiteral("branch-7"), Sale(nfceSaleFields())));

    ASSERT_EQ(fixture.backend.requestLines(), QStringList{"POST /api/v1/sales/"});
    const fixtures::RecordedRequest &request = fixture.backend.requests().front();
    // The body is compared byte for byte, so the order of the keys and the form of the numbers
    // count too: whole amounts keep a decimal, as in 100.0. The sums agree, with 2 x 50 for the
    // item and 60 + 40 for the payments.
    EXPECT_EQ(
        request.body,
        QByteArray(R"({"status":2,"is_active":true,"invoice_type":2,"total_amount":100.0,)"
                   R"("paid_value":100.0,"change":0.0,"discount_value":0.0,)"
                   R"("notes":"Emitido via Pellacorda Desktop","cpf_client":"12345678909",)"
                   R"("items":[{"product":"aaaaaaaa-1111-4111-8111-111111111111",)"
                   R"("quantity":2.0,"item_sale_price":50.0}],"payments":[{"value":60.0,)"
                   R"("payment_method":"bbbbbbbb-2222-4222-8222-222222222222"},)"
                   R"({"value":40.0,"payment_method":"4bf2b774-3476-49fc-bb26-591e363a415d"}]})"));
    // The branch travels in the query, not in the body.
    EXPECT_EQ(request.query.queryItemValue(QStringLiteral("branch_owner")), "branch-7");
    EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer access-1"));
    EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(request.header("X-Device-Id"), QByteArray("device-1"));

    EXPECT_EQ(answer.number, 123);
    EXPECT_EQ(answer.series, "1");
    EXPECT_EQ(answer.status, 1);
    // An NFC-e access key has 44 digits; it is the key by which the documents are downloaded
    // later.
    EXPECT_EQ(answer.accessKey.size(), 44);
    EXPECT_FALSE(answer.nfceId.isEmpty());
    EXPECT_FALSE(answer.remoteSaleId.isEmpty());
    EXPECT_TRUE(answer.createdDateUtc);
    EXPECT_EQ(answer.createdDate, *parseIsoTimestamp(QStringLiteral("2026-12-27T12:00:00Z")));
}

TEST(HttpNfceRemoteDataSource, PaymentsWithoutAConfirmedBackendMethodAreRefusedBeforeAnyRequest)
{
    struct Row
    {
        const char *name;
        PaymentMethod method;
        std::optional<QString> ownId;
        PaymentMethodIds learned;
        QString expected; // the id sent, or the refusal
    };
    const QString voucherUuid = QStringLiteral("dddddddd-4444-4444-8444-444444444444");
    // Read together, the rows give the order of choice. A payment's own id is used if it is a
    // backend id, so the UUID is sent while app-1 is not. For the debit card a learned id comes
    // before the built-in one. Voucher and app have neither to fall back on here, so they are
    // refused.
    const Row rows[] = {
        {"a voucher without an id of its own",
         PaymentMethod::voucher,
         std::nullopt,
         {},
         "validation: Forma de pagamento sem mapeamento remoto confirmado."},
        {"an app payment with a local id",
         PaymentMethod::app,
         QStringLiteral("app-1"),
         {},
         "validation: Forma de pagamento sem mapeamento remoto confirmado."},
        {"a voucher with a backend id of its own",
         PaymentMethod::voucher,
         voucherUuid,
         {},
         voucherUuid},
        {"a learned id",
         PaymentMethod::debitCard,
         std::nullopt,
         {{QStringLiteral("debitCard"), QStringLiteral("deb-learned")}},
         QStringLiteral("deb-learned")},
        {"the built-in id while nothing is learned",
         PaymentMethod::debitCard,
         std::nullopt,
         {},
         builtInPaymentMethodIds().value(QStringLiteral("debitCard"))},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A fixture for each row keeps emissions.at(0) and the check for no requests tied to that
        // row.
        NfceClientFixture fixture;
        fixture.learnedIds = row.learned;
        SaleFields fields = nfceSaleFields();
        // One payment covers the full 100 of the sale, so the method and its id are what the row
        // varies.
        fields.payments = {SalePayment({.id = QStringLiteral("pay-1"),
                                        .method = row.method,
                                        .value = 100,
                                        .paymentMethodId = row.ownId})};
        // An app payment goes with a sale that came from an app and was paid there, so the origin
        // fields are filled to match.
        if (row.method == PaymentMethod::app) {
            fields.origin = SaleOrigin::app;
            fields.appId = QStringLiteral("ifood");
            fields.appName = QStringLiteral("iFood");
            fields.appPaid = true;
        }
        const QString outcome = outcomeOf(fixture.source.emitSaleWithNfce(
            QStringLiteral("access-1"), fixture.base(), std::nullopt, Sale(fields)));
        // The expected column holds either a refusal or the id that is sent, told apart by this
        // prefix. A row that expects a refusal with another code would need a different test here.
        if (row.expected.startsWith(QStringLiteral("validation"))) {
            EXPECT_EQ(outcome, row.expected);
            EXPECT_TRUE(fixture.backend.requests().empty());
        } else {
            EXPECT_EQ(outcome, "ok");
            // Reads the id from the emission that the cloud stored, so it covers what really
            // arrived at the backend.
            EXPECT_EQ(fixture.cloud.emissions.at(0)["payments"][0]["payment_method"],
                      row.expected.toStdString());
        }
    }
}

TEST(HttpNfceRemoteDataSource, CustomersAndBranchOwnersAreSentOnlyInTheirValidForms)
{
    NfceClientFixture fixture;
    SaleFields fields = nfceSaleFields();
    fields.customerId = productUuid;
    // The punctuation must be dropped. The 14 digits that remain go out as cnpj_client, whereas
    // the 11 digits of the standard sale go out as cpf_client in the test above.
    fields.customerDocument = QStringLiteral("11.222.333/0001-81");
    // The sale's owner and the owner passed to the call are both blank, and blank has to count as
    // absent: the query must be empty, not hold an empty branch_owner.
    fields.branchOwnerId = QStringLiteral("  ");
    ASSERT_EQ(outcomeOf(fixture.source.emitSaleWithNfce(QStringLiteral("access-1"), fixture.base(),
                                                        QStringLiteral(" "), Sale(fields))),
              "ok");
    const Json body = fixture.cloud.emissions.at(0);
    EXPECT_EQ(body["client"], productUuid.toStdString());
    EXPECT_EQ(body["cnpj_client"], "11222333000181");
    EXPECT_FALSE(body.contains("cpf_client"));
    EXPECT_TRUE(fixture.backend.requests().at(0).query.isEmpty());

    // Four digits fit neither document. The sale is still emitted, but without any document field.
    fields.customerDocument = QStringLiteral("1234");
    // With no owner passed to the call, the sale's own owner is used. Unencoded, the & would start
    // a second parameter and the # would cut the query off, so exactly one item with the full text
    // shows that the value was encoded.
    fields.branchOwnerId = QStringLiteral("a&b=c+d #e");
    ASSERT_EQ(outcomeOf(fixture.source.emitSaleWithNfce(QStringLiteral("access-1"), fixture.base(),
                                                        std::nullopt, Sale(fields))),
              "ok");
    EXPECT_FALSE(fixture.cloud.emissions.at(1).contains("cpf_client"));
    EXPECT_FALSE(fixture.cloud.emissions.at(1).contains("cnpj_client"));
    const QUrlQuery query = fixture.backend.requests().at(1).query;
    EXPECT_EQ(query.queryItems(QUrl::FullyDecoded).size(), 1);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("branch_owner"), QUrl::FullyDecoded),
              "a&b=c+d #e");
}

TEST(HttpNfceRemoteDataSource, DownloadAndCancelAddressTheirNfceSafely)
{
    NfceClientFixture fixture;
    // The download and the cancellation below use the key and id of this emission, so it has to
    // come first.
    const NfceEmissionResponse emitted = fixtures::awaitTask(fixture.source.emitSaleWithNfce(
        QStringLiteral("access-1"), fixture.base(), std::nullopt, Sale(nfceSaleFields())));

    // The key is passed with a blank on each side and must reach the query trimmed.
    const NfceDocumentsBase64 documents = fixtures::awaitTask(fixture.source.downloadDocuments(
        QStringLiteral(" ") + emitted.accessKey + QStringLiteral(" "), QStringLiteral("access-1"),
        fixture.base(), QStringLiteral("branch-7")));
    EXPECT_TRUE(documents.hasPdf());
    EXPECT_TRUE(documents.hasXml());
    const QUrlQuery download = fixture.backend.requestsTo(downloadPath).at(0).query;
    EXPECT_EQ(download.queryItemValue(QStringLiteral("document")), "nfce");
    EXPECT_EQ(download.queryItemValue(QStringLiteral("key")), emitted.accessKey);
    EXPECT_EQ(download.queryItemValue(QStringLiteral("branch_owner")), "branch-7");

    const NfceCancelResponse cancelled = fixtures::awaitTask(fixture.source.cancelNfce(
        QStringLiteral("access-1"), fixture.base(), std::nullopt,
        QStringLiteral("  Cliente desistiu da compra  "), emitted.nfceId));
    EXPECT_TRUE(cancelled.xmlCancellationUrl);
    // The blanks around the justification are gone by the time the cloud stores it.
    EXPECT_EQ(fixture.cloud.nfces.at(emitted.nfceId.toStdString())["justification"],
              "Cliente desistiu da compra");

    fixture.backend.clearRequests();
    // The id becomes part of the path, so each of these would address something else: a slash or
    // ../ changes the segments, a question mark starts a query, and an empty id leaves a segment
    // without content. All must be refused before a request is made, which the empty list after
    // the loop confirms.
    for (const char *id : {"../x", "", "a/b", "nfce 1", "id?x=1"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(outcomeOf(fixture.source.cancelNfce(
                      QStringLiteral("access-1"), fixture.base(), std::nullopt,
                      QStringLiteral("Cliente desistiu da compra"), QString::fromLatin1(id))),
                  "validation: Identificador da NFC-e inválido.");
    }
    EXPECT_TRUE(fixture.backend.requests().empty());
}

// A new value needs a case in run() and in pathOf(), and methodOf() treats it as GET unless it is
// added there.
enum class Operation { emission, download, cancel, config };

// Runs one operation with fixed arguments and drops its result, so the caller sees only success or
// the exception. The fixture is held by reference and must live until the task has finished; the
// token, address and other arguments are locals of the coroutine and stay alive while it is
// suspended.
QCoro::Task<> run(NfceClientFixture &fixture, Operation operation)
{
    const QString token = QStringLiteral("access-1");
    const QString base = fixture.base();
    switch (operation) {
    case Operation::emission: {
        Sale sale(nfceSaleFields());
        co_await fixture.source.emitSaleWithNfce(token, base, std::nullopt, std::move(sale));
        break;
    }
    case Operation::download: {
        QString accessKey = QStringLiteral("3525");
        co_await fixture.source.downloadDocuments(std::move(accessKey), token, base, std::nullopt);
        break;
    }
    case Operation::cancel: {
        QString justification = QStringLiteral("Cliente desistiu da compra");
        QString nfceId = QStringLiteral("nfce-1");
        co_await fixture.source.cancelNfce(token, base, std::nullopt, std::move(justification),
                                           std::move(nfceId));
        break;
    }
    case Operation::config:
        co_await fixture.source.fetchConfig(token, base, std::nullopt);
        break;
    }
}

QString pathOf(Operation operation)
{
    switch (operation) {
    case Operation::emission:
        return salesPath;
    case Operation::download:
        return downloadPath;
    case Operation::cancel:
        return cancelPath;
    case Operation::config:
        // Leaves the switch so that the function ends in a return whatever the value; the
        // configuration path is the one returned there.
        break;
    }
    return configPath;
}

// The split also separates calls that change something at the backend from plain reads, and the
// check on repeated requests further down relies on it.
QString methodOf(Operation operation)
{
    return operation == Operation::emission || operation == Operation::cancel
               ? QStringLiteral("POST")
               : QStringLiteral("GET");
}

// The body is passed on as raw text under a JSON content type, which allows rows with malformed
// JSON.
FakeResponse jsonAnswer(int status, const char *body)
{
    return FakeResponse::text(status, body, "application/json");
}

TEST(HttpNfceRemoteDataSource, EveryAnswerShapeGivesItsCodeAndText)
{
    // Holds line breaks, a control character and enough text to pass the limit of 200 characters.
    // The blank after \x01 is needed: without it the E of Erro would be read as part of the hex
    // escape.
    const QByteArray htmlPage = "<html>\n<body>\x01 Erro 502 " + QByteArray(300, 'x');
    // Each line break and the control character become one blank, which leaves two blanks before
    // Erro. The text is then cut at 200 characters: 24 up to the blank after 502, then 176 of the
    // 300 x.
    const QString htmlShown =
        (QStringLiteral("<html> <body>  Erro 502 ") + QString(300, u'x')).left(200);
    struct Row
    {
        const char *name;
        Operation operation;
        // The status alone does not settle the outcome. A download answered with 200 fails if it
        // holds a partner_error, a cancellation answered with 200 fails if it holds a
        // justification, and a 404 for the configuration is no error at all.
        FakeResponse answer;
        QString expected;
    };
    // The rows show which part of an answer becomes the text. The SEFAZ code may be a string or a
    // number and is trimmed, so " 539 " gives 539, and a blank description falls back to a
    // standard one. Field errors skip a null and take the first entry of a list, but an empty list
    // still counts and is shown as []. An answer of 20 << 20 = 20,971,520 bytes ends as a network
    // error despite its status of 200.
    const Row rows[] = {
        {"emission: no nfce object", Operation::emission,
         jsonAnswer(201, R"({"id": "s", "detail": "Venda sem NFC-e"})"),
         "unknown: Venda sem NFC-e"},
        {"emission: nfce without a key", Operation::emission,
         jsonAnswer(201, R"({"id": "s", "nfce": {"id": "n", "key": " "}})"),
         "unknown: A API retornou uma NFC-e sem chave de acesso ou identificador."},
        {"emission: a list", Operation::emission, jsonAnswer(200, "[]"),
         "unknown: Resposta inesperada da API ao emitir a NFC-e."},
        {"emission: malformed JSON", Operation::emission, jsonAnswer(201, R"({"nfce": )"),
         "unknown: Resposta inesperada da API ao emitir a NFC-e."},
        {"emission: SEFAZ rejection without a description", Operation::emission,
         jsonAnswer(400, R"({"doc_code": " 539 ", "doc_description": "  "})"),
         "sefazRejected: Rejeição SEFAZ (539): Rejeitada pela SEFAZ."},
        {"emission: SEFAZ rejection with the plain description", Operation::emission,
         jsonAnswer(400,
                    R"({"doc_code": 204, "doc_description": null, "description": "Duplicidade"})"),
         "sefazRejected: Rejeição SEFAZ (204): Duplicidade"},
        {"emission: partner error", Operation::emission,
         jsonAnswer(400, R"({"partner_error": "Parceiro fora"})"), "partnerError: Parceiro fora"},
        {"emission: field errors", Operation::emission,
         jsonAnswer(400, R"({"first": null, "items": ["Produto inválido", "x"]})"),
         "validation: items: Produto inválido"},
        {"emission: a number as field error", Operation::emission,
         jsonAnswer(400, R"({"empty": [], "code": 7})"), "validation: empty: []"},
        {"emission: 500 without body", Operation::emission, FakeResponse::text(500, ""),
         "unknown: Não foi possível emitir a NFC-e. (HTTP 500)"},
        {"emission: an HTML page", Operation::emission,
         FakeResponse::text(502, htmlPage, "text/html"), "unknown: " + htmlShown},
        {"emission: 20 MB", Operation::emission, FakeResponse::text(200, QByteArray(20 << 20, 'a')),
         "network: Não foi possível conectar ao servidor para emitir a NFC-e. Verifique sua "
         "internet e tente novamente."},
        {"download: partner error", Operation::download,
         jsonAnswer(200, R"({"partner_error": {"msg": "x"}})"), R"(partnerError: {"msg":"x"})"},
        {"download: nothing yet", Operation::download,
         jsonAnswer(200, R"({"pdf": " ", "xml": null})"),
         "unknown: Os arquivos PDF/XML da NFC-e ainda não estão disponíveis no servidor."},
        {"download: a list", Operation::download, jsonAnswer(200, "[1]"),
         "unknown: Não foi possível baixar os arquivos da NFC-e. (HTTP 200)"},
        {"download: 20 MB", Operation::download, FakeResponse::text(200, QByteArray(20 << 20, 'a')),
         "network: Falha ao baixar o DANFE da NFC-e."},
        {"cancellation: status as text", Operation::cancel, jsonAnswer(200, R"({"status": "2"})"),
         "ok"},
        {"cancellation: empty justification error", Operation::cancel,
         jsonAnswer(200, R"({"justification": ""})"),
         "validation: A justificativa deve ter no mínimo 15 caracteres."},
        {"cancellation: justification errors", Operation::cancel,
         jsonAnswer(201, R"({"justification": ["Muito curta", "x"]})"),
         "validation: Justificativa inválida: Muito curta"},
        {"cancellation: the 30 minutes in a text", Operation::cancel,
         FakeResponse::text(400, "Cannot cancel after 30 MINUTES."),
         "cancelWindowExpired: Prazo legal de 30 minutos para cancelamento da NFC-e expirado."},
        {"cancellation: still authorised", Operation::cancel, jsonAnswer(200, R"({"status": 1})"),
         "validation: status: 1"},
        {"configuration: 404", Operation::config, jsonAnswer(404, R"({"detail": "Not found."})"),
         "ok"},
        {"configuration: an error text", Operation::config, jsonAnswer(500, R"({"error": "boom"})"),
         "unknown: boom"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        NfceClientFixture fixture;
        // The route must be exactly the one that run() calls; otherwise the row would test the
        // cloud's usual answer instead of the planted one.
        fixture.backend.on(methodOf(row.operation), pathOf(row.operation), row.answer);
        EXPECT_EQ(outcomeOf(run(fixture, row.operation)), row.expected);
    }
}

TEST(HttpNfceRemoteDataSource, ConfigurationIsReadAndItsAbsenceIsMarked)
{
    NfceClientFixture fixture;
    // A backend without a configuration does not make the call fail; the result is only marked as
    // not found, and callers have to look at that flag.
    EXPECT_FALSE(fixtures::awaitTask(fixture.source.fetchConfig(QStringLiteral("access-1"),
                                                                fixture.base(), std::nullopt))
                     .found);
    // The number is sent as a JSON number but kept as text, and the token without a CSC id is
    // enough for hasCsc.
    fixture.cloud.nfceConfig =
        Json{{"nfce_number", 88}, {"nfce_serie", "2"}, {"nfce_csc_token", "s"}};
    const NfceConfig config = fixtures::awaitTask(fixture.source.fetchConfig(
        QStringLiteral("access-1"), fixture.base(), QStringLiteral("b-1")));
    EXPECT_TRUE(config.found);
    EXPECT_EQ(config.nextNumber, "88");
    EXPECT_TRUE(config.hasCsc);
    // Index 1 is the second request; the first went out while the cloud had no configuration.
    EXPECT_EQ(fixture.backend.requestsTo(configPath).at(1).query.toString(), "branch_owner=b-1");
}

TEST(HttpNfceRemoteDataSource, FailedExchangesGiveTheOperationsTexts)
{
    struct Row
    {
        Operation operation;
        // A delay of 2500 ms is longer than the time the client waits under this fixture, so those
        // rows end as timeouts.
        RouteFault fault;
        QString expected;
    };
    // A dropped emission is reported with the timeout text and not as a lost connection, because
    // the sale may already be stored and the user has to look before trying again. The other three
    // operations do report a lost connection when dropped.
    const Row rows[] = {
        {Operation::emission,
         {.status = 401},
         "sessionExpired: Sessão expirada. Faça login novamente para emitir NFC-e."},
        {Operation::download,
         {.status = 401},
         "sessionExpired: Sessão expirada. Faça login novamente para baixar o DANFE."},
        {Operation::cancel,
         {.status = 401},
         "sessionExpired: Sessão expirada. Faça login novamente para cancelar a NFC-e."},
        {Operation::config,
         {.status = 401},
         "sessionExpired: Sessão expirada. Faça login novamente para consultar as configurações "
         "da NFC-e."},
        {Operation::emission,
         {.delay = 2500ms},
         "timeout: Tempo limite excedido ao comunicar com a SEFAZ. Verifique no Pellacorda Web se "
         "a NFC-e foi autorizada antes de tentar novamente."},
        {Operation::download,
         {.delay = 2500ms},
         "timeout: Tempo limite excedido ao baixar o DANFE da NFC-e."},
        {Operation::cancel,
         {.delay = 2500ms},
         "timeout: Tempo limite excedido ao cancelar a NFC-e na SEFAZ."},
        {Operation::config,
         {.delay = 2500ms},
         "timeout: Tempo limite excedido ao carregar configurações da NFC-e."},
        {Operation::emission,
         {.drop = RouteFault::Drop::afterStoring},
         "timeout: Tempo limite excedido ao comunicar com a SEFAZ. Verifique no Pellacorda Web se "
         "a NFC-e foi autorizada antes de tentar novamente."},
        {Operation::download,
         {.drop = RouteFault::Drop::beforeStoring},
         "network: Sem conexão com a internet para baixar o DANFE da NFC-e."},
        {Operation::cancel,
         {.drop = RouteFault::Drop::beforeStoring},
         "network: Sem conexão com a internet para cancelar a NFC-e."},
        {Operation::config,
         {.drop = RouteFault::Drop::beforeStoring},
         "network: Sem conexão com a internet para carregar configurações da NFC-e."},
    };
    for (const Row &row : rows) {
        // The rows have no name, so the expected text identifies them; the two emission rows that
        // end in the same timeout text cannot be told apart by it.
        SCOPED_TRACE(row.expected.toStdString());
        NfceClientFixture fixture;
        // The cancellation needs an NFC-e the cloud knows.
        fixture.cloud.nfces["nfce-1"] = {{"id", "nfce-1"}, {"key", "3525"}};
        fixture.cloud.setFault(methodOf(row.operation), pathOf(row.operation), row.fault);
        EXPECT_EQ(outcomeOf(run(fixture, row.operation)), row.expected);
        // A 401 is answered by one renewal and one repeat; an emission or a cancellation is never
        // sent again otherwise (a read may be, by the network layer, after a dropped connection).
        const QString line = methodOf(row.operation) + u' ' + pathOf(row.operation);
        if (row.fault.status) {
            // The fault stays on the route, so the repeat with the renewed token gets a 401 too.
            // The client must then stop with sessionExpired and not renew a second time.
            EXPECT_EQ(fixture.backend.requestLines(),
                      (QStringList{line, QStringLiteral("POST /api/token/refresh/"), line}));
        } else if (methodOf(row.operation) == QStringLiteral("POST") || row.fault.delay > 0ms) {
            // A request that ran out of time is expected once even when it is a read. For an
            // emission, a second one could create another sale.
            EXPECT_EQ(fixture.backend.requestLines(), QStringList{line});
        }
    }
}

TEST(HttpNfceRemoteDataSource, OnlyAnEmissionThatNeverWentOutMayBeFinishedWithoutTheNfce)
{
    // This text must not offer to finish the sale without the NFC-e, as the backend may have
    // issued it already.
    const QString uncertain =
        "timeout: Tempo limite excedido ao comunicar com a SEFAZ. Verifique no Pellacorda Web se a "
        "NFC-e foi autorizada antes de tentar novamente.";
    struct Row
    {
        const char *name;
        RouteFault::Drop drop;
        // When true, the call goes to a port where nothing listens and not to the fixture's
        // backend.
        bool refused;
        QString expected;
    };
    const Row rows[] = {
        {"refused before anything was sent", RouteFault::Drop::none, true,
         "network: Sem conexão com a internet para emitir a NFC-e. Você pode desmarcar a NFC-e "
         "para concluir a venda localmente."},
        // The program cannot tell these two apart: the backend may hold the sale either way.
        {"dropped once received, before storing", RouteFault::Drop::beforeStoring, false,
         uncertain},
        {"dropped once stored, unanswered", RouteFault::Drop::afterStoring, false, uncertain},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        NfceClientFixture fixture;
        // The refused row never reaches this fault, since its request goes to another address.
        fixture.cloud.setFault(QStringLiteral("POST"), salesPath, {.drop = row.drop});
        QString base = fixture.base();
        if (row.refused) {
            // A port that was just free: nothing listens there.
            QTcpServer probe;
            // Without a port argument the system picks a free one. The probe is destroyed at the
            // end of this block, before the emission starts, so the connection is refused and
            // nothing can have been sent.
            ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
            base = QStringLiteral("https://127.0.0.1:%1").arg(probe.serverPort());
        }
        EXPECT_EQ(outcomeOf(fixture.source.emitSaleWithNfce(QStringLiteral("access-1"), base,
                                                            std::nullopt, Sale(nfceSaleFields()))),
                  row.expected);
    }
}

TEST(HttpNfceRemoteDataSource, AStaleTokenIsRenewedOnceAndTheEmissionSentOnce)
{
    NfceClientFixture fixture;
    // The current token and the one passed to the call are both stale, so the client cannot get by
    // with a newer token that is already at hand and has to renew.
    fixture.accessToken = QStringLiteral("stale");
    EXPECT_EQ(outcomeOf(fixture.source.emitSaleWithNfce(QStringLiteral("stale"), fixture.base(),
                                                        std::nullopt, Sale(nfceSaleFields()))),
              "ok");
    EXPECT_EQ(
        fixture.backend.requestLines(),
        (QStringList{"POST /api/v1/sales/", "POST /api/token/refresh/", "POST /api/v1/sales/"}));
    // The repeat has to carry the renewed token; sent with the old one it would only be refused
    // again.
    EXPECT_EQ(fixture.backend.requests().back().header("Authorization"),
              QByteArray("Bearer access-2"));
    // Two POST requests but one stored emission: the first was turned away for its token before
    // the sale was taken in, so repeating it creates no duplicate.
    EXPECT_EQ(fixture.cloud.emissions.size(), 1u);
}

} // namespace
} // namespace pellacorda
