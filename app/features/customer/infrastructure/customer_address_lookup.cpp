#include "features/customer/infrastructure/customer_address_lookup.h"

#include "core/domain/errors.h"
#include "core/network/http_exchange.h"
#include "core/utils/json_values.h"
#include "features/customer/domain/federative_units.h"

#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <initializer_list>

namespace pellacorda {
namespace {

using Json = nlohmann::ordered_json;

QString unavailable()
{
    return QStringLiteral("Consulta indisponível.");
}

QString companyNotFound()
{
    return QStringLiteral("CNPJ não encontrado.");
}

// The service's base address followed by `path`, where `segment` (already checked by the caller)
// is percent-encoded in place of "%1".
QUrl serviceUrl(const QUrl &base, const QString &path, const QString &segment)
{
    QString basePath = base.path(QUrl::FullyEncoded);
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    QUrl url = base;
    url.setPath(basePath + path.arg(QString::fromLatin1(QUrl::toPercentEncoding(segment))),
                QUrl::StrictMode);
    return url;
}

void requireMatch(const QString &text, const QString &pattern, const QString &what)
{
    if (!QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch())
        throw ArgumentError(what);
}

// One GET whose time limit covers the whole exchange and whose answer may not pass
// `maxReplyBytes`; an answer nested too deeply reads as unreadable.
QCoro::Task<Json>
getJson(QNetworkAccessManager &network, QUrl url, std::chrono::milliseconds timeLimit)
{
    HttpRequest request;
    request.url = std::move(url);
    request.timeout = timeLimit;
    request.maxResponseBytes = CustomerAddressLookup::maxReplyBytes;
    const HttpResponse response = co_await sendHttpRequest(network, std::move(request));
    if (response.statusCode != 200)
        throw StateError(unavailable());
    std::optional<Json> decoded = JsonValues::parse(response.body);
    if (!decoded)
        throw FormatError(QStringLiteral("Resposta ilegível do serviço de consulta."));
    co_return std::move(*decoded);
}

// A member as trimmed text (numbers and truth values written out); none when it is absent, null,
// a list or an object.
std::optional<QString> memberText(const Json &object, const char *key)
{
    const std::optional<QString> text = JsonValues::text(object, key);
    return text ? std::optional(text->trimmed()) : std::nullopt;
}

QString firstText(const Json &object, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        if (auto text = memberText(object, key))
            return *text;
    }
    return {};
}

// A member when it is a text; "" otherwise.
QString plainText(const Json &object, const char *key)
{
    return JsonValues::string(object, key).value_or(QString());
}

CustomerCompany companyFrom(const Json &object)
{
    return {
        .name = firstText(object, {"razao_social", "nome"}),
        .fantasyName = firstText(object, {"nome_fantasia", "fantasia"}),
        .email = firstText(object, {"email"}),
        .phone = firstText(object, {"ddd_telefone_1", "telefone"})
                     .section(QLatin1Char('/'), 0, 0)
                     .trimmed(),
        .cep = firstText(object, {"cep"}),
        .state = firstText(object, {"uf"}),
        .city = firstText(object, {"municipio"}),
        .district = firstText(object, {"bairro"}),
        .street = firstText(object, {"logradouro"}),
        .number = firstText(object, {"numero"}),
    };
}

bool hasName(const Json &object, const char *key)
{
    return !memberText(object, key).value_or(QString()).isEmpty();
}

} // namespace

CustomerAddressLookup::CustomerAddressLookup(PublicServiceAddresses addresses,
                                             std::chrono::milliseconds timeLimit)
    : m_addresses(std::move(addresses)), m_timeLimit(timeLimit)
{
}

QCoro::Task<std::optional<CustomerAddress>> CustomerAddressLookup::address(QString cep)
{
    requireMatch(cep, QStringLiteral("[0-9]{8}"), QStringLiteral("Informe 8 dígitos."));
    const Json answer = co_await getJson(
        m_network, serviceUrl(m_addresses.postalCode, QStringLiteral("/ws/%1/json/"), cep),
        m_timeLimit);
    if (!answer.is_object())
        throw FormatError(QStringLiteral("Resposta ilegível do serviço de CEP."));
    if (memberText(answer, "erro") == QLatin1String("true"))
        co_return std::nullopt;
    co_return CustomerAddress{
        .state = plainText(answer, "uf"),
        .city = plainText(answer, "localidade"),
        .district = plainText(answer, "bairro"),
        .street = plainText(answer, "logradouro"),
    };
}

QCoro::Task<QStringList> CustomerAddressLookup::cities(QString uf)
{
    if (!isFederativeUnitCode(uf))
        throw ArgumentError(QStringLiteral("Estado desconhecido."));
    const Json answer = co_await getJson(
        m_network,
        serviceUrl(m_addresses.localities,
                   QStringLiteral("/api/v1/localidades/estados/%1/municipios"), uf),
        m_timeLimit);
    if (!answer.is_array())
        throw FormatError(QStringLiteral("Resposta ilegível do serviço de municípios."));
    QStringList names;
    for (const Json &element : answer) {
        if (element.is_object()) {
            if (auto name = JsonValues::string(element, "nome"))
                names.append(*name);
        }
    }
    std::sort(names.begin(), names.end());
    // The list only fills a menu; a state has fewer than a thousand municipalities.
    if (names.size() > maxCities)
        names.resize(maxCities);
    co_return names;
}

QCoro::Task<CustomerCompany> CustomerAddressLookup::company(QString cnpj)
{
    requireMatch(cnpj, QStringLiteral("[0-9A-Z]{14}"),
                 QStringLiteral("Informe os 14 dígitos do CNPJ para consultar."));
    try {
        const Json primary = co_await getJson(
            m_network,
            serviceUrl(m_addresses.companyRegistry, QStringLiteral("/api/cnpj/v1/%1"), cnpj),
            m_timeLimit);
        if (primary.is_object() && hasName(primary, "razao_social"))
            co_return companyFrom(primary);
    } catch (const std::exception &) {
        // Any failure of the first registry sends the question to the second.
    }
    const Json fallback = co_await getJson(
        m_network,
        serviceUrl(m_addresses.companyRegistryFallback, QStringLiteral("/v1/cnpj/%1"), cnpj),
        m_timeLimit);
    if (!fallback.is_object() || memberText(fallback, "status") == QLatin1String("ERROR") ||
        !hasName(fallback, "nome"))
        throw StateError(companyNotFound());
    co_return companyFrom(fallback);
}

} // namespace pellacorda
