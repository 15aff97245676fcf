/*
 * Looks a CNPJ up in the public registry over HTTP and turns the JSON reply into company data.
 * lookup wraps ask and turns the standard exceptions that leave it into CompanyLookupFailure with
 * a Portuguese text for the user. ask validates the number, sends one request, then checks the
 * status, the JSON shape and the answered CNPJ before it fills the result. Nothing but the
 * registry address and the time limit is kept between lookups.
 */
#include "features/issuer/infrastructure/brasil_api_company_lookup.h"

#include "core/formatters/brazilian_document.h"
#include "core/network/http_exchange.h"
#include "core/utils/json_values.h"

#include <QNetworkAccessManager>

namespace pellacorda {
namespace {

using Json = nlohmann::ordered_json;

const QString timedOutText =
    QStringLiteral("A consulta demorou para responder. Tente novamente ou preencha manualmente.");
const QString unreachableText = QStringLiteral(
    "Não foi possível consultar o CNPJ. Verifique a conexão ou preencha manualmente.");

// ask comes here for anything but 200, so a 204 and a 500 both end in the default text.
QString statusText(int status)
{
    switch (status) {
    case 404:
        return QStringLiteral("CNPJ não encontrado. Você pode preencher os dados manualmente.");
    case 400:
        return QStringLiteral(
            "A consulta recusou esse CNPJ. Confira o documento ou preencha manualmente.");
    case 429:
        return CompanyLookupTexts::rateLimited;
    default:
        return QStringLiteral("Consulta indisponível. Você pode preencher os dados manualmente.");
    }
}

// A member without a string value becomes an empty string, so an optional field cannot fail the
// lookup.
QString stringMember(const Json &object, const char *key)
{
    return JsonValues::string(object, key).value_or(QString()).trimmed();
}

QUrl registryUrl(const QUrl &registry, const QString &cnpj)
{
    // The path is read and set back in encoded form, so escapes in the configured address survive.
    // Trailing slashes go first: "/base/" gives "/base/api/cnpj/v1/..." without a double slash.
    QString path = registry.path(QUrl::FullyEncoded);
    while (path.endsWith(u'/'))
        path.chop(1);
    QUrl url = registry;
    url.setPath(path + QStringLiteral("/api/cnpj/v1/") +
                    QString::fromLatin1(QUrl::toPercentEncoding(cnpj)),
                QUrl::StrictMode);
    return url;
}

} // namespace

QString requireValidCnpj(const QString &cnpj)
{
    // Normalizing comes first, so the value returned is the very one that was checked.
    const QString normalized = BrazilianDocument::normalize(cnpj);
    if (!BrazilianDocument::isValidCnpj(normalized))
        throw CompanyLookupFailure(CompanyLookupTexts::invalidCnpj);
    return normalized;
}

BrasilApiCompanyLookup::BrasilApiCompanyLookup(QUrl registry, std::chrono::milliseconds timeLimit)
    : m_registry(std::move(registry)), m_timeLimit(timeLimit)
{
}

QCoro::Task<PublicCompanyData> BrasilApiCompanyLookup::lookup(QString cnpj)
{
    // Failures that already carry their text pass unchanged; a transport error is split into
    // timeout and everything else.
    try {
        co_return co_await ask(std::move(cnpj));
    } catch (const CompanyLookupFailure &) {
        throw;
    } catch (const HttpTransportError &error) {
        throw CompanyLookupFailure(
            error.kind() == HttpTransportError::Kind::timeout ? timedOutText : unreachableText);
    } catch (const std::exception &) {
        throw CompanyLookupFailure(unreachableText);
    }
}

QCoro::Task<PublicCompanyData> BrasilApiCompanyLookup::ask(QString cnpj)
{
    const QString normalized = requireValidCnpj(cnpj);
    HttpRequest request;
    request.url = registryUrl(m_registry, normalized);
    request.timeout = m_timeLimit;
    request.maxResponseBytes = maxReplyBytes;
    // The manager lives in the coroutine's frame, so it outlasts the awaited request and goes when
    // the lookup ends.
    QNetworkAccessManager network;
    const HttpResponse response = co_await sendHttpRequest(network, std::move(request));
    if (response.statusCode != 200)
        throw CompanyLookupFailure(statusText(response.statusCode));

    const std::optional<Json> answer = JsonValues::parse(response.body);
    if (!answer || !answer->is_object())
        throw CompanyLookupFailure(CompanyLookupTexts::invalidData);
    const std::optional<QString> answeredCnpj = JsonValues::string(*answer, "cnpj");
    const QString legalName = stringMember(*answer, "razao_social");
    // An answer about another company must not fill this one's form.
    if (!answeredCnpj || BrazilianDocument::normalize(*answeredCnpj) != normalized ||
        legalName.isEmpty())
        throw CompanyLookupFailure(CompanyLookupTexts::invalidData);

    // Empty parts are skipped, so "RUA" and "DAS FLORES" give "RUA DAS FLORES", and a missing type
    // leaves no leading blank.
    QStringList street;
    for (const char *key : {"descricao_tipo_de_logradouro", "logradouro"}) {
        const QString part = stringMember(*answer, key);
        if (!part.isEmpty())
            street.append(part);
    }
    // Only the legal name is sure to be filled here; the other fields may be empty.
    co_return PublicCompanyData{
        .legalName = legalName,
        .tradeName = stringMember(*answer, "nome_fantasia"),
        .street = street.join(u' '),
        .number = stringMember(*answer, "numero"),
        .complement = stringMember(*answer, "complemento"),
        .district = stringMember(*answer, "bairro"),
        .postalCode = stringMember(*answer, "cep"),
        .city = stringMember(*answer, "municipio"),
        .uf = stringMember(*answer, "uf").toUpper(),
        .phone = stringMember(*answer, "ddd_telefone_1"),
        .email = stringMember(*answer, "email"),
    };
}

} // namespace pellacorda
