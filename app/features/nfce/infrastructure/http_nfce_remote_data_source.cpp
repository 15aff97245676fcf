/*
 * Turns NFC-e emission, document download, cancellation and configuration reading into HTTP
 * requests, and the answers into domain values or an NfceException. An operation builds its URL
 * with endpoint and its request with requestOf, then awaits exchange, which sends it through the
 * shared client and decodes the body into an Answer. The operation picks out the statuses and
 * members it knows and leaves the rest to throwMappedError, which does not return. Failures
 * without an answer are translated inside exchange with the operation's own TransportTexts. This
 * layer does not repeat a request.
 */
#include "features/nfce/infrastructure/http_nfce_remote_data_source.h"

#include "core/formatters/brazilian_document.h"
#include "core/network/authenticated_http_client.h"
#include "core/utils/json_values.h"
#include "core/utils/money.h"
#include "core/utils/unicode_text.h"
#include "features/pdv/domain/nfce_error.h"
#include "features/pdv/domain/nfce_record.h"
#include "features/pdv/domain/sale.h"
#include "features/sync/domain/backend_id.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace pellacorda {
namespace {

using Json = nlohmann::ordered_json;

// What the user reads when an exchange got no answer.
struct TransportTexts
{
    // Shown for a time-out and, when the flag below is set, also for a connection that broke after
    // the request was sent.
    const char *timeout;
    const char *socket; // no connection at all
    // The fallback for the remaining transport errors and for exceptions that are not transport
    // errors.
    const char *other;
    // A connection that broke once the request was out whole leaves its effect unknown, as a
    // time-out does: an emission may have made the sale and its invoice on the backend.
    bool brokenAfterSendingIsUncertain = false;
};

constexpr TransportTexts emissionTransport{
    "Tempo limite excedido ao comunicar com a SEFAZ. Verifique no Pellacorda Web se a NFC-e foi "
    "autorizada antes de tentar novamente.",
    "Sem conexão com a internet para emitir a NFC-e. Você pode desmarcar a NFC-e para concluir a "
    "venda localmente.",
    "Não foi possível conectar ao servidor para emitir a NFC-e. Verifique sua internet e tente "
    "novamente.",
    true};
// The flag stays false: a download changes no invoice, so a connection broken midway is reported
// as an ordinary network failure.
constexpr TransportTexts downloadTransport{
    "Tempo limite excedido ao baixar o DANFE da NFC-e.",
    "Sem conexão com a internet para baixar o DANFE da NFC-e.",
    "Falha ao baixar o DANFE da NFC-e."};
constexpr TransportTexts cancelTransport{"Tempo limite excedido ao cancelar a NFC-e na SEFAZ.",
                                         "Sem conexão com a internet para cancelar a NFC-e.",
                                         "Falha de comunicação ao cancelar a NFC-e."};
constexpr TransportTexts configTransport{
    "Tempo limite excedido ao carregar configurações da NFC-e.",
    "Sem conexão com a internet para carregar configurações da NFC-e.",
    "Falha ao carregar as configurações da NFC-e."};

const QString windowExpiredText =
    QStringLiteral("Prazo legal de 30 minutos para cancelamento da NFC-e expirado.");

// A decoded answer: its status and a JSON value, a text, or neither.
struct Answer
{
    int status = 0;
    std::optional<Json> json;
    QString text;

