/*
 * Builds a normalised salesperson record from one backend object, using digitsOf to clean the CPF
 * and the phone.
 */
#include "features/auth/domain/salesperson_account.h"

#include "core/utils/json_values.h"

#include <QRegularExpression>

namespace pellacorda {
QString SalespersonAccount::digitsOf(QString text)
{
    // Compiled once and reused by later calls; "123.456.789-09" becomes "12345678909".
    static const QRegularExpression nonDigits(QStringLiteral("\\D"));
    return text.remove(nonDigits);
}

SalespersonAccount SalespersonAccount::fromApiJson(const nlohmann::ordered_json &json,
                                                   const QString &)
{
    const auto member = [&json](const char *key) {
        return JsonValues::text(json, key).value_or(QString());
    };
    return {
        .id = member("id"),
        .name = member("name").trimmed(),
        .cpf = digitsOf(member("cpf")),
        .phone = digitsOf(member("phone_number")),
        .email = member("email").trimmed().toLower(),
    };
}

} // namespace pellacorda
