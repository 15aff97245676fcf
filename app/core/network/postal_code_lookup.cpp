/*
 * Checks a postal code locally, asks the service for it through PublicServiceRequest and hands
 * back the JSON object as it came. An unknown code is a normal answer of lookup, so callers test
 * it with isUnknownPostalCode before using its fields.
 */
#include "core/network/postal_code_lookup.h"

#include "core/domain/errors.h"
#include "core/network/public_service_request.h"
#include "core/utils/json_values.h"

#include <algorithm>

namespace pellacorda {
namespace {

bool isEightAsciiDigits(const QString &text)
{
    // Compares with '0' to '9' because QChar::isDigit would also accept digits of other scripts.
    // "01310100" passes; "01310-100" has 9 characters and fails.
    return text.size() == 8 && std::all_of(text.begin(), text.end(), [](QChar c) {
               return c >= QLatin1Char('0') && c <= QLatin1Char('9');
           });
}

} // namespace

PostalCodeLookup::PostalCodeLookup(QUrl base, std::chrono::milliseconds timeLimit)
    : m_base(std::move(base)), m_timeLimit(timeLimit)
{
}

QCoro::Task<nlohmann::ordered_json> PostalCodeLookup::lookup(QString digits)
{
    if (!isEightAsciiDigits(digits))
        throw ArgumentError(QStringLiteral("Informe 8 dígitos."));
    QUrl url = PublicServiceRequest::url(m_base, QStringLiteral("/ws/%1/json/"), digits);
    // The request uses m_network by reference, so this object must outlive the task.
    nlohmann::ordered_json answer =
        co_await PublicServiceRequest::getJson(m_network, std::move(url), m_timeLimit);
    if (!answer.is_object())
        throw FormatError(QStringLiteral("Resposta ilegível do serviço de CEP."));
    co_return answer;
}

bool PostalCodeLookup::isUnknownPostalCode(const nlohmann::ordered_json &answer)
{
    return JsonValues::text(answer, "erro") == QLatin1String("true");
}

} // namespace pellacorda