    bool isObject() const { return json && json->is_object(); }
    // Other 2xx codes do not count: a 204 to an emission ends in throwMappedError.
    bool isSuccess() const { return status == 200 || status == 201; }
};

// Decodes the body whatever the status, since refusals carry their reason there. An empty body
// leaves both json and text unset, and the error mapping then has only the status to show.
Answer decodedAnswer(const HttpResponse &response)
{
    Answer answer{response.statusCode, std::nullopt, QString()};
    const QString text = QString::fromUtf8(response.body).trimmed();
    if (text.isEmpty())
        return answer;
    answer.json = JsonValues::parse(text.toUtf8());
    // The raw text is kept only when parsing fails, as with an HTML error page, so json and text
    // are not both filled.
    if (!answer.json)
        answer.text = text;
    return answer;
}

// A text of the answer as the user may read it: control characters gone, at most 200
// characters.
QString shown(const QString &text)
{
    QString clean;
    clean.reserve(text.size());
    // Control characters become spaces before the trim, so "a", a line break and "b" read "a b",
    // and those at either end disappear. The cut comes last and so counts the cleaned text.
    for (const QChar c : text)
        clean.append(c.category() == QChar::Other_Control ? u' ' : c);
    return leftWithoutSplitting(clean.trimmed(), HttpNfceRemoteDataSource::maxShownAnswerText);
}

// A string is returned without its JSON quotes and a number as its digits, so "12" and 12 give the
// same text. Null gives an empty text; an array or object gives its JSON form.
QString textForm(const Json &value)
{
    if (value.is_null())
        return QString();
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

// Of a list of messages only the first is used: ["a", "b"] gives "a".
QString firstError(const Json &value)
{
    if (value.is_array() && !value.empty())
        return textForm(value.front());
    return textForm(value);
}

// ordered_json keeps the members in the order they arrived, so the first error sent is the one
// reported. {"items": ["Inválido."]} gives "items: Inválido."; members whose text is blank, null
// included, are passed over.
QString firstFieldError(const Json &object)
{
    for (const auto &[name, value] : object.items()) {
        const QString error = firstError(value).trimmed();
        if (!error.isEmpty())
            return QString::fromStdString(name) + QStringLiteral(": ") + error;
    }
    return QString();
}

// A null member counts as absent, so callers need a single test. The pointer leads into the given
// object and is valid only while that object lives unchanged.
const Json *presentMember(const Json &object, const char *key)
{
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

// The comparison is made in lower case, so "30 Minutes" matches too.
bool mentionsWindow(const QString &text)
{
    return text.toLower().contains(QStringLiteral("30 minutes"));
}

// Chooses the exception from the most specific information to the least: a SEFAZ rejection code,
// the named error members, the first field error, a plain text, and last the fallback with the
// HTTP status. The order matters because the field scan accepts any member and would report
// doc_code or detail as if it were a form field. Being noreturn, it can end a coroutine branch
// that has no co_return.
[[noreturn]] void throwMappedError(const Answer &answer, const QString &fallback)
{
    if (answer.isObject()) {
        const Json &body = *answer.json;
        // The member is tested before it is indexed, because operator[] on a const JSON object is
        // undefined for a missing key. The code may come as a number or as a string.
        const QString docCode =
            shown(presentMember(body, "doc_code") ? textForm(body["doc_code"]) : QString());
        if (!docCode.isEmpty()) {
            // "description" is consulted only when doc_description is absent or null; one that is
            // present but blank leads to the standard text below.
            const Json *description = presentMember(body, "doc_description");
            if (!description)
                description = presentMember(body, "description");
            QString text = shown(description ? textForm(*description) : QString());
            if (text.isEmpty())
                text = QStringLiteral("Rejeitada pela SEFAZ.");
            // A doc_code of 999 with the description X reads "Rejeição SEFAZ (999): X". Both
            // values go into one arg call, so a "%1" inside the description is not replaced in
            // turn. The Rejection carries the two parts separately for callers that need them.
            throw NfceException(NfceErrorCode::sefazRejected,
                                QStringLiteral("Rejeição SEFAZ (%1): %2").arg(docCode, text),
                                std::nullopt, NfceException::Rejection{docCode, text});
        }
        // The first member present wins, even over later ones that say more; partner_error has its
        // own code, the other two share unknown.
        for (const auto &[key, code] : {std::pair{"partner_error", NfceErrorCode::partnerError},
                                        std::pair{"detail", NfceErrorCode::unknown},
                                        std::pair{"error", NfceErrorCode::unknown}}) {
            if (const Json *member = presentMember(body, key))
                throw NfceException(code, shown(textForm(*member)));
        }
        // What is left of an object is read as messages by field, so its first text that is not
        // blank becomes a validation error.
        const QString fieldError = shown(firstFieldError(body));
        if (!fieldError.isEmpty())
            throw NfceException(NfceErrorCode::validation, fieldError);
    } else if (!answer.json && !answer.text.isEmpty()) {
        // Checked before the text is quoted, so that an expired window gets its own code and a
        // Portuguese message instead of the server's English.
        if (mentionsWindow(answer.text))
            throw NfceException(NfceErrorCode::cancelWindowExpired, windowExpiredText);
        throw NfceException(NfceErrorCode::unknown, shown(answer.text));
    }
    // Reached with an empty body, with JSON that is not an object, and with an object without a
    // readable message. A 502 with no body to an emission gives "Não foi possível emitir a NFC-e.
    // (HTTP 502)".
    throw NfceException(NfceErrorCode::unknown,
                        fallback + QStringLiteral(" (HTTP %1)").arg(answer.status));
}

// A blank owner becomes unset, which makes endpoint leave the parameter out instead of sending it
// empty.
std::optional<QString> ownerOf(const std::optional<QString> &branchOwnerId)
{
    const QString owner = branchOwnerId.value_or(QString()).trimmed();
    return owner.isEmpty() ? std::nullopt : std::optional(owner);
}

// The base's path with a query whose values are percent-encoded, so that no value can add a
// parameter of its own.
QUrl endpoint(const QString &baseUrl,
              const QString &path,
              const QList<std::pair<QString, std::optional<QString>>> &parameters = {})
{
    QUrl url(normalizeBaseUrl(baseUrl) + path);
    QUrlQuery query;
    // "a&b" is sent as "a%26b" and stays one value. A parameter without a value is skipped.
    for (const auto &[key, value] : parameters) {
        if (value)
            query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(*value)));
    }
    // With no parameters the query is left unset, so the URL gets no trailing question mark.
    if (!query.isEmpty())
        url.setQuery(query);
    return url;
}

HttpHeaders headersFor(const QString &accessToken)
{
    HttpHeaders headers{{"Content-Type", "application/json"}};
    const QString token = accessToken.trimmed();
    // A blank token sends no Authorization header at all rather than an empty Bearer.
    if (!token.isEmpty())
        headers.append({"Authorization", "Bearer " + token.toUtf8()});
    return headers;
}

// One exchange through the shared client; a failure without an answer becomes the operation's
// text by its kind.
QCoro::Task<Answer> exchange(AuthenticatedHttpClient &client,
                             std::chrono::milliseconds timeout,
                             HttpRequest request,
                             qint64 maxBytes,
                             TransportTexts texts)
{
    // The request and the texts are taken by value and live in the coroutine's frame across the
    // wait. The client is only referenced and must outlive the exchange.
    request.timeout = timeout;
    request.maxResponseBytes = maxBytes;
    std::optional<HttpResponse> response;
    std::optional<NfceException> failure;
    try {
        response = co_await client.send(std::move(request));
    } catch (const HttpTransportError &error) {
        const bool connection = error.kind() == HttpTransportError::Kind::connection;
        // Uncertain means the backend may have acted although no answer came. When an emission's
        // connection breaks after sending, the code is timeout and the user is told to check
        // before trying again; when it fails before sending, the code is network and the text says
        // there is no connection. The same late break in a download stays a network failure, as
        // its texts leave the flag false.
        const bool uncertain =
            error.kind() == HttpTransportError::Kind::timeout ||
            (connection && error.requestSent() && texts.brokenAfterSendingIsUncertain);
        const char *text = uncertain ? texts.timeout : connection ? texts.socket : texts.other;
        failure.emplace(uncertain ? NfceErrorCode::timeout : NfceErrorCode::network,
                        QString::fromUtf8(text), error.message());
    } catch (const PellacordaError &error) {
        // The user reads the operation's general text, while the error's own message travels along
        // as the third argument.
        failure.emplace(NfceErrorCode::network, QString::fromUtf8(texts.other), error.message());
    } catch (const std::exception &error) {
        failure.emplace(NfceErrorCode::network, QString::fromUtf8(texts.other),
                        QString::fromUtf8(error.what()));
    }
    if (failure)
        throw *failure;
    // The response is set here, because each handler above fills failure. The status is not judged
    // at this point; the operations map it themselves.
    co_return decodedAnswer(*response);
}

HttpRequest requestOf(QByteArray method, QUrl url, const QString &accessToken, QByteArray body = {})
{
    HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.headers = headersFor(accessToken);
    request.body = std::move(body);
    return request;
}

QByteArray bodyOf(const Json &json)
{
    return QByteArray::fromStdString(json.dump());
}

// A number of the answer, or a text holding one.
std::optional<qint64> integerOf(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end())
        return std::nullopt;
    // The fraction is dropped, so 12.0 and 12.9 both give 12. The passage through double is exact
    // for whole numbers up to 2^53.
    if (found->is_number())
        return qint64(found->get<double>());
    return JsonValues::integer(object, key);
}

