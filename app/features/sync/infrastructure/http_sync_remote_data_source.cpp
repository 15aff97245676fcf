/*
 * Speaks to the sync backend over HTTP: it logs in, reads customers, products and branches, and
 * uploads customers, products and sales. A public method builds its address and body with the
 * BackendRequests helpers, passes them to send() or a helper on top of it, judges the status and
 * turns the JSON answer into domain objects or an exception. Product reads share one path:
 * readCatalog() serves fetchProducts() and also the search for existing products in
 * pushProducts(). The login leaves state behind, as the payment method ids it reads are stored in
 * the object and later used by pushSales(), so a login comes before a sales upload that needs the
 * backend's own ids.
 */
#include "features/sync/infrastructure/http_sync_remote_data_source.h"

#include "core/formatters/brazilian_document.h"
#include "core/logging/app_logger.h"
#include "core/network/authenticated_http_client.h"
#include "core/utils/json_values.h"
#include "features/sync/domain/backend_id.h"
#include "features/sync/domain/file_exchange_port.h"
#include "features/sync/domain/sync_error.h"
#include "features/sync/infrastructure/backend_requests.h"
#include "features/sync/infrastructure/sync_request_bodies.h"

#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QUrlQuery>

namespace pellacorda {
namespace {

using Json = nlohmann::ordered_json;
using namespace BackendRequests;

// The answer as JSON; FormatError when it is not JSON at all.
Json decodeJson(const QString &text)
{
    std::optional<Json> parsed = JsonValues::parse(text.toUtf8());
    if (!parsed)
        throw FormatError(QStringLiteral("Resposta do servidor não é um JSON válido."));
    return std::move(*parsed);
}

// Where the next product page is, when the answer names one on the backend's own origin.
std::optional<QUrl> nextPage(const QString &text, const QUrl &base)
{
    // An answer that is not a JSON object, such as a bare list of products, cannot carry "next"
    // and so counts as the last page.
    const std::optional<Json> page = JsonValues::parseObject(text.toUtf8());
    if (!page)
        return std::nullopt;
    const auto next = page->find("next");
    if (next == page->end() || next->is_null())
        return std::nullopt;
    // A value that is not a string is taken by its JSON text: the number 2 becomes "2" and is then
    // handled like a relative link.
    const QString link = (next->is_string() ? QString::fromStdString(next->get<std::string>())
                                            : QString::fromStdString(next->dump()))
                             .trimmed();
    if (link.isEmpty())
        return std::nullopt;
    const QUrl candidate(link, QUrl::StrictMode);
    if (!candidate.isValid())
        return std::nullopt;
    // A relative link such as "/api/v1/products/?page=2" takes scheme and host from base, while an
    // absolute one replaces them. The origin can therefore be compared only after this step.
    const QUrl resolved = base.resolved(candidate);
    // The catalogue's headers go out with each page, and during an upload they hold the access
    // token. Following a link to another host would send the token there, so the reading ends with
    // the pages already collected.
    if (!isSameOrigin(resolved, base)) {
        AppLogger::instance().warning(
            QStringLiteral("SYNC"),
            QStringLiteral("Paginação de produtos interrompida: o próximo endereço (%1) não é do "
                           "servidor configurado.")
                .arg(resolved.host()));
        return std::nullopt;
    }
    return resolved;
}

// A list read answered otherwise than 200: "ERROR_SERVER_COMMUNICATION", a SyncServerFailure when
// the server itself failed.
void throwUnlessListed(const HttpResponse &response)
{
    // This goes first so that a failure of the server keeps its own exception type; the status
    // test below would turn it into a plain SyncError.
    requireServerAnswered(response);
    if (response.statusCode != 200)
        throw SyncError(QStringLiteral("ERROR_SERVER_COMMUNICATION"));
}

// The owner query goes along as it does on the list address, so that an update is made for the
// same branch as a creation.
QUrl productUrl(const QString &base, const QString &id, const QUrlQuery &owner)
{
    return endpoint(base, QStringLiteral("/api/v1/products/") + pathSegment(id) + u'/', owner);
}

// Why the backend refused an item, for the sync panel: its status and its own explanation.
QString refusalText(const HttpResponse &response)
{
    const std::optional<QString> explanation =
        HttpSyncRemoteDataSource::extractBranchErrorMessage(response.body);
    // A 400 without an explanation ends in "(HTTP 400)"; with one, a colon and the explanation
    // follow.
    QString text =
        QStringLiteral("recusado pelo Pellacorda Web (HTTP %1)").arg(response.statusCode);
    if (explanation)
        text += QStringLiteral(": ") + *explanation;
    return text;
}

// The backend's products by barcode and, for those without one, by code: where a product
// created before, whose answer was lost, is found again.
class BackendCatalogIndex
{
public:
    explicit BackendCatalogIndex(const QList<Product> &products)
    {
        for (const Product &product : products)
            add(product, product.id());
    }

