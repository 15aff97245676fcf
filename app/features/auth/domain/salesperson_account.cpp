#include "features/auth/domain/salesperson_account.h"

#include "core/utils/json_values.h"

#include <QRegularExpression>

namespace pellacorda {
namespace {

QString digitsOnly(QString text)
{
    static const QRegularExpression nonDigits(QStringLiteral("\\D"));
    return text.remove(nonDigits);
}

} // namespace

SalespersonAccount SalespersonAccount::fromApiJson(const nlohmann::ordered_json &json,
                                                   const QString &)
{
    const auto member = [&json](const char *key) {
        return JsonValues::text(json, key).value_or(QString());
    };
    return {
        .id = member("id"),
        .name = member("name").trimmed(),
        .cpf = digitsOnly(member("cpf")),
        .phone = digitsOnly(member("phone_number")),
        .email = member("email").trimmed().toLower(),
    };
}

} // namespace pellacorda