// Absent and null both give no value, so a caller's value_or covers the two; a series sent as 1 or
// as "1" gives "1".
std::optional<QString> memberText(const Json &object, const char *key)
{
    const Json *member = presentMember(object, key);
    return member ? std::optional(textForm(*member)) : std::nullopt;
}

// Fills the response from the invoice object, with the surrounding sale as second source for the
// QR code and the creation date. It does not reject anything: a missing key or id becomes an empty
// text, which emitSaleWithNfce checks afterwards.
NfceEmissionResponse emissionOf(const Json &body, const Json &nfce, const Clock &clock)
{
    NfceEmissionResponse response;
    response.remoteSaleId = memberText(body, "id").value_or(QString());
    response.nfceId = memberText(nfce, "id").value_or(QString()).trimmed();
    response.accessKey = memberText(nfce, "key").value_or(QString()).trimmed();
    response.series = memberText(nfce, "series").value_or(QStringLiteral("1"));
    response.number = integerOf(nfce, "number").value_or(0);
    response.status = integerOf(nfce, "status").value_or(1);
    response.qrCode = memberText(nfce, "qr_code");
    if (!response.qrCode)
        response.qrCode = memberText(body, "nfce_qr_code");
    std::optional<QString> created = memberText(nfce, "created_date");
    if (!created)
        created = memberText(body, "created_date");
    // A missing date and one that cannot be parsed are treated alike.
    const std::optional<TimePoint> time =
        created ? parseIsoTimestamp(*created) : std::optional<TimePoint>();
    // Without a usable date the local clock stands in, cut down to whole microseconds.
    response.createdDate = time ? *time : std::chrono::floor<std::chrono::microseconds>(clock());
    // False whenever the clock was used; testing time first also ensures that created holds a text
    // when it is read.
    response.createdDateUtc = time && isoTextHasZone(*created);
    return response;
}

} // namespace