    // Also called after a product is saved, so that a second product with the same key in one
    // upload updates the first instead of being created again.
    void add(const Product &product, const QString &backendId)
    {
        const QString key = keyOf(product);
        // The first entry wins: when two products share a barcode, the id of the earlier one
        // stays. A product with neither barcode nor code is left out, because an empty key would
        // make such products match one another.
        if (!key.isEmpty() && !m_ids.contains(key))
            m_ids.insert(key, backendId);
    }

    std::optional<QString> idOf(const Product &product) const
    {
        const QString key = keyOf(product);
        if (key.isEmpty() || !m_ids.contains(key))
            return std::nullopt;
        return m_ids.value(key);
    }

private:
    // A barcode, or "code:" and the code of a product without one.
    static QString keyOf(const Product &product)
    {
        // The barcode decides alone when there is one; the code is then not looked at, neither
        // when indexing nor when searching.
        const QString barcode = product.barcode().trimmed();
        if (!barcode.isEmpty())
            return barcode;
        const QString code = product.code().trimmed();
        // The prefix keeps the two kinds of key apart: code "789" is stored as "code:789" and
        // cannot match a product whose barcode is "789".
        return code.isEmpty() ? QString() : QStringLiteral("code:") + code;
    }

    // Key made by keyOf() to the product's id at the backend.
    QHash<QString, QString> m_ids;
};

} // namespace

HttpSyncRemoteDataSource::HttpSyncRemoteDataSource(AuthenticatedHttpClient &client,
                                                   const FileExchangePort &files,
                                                   std::chrono::milliseconds timeout,
                                                   std::chrono::milliseconds branchWriteTimeout)
    : m_client(client), m_files(files), m_timeout(timeout), m_branchWriteTimeout(branchWriteTimeout)
{
}

QString HttpSyncRemoteDataSource::sanitizeUrl(const QString &baseUrl)
{
    return normalizeBaseUrl(baseUrl);
}

QString HttpSyncRemoteDataSource::decodeBody(const HttpResponse &response)
{
    // Strict UTF-8 is tried first, and one invalid byte sends the whole body to bodyText()
    // instead. A lone byte E7, which is "ç" in Latin-1, is such a case. Stateless makes a sequence
    // cut off at the end count as an error rather than wait for more input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() works lazily: the conversion to QString does the decoding, and hasError() has
    // nothing to report before it.
    const QString text = utf8.decode(response.body);
    return utf8.hasError() ? response.bodyText() : text;
}

// Text that is not JSON, or holds no list, gives an empty array, so a caller cannot tell a bad
// answer from an empty one. The list is copied out because the pointer leads into a local value
// that ends with this call.
Json HttpSyncRemoteDataSource::extractJsonList(const QString &text)
{
    const std::optional<Json> parsed = JsonValues::parse(text.toUtf8());
    const Json *list = parsed ? listIn(*parsed) : nullptr;
    return list ? *list : Json::array();
}

PaymentMethodIds HttpSyncRemoteDataSource::paymentMethodIds() const
{
    // The built-in ids hold until a login has stored the backend's table.
    return m_paymentMethodIds.value_or(builtInPaymentMethodIds());
}

QString HttpSyncRemoteDataSource::resolvePaymentMethodId(PaymentMethod method) const
{
    return pellacorda::resolvePaymentMethodId(method, m_paymentMethodIds);
}

// The common way out for the requests made here. The arguments are taken by value so that they
// live in the coroutine while it is suspended. No status is judged: a 404 or 500 comes back as a
// response, and the caller has to test it.
QCoro::Task<HttpResponse>
HttpSyncRemoteDataSource::send(QByteArray method, QUrl url, HttpHeaders headers, QByteArray body)
{
    HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.headers = std::move(headers);
    request.body = std::move(body);
    request.timeout = m_timeout;
    try {
        co_return co_await m_client.send(std::move(request));
    } catch (const HttpTransportError &error) {
        // Only a timeout gets a sync code; other transport errors pass on unchanged, so that
        // isUnanswered() in the callers can still examine them.
        if (error.kind() == HttpTransportError::Kind::timeout)
            throw SyncError(QStringLiteral("ERROR_TIMEOUT"));
        throw;
    }
}

QCoro::Task<AuthCredentials>
HttpSyncRemoteDataSource::fetchCredentials(QString email, QString password, QString baseUrl)
{
    const QString base = sanitizeUrl(baseUrl);
    QUrlQuery origin;
    origin.addQueryItem(QStringLiteral("utm_source"), QStringLiteral("desktop"));
    origin.addQueryItem(QStringLiteral("platform"), QStringLiteral("desktop"));
    HttpHeaders headers = jsonHeaders();
    headers.append({QByteArray("X-Client-Platform"), QByteArray("desktop")});
    const QByteArray body =
        bodyOf({{"email", email.toStdString()}, {"password", password.toStdString()}});
    QByteArray method("POST");
    QUrl url = endpoint(base, QStringLiteral("/api/token/"), origin);
    const HttpResponse login =
        co_await send(std::move(method), std::move(url), std::move(headers), body);
    // Here a 401 means that email or password was wrong; in the other methods the same status
    // means that the session has expired.
    if (login.statusCode == 401)
        throw SyncError(QStringLiteral("ERROR_AUTH_INVALID_CREDENTIALS"));
    if (login.statusCode != 200)
        throw SyncError(QStringLiteral("ERROR_SERVER_COMMUNICATION"));
    const Json tokens = decodeJson(login.bodyText());
    if (!tokens.is_object())
        throw SyncError(QStringLiteral("ERROR_CONNECTION"));
    AuthCredentials credentials;
    // "access" is preferred, and "token" is used when "access" gives no text.
    credentials.accessToken = JsonValues::text(tokens, "access")
                                  .value_or(JsonValues::text(tokens, "token").value_or(QString()));
    // Without an access token there is no session to work with.
    if (credentials.accessToken.isEmpty())
        throw SyncError(QStringLiteral("ERROR_CONNECTION"));
    credentials.refreshToken = JsonValues::text(tokens, "refresh").value_or(QString());

    // The login stands on its token; once the backend stops answering it is asked nothing more.
    try {
        // The order matters: the profile may already name the branch, and the second step asks for
        // the branch list only when it did not. Both handle ordinary failures themselves and throw
        // on when the backend did not answer, so a failure in the first also skips the second.
        co_await readProfile(base, credentials);
        co_await readBranchAndPaymentMethods(base, credentials);
    } catch (const std::exception &) {
        credentials.backendStoppedAnswering = true;
    }
    co_return credentials;
}

// Fills the caller's credentials in place, step by step. The reference stays valid across the
// waits because fetchCredentials() owns the object and awaits this call.
QCoro::Task<> HttpSyncRemoteDataSource::readProfile(const QString &base,
                                                    AuthCredentials &credentials)
{
    const QString token = credentials.accessToken;
    // The login stands without a profile; what was read before a failure is kept.
    try {
        QByteArray method("GET");
        QUrl url = endpoint(base, QStringLiteral("/api/v1/users/"));
        HttpHeaders headers = jsonHeaders(token);
        const HttpResponse response =
            co_await send(std::move(method), std::move(url), std::move(headers));
        if (response.statusCode != 200)
            co_return;
        const std::optional<Json> profile = JsonValues::parseObject(decodeBody(response).toUtf8());
        if (!profile)
            co_return;
        const auto accessType = profile->find("access_type");
        // A missing or null access_type leaves the default untouched, while one that cannot be
        // read as an integer becomes 1.
        if (accessType != profile->end() && !accessType->is_null())
            credentials.accessType = int(JsonValues::integer(*profile, "access_type").value_or(1));
        const auto salesperson = profile->find("salesperson");
        if (salesperson == profile->end() || !salesperson->is_object())
            co_return;
        // A salesperson object overrides what access_type said: a profile with access_type 1 and a
        // salesperson ends with 2. It is set before the branch is read, so it stays even if that
        // part fails.
        credentials.accessType = 2;
        const auto branchOwner = salesperson->find("branch_owner");
        if (branchOwner == salesperson->end() || branchOwner->is_null())
            co_return;
        // The branch comes either as a full object, which fills both branchOwner and its id, or as
        // a bare id, which leaves branchOwner unset.
        if (branchOwner->is_object()) {
            credentials.branchOwner = Issuer::fromApiJson(*branchOwner);
            credentials.branchOwnerId = credentials.branchOwner->id;
        } else {
            credentials.branchOwnerId = JsonValues::text(*salesperson, "branch_owner");
        }
    } catch (const std::exception &error) {
        // A malformed profile is swallowed here; only a backend that did not answer is reported
        // upward, which makes fetchCredentials() stop asking.
        if (isUnanswered(error))
            throw;
    }
}

QCoro::Task<> HttpSyncRemoteDataSource::readBranchAndPaymentMethods(const QString &base,
                                                                    AuthCredentials &credentials)
{
    const QString token = credentials.accessToken;
    // Both are best effort: a failure in either ends both, and the login keeps what it has.
    try {
        // A branch named by the profile takes precedence, and the list is then not requested at
        // all.
        if (credentials.branchOwnerId.value_or(QString()).isEmpty()) {
            QByteArray method("GET");
            QUrl url = endpoint(base, QStringLiteral("/api/v1/branches/"));
            HttpHeaders headers = jsonHeaders(token);
            const HttpResponse response =
                co_await send(std::move(method), std::move(url), std::move(headers));
            // Another status leaves the branch unset and still lets the payment methods be read. A
            // 200 that is not JSON makes decodeJson() throw, which skips them.
            if (response.statusCode == 200) {
                const Json branches = decodeJson(QString::fromUtf8(response.body).trimmed());
                if (const Json *list = listIn(branches)) {
                    for (const Json &branch : *list) {
                        // Status 2 is a branch that was switched off.
                        if (!branch.is_object() ||
                            (branch.contains("status") && branch["status"] == 2))
                            continue;
                        credentials.branchOwnerId = JsonValues::text(branch, "id");
                        break;
                    }
                }
            }
        }
        const HttpHeaders bearerOnly{{QByteArray("Authorization"), "Bearer " + token.toUtf8()}};
        QByteArray method("GET");
        QUrl url = endpoint(base, QStringLiteral("/api/v1/payment-methods/"));
        const HttpResponse methods = co_await send(std::move(method), std::move(url), bearerOnly);
        // Kept in the object beyond the login, since pushSales() resolves its payment methods with
        // it. On another status the table of an earlier login stays in place.
        if (methods.statusCode == 200)
            m_paymentMethodIds = parsePaymentMethods(methods.bodyText());
    } catch (const std::exception &error) {
        if (isUnanswered(error))
            throw;
    }
}

QCoro::Task<QList<Customer>> HttpSyncRemoteDataSource::fetchCustomers(QString baseUrl)
{
    QByteArray method("GET");
    QUrl url = endpoint(sanitizeUrl(baseUrl), QStringLiteral("/api/v1/clients/"));
    HttpHeaders headers = jsonHeaders();
    const HttpResponse response =
        co_await send(std::move(method), std::move(url), std::move(headers));
    // Tested before throwUnlessListed(), which would report an expired session as a communication
    // error.
    if (response.statusCode == 401)
        throw SyncError(QStringLiteral("ERROR_SESSION_EXPIRED"));
    throwUnlessListed(response);
    const Json answer = decodeJson(QString::fromUtf8(response.body));
    QList<Customer> customers;
    const Json *list = listIn(answer);
    // Valid JSON without a list counts as no customers, not as a failure.
    if (!list)
        co_return customers;
    for (const Json &record : *list) {
        try {
            if (!record.is_object())
                throw FormatError(QStringLiteral("Cliente deve ser um objeto JSON."));
            customers.append(Customer::fromApiJson(record));
        } catch (const std::exception &) {
            // One unreadable record fails the whole read, including the FormatError thrown just
            // above. A shortened list would make ensureCustomersOnWeb() take an existing customer
            // for a new one.
            throw SyncError(QStringLiteral("ERROR_CONNECTION"));
        }
    }
    co_return customers;
}

// Gives the backend id for each customer it could place, keyed by the local id; a customer missing
// from the map was not placed. It looks for the same id first, then for the same document, and
// creates the customer only when both fail.
QCoro::Task<QMap<QString, QString>>
HttpSyncRemoteDataSource::ensureCustomersOnWeb(QString baseUrl,
                                               std::optional<QString> branchOwnerId,
                                               QList<Customer> customers,
                                               QString accessToken)
{
    QMap<QString, QString> backendIds;
    if (customers.isEmpty())
        co_return backendIds;
    const QString base = sanitizeUrl(baseUrl);
    QList<Customer> known;
    try {
        known = co_await fetchCustomers(baseUrl);
    } catch (const std::exception &) {
        // Without the list nothing tells that a customer is not there already (an earlier
        // creation whose answer was lost): none is created.
        co_return backendIds;
    }
    QSet<QString> knownIds;
    QHash<QString, QString> idByDocument;
    for (const Customer &customer : known) {
        knownIds.insert(customer.id());
        const QString document =
            BrazilianDocument::normalize(customer.cpfCnpj().value_or(QString()));
        // Customers without a document can be matched by id alone, as an empty key would join
        // unrelated people. When two known customers share a document, the later one replaces the
        // earlier.
        if (!document.isEmpty())
            idByDocument.insert(document, customer.id());
    }
    const QUrl createUrl =
        endpoint(base, QStringLiteral("/api/v1/clients/"), ownerQuery(branchOwnerId));
    for (const Customer &customer : customers) {
        if (knownIds.contains(customer.id())) {
            backendIds.insert(customer.id(), customer.id());
            continue;
        }
        const QString document =
            BrazilianDocument::normalize(customer.cpfCnpj().value_or(QString()));
        // The map then leads from the local id to a different one: a local customer A whose
        // document belongs to backend customer B gives A to B, and nothing is created.
        if (!document.isEmpty() && idByDocument.contains(document)) {
            backendIds.insert(customer.id(), idByDocument.value(document));
            continue;
        }
        QByteArray method("POST");
        HttpHeaders headers = jsonHeaders(accessToken);
        QByteArray body = bodyOf(customerCreateRequest(customer));
        const HttpResponse response =
            co_await send(std::move(method), createUrl, std::move(headers), std::move(body));
        if (response.statusCode == 401)
            throw SyncError(QStringLiteral("ERROR_SESSION_EXPIRED"));
        requireServerAnswered(response);
        // A refusal concerns this customer alone, so the loop goes on without an entry for it. An
        // expired session or a failing server ends the loop by exception, and the map is then not
        // returned.
        if (!isSuccess(response))
            continue;
        const Json created = decodeJson(decodeBody(response));
        const QString id =
            created.is_object() ? JsonValues::text(created, "id").value_or(QString()) : QString();
        // A creation whose answer holds no valid UUID gets no entry, so no unusable id reaches the
        // caller.
        if (!id.isEmpty() && isValidUuid(id))
            backendIds.insert(customer.id(), id);
    }
    co_return backendIds;
}

// Builds a table from name to id for units or categories. A failure, even a timeout, gives an
// empty table rather than an exception, and pushProducts() then tries to create the names it
// needs.
QCoro::Task<QMap<QString, QString>>
HttpSyncRemoteDataSource::fetchNameTable(const QUrl &url, const HttpHeaders &headers, bool units)
{
    QMap<QString, QString> idByName;
    try {
        QByteArray method("GET");
        const HttpResponse response = co_await send(std::move(method), url, headers);
        if (response.statusCode != 200)
            co_return idByName;
        for (const Json &item : extractJsonList(decodeBody(response))) {
            if (!item.is_object())
                continue;
            const QString id = JsonValues::text(item, "id").value_or(QString());
            // A unit may wrap its name in an inner object while the id stays outside: {"id": "7",
            // "unit": {"name": "kg"}} gives "KG" with id "7".
            const bool nested = units && item.contains("unit") && item["unit"].is_object();
            const QString name =
                JsonValues::text(nested ? item["unit"] : item, "name").value_or(QString());
            if (id.isEmpty() || name.isEmpty())
                continue;
            // The case must match the keys pushProducts() looks up, upper for units and lower for
            // categories, or existing names would be missed and created again.
            idByName.insert(units ? name.trimmed().toUpper() : name.trimmed().toLower(), id);
        }
    } catch (const std::exception &) {
        idByName.clear();
    }
    co_return idByName;
}

// Gives the id of the new unit or category, or nothing on a refusal, an answer without an id or
// any exception, so the caller has one case to handle.
QCoro::Task<std::optional<QString>> HttpSyncRemoteDataSource::createNamed(
    const QUrl &url, const HttpHeaders &headers, const QString &name)
{
    // A product goes without its unit or category rather than not at all.
    try {
        Json request = Json::object();
        request["name"] = name.toStdString();
        QByteArray method("POST");
        QByteArray body = bodyOf(request);
        const HttpResponse response =
            co_await send(std::move(method), url, headers, std::move(body));
        if (!isSuccess(response))
            co_return std::nullopt;
        const std::optional<Json> created = JsonValues::parseObject(decodeBody(response).toUtf8());
        const QString id =
            created ? JsonValues::text(*created, "id").value_or(QString()) : QString();
        if (!id.isEmpty())
            co_return id;
    } catch (const std::exception &) {
    }
    co_return std::nullopt;
}

// Uploads products one after another and reports, by local id, the backend id of those saved and
// the reason for those refused. A refusal does not stop the rest, but an expired session or a
// failing server throws, and the results gathered so far are then not returned.
QCoro::Task<ProductUpload>
HttpSyncRemoteDataSource::pushProducts(QString baseUrl,
                                       std::optional<QString> branchOwnerId,
                                       QList<Product> products,
                                       QString accessToken)
{
    ProductUpload upload;
    // A fiscal field the backend would refuse holds that product back before anything is sent.
    std::vector<std::optional<Json>> fiscal;
    // Runs parallel to products: fiscal[i] belongs to products[i], and an empty entry marks a
    // product held back. Exactly one entry must be added per product, whether the payload could be
    // built or not.
    fiscal.reserve(std::size_t(products.size()));
    for (const Product &product : products) {
        try {
            fiscal.push_back(productFiscalPayload(product));
        } catch (const FormatError &error) {
            fiscal.push_back(std::nullopt);
            upload.refusals.insert(product.id(), error.message());
        }
    }
    // Also true for an empty list, 0 being equal to 0, so no request is made when there is nothing
    // to send.
    if (upload.refusals.size() == products.size())
        co_return upload;

    const QString base = sanitizeUrl(baseUrl);
    const QUrlQuery owner = ownerQuery(branchOwnerId);
    const HttpHeaders headers = jsonHeaders(accessToken);
    const QUrl unitsUrl = endpoint(base, QStringLiteral("/api/v1/products/units/"), owner);
    const QUrl categoriesUrl =
        endpoint(base, QStringLiteral("/api/v1/products/categories/"), owner);
    const QUrl productsUrl = endpoint(base, QStringLiteral("/api/v1/products/"), owner);
    QMap<QString, QString> units = co_await fetchNameTable(unitsUrl, headers, true);
    QMap<QString, QString> categories = co_await fetchNameTable(categoriesUrl, headers, false);
    // One creation per unknown name and call, whatever its outcome.
    QSet<QString> triedUnits;
    QSet<QString> triedCategories;
    // Read at most once per call, and not before a product needs it, because it can take many page
    // requests.
    std::optional<BackendCatalogIndex> catalog;
    const QByteArray put = "PUT";
    const QByteArray post = "POST";

    for (qsizetype index = 0; index < products.size(); ++index) {
        const Product &product = products[index];
        if (!fiscal[std::size_t(index)])
            continue;
        // Brought to the form of the table's keys: " kg " becomes "KG", and a blank unit becomes
        // "UN".
        QString unit = product.unit().trimmed().toUpper();
        if (unit.isEmpty())
            unit = QStringLiteral("UN");
        if (!units.contains(unit) && !triedUnits.contains(unit)) {
            triedUnits.insert(unit);
            if (const auto id = co_await createNamed(unitsUrl, headers, unit))
                units.insert(unit, *id);
        }
        QString category = product.category().trimmed();
        if (category.isEmpty())
            category = QStringLiteral("Sem Categoria");
        // The key is used for comparing, while the written form is what gets created: " Bebidas "
        // is looked up as "bebidas" and created as "Bebidas".
        const QString categoryKey = category.toLower();
        if (!categories.contains(categoryKey) && !triedCategories.contains(categoryKey)) {
            triedCategories.insert(categoryKey);
            if (const auto id = co_await createNamed(categoriesUrl, headers, category))
                categories.insert(categoryKey, *id);
        }
        // An absent id is passed on as nothing, which is how the product is sent without a unit or
        // category that could not be created.
        const auto known = [](const QMap<QString, QString> &table, const QString &key) {
            return table.contains(key) ? std::optional(table.value(key)) : std::nullopt;
        };
        const QByteArray body =
            bodyOf(productUploadRequest(product, known(units, unit), known(categories, categoryKey),
                                        *fiscal[std::size_t(index)]));

        // The backend's own product, when there is one: its id, or one holding the barcode.
        std::optional<QString> target;
        // The local id is taken as the backend's only for a product waiting for an update and
        // holding a UUID; any other product is searched for in the catalogue first.
        if (product.syncStatus() == QStringLiteral("pending_update") && isValidUuid(product.id()))
            target = product.id();
        HttpResponse response;
        if (target) {
            QUrl url = productUrl(base, *target, owner);
            response = co_await send(put, std::move(url), headers, body);
        }
        // The response is still empty when there was no target, which is why that is tested first.
        // A 404 means the id is not there, so the search goes on by barcode or code; another
        // refusal, such as 400, is final. At worst a product goes through PUT 404, catalogue
        // match, PUT 404 and POST.
        if (!target || response.statusCode == 404) {
            if (!catalog) {
                // Copies are handed over because base, owner and headers are needed again for the
                // products that follow.
                QString catalogBase = base;
                QUrlQuery catalogOwner = owner;
                HttpHeaders catalogHeaders = headers;
                catalog = BackendCatalogIndex(co_await readCatalog(
                    std::move(catalogBase), std::move(catalogOwner), std::move(catalogHeaders)));
            }
            target = catalog->idOf(product);
            if (target) {
                QUrl url = productUrl(base, *target, owner);
                response = co_await send(put, std::move(url), headers, body);
            }
            if (!target || response.statusCode == 404) {
                // Forgets the id that answered 404; otherwise it would be recorded below as the
                // product's backend id if the creation's answer held none.
                target.reset();
                response = co_await send(post, productsUrl, headers, body);
            }
        }
        // Has to precede the refusal branch, where an expired session would be noted as a fault of
        // this one product.
        if (response.statusCode == 401)
            throw SyncError(QStringLiteral("ERROR_SESSION_EXPIRED"));
        requireServerAnswered(response);
        if (!isSuccess(response)) {
            upload.refusals.insert(product.id(), refusalText(response));
            continue; // it stays pending here
        }
        const Json saved = decodeJson(decodeBody(response));
        const std::optional<QString> id =
            saved.is_object() ? JsonValues::text(saved, "id") : std::nullopt;
        // The id in the answer comes first, then the one the PUT was addressed to, and last the
        // product's own.
        const QString backendId = id.value_or(target.value_or(product.id()));
        upload.backendIds.insert(product.id(), backendId);
        // Without a catalogue there is nothing to update: if one is read later in this call, it is
        // read after this save.
        if (catalog)
            catalog->add(product, backendId);
    }
    co_return upload;
}

// Starts from an empty query, so the list is not narrowed to a branch, unlike the catalogue that
// pushProducts() reads.
QCoro::Task<QList<Product>> HttpSyncRemoteDataSource::fetchProducts(QString baseUrl)
{
    QString base = sanitizeUrl(baseUrl);
    QUrlQuery firstPage;
    HttpHeaders headers = jsonHeaders();
    co_return co_await readCatalog(std::move(base), std::move(firstPage), std::move(headers));
}

// Follows the backend's "next" links from the first page and joins the pages into one list, in the
// order received. Any page that fails makes the whole read throw, so a caller does not mistake
// part of a catalogue for all of it after an error.
QCoro::Task<QList<Product>>
HttpSyncRemoteDataSource::readCatalog(QString base, QUrlQuery firstPage, HttpHeaders headers)
{
    // Set for the first request alone; later pages are requested exactly as the backend's link
    // gives them.
    firstPage.addQueryItem(QStringLiteral("end_count"), QString::number(productPageSize));
    std::optional<QUrl> page = endpoint(base, QStringLiteral("/api/v1/products/"), firstPage);
    QList<Product> products;
    QSet<QString> seen;
    // The limit also ends a chain of links that leads back to itself.
    for (int read = 0; page && read < maxProductPages; ++read) {
        QByteArray method("GET");
        const HttpResponse response = co_await send(std::move(method), *page, headers);
        if (response.statusCode == 401)
            throw SyncError(QStringLiteral("ERROR_SESSION_EXPIRED"));
        throwUnlessListed(response);
        const QString text = decodeBody(response);
        QList<Product> pageProducts;
        try {
            pageProducts = m_files.parseProductsFromJson(text);
        } catch (const FormatError &) {
            // Must stand before the general handler, so that a format error keeps its own message
            // and is not replaced by ERROR_CONNECTION.
            throw;
        } catch (const std::exception &) {
            throw SyncError(QStringLiteral("ERROR_CONNECTION"));
        }
        for (Product &product : pageProducts) {
            // Pages can overlap when products change between two requests; the first copy of an id
            // is kept.
            if (!seen.contains(product.id())) {
                seen.insert(product.id());
                products.append(std::move(product));
            }
        }
        page = nextPage(text, QUrl(base));
        // Warns only when the limit cuts the list short: with a limit of 3, read runs 0, 1, 2, and
        // the warning comes after the third page if that one names another. The products read so
        // far are still returned.
        if (page && read + 1 == maxProductPages) {
            AppLogger::instance().warning(
                QStringLiteral("SYNC"),
                QStringLiteral("Catálogo do servidor lido só até a página %1; há mais páginas.")
                    .arg(maxProductPages));
        }
    }
    co_return products;
}

// Sends the sales one by one in the given order and stops at the first that is not accepted. When
// it returns normally, the count equals the number of sales; after an exception, sales sent before
// it have already been accepted by the backend.
QCoro::Task<int> HttpSyncRemoteDataSource::pushSales(QString baseUrl,
                                                     std::optional<QString> branchOwnerId,
                                                     QList<Sale> sales)
{
    if (sales.isEmpty())
        co_return 0;
    // Runs over the whole list before the first request, so that a sale failing the check stops
    // the upload while nothing has been sent yet.
    checkSalesCanBeUploaded(sales);
    const QString base = sanitizeUrl(baseUrl);
    const auto paymentMethodId = [this](PaymentMethod method) {
        return resolvePaymentMethodId(method);
    };
    int accepted = 0;
    for (const Sale &sale : sales) {
        // The sale's own branch takes precedence, and the branch passed in serves for sales
        // without one or with a blank one.
        const QString ownId = sale.branchOwnerId().value_or(QString()).trimmed();
        const QUrl url = endpoint(base, QStringLiteral("/api/v1/sales/"),
                                  ownerQuery(ownId.isEmpty() ? branchOwnerId : ownId));
        QByteArray method("POST");
        HttpHeaders headers = jsonHeaders();
        QByteArray body = bodyOf(saleUploadRequest(sale, paymentMethodId));
        const HttpResponse response =
            co_await send(std::move(method), url, std::move(headers), std::move(body));
        if (response.statusCode == 401)
            throw SyncError(QStringLiteral("ERROR_SESSION_EXPIRED"));
        // Both failures carry the same code; the exception type is what tells a server failure
        // from a refused sale.
        if (response.statusCode >= 500)
            throw SyncServerFailure(QStringLiteral("ERROR_SYNC_FAILED"));
        if (!isSuccess(response))
            throw SyncError(QStringLiteral("ERROR_SYNC_FAILED"));
        ++accepted;
    }
    co_return accepted;
}

namespace {

// The branches of one list answer that are not switched off (status 2); none when the answer is
// not a list response or holds an element that is not a branch.
std::optional<QList<Issuer>> branchesOf(const HttpResponse &response)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(response.body);
    // Stricter than decodeBody(): invalid UTF-8 is not read in another way but makes the answer
    // count as no list.
    if (utf8.hasError())
        return std::nullopt;
    const std::optional<Json> parsed = JsonValues::parse(text.toUtf8());
    const Json *list = parsed ? listIn(*parsed) : nullptr;
    if (!list)
        return std::nullopt;
    // May stay empty, for instance when all branches are switched off; that is an answer, unlike
    // the nullopt for a list that could not be read.
    QList<Issuer> branches;
    try {
        for (const Json &element : *list) {
            // An element such as null is passed over, whereas an object that Issuer::fromApiJson()
            // rejects discards the whole list.
            if (!element.is_object())
                continue;
            const auto status = element.find("status");
            if (status != element.end() && status->is_number() && *status == 2)
                continue;
            branches.append(Issuer::fromApiJson(element));
        }
    } catch (const std::exception &) {
        return std::nullopt;
    }
    return branches;
}

// The branch object of a salesperson's profile, when it holds one.
const Json *salespersonBranchIn(const Json &profile)
{
    const auto salesperson = profile.find("salesperson");
    if (salesperson == profile.end() || !salesperson->is_object())
        return nullptr;
    const auto owner = salesperson->find("branch_owner");
    // Points into the given profile, so it may be used only while that object lives.
    return owner != salesperson->end() && owner->is_object() ? &*owner : nullptr;
}

} // namespace

