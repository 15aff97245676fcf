// The branch, salesperson and certificate operations of the sync's backend client.
#include "core/logging/app_logger.h"
#include "core/network/authenticated_http_client.h"
#include "core/utils/json_values.h"
#include "core/utils/unicode_text.h"
#include "features/sync/domain/branch_sync_exception.h"
#include "features/sync/domain/sync_error.h"
#include "features/sync/infrastructure/backend_requests.h"
#include "features/sync/infrastructure/http_sync_remote_data_source.h"

#include <QRegularExpression>

#include <exception>

namespace pellacorda {
namespace {

using Json = nlohmann::ordered_json;
using namespace BackendRequests;

const QString syncTag = QStringLiteral("SYNC");

// A query value percent-encoded, so that no text of the user's can add or change a parameter.
QString queryValue(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// Adds the "?" itself, so path must not bring a query of its own. An owner such as "a&b" goes out
// as a%26b and stays one value.
QUrl withOwner(const QString &base, const QString &path, const QString &owner)
{
    return QUrl(base + path + QStringLiteral("?branch_owner=") + queryValue(owner));
}

// Puts together a request with the JSON headers for the token. Lookups, deletions and the
// activation leave the body empty; the other writes pass the result of bodyOf.
HttpRequest jsonRequest(QByteArray method,
                        QUrl url,
                        const QString &token,
                        std::chrono::milliseconds timeout,
                        QByteArray body = {})
{
    HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.headers = jsonHeaders(token);
    request.body = std::move(body);
    request.timeout = timeout;
    return request;
}

// None means that the body was not JSON at all. Valid JSON of another kind still comes back, which
// is why callers test is_object() before they read members.
std::optional<Json> parsed(const HttpResponse &response)
{
    return JsonValues::parse(HttpSyncRemoteDataSource::decodeBody(response).toUtf8());
}

// The list of a list answer, its objects only; none when the body is not JSON.
std::optional<QList<Json>> listObjects(const HttpResponse &response)
{
    const std::optional<Json> answer = parsed(response);
    if (!answer)
        return std::nullopt;
    QList<Json> objects;
    // Valid JSON in which listIn finds no list leaves objects empty rather than none.
    // fetchSalespersons depends on the difference: an empty list ends its search, none sends it on
    // to the next path.
    if (const Json *list = listIn(*answer)) {
        for (const Json &element : *list) {
            if (element.is_object())
                objects.append(element);
        }
    }
    return objects;
}

// A salesperson whose e-mail or CPF the backend already knows ends the write at once.
void refuseDuplicate(const QByteArray &body)
{
    // The raw bytes are searched, so a marker is found at whatever depth, and even in a body that
    // is not JSON. If both kinds are present, the e-mail message wins. Without a marker the
    // function returns, and the caller decides what the 400 means.
    if (body.contains("email_already_exists") || body.contains("email_error"))
        throw GeneralError(QStringLiteral("Este e-mail já está cadastrado no Pellacorda."));
    if (body.contains("cpf_already_exists") || body.contains("cpf_error"))
        throw GeneralError(QStringLiteral("Este CPF já está cadastrado nesta filial."));
}

bool isTimeout(const std::exception &error)
{
    // The pointer form of dynamic_cast gives null for other exception types instead of throwing,
    // so an error that is not a transport error simply counts as no timeout.
    const auto *transport = dynamic_cast<const HttpTransportError *>(&error);
    return transport && transport->kind() == HttpTransportError::Kind::timeout;
}

// Gives the log a type name in place of the exception's own message. A transport error supplies
// its name itself; the other two names are fixed here.
QString errorTypeName(const std::exception &error)
{
    if (const auto *transport = dynamic_cast<const HttpTransportError *>(&error))
        return transport->typeName();
    if (dynamic_cast<const FormatError *>(&error))
        return QStringLiteral("FormatException");
    return QStringLiteral("Exception");
}

// A text of the backend fit for an error message: no control characters, at most 200 characters,
// and never the password that was just sent.
QString quotedBackendText(QString text, const QString &password)
{
    // The password is masked before the text is cut. Cutting first could leave the front part of a
    // password at the end of the 200 characters, where the replacement would no longer match. An
    // empty password is skipped because an empty search text matches at every position.
    if (!password.isEmpty())
        text.replace(password, QStringLiteral("***"));
    return printableExcerpt(std::move(text), 200);
}

// A file name as the multipart header may carry it: without quotes, backslashes or line breaks.
QByteArray headerSafeFileName(const QString &fileName)
{
    // The class covers the double quote, the backslash, the codes 0x00 to 0x1f and 0x7f. A name
    // like a"b.pfx becomes ab.pfx, and one with nothing left after trimming gets the fixed name.
    // Accented letters stay and are sent as UTF-8.
    static const QRegularExpression unsafe(QStringLiteral("[\"\\\\\\x00-\\x1f\\x7f]"));
    const QString safe = QString(fileName).remove(unsafe).trimmed();
    return (safe.isEmpty() ? QStringLiteral("certificado.pfx") : safe).toUtf8();
}

// Digs out the first readable text of an error answer, depth first, prefixed with the name of the
// member that holds it: {"cnpj": ["Inválido", "Curto"]} gives "cnpj: Inválido". An inner name
// replaces the outer one, so {"address": {"zip": "x"}} gives "zip: x". Blank texts, numbers,
// booleans and null give none.
std::optional<QString> flatten(const Json &value, const std::optional<QString> &field)
{
    if (value.is_string()) {
        const QString text = QString::fromStdString(value.get<std::string>()).trimmed();
        if (text.isEmpty())
            return std::nullopt;
        return field ? *field + QStringLiteral(": ") + text : text;
    }
    // Only the first element is looked at, under the same field name. The empty check has to come
    // first, because front() on an empty array is undefined.
    if (value.is_array())
        return value.empty() ? std::nullopt : flatten(value.front(), field);
    if (value.is_object()) {
        // A member without readable text does not end the search; the next one is tried, in the
        // order of the document.
        for (const auto &[name, member] : value.items()) {
            if (auto text = flatten(member, QString::fromStdString(name)))
                return text;
        }
    }
    return std::nullopt;
}

// The entry of a state-location list that names `uf`, else the list's first.
const Json *stateEntryFor(const QList<Json> &states, const QString &uf)
{
    // uf must already be trimmed and in upper case, as only the entry's code is normalized here.
    // Entries without "uf" are compared by "abbreviation". The result points into states, so the
    // caller's list has to outlive it.
    for (const Json &state : states) {
        const std::optional<QString> code = JsonValues::text(state, "uf")
                                                ? JsonValues::text(state, "uf")
                                                : JsonValues::text(state, "abbreviation");
        if (code && code->trimmed().toUpper() == uf)
            return &state;
    }
    return states.isEmpty() ? nullptr : &states.first();
}

// A missing text and one of whitespace only count alike.
bool isBlank(const std::optional<QString> &text)
{
    return !text || text->trimmed().isEmpty();
}

// The checks run from left to right, so front() is reached only for an array that is not empty. If
// the first element is not an object the result is null, even when a later one is.
const Json *firstObjectIn(const Json &list)
{
    return list.is_array() && !list.empty() && list.front().is_object() ? &list.front() : nullptr;
}

// The certificate summary in an answer of the certificate query, when it holds one.
std::optional<DigitalCertificateInfo> certificateIn(const Json &answer)
{
    if (answer.is_object()) {
        // When the list under "results" is empty or starts with something other than an object,
        // the answer's own fields are tried next, so {"results": []} ends as none.
        const auto results = answer.find("results");
        if (results != answer.end()) {
            if (const Json *first = firstObjectIn(*results))
                return DigitalCertificateInfo::fromJson(*first);
        }
        // A member that is present but null does not count, so {"id": null, "issuer_name": null}
        // means no certificate instead of an empty summary.
        const auto filled = [&answer](const char *key) {
            const auto member = answer.find(key);
            return member != answer.end() && !member->is_null();
        };
        if (filled("id") || filled("issuer_name"))
            return DigitalCertificateInfo::fromJson(answer);
        return std::nullopt;
    }
    if (const Json *first = firstObjectIn(answer))
        return DigitalCertificateInfo::fromJson(*first);
    return std::nullopt;
}

} // namespace

// The way to m_client for the requests below. The request is taken by value and moved on, so a
// caller must copy what it still needs beforehand, as createRemoteBranch does with the URL's path.
QCoro::Task<HttpResponse> HttpSyncRemoteDataSource::exchange(HttpRequest request)
{
    co_return co_await m_client.send(std::move(request));
}

// Finds the backend's own explanation for a refused branch. The listed keys are tried in their
// order here, and a plain text comes without the key's name: {"detail": "A", "cpf_error": "B"}
// gives "B". Only when none of them yields text is the whole object searched, now with field
// names, so {"name": ["Obrigatório"]} gives "name: Obrigatório". A body that is not a JSON object
// gives none.
std::optional<QString> HttpSyncRemoteDataSource::extractBranchErrorMessage(const QByteArray &body)
{
    const std::optional<Json> answer = JsonValues::parse(body);
    if (!answer || !answer->is_object())
        return std::nullopt;
    for (const char *key : {"cnpj_error", "cpf_error", "iugu_error", "detail", "error", "message",
                            "non_field_errors"}) {
        const auto member = answer->find(key);
        if (member == answer->end())
            continue;
        if (auto text = flatten(*member, std::nullopt))
            return text;
    }
    return flatten(*answer, std::nullopt);
}

// Gives the form in which city names are compared: "  São   Paulo " becomes "sao paulo". Letters
// outside the table are left as they are.
QString HttpSyncRemoteDataSource::stripAccents(const QString &text)
{
    static const QList<std::pair<QString, QChar>> letters = {
        {QStringLiteral("áàâãä"), u'a'}, {QStringLiteral("éèêë"), u'e'},
        {QStringLiteral("íìîï"), u'i'},  {QStringLiteral("óòôõö"), u'o'},
        {QStringLiteral("úùûü"), u'u'},  {QStringLiteral("ç"), u'c'},
        {QStringLiteral("ñ"), u'n'},
    };
    // Lower case has to come before the replacement, because the table lists lower-case letters
    // only.
    QString plain = text.trimmed().toLower();
    for (QChar &character : plain) {
        for (const auto &[accented, bare] : letters) {
            if (accented.contains(character))
                character = bare;
        }
    }
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    return plain.replace(spaces, QStringLiteral(" "));
}

// Completes a Brazilian issuer before its branch is written: the state registry text and the
// backend's ids for state and city. It works on a copy, so the caller's issuer stays as it was. A
// failed lookup leaves an id as it is, but an unanswered request is thrown on. The reference
// parameters must outlive the task, which holds because the callers await it at once.
QCoro::Task<Issuer> HttpSyncRemoteDataSource::prepareIssuerForRemoteBranch(const QString &base,
                                                                           Issuer issuer,
                                                                           const QString &token)
{
    if (!issuer.isBrazil())
        co_return issuer;
    if (issuer.personType == IssuerPersonType::pj && isBlank(issuer.stateRegistry))
        issuer.stateRegistry = QStringLiteral("ISENTO");
    IssuerAddress &address = issuer.address;
    // With both ids present no request is made. If the city's id alone is missing, the state is
    // still asked for, because its uf_code narrows the city search.
    if (!isBlank(address.stateLocationId) && !isBlank(address.cityLocationId))
        co_return issuer;

    // Stays empty when the state lookup brings nothing; findCityLocation then searches without a
    // state code.
    QString ufCode;
    const QString uf = address.state.trimmed().toUpper();
    if (!uf.isEmpty()) {
        try {
            HttpRequest request = jsonRequest(
                "GET", QUrl(base + QStringLiteral("/api/v1/state-location/?uf=") + queryValue(uf)),
                token, m_timeout);
            const HttpResponse response = co_await exchange(std::move(request));
            // Another status is passed over silently, and the city search still follows.
            if (response.statusCode == 200) {
                QList<Json> states;
                for (const Json &state : extractJsonList(decodeBody(response)))
                    states.append(state);
                if (const Json *chosen = stateEntryFor(states, uf); chosen && chosen->is_object()) {
                    if (auto id = JsonValues::text(*chosen, "id"))
                        address.stateLocationId = *id;
                    ufCode = JsonValues::text(*chosen, "uf_code").value_or(QString());
                }
            }
        } catch (const std::exception &error) {
            // The backend finds the state itself, or refuses the branch with its reason; one
            // that does not answer is not asked on.
            if (isUnanswered(error))
                throw;
        }
    }

    const QString city = address.city.trimmed();
    // A city id that is already there is kept. The test for empty text also matters to
    // findCityLocation, which takes the first character of the name and needs at least one.
    if (!city.isEmpty() && isBlank(address.cityLocationId)) {
        if (auto id = co_await findCityLocation(base, city, ufCode, token))
            address.cityLocationId = *id;
    }
    co_return issuer;
}

// Looks for the backend's id of a city by widening the query until a result fits. For "São Paulo"
// the queries are "São Paulo", "São" and "S". Names are compared on this side without accents and
// case, so a search that is strict about accents can still lead to the city. city must be trimmed
// and not empty. None means that no id was found.
QCoro::Task<std::optional<QString>> HttpSyncRemoteDataSource::findCityLocation(
    const QString &base, const QString &city, const QString &ufCode, const QString &token)
{
    const QString target = stripAccents(city);
    QStringList candidates{city};
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    const QString firstWord = city.split(spaces).first();
    // A first word of fewer than three characters is left out, so "Xi An" asks for "Xi An" and
    // then for "X". The comparisons with city keep a one-word or one-letter name from being asked
    // for twice.
    if (firstWord.size() >= 3 && firstWord != city)
        candidates.append(firstWord);
    if (QString(city.front()) != city)
        candidates.append(QString(city.front()));

    for (const QString &candidate : candidates) {
        QString query = QStringLiteral("city=") + queryValue(candidate);
        if (!ufCode.isEmpty())
            query += QStringLiteral("&uf_code=") + queryValue(ufCode);
        // Declared outside the try because match points into it after the request is done.
        QList<Json> found;
        try {
            HttpRequest request =
                jsonRequest("GET", QUrl(base + QStringLiteral("/api/v1/city-location/?") + query),
                            token, m_timeout);
            const HttpResponse response = co_await exchange(std::move(request));
            if (response.statusCode != 200)
                continue;
            for (const Json &entry : extractJsonList(decodeBody(response)))
                found.append(entry);
        } catch (const std::exception &error) {
            // An unanswered request ends the whole search, since the remaining candidates would go
            // to the same backend. Other errors only cost this candidate.
            if (isUnanswered(error))
                throw;
            continue;
        }
        if (found.isEmpty())
            continue;
        const Json *match = nullptr;
        for (const Json &entry : found) {
            const QString name = entry.is_object()
                                     ? JsonValues::text(entry, "city_name")
                                           .value_or(JsonValues::text(entry, "name").value_or(""))
                                     : QString();
            // The first equal name wins, so "SAO PAULO" matches "São Paulo". An entry that is not
            // an object is compared as empty text.
            if (stripAccents(name) == target) {
                match = &entry;
                break;
            }
        }
        // Only the query with the full name may settle for its first result without an equal name.
        // The shorter queries can bring in unrelated cities, as "S" would bring Santos for São
        // Paulo, so they require equality.
        if (!match && candidate == city)
            match = &found.first();
        if (!match)
            continue;
        // A match ends the search even when it carries no id.
        co_return match->is_object() ? JsonValues::text(*match, "id") : std::nullopt;
    }
    co_return std::nullopt;
}

// Gives a new branch its starting units and category with one POST per name, in the order listed.
// The status of the answers is not looked at, so a refused entry does not hold up the next. A
// blank branch id sends nothing.
QCoro::Task<> HttpSyncRemoteDataSource::seedDefaultBranchResources(const QString &branchId,
                                                                   const QString &base,
                                                                   const QString &token)
{
    if (branchId.trimmed().isEmpty())
        co_return;
    QList<std::pair<QString, QString>> defaults;
    for (const char *unit : {"UN", "KG", "LT", "CX", "PC"})
        defaults.append({QStringLiteral("/api/v1/products/units/"), QString::fromLatin1(unit)});
    defaults.append(
        {QStringLiteral("/api/v1/products/categories/"), QStringLiteral("Sem Categoria")});
    for (const auto &[path, name] : defaults) {
        Json body = Json::object();
        body["name"] = name.toStdString();
        try {
            HttpRequest request = jsonRequest("POST", withOwner(base, path, branchId), token,
                                              m_timeout, bodyOf(body));
            co_await exchange(std::move(request));
        } catch (const std::exception &error) {
            // A missing default only means the first product creates it; the branch itself
            // exists, so a backend that stopped answering only ends the seeding.
            if (isUnanswered(error))
                break;
        }
    }
}

// Creates the branch and, once the backend has returned it, its default resources. The outcome is
// the created issuer, none after an unusable success answer or a transport error other than a
// timeout, or a BranchSyncException after a timeout or a refusal. The lookups for state and city
// run before the try, so an exception from them leaves the method as it is.
QCoro::Task<std::optional<Issuer>>
HttpSyncRemoteDataSource::createRemoteBranch(QString baseUrl, Issuer issuer, QString accessToken)
{
    const QString base = sanitizeUrl(baseUrl);
    const Issuer prepared = co_await prepareIssuerForRemoteBranch(base, issuer, accessToken);
    HttpRequest request = jsonRequest(
        "POST",
        QUrl(base + QStringLiteral("/api/v1/branches/?utm_source=desktop&platform=desktop")),
        accessToken, m_branchWriteTimeout, bodyOf(prepared.toApiJson()));
    request.headers.append({QByteArray("X-Client-Platform"), QByteArray("desktop")});
    // Taken before the request is moved away. The log thus names the path without host or query.
    const QString path = request.url.path();
    // Declared outside the try, so that the exceptions thrown for a refused branch further down do
    // not land in this handler.
    HttpResponse response;
    try {
        response = co_await exchange(std::move(request));
    } catch (const std::exception &error) {
        // A timeout is reported to the caller with a request to try again; as no answer came,
        // there is no HTTP status to pass along. Other errors are only logged and give none.
        if (isTimeout(error)) {
            AppLogger::instance().warning(
                syncTag, QStringLiteral("Timeout ao criar filial na nuvem (%1)").arg(path));
            throw BranchSyncException(
                QStringLiteral("O servidor demorou para responder ao cadastrar a empresa. Tente "
                               "novamente."),
                std::nullopt);
        }
        AppLogger::instance().warning(syncTag,
                                      QStringLiteral("Erro ao criar filial na nuvem (%1): %2")
                                          .arg(path, errorTypeName(error)));
        co_return std::nullopt;
    }

    if (isSuccess(response)) {
        std::optional<Issuer> created;
        try {
            const std::optional<Json> answer = parsed(response);
            // Caught by the handler just below, so a body that is not JSON is logged as
            // FormatException and gives none. JSON that is not an object gives none as well,
            // though without a log entry.
            if (!answer)
                throw FormatError(QStringLiteral("Resposta do servidor não é um JSON válido."));
            if (answer->is_object())
                created = Issuer::fromApiJson(*answer);
        } catch (const std::exception &error) {
            AppLogger::instance().warning(syncTag,
                                          QStringLiteral("Erro ao criar filial na nuvem (%1): %2")
                                              .arg(path, errorTypeName(error)));
            co_return std::nullopt;
        }
        // Seeding needs the id from the backend's answer, since the defaults are posted under it
        // as owner. Its failures do not change the result.
        if (created)
            co_await seedDefaultBranchResources(created->id, base, accessToken);
        co_return created;
    }

    const int status = response.statusCode;
    // The backend's own words come before a text chosen by status: a 401 with {"detail": "X"}
    // reports "X". The fixed messages below serve bodies without readable text, and the status
    // travels along in both cases.
    const std::optional<QString> message = extractBranchErrorMessage(response.body);
    AppLogger::instance().warning(
        syncTag,
        QStringLiteral("Falha ao criar filial na nuvem (%1): HTTP %2").arg(path).arg(status) +
            (message ? QStringLiteral(" — ") + *message : QString()));
    if (message)
        throw BranchSyncException(*message, status);
    if (status == 400 || status == 422)
        throw BranchSyncException(
            QStringLiteral("Dados da empresa recusados pelo servidor (HTTP %1).").arg(status),
            status);
    if (status == 401 || status == 403)
        throw BranchSyncException(
            QStringLiteral("Sessão expirada ou sem permissão para cadastrar empresa."), status);
    throw BranchSyncException(
        QStringLiteral("Erro no servidor ao cadastrar empresa (HTTP %1).").arg(status), status);
}

// Sends the edited branch and gives back the backend's version of it. A blank id, a refusal or an
// unusable answer gives none without an exception, unlike in createRemoteBranch; an unanswered
// backend is the case that throws.
QCoro::Task<std::optional<Issuer>>
HttpSyncRemoteDataSource::updateRemoteBranch(QString baseUrl, Issuer issuer, QString accessToken)
{
    const QString id = issuer.id.trimmed();
    if (id.isEmpty())
        co_return std::nullopt;
    try {
        const QString base = sanitizeUrl(baseUrl);
        // Stands inside the try, so an unanswered lookup is passed on by the handler below just
        // like an unanswered PUT.
        const Issuer prepared = co_await prepareIssuerForRemoteBranch(base, issuer, accessToken);
        const QUrl url(base + QStringLiteral("/api/v1/branches/") + pathSegment(id) + u'/');
        HttpRequest request = jsonRequest("PUT", url, accessToken, m_branchWriteTimeout,
                                          bodyOf(prepared.toApiJson()));
        const HttpResponse response = co_await exchange(std::move(request));
        if (isSuccess(response)) {
            const std::optional<Json> answer = parsed(response);
            if (answer && answer->is_object())
                co_return Issuer::fromApiJson(*answer);
            co_return std::nullopt;
        }
        const std::optional<QString> message = extractBranchErrorMessage(response.body);
        AppLogger::instance().warning(syncTag,
                                      QStringLiteral("Falha ao atualizar filial (%1): HTTP %2")
                                              .arg(url.toString())
                                              .arg(response.statusCode) +
                                          (message ? QStringLiteral(" — ") + *message : QString()));
    } catch (const std::exception &error) {
        // The edit stays pending here and is sent again by the next sync.
        if (isUnanswered(error))
            throw;
    }
    co_return std::nullopt;
}

// Tries two paths in turn and stops at the first 200 or 204. Errors, timeouts included, and other
// statuses only lead to the next path, so false means that neither confirmed. The wait can add up
// to two timeouts.
QCoro::Task<bool> HttpSyncRemoteDataSource::activateRemoteBranch(QString baseUrl,
                                                                 QString branchId,
                                                                 QString accessToken)
{
    const QString id = branchId.trimmed();
    if (id.isEmpty())
        co_return false;
    const QString base = sanitizeUrl(baseUrl);
    for (const QString &prefix :
         {QStringLiteral("/api/v1/branches/"), QStringLiteral("/branches/")}) {
        try {
            HttpRequest request = jsonRequest(
                "PUT", QUrl(base + prefix + pathSegment(id) + QStringLiteral("/active/")),
                accessToken, m_timeout);
            const HttpResponse response = co_await exchange(std::move(request));
            if (response.statusCode == 200 || response.statusCode == 204)
                co_return true;
        } catch (const std::exception &) {
        }
    }
    co_return false;
}

// Reads the salespersons of a branch from the first path that answers 200 with JSON. No exception
// of a request reaches the caller: an empty list stands for a blank owner, a branch without
// salespersons and two failed paths alike.
QCoro::Task<QList<SalespersonAccount>> HttpSyncRemoteDataSource::fetchSalespersons(
    QString baseUrl, QString branchOwnerId, QString accessToken)
{
    const QString owner = branchOwnerId.trimmed();
    if (owner.isEmpty())
        co_return {};
    const QString base = sanitizeUrl(baseUrl);
    for (const QString &path :
         {QStringLiteral("/api/v1/salespersons/"), QStringLiteral("/salespersons/")}) {
        try {
            HttpRequest request =
                jsonRequest("GET", withOwner(base, path, owner), accessToken, m_timeout);
            const HttpResponse response = co_await exchange(std::move(request));
            if (response.statusCode != 200)
                continue;
            const std::optional<QList<Json>> objects = listObjects(response);
            if (!objects)
                continue;
            QList<SalespersonAccount> salespersons;
            for (const Json &object : *objects)
                salespersons.append(SalespersonAccount::fromApiJson(object, owner));
            co_return salespersons;
        } catch (const std::exception &) {
        }
    }
    co_return {};
}

// Registers a salesperson under a branch and returns the account as the backend describes it. Two
// paths are tried in turn; a refusal of the data ends the attempt at once, while other failures
// are held back until both have had their turn. A blank owner is refused before a request is sent.
QCoro::Task<SalespersonAccount> HttpSyncRemoteDataSource::createSalesperson(QString baseUrl,
                                                                            QString branchOwnerId,
                                                                            QString cpf,
                                                                            QString email,
                                                                            QString name,
                                                                            QString password,
                                                                            QString phone,
                                                                            QString accessToken)
{
    const QString owner = branchOwnerId.trimmed();
    if (owner.isEmpty())
        throw GeneralError(
            QStringLiteral("Selecione ou cadastre uma filial antes de criar um vendedor."));
    const Json body = {
        {"name", name.trimmed().toStdString()},
        {"cpf", SalespersonAccount::digitsOf(cpf).toStdString()},
        {"phone_number", SalespersonAccount::digitsOf(phone).toStdString()},
        {"email", email.trimmed().toLower().toStdString()},
        {"password", password.toStdString()},
    };
    const QString base = sanitizeUrl(baseUrl);
    // The failure to report if no path succeeds. A later one replaces an earlier one, and a 404
    // changes nothing: a timeout followed by a 404 is reported as the timeout, a 401 followed by a
    // 500 as HTTP 500.
    std::exception_ptr remembered;
    for (const QString &path :
         {QStringLiteral("/api/v1/salespersons/"), QStringLiteral("/salespersons/")}) {
        HttpResponse response;
        try {
            HttpRequest request = jsonRequest("POST", withOwner(base, path, owner), accessToken,
                                              m_timeout, bodyOf(body));
            response = co_await exchange(std::move(request));
        } catch (const std::exception &error) {
            // A timeout is swapped for a readable message. current_exception keeps another error
            // with its own type for the rethrow after the loop.
            remembered = isTimeout(error) ? std::make_exception_ptr(GeneralError(QStringLiteral(
                                                "Tempo limite excedido ao cadastrar vendedor.")))
                                          : std::current_exception();
            continue;
        }
        const int status = response.statusCode;
        if (isSuccess(response)) {
            const std::optional<Json> answer = parsed(response);
            if (answer && answer->is_object())
                co_return SalespersonAccount::fromApiJson(*answer, owner);
            continue;
        }
        // Both throws stand outside the try above, so they leave the method here and the second
        // path is not asked.
        if (status == 400) {
            refuseDuplicate(response.body);
            throw GeneralError(QStringLiteral("Dados inválidos para cadastro de vendedor."));
        }
        // Only remembered, since the second path may still succeed. A 404 is left out so that it
        // cannot cover a more telling failure.
        if (status == 401)
            remembered = std::make_exception_ptr(
                GeneralError(QStringLiteral("Sessão expirada. Faça login novamente.")));
        else if (status != 404)
            remembered = std::make_exception_ptr(
                GeneralError(QStringLiteral("Erro ao cadastrar vendedor (HTTP %1).").arg(status)));
    }
    if (remembered)
        std::rethrow_exception(remembered);
    // Reached when the answers were 404 or a success without an object to read, as neither is
    // remembered.
    throw GeneralError(QStringLiteral("Não foi possível cadastrar o vendedor no servidor."));
}

// Works like createSalesperson with PUT and the salesperson's id in the path, but treats failures
// differently: of the refusals by status only a 400 is remembered, and only a duplicate ends the
// loop early.
QCoro::Task<SalespersonAccount>
HttpSyncRemoteDataSource::updateSalesperson(QString baseUrl,
                                            QString branchOwnerId,
                                            QString cpf,
                                            QString email,
                                            QString name,
                                            std::optional<QString> password,
                                            QString phone,
                                            QString salespersonId,
                                            QString accessToken)
{
    const QString owner = branchOwnerId.trimmed();
    const QString id = pathSegment(salespersonId.trimmed());
    Json body = {
        {"name", name.trimmed().toStdString()},
        {"cpf", SalespersonAccount::digitsOf(cpf).toStdString()},
        {"phone_number", SalespersonAccount::digitsOf(phone).toStdString()},
        {"email", email.trimmed().toLower().toStdString()},
    };
    // With a blank password the key is left out of the body altogether, so the request says
    // nothing about it.
    if (password && !password->trimmed().isEmpty())
        body["password"] = password->trimmed().toStdString();
    const QString base = sanitizeUrl(baseUrl);
    std::exception_ptr remembered;
    for (const QString &prefix :
         {QStringLiteral("/api/v1/salespersons/"), QStringLiteral("/salespersons/")}) {
        HttpResponse response;
        try {
            HttpRequest request = jsonRequest("PUT", withOwner(base, prefix + id + u'/', owner),
                                              accessToken, m_timeout, bodyOf(body));
            response = co_await exchange(std::move(request));
        } catch (const std::exception &) {
            // The error keeps its own type here, timeouts included; it is not reworded as in
            // createSalesperson.
            remembered = std::current_exception();
            continue;
        }
        if (isSuccess(response)) {
            const std::optional<Json> answer = parsed(response);
            if (answer && answer->is_object())
                co_return SalespersonAccount::fromApiJson(*answer, owner);
            continue;
        }
        // A duplicate leaves through the exception of refuseDuplicate; another 400 is kept while
        // the second path is tried. Other statuses leave remembered alone, so a 400 followed by a
        // 404 reports the invalid data, and two 404s end in the general message.
        if (response.statusCode == 400) {
            refuseDuplicate(response.body);
            remembered = std::make_exception_ptr(
                GeneralError(QStringLiteral("Dados inválidos para atualização do vendedor.")));
        }
    }
    if (remembered)
        std::rethrow_exception(remembered);
    throw GeneralError(QStringLiteral("Não foi possível atualizar o vendedor."));
}

// Sends DELETE to three path forms in turn until one answers 200 or 204. Errors and other statuses
// lead to the next form, so false means that none confirmed, or that the id was blank and nothing
// was sent.
QCoro::Task<bool> HttpSyncRemoteDataSource::deactivateSalesperson(QString baseUrl,
                                                                  QString branchOwnerId,
                                                                  QString salespersonId,
                                                                  QString accessToken)
{
    const QString owner = branchOwnerId.trimmed();
    const QString id = salespersonId.trimmed();
    if (id.isEmpty())
        co_return false;
    const QString base = sanitizeUrl(baseUrl);
    for (const QString &pattern :
         {QStringLiteral("/api/v1/salespersons/%1/"), QStringLiteral("/salespersons/%1/"),
          QStringLiteral("/api/v1/salespersons/%1/active/")}) {
        try {
            // The id is filled in with a single arg call, so percent signs in its encoded form are
            // not taken for further place markers.
            HttpRequest request =
                jsonRequest("DELETE", withOwner(base, pattern.arg(pathSegment(id)), owner),
                            accessToken, m_timeout);
            const HttpResponse response = co_await exchange(std::move(request));
            if (response.statusCode == 200 || response.statusCode == 204)
                co_return true;
        } catch (const std::exception &) {
        }
    }
    co_return false;
}

// Sends the certificate file with its password as a multipart form and returns the summary from
// the answer. There is one path and no second attempt, so file and password go out at most once
// per call. Refusals and timeouts come as SyncError codes; other transport errors pass through
// unchanged.
QCoro::Task<DigitalCertificateInfo>
HttpSyncRemoteDataSource::uploadDigitalCertificate(QString baseUrl,
                                                   QString branchOwnerId,
                                                   QByteArray certificate,
                                                   QString fileName,
                                                   QString password,
                                                   QString accessToken)
{
    // Checked before the request is built, so a file over the limit is not sent at all. One of
    // exactly the limit passes.
    if (certificate.size() > maxCertificateBytes)
        throw SyncError(QStringLiteral("ERROR_CERTIFICATE_TOO_LARGE"));
    HttpRequest request;
    request.method = "POST";
    request.url = withOwner(sanitizeUrl(baseUrl), QStringLiteral("/api/v1/certificates/"),
                            branchOwnerId.trimmed());
    // jsonHeaders is not used here, because the body is a multipart form and not JSON.
    request.headers = {{"Authorization", "Bearer " + accessToken.toUtf8()}};
    request.multipart = {
        {.name = "password", .data = password.toUtf8(), .fileName = {}, .contentType = {}},
        {.name = "file",
         .data = certificate,
         .fileName = headerSafeFileName(fileName),
         .contentType = "application/x-pkcs12"},
    };
    request.timeout = m_timeout;
    HttpResponse response;
    try {
        response = co_await exchange(std::move(request));
    } catch (const std::exception &error) {
        // Only the timeout gets a code of its own; the bare throw keeps the type of other errors.
        if (isTimeout(error))
            throw SyncError(QStringLiteral("ERROR_TIMEOUT"));
        throw;
    }
    if (isSuccess(response)) {
        const std::optional<Json> answer = parsed(response);
        if (answer && answer->is_object())
            co_return DigitalCertificateInfo::fromJson(*answer);
        // The upload was accepted even though the answer holds no object to read, so the file name
        // as the caller gave it fills the summary instead.
        co_return DigitalCertificateInfo{.issuerName = fileName};
    }
    if (response.statusCode == 400) {
        const QString text = decodeBody(response);
        // The backend's text decides between two codes: "Senha incorreta" contains "senha" and
        // gives the password code, whatever its case. Other texts are appended to the general
        // code, after quotedBackendText has masked the password and cut them.
        const QString lower = text.toLower();
        if (lower.contains(QStringLiteral("password")) || lower.contains(QStringLiteral("senha")))
            throw SyncError(QStringLiteral("ERROR_CERTIFICATE_INVALID_PASSWORD"));
        throw SyncError(QStringLiteral("ERROR_CERTIFICATE_INVALID: ") +
                        quotedBackendText(text, password));
    }
    if (response.statusCode == 401)
        throw SyncError(QStringLiteral("ERROR_SESSION_EXPIRED"));
    throw SyncError(QStringLiteral("ERROR_CERTIFICATE_UPLOAD_FAILED"));
}

// Asks two paths for the certificate summary of a branch. A 200 with an empty body settles the
// matter as none without asking the second. An error, another status, text that is not JSON, or
// JSON without a certificate leads on to the next path, so none at the end does not tell these
// cases apart.
QCoro::Task<std::optional<DigitalCertificateInfo>>
HttpSyncRemoteDataSource::fetchDigitalCertificate(QString baseUrl,
                                                  QString branchOwnerId,
                                                  QString accessToken)
{
    const QString base = sanitizeUrl(baseUrl);
    const QString owner = branchOwnerId.trimmed();
    for (const QString &path :
         {QStringLiteral("/api/v1/certificates/"), QStringLiteral("/certificates/")}) {
        try {
            HttpRequest request =
                jsonRequest("GET", withOwner(base, path, owner), accessToken, m_timeout);
            const HttpResponse response = co_await exchange(std::move(request));
            if (response.statusCode != 200)
                continue;
            const QString text = decodeBody(response).trimmed();
            // The backend answers an empty body when the branch has no certificate.
            if (text.isEmpty())
                co_return std::nullopt;
            const std::optional<Json> answer = JsonValues::parse(text.toUtf8());
            if (!answer)
                continue;
            if (std::optional<DigitalCertificateInfo> info = certificateIn(*answer))
                co_return info;
        } catch (const std::exception &) {
        }
    }
    co_return std::nullopt;
}

} // namespace pellacorda