// The payment method getter may be empty; emissionBody tests it before calling and then relies on
// the built-in ids alone.
HttpNfceRemoteDataSource::HttpNfceRemoteDataSource(AuthenticatedHttpClient &client,
                                                   PaymentMethodIdsGetter paymentMethodIds,
                                                   std::chrono::milliseconds timeout,
                                                   Clock clock)
    : m_client(client)
    , m_paymentMethodIds(std::move(paymentMethodIds))
    , m_timeout(timeout)
    , m_clock(std::move(clock))
{
}

// Builds the JSON of the sale to be stored and invoiced. It throws a validation error when a
// payment method has no backend id, which happens before anything is sent. The getter is asked on
// each call, so ids learned since the last sale are used.
Json HttpNfceRemoteDataSource::emissionBody(const Sale &sale) const
{
    const PaymentMethodIds learned = m_paymentMethodIds ? m_paymentMethodIds() : PaymentMethodIds();
    const auto methodId = [&learned](PaymentMethod method) {
        const QString name = paymentMethodName(method);
        // An id learned from the backend takes precedence over the built-in one of the same name.
        const QString id = learned.value(name, builtInPaymentMethodIds().value(name));
        if (id.isEmpty())
            throw NfceException(
                NfceErrorCode::validation,
                QStringLiteral("Forma de pagamento sem mapeamento remoto confirmado."));
        return id.toStdString();
    };
    Json body = {{"status", 2},
                 {"is_active", true},
                 {"invoice_type", 2},
                 {"total_amount", round2(sale.totalAmount())},
                 {"paid_value", round2(sale.paidAmount())},
                 {"change", round2(sale.changeAmount())},
                 {"discount_value", round2(sale.discountValue())},
                 {"notes", "Emitido via Pellacorda Desktop"}};
    // A customer id that is not a UUID is left out, and the sale goes without a client reference;
    // the customer's document below is sent regardless.
    if (sale.customerId() && isValidUuid(*sale.customerId()))
        body["client"] = sale.customerId()->toStdString();
    const QString document =
        BrazilianDocument::normalize(sale.customerDocument().value_or(QString()));
    // The length after normalizing decides the field: 11 characters go as CPF, 14 as CNPJ, and any
    // other length, an absent document included, sends neither.
    if (document.size() == 11)
        body["cpf_client"] = document.toStdString();
    else if (document.size() == 14)
        body["cnpj_client"] = document.toStdString();
    Json items = Json::array();
    for (const SaleItem &item : sale.items())
        items.push_back({{"product", item.productId().toStdString()},
                         {"quantity", item.quantity()},
                         {"item_sale_price", round2(item.unitPrice())}});
    body["items"] = std::move(items);
    Json payments = Json::array();
    for (const SalePayment &payment : sale.payments()) {
        // A payment's own id is used when it is a valid UUID; otherwise the id is looked up by
        // method, and that lookup may throw.
        const std::optional<QString> &own = payment.paymentMethodId();
        payments.push_back(
            {{"value", round2(payment.value())},
             {"payment_method", own && isValidUuid(*own) ? own->trimmed().toStdString()
                                                         : methodId(payment.method())}});
    }
    // A sale without a list of payments is sent as one payment: with a paid amount of 50, a single
    // entry of 50 under the sale's own method.
    if (payments.empty())
        payments.push_back({{"value", round2(sale.paidAmount())},
                            {"payment_method", methodId(sale.paymentMethod())}});
    body["payments"] = std::move(payments);
    return body;
}

