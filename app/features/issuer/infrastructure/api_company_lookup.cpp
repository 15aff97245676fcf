/*
 * Finds a company's public data by its CNPJ, asking the backend first and a second lookup when the
 * backend has no usable answer. `lookup` prepares the number, token and base address, `askBackend`
 * sends the request and sorts the reply by status, and the helpers above them turn the JSON into
 * company fields or a refusal text. Two outcomes must be kept apart: a CompanyLookupFailure is
 * final and reaches the caller, while an empty result or another standard exception from the
 * backend attempt leads to the fallback.
 */
#include "features/issuer/infrastructure/api_company_lookup.h"

#include "core/network/http_exchange.h"
#include "core/utils/json_values.h"
#include "features/issuer/domain/issuer.h"

#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QUrlQuery>

#include <initializer_list>

namespace pellacorda {
namespace {

using Json = nlohmann::ordered_json;

// A missing member reads as an empty object, so callers can chain lookups without null checks. The
// empty object is static because a reference to it is returned; otherwise the result leads into
// `object` and must not outlive it.
const Json &objectMember(const Json &object, const char *key)
{
    static const Json empty = Json::object();
    const auto member = object.find(key);
    return member != object.end() && member->is_object() ? *member : empty;
}

// The text form of a scalar, trimmed; none when absent, null, a container or blank.
std::optional<QString> filledText(const Json &object, const char *key)
{
    const std::optional<QString> text = JsonValues::text(object, key);
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text->trimmed();
}

// Holds a reference and a bare pointer, so it is meant for braced lists used up within the same
// expression.
struct Candidate
{
    const Json &object;
    const char *key;
};

// List order is the order of preference. Blank values are passed over too, so an empty
// "fancy_name" in the company gives way to the one at the root.
QString firstFilled(std::initializer_list<Candidate> candidates)
{
    for (const Candidate &candidate : candidates) {
        if (auto text = filledText(candidate.object, candidate.key))
            return *text;
    }
    return {};
}

std::optional<QString> noneWhenEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

// The explanation of a 400 or 422, when the body has one.
std::optional<QString> refusalMessage(const QByteArray &body)
{
    const std::optional<Json> answer = JsonValues::parse(body);
    if (!answer || !answer->is_object())
        return std::nullopt;
    // The order decides which text is shown when several are present. An empty array or blank text
    // moves on: with "cnpj_error" as [] and "detail" as "CNPJ inválido", the second is returned.
    for (const char *key : {"cnpj_error", "invalid_cnpj", "detail", "error", "message"}) {
        const auto member = answer->find(key);
        if (member == answer->end())
            continue;
        if (member->is_string()) {
            const QString text = QString::fromStdString(member->get<std::string>()).trimmed();
            if (!text.isEmpty())
                return text;
        } else if (member->is_array() && !member->empty()) {
            // Only the first entry is used; one that is not a string is returned as its JSON text.
            const Json &first = member->front();
            const QString text =
                (first.is_string() ? QString::fromStdString(first.get<std::string>())
                                   : QString::fromStdString(first.dump()))
                    .trimmed();
            if (!text.isEmpty())
                return text;
        }
    }
    return std::nullopt;
}

// Accepts both a nested reply, with "address" and "company" objects, and a flat one with
// Portuguese keys at the root. `root` must be an object, which `askBackend` checks before the
// call.
PublicCompanyData companyFrom(const Json &root)
{
    const Json &address = objectMember(root, "address");
    const Json &company = objectMember(root, "company");
    const Json &cnae = objectMember(company, "cnae").empty() ? objectMember(root, "cnae")
                                                             : objectMember(company, "cnae");

    const QString legalName = Issuer::truncate(
        firstFilled({{root, "name"}, {company, "name"}, {root, "razao_social"}}), 300);
    // A legal name is the one required field. Without it the lookup ends here, since `lookup`
    // passes this failure on instead of trying the fallback.
    if (legalName.isEmpty())
        throw CompanyLookupFailure(CompanyLookupTexts::invalidData);
    QString tradeName =
        firstFilled({{company, "fancy_name"}, {root, "fancy_name"}, {root, "nome_fantasia"}});
    // The legal name may have up to 300 characters, but in this role it is cut to 60 like any
    // trade name.
    if (tradeName.isEmpty())
        tradeName = legalName;
    QString uf =
        firstFilled({{address, "uf"}, {root, "uf"}, {address, "state_uf"}, {address, "state"}})
            .toUpper();
    // "state" may hold a full name. With no "uf" given, "São Paulo" becomes "SÃO PAULO", is not
    // two characters long, and the second reading leaves the field empty.
    if (uf.size() != 2)
        uf = firstFilled({{address, "uf"}, {root, "uf"}}).toUpper();
    static const QRegularExpression nonDigits(QStringLiteral("\\D"));

    return PublicCompanyData{
        .legalName = legalName,
        .tradeName = Issuer::truncate(tradeName, 60),
        .street = Issuer::truncate(
            firstFilled({{address, "street"}, {root, "logradouro"}, {root, "street"}}), 255),
        .number = Issuer::truncate(
            firstFilled({{address, "street_number"}, {address, "number"}, {root, "numero"}}), 60),
        .complement =
            Issuer::truncate(firstFilled({{address, "complement"}, {root, "complemento"}}), 60),
        .district = Issuer::truncate(firstFilled({{address, "district"}, {root, "bairro"}}), 60),
        .postalCode = firstFilled({{address, "postal_code"}, {root, "cep"}}).remove(nonDigits),
        .city = firstFilled({{address, "city"}, {address, "city_name"}, {root, "municipio"}}),
        .uf = uf,
        .cityLocationId = noneWhenEmpty(
            firstFilled({{address, "city_id"}, {address, "city_location"}, {root, "city_id"}})),
        .stateLocationId = noneWhenEmpty(
            firstFilled({{address, "state_id"}, {address, "state_location"}, {root, "state_id"}})),
        .mainCnae =
            noneWhenEmpty(firstFilled({{company, "main_cnae"}, {cnae, "id"}, {root, "main_cnae"}})),
        .phone = firstFilled({{root, "phone_number"}, {root, "phone"}, {root, "telefone"}}),
        .email = firstFilled({{root, "email"}}),
    };
}

} // namespace

// Both providers must hold a callable: `lookup` calls them outside its try block. Being functions,
// they are asked anew on each lookup, so a changed token or address takes effect at the next one.
ApiCompanyLookup::ApiCompanyLookup(std::function<QString()> baseUrlProvider,
                                   std::function<std::optional<QString>()> accessTokenProvider,
                                   BrasilApiCompanyLookup fallback,
                                   std::chrono::milliseconds timeLimit)
    : m_baseUrlProvider(std::move(baseUrlProvider))
    , m_accessTokenProvider(std::move(accessTokenProvider))
    , m_fallback(std::move(fallback))
    , m_timeLimit(timeLimit)
{
}

// The number is taken by value because a coroutine may resume after the caller's string is gone.
// It is checked outside the try block, so a rejected number reaches the caller before any request
// is made.
QCoro::Task<PublicCompanyData> ApiCompanyLookup::lookup(QString cnpj)
{
    const QString normalized = requireValidCnpj(cnpj);
    const QString token = m_accessTokenProvider().value_or(QString()).trimmed();
    QString base = m_baseUrlProvider().trimmed();
    // The request path begins with a slash, so trailing ones are removed here.
    while (base.endsWith(u'/'))
        base.chop(1);
    // Without a token or a base address the backend is skipped and the fallback is asked directly.
    if (!token.isEmpty() && !base.isEmpty()) {
        std::optional<PublicCompanyData> found;
        try {
            QString backend = normalizeBaseUrl(base);
            found = co_await askBackend(std::move(backend), token, normalized);
        } catch (const CompanyLookupFailure &) {
            // Handlers are tried in order, so this one stands first to keep a refusal from being
            // taken for a missing answer.
            throw;
        } catch (const std::exception &) {
            // No answer from the backend (time-out, no connection, plain HTTP elsewhere): the
            // registry is asked instead.
        }
        if (found)
            co_return std::move(*found);
    }
    // Awaited after the try statement because C++ does not allow co_await inside a catch handler.
    co_return co_await m_fallback.lookup(normalized);
}

// None means the reply had nothing usable and the fallback should be asked; a CompanyLookupFailure
// means the backend's answer stands.
QCoro::Task<std::optional<PublicCompanyData>>
ApiCompanyLookup::askBackend(QString base, QString token, QString cnpj)
{
    QUrl url(base + QStringLiteral("/api/v1/branches/search-cnpj/"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("cnpj"), cnpj); // checked: letters and digits only
    query.addQueryItem(QStringLiteral("type"), QStringLiteral("2"));
    url.setQuery(query);
    // Comes before the request is sent, so an exception here keeps the token from leaving the
    // terminal.
    requireSecureTransport(url);

    HttpRequest request;
    request.url = url;
    request.headers = {{"Content-Type", "application/json"},
                       {"Accept", "application/json"},
                       {"Authorization", "Bearer " + token.toUtf8()}};
    request.timeout = m_timeLimit;
    request.maxResponseBytes = maxReplyBytes;
    // Lives in the coroutine frame, so it stays alive while the reply is awaited.
    QNetworkAccessManager network;
    const HttpResponse response = co_await sendHttpRequest(network, std::move(request));
    switch (response.statusCode) {
    case 200: {
        const std::optional<Json> answer = JsonValues::parse(response.body);
        if (answer && answer->is_object())
            co_return companyFrom(*answer);
        co_return std::nullopt;
    }
    case 400:
    case 422:
        // A refusal with an explanation is final and its text goes to the caller; one without
        // leads to the fallback.
        if (std::optional<QString> message = refusalMessage(response.body))
            throw CompanyLookupFailure(*message);
        co_return std::nullopt;
    case 429:
        // Final as well: the fallback is not asked when the backend limits the rate.
        throw CompanyLookupFailure(CompanyLookupTexts::rateLimited);
    // Other statuses, such as 401 or 500, count as no answer.
    default:
        co_return std::nullopt;
    }
}

} // namespace pellacorda