// Returns the response whatever its status below a server failure, 404 included, and leaves the
// judgement to fetchBranches(). Nothing is returned for a failure that still counts as an answer.
QCoro::Task<std::optional<HttpResponse>>
HttpSyncRemoteDataSource::askBranchRoute(QUrl url, HttpHeaders headers)
{
    QByteArray method("GET");
    try {
        const HttpResponse response =
            co_await send(std::move(method), std::move(url), std::move(headers));
        // Thrown inside the try on purpose: isUnanswered() then decides about it in the same way
        // as about a transport error.
        requireServerAnswered(response);
        co_return response;
    } catch (const std::exception &error) {
        if (isUnanswered(error))
            throw;
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QList<Issuer>>>
HttpSyncRemoteDataSource::fetchBranches(QString baseUrl, QString accessToken)
{
    const QString base = sanitizeUrl(baseUrl);
    const HttpHeaders headers = jsonHeaders(accessToken);
    const QString profilePath = QStringLiteral("/api/v1/users/");
    // The order is the order of asking. The profile stands last and is read differently, since it
    // can name just one branch.
    const QStringList paths{QStringLiteral("/api/v1/branches/"),
                            QStringLiteral("/api/v1/users/get-active-branch/"),
                            QStringLiteral("/branches/"), profilePath};
    // Each address once, the next one only where this one does not exist: an address that
    // answered has said what there is, and a backend that did not answer is not asked again.
    for (const QString &path : paths) {
        QUrl url = endpoint(base, path);
        HttpHeaders routeHeaders = headers;
        const std::optional<HttpResponse> response =
            co_await askBranchRoute(std::move(url), std::move(routeHeaders));
        if (response && response->statusCode == 404)
            continue;
        // Any status other than 200 and 404, or a failed request, ends the search with nothing.
        // With 404, 404 and 200 the third address decides, even if its answer turns out not to be
        // a list.
        if (!response || response->statusCode != 200)
            co_return std::nullopt;
        if (path != profilePath)
            co_return branchesOf(*response);
        const std::optional<Json> profile = JsonValues::parseObject(decodeBody(*response).toUtf8());
        // The profile's branch is given as a list of one, so that callers handle both sources
        // alike. A profile without a branch object leads to the empty result below.
        if (const Json *owner = profile ? salespersonBranchIn(*profile) : nullptr)
            co_return QList<Issuer>{Issuer::fromApiJson(*owner)};
    }
    co_return std::nullopt;
}

} // namespace pellacorda