// Validates and builds everything first, sends once, then sorts the answer: a complete invoice is
// returned, and anything else becomes an exception. The parameters are by value because the
// coroutine outlives the call expression that started it.
QCoro::Task<NfceEmissionResponse> HttpNfceRemoteDataSource::emitSaleWithNfce(
    QString accessToken, QString baseUrl, std::optional<QString> branchOwnerId, Sale sale)
{
    const Json body = emissionBody(sale);
    // The owner recorded in the sale comes before the one passed in, so a sale is sent under its
    // own branch even if the session has moved to another.
    std::optional<QString> owner = ownerOf(sale.branchOwnerId());
    if (!owner)
        owner = ownerOf(branchOwnerId);
    // Built before the wait: a braced list must not live across it.
    HttpRequest request = requestOf("POST",
                                    endpoint(baseUrl, QStringLiteral("/api/v1/sales/"),
                                             {{QStringLiteral("branch_owner"), owner}}),
                                    accessToken, bodyOf(body));
    const Answer answer = co_await exchange(m_client, m_timeout, std::move(request), maxAnswerBytes,
                                            emissionTransport);
    const QString fallback = QStringLiteral("Não foi possível emitir a NFC-e.");
    if (answer.isSuccess()) {
        if (!answer.isObject())
            throw NfceException(NfceErrorCode::unknown,
                                QStringLiteral("Resposta inesperada da API ao emitir a NFC-e."));
        const Json &json = *answer.json;
        const auto nfce = json.find("nfce");
        // A success status without an invoice object is still a failed emission. A 201 carrying
        // doc_code, for example, is reported as a SEFAZ rejection.
        if (nfce == json.end() || !nfce->is_object())
            throwMappedError(answer, fallback);
        NfceEmissionResponse response = emissionOf(json, *nfce, m_clock);
        // Later operations depend on both: downloadDocuments asks by access key and cancelNfce by
        // the id.
        if (response.accessKey.isEmpty() || response.nfceId.isEmpty())
            throw NfceException(
                NfceErrorCode::unknown,
                QStringLiteral("A API retornou uma NFC-e sem chave de acesso ou identificador."));
        co_return response;
    }
    // Tested before the general mapping, which would otherwise report the body's "detail" under
    // the unknown code and hide that a new login is needed.
    if (answer.status == 401)
        throw NfceException(
            NfceErrorCode::sessionExpired,
            QStringLiteral("Sessão expirada. Faça login novamente para emitir NFC-e."));
    throwMappedError(answer, fallback);
}

