/*
 * Turns the backend's payment-method list into a table of ids and looks ids up in it. Parsing lays
 * the recognised names over a copy of the built-in table, so the built-in keys are present in its
 * result.
 */
#include "features/sync/infrastructure/backend_payment_methods.h"

#include "core/domain/errors.h"
#include "core/utils/json_values.h"

namespace pellacorda {

PaymentMethodIds parsePaymentMethods(const QString &text)
{
    const std::optional<nlohmann::ordered_json> parsed = JsonValues::parse(text.toUtf8());
    const nlohmann::ordered_json *items = nullptr;
    // Points into parsed, which must outlive the loop.
    if (parsed && parsed->is_array())
        items = &*parsed;
    else if (parsed && parsed->is_object() && parsed->contains("results") &&
             (*parsed)["results"].is_array())
        items = &(*parsed)["results"];
    PaymentMethodIds ids = builtInPaymentMethodIds();
    if (!items)
        return ids;
    for (const auto &item : *items) {
        if (!item.is_object())
            continue;
        const QString id = JsonValues::text(item, "id").value_or(QString());
        // Every key keeps an id the backend can take.
        if (id.isEmpty())
            continue;
        const QString name = JsonValues::text(item, "name").value_or(QString()).toLower();
        // Decoded as UTF-8 so that the accented words match; name is already lower case.
        const auto has = [&name](const char *word) {
            return name.contains(QString::fromUtf8(word));
        };
        // One item sets at most one key: "Débito/Crédito" sets only debitCard, and a name with
        // none of these words is skipped.
        if (has("dinheiro"))
            ids[QStringLiteral("cash")] = id;
        else if (has("pix"))
            ids[QStringLiteral("pix")] = id;
        else if (has("débito") || has("debito"))
            ids[QStringLiteral("debitCard")] = id;
        else if (has("crédito") || has("credito"))
            ids[QStringLiteral("creditCard")] = id;
    }
    return ids;
}

QString resolvePaymentMethodId(PaymentMethod method, const std::optional<PaymentMethodIds> &learned)
{
    // Refused before the lookup, whose last fallback could otherwise pass them off as cash.
    if (method == PaymentMethod::app || method == PaymentMethod::foodVoucher ||
        method == PaymentMethod::voucher)
        throw StateError(QStringLiteral("Forma de pagamento sem mapeamento remoto confirmado."));
    const PaymentMethodIds &builtIn = builtInPaymentMethodIds();
    const QString key = paymentMethodName(method);
    const PaymentMethodIds &table = learned ? *learned : builtIn;
    // A key absent from the learned table takes its built-in id, and one absent there too takes
    // the cash id.
    return table.value(key, builtIn.value(key, builtIn.value(QStringLiteral("cash"))));
}

} // namespace pellacorda
