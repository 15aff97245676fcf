/*
 * Answers the customer form's lookups by asking public web services and turning their JSON into
 * plain address, city and company values. Input is checked before a request leaves, and replies
 * are read member by member, so a missing member becomes an empty text instead of an error. A
 * company question may go to two registries in turn, while postal codes and cities each have a
 * single source.
 */
#include "features/customer/infrastructure/customer_address_lookup.h"

#include "core/domain/errors.h"
#include "core/network/public_service_request.h"
#include "core/utils/json_values.h"
#include "features/customer/domain/federative_units.h"

#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <initializer_list>

namespace pellacorda {
namespace {

using Json = nlohmann::ordered_json;

QString companyNotFound()
{
    return QStringLiteral("CNPJ não encontrado.");
}

// The pattern is anchored at both ends, so the whole text has to match; 14 valid characters inside
// a longer text are refused.
void requireMatch(const QString &text, const QString &pattern, const QString &what)
{
    if (!QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch())
        throw ArgumentError(what);
}

// A member as trimmed text (numbers and truth values written out); none when it is absent, null,
// a list or an object.
std::optional<QString> memberText(const Json &object, const char *key)
{
    const std::optional<QString> text = JsonValues::text(object, key);
    return text ? std::optional(text->trimmed()) : std::nullopt;
}

// Gives the first listed member that is present as text, even when that text is empty; a later
// name is tried only when the earlier one is absent.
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

// Reads the replies of both registries: each key list names the first registry's member and then
// the second's. Of several phones parted by "/", only the first is kept, so "1133334444 /
// 1155556666" gives "1133334444".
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

// A name of spaces alone counts as missing, because memberText trims it before the test.
bool hasName(const Json &object, const char *key)
{
    return !memberText(object, key).value_or(QString()).isEmpty();
}

} // namespace

// m_postalCodes is built from the member m_addresses, as the parameter has been moved from by
// then; m_addresses therefore has to stay declared before it.
CustomerAddressLookup::CustomerAddressLookup(PublicServiceAddresses addresses,
                                             std::chrono::milliseconds timeLimit,
                                             std::chrono::milliseconds postalCodeTimeLimit)
    : m_addresses(std::move(addresses))
    , m_timeLimit(timeLimit)
    , m_postalCodes(m_addresses.postalCode, postalCodeTimeLimit)
{
}

QCoro::Task<std::optional<CustomerAddress>> CustomerAddressLookup::address(QString cep)
{
    const Json answer = co_await m_postalCodes.lookup(std::move(cep));
    if (PostalCodeLookup::isUnknownPostalCode(answer))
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
    QUrl url = PublicServiceRequest::url(
        m_addresses.localities, QStringLiteral("/api/v1/localidades/estados/%1/municipios"), uf);
    const Json answer =
        co_await PublicServiceRequest::getJson(m_network, std::move(url), m_timeLimit);
    if (!answer.is_array())
        throw FormatError(QStringLiteral("Resposta ilegível do serviço de municípios."));
    QStringList names;
    // An element that is no object, or whose name is no text, is skipped and does not spoil the
    // rest of the list.
    for (const Json &element : answer) {
        if (element.is_object()) {
            if (auto name = JsonValues::string(element, "nome"))
                names.append(*name);
        }
    }
    // Sorted by character code, so "Águas" comes after "Zacarias". Sorting goes before the cut,
    // which then drops the last names.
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
    // The second request stands after the handler because C++ allows no co_await inside one. It is
    // reached as well when the first registry answers without a company name.
    try {
        QUrl url = PublicServiceRequest::url(m_addresses.companyRegistry,
                                             QStringLiteral("/api/cnpj/v1/%1"), cnpj);
        const Json primary =
            co_await PublicServiceRequest::getJson(m_network, std::move(url), m_timeLimit);
        if (primary.is_object() && hasName(primary, "razao_social"))
            co_return companyFrom(primary);
    } catch (const std::exception &) {
        // Any failure of the first registry sends the question to the second.
    }
    QUrl fallbackUrl = PublicServiceRequest::url(m_addresses.companyRegistryFallback,
                                                 QStringLiteral("/v1/cnpj/%1"), cnpj);
    // Nothing catches a failure here: a time-out of the second registry reaches the caller as it
    // came.
    const Json fallback =
        co_await PublicServiceRequest::getJson(m_network, std::move(fallbackUrl), m_timeLimit);
    if (!fallback.is_object() || memberText(fallback, "status") == QLatin1String("ERROR") ||
        !hasName(fallback, "nome"))
        throw StateError(companyNotFound());
    co_return companyFrom(fallback);
}

} // namespace pellacorda