// Fetches the PDF and XML in Base64 by access key, under a response limit of its own,
// maxDownloadBytes. The texts are returned as received, without decoding them.
QCoro::Task<NfceDocumentsBase64> HttpNfceRemoteDataSource::downloadDocuments(
    QString accessKey, QString accessToken, QString baseUrl, std::optional<QString> branchOwnerId)
{
    HttpRequest request =
        requestOf("GET",
                  endpoint(baseUrl, QStringLiteral("/api/v1/nfe/download/"),
                           {{QStringLiteral("document"), QStringLiteral("nfce")},
                            {QStringLiteral("key"), accessKey.trimmed()},
                            {QStringLiteral("branch_owner"), ownerOf(branchOwnerId)}}),
                  accessToken);
    const Answer answer = co_await exchange(m_client, m_timeout, std::move(request),
                                            maxDownloadBytes, downloadTransport);
    if (answer.status == 200 && answer.isObject()) {
        const Json &json = *answer.json;
        // The partner's error can come with status 200, so it is looked for before the files.
        if (const Json *partner = presentMember(json, "partner_error"))
            throw NfceException(NfceErrorCode::partnerError, shown(textForm(*partner)));
        NfceDocumentsBase64 documents{memberText(json, "pdf"), memberText(json, "xml")};
        // One file is enough, so a caller must test hasPdf and hasXml before using either. Blank
        // texts count as missing.
        if (!documents.hasPdf() && !documents.hasXml())
            throw NfceException(
                NfceErrorCode::unknown,
                QStringLiteral(
                    "Os arquivos PDF/XML da NFC-e ainda não estão disponíveis no servidor."));
        co_return documents;
    }
    if (answer.status == 401)
        throw NfceException(
            NfceErrorCode::sessionExpired,
            QStringLiteral("Sessão expirada. Faça login novamente para baixar o DANFE."));
    throwMappedError(answer, QStringLiteral("Não foi possível baixar os arquivos da NFC-e."));
}

// Sends the justification for one invoice and accepts the cancellation only on positive evidence
// in the answer. Neither the 30 minute window nor the length of the justification is checked here;
// the backend's refusal is translated instead.
QCoro::Task<NfceCancelResponse>
HttpNfceRemoteDataSource::cancelNfce(QString accessToken,
                                     QString baseUrl,
                                     std::optional<QString> branchOwnerId,
                                     QString justification,
                                     QString nfceId)
{
    // The id becomes one segment of the path: it can neither climb out of it nor add a query.
    static const QRegularExpression idPattern(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    // Trimming comes first because "$" also matches before a final line break. An empty id, one of
    // 65 characters or one such as "a/b" is refused before any request is built.
    const QString id = nfceId.trimmed();
    if (!idPattern.match(id).hasMatch())
        throw NfceException(NfceErrorCode::validation,
                            QStringLiteral("Identificador da NFC-e inválido."));
    HttpRequest request =
        requestOf("POST",
                  endpoint(baseUrl, QStringLiteral("/api/v1/nfce/%1/cancel/").arg(id),
                           {{QStringLiteral("branch_owner"), ownerOf(branchOwnerId)}}),
                  accessToken, bodyOf({{"justification", justification.trimmed().toStdString()}}));
    const Answer answer =
        co_await exchange(m_client, m_timeout, std::move(request), maxAnswerBytes, cancelTransport);
    const QString fallback = QStringLiteral("Não foi possível cancelar a NFC-e na SEFAZ.");
    if (answer.isSuccess() && answer.isObject()) {
        const Json &json = *answer.json;
        // A success status may still carry a complaint about the justification. ["Muito curta."]
        // reads "Justificativa inválida: Muito curta."; a blank one gets the standard text.
        if (const Json *refusal = presentMember(json, "justification")) {
            const QString error = shown(firstError(*refusal));
            throw NfceException(
                NfceErrorCode::validation,
                error.isEmpty()
                    ? QStringLiteral("A justificativa deve ter no mínimo 15 caracteres.")
                    : QStringLiteral("Justificativa inválida: ") + error);
        }
        const auto status = json.find("status");
        // Either proof is enough: a status of 2, as a number or as the string "2", or the address
        // of the cancellation XML. When only the status is given, the address is returned unset.
        const bool cancelled = (status != json.end() &&
                                ((status->is_number() && status->get<double>() == 2) ||
                                 (status->is_string() && status->get<std::string>() == "2"))) ||
                               presentMember(json, "xml_cancellation_url");
        if (cancelled)
            co_return NfceCancelResponse{memberText(json, "xml_cancellation_url")};
        // A success without either proof is an error, so the caller does not mark an invoice as
        // cancelled that may still be valid.
        throwMappedError(answer, fallback);
    }
    if (answer.status == 401)
        throw NfceException(
            NfceErrorCode::sessionExpired,
            QStringLiteral("Sessão expirada. Faça login novamente para cancelar a NFC-e."));
    throwMappedError(answer, fallback);
}

// Reads the branch's configuration, keeping "there is none" apart from "it could not be read": the
// first is a value, the second an exception.
QCoro::Task<NfceConfig> HttpNfceRemoteDataSource::fetchConfig(QString accessToken,
                                                              QString baseUrl,
                                                              std::optional<QString> branchOwnerId)
{
    HttpRequest request =
        requestOf("GET",
                  endpoint(baseUrl, QStringLiteral("/api/v1/config/"),
                           {{QStringLiteral("branch_owner"), ownerOf(branchOwnerId)}}),
                  accessToken);
    const Answer answer =
        co_await exchange(m_client, m_timeout, std::move(request), maxAnswerBytes, configTransport);
    if (answer.status == 200 && answer.isObject())
        co_return NfceConfig::fromApiJson(*answer.json);
    // The result has found set to false, which makes withNfceConfig clear the issuer's fiscal
    // flags. Other failures throw and so leave the snapshot as it was.
    if (answer.status == 404)
        co_return NfceConfig::defaults();
    if (answer.status == 401)
        throw NfceException(NfceErrorCode::sessionExpired,
                            QStringLiteral("Sessão expirada. Faça login novamente para consultar "
                                           "as configurações da NFC-e."));
    throwMappedError(answer,
                     QStringLiteral("Não foi possível carregar as configurações da NFC-e."));
}

} // namespace pellacorda
