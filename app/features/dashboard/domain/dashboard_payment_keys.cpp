/*
 * Turns a sale's stored payment method into the key that groups it on the dashboard, and a key
 * into its display label. Both functions share the app prefix and the fallback name, so an app key
 * built without a name is labelled with the plain fallback.
 */
#include "features/dashboard/domain/dashboard_payment_keys.h"

#include "core/domain/errors.h"
#include "core/domain/payment_method.h"

namespace pellacorda {
namespace {

const QString appPrefix = QStringLiteral("app:");
const QString appFallbackName = QStringLiteral("Aplicativo");

} // namespace

QString dashboardPaymentKey(const QString &storedMethod, const std::optional<QString> &appName)
{
    PaymentMethod method;
    try {
        method = paymentMethodFromString(storedMethod);
    } catch (const ArgumentError &) {
        return QStringLiteral("other");
    }
    // The method's own name serves as the key, so a new method needs a line in
    // `paymentLabelForKey` or it is labelled "Outros".
    if (method != PaymentMethod::app)
        return paymentMethodName(method);
    // A missing and a blank name both end in the fallback; " Loja " gives "app:Loja".
    const QString name = appName ? appName->trimmed() : QString();
    return appPrefix + (name.isEmpty() ? appFallbackName : name);
}

QString paymentLabelForKey(const QString &key)
{
    if (key == QLatin1String("cash"))
        return QStringLiteral("Dinheiro");
    if (key == QLatin1String("pix"))
        return QStringLiteral("PIX");
    if (key == QLatin1String("creditCard"))
        return QStringLiteral("Cartão de Crédito");
    if (key == QLatin1String("debitCard"))
        return QStringLiteral("Cartão de Débito");
    if (key == QLatin1String("foodVoucher"))
        return QStringLiteral("Alimentação");
    if (key == QLatin1String("voucher"))
        return QStringLiteral("Voucher");
    if (key.startsWith(appPrefix)) {
        const QString name = key.mid(appPrefix.size()).trimmed();
        return name.isEmpty() || name == appFallbackName ? appFallbackName
                                                         : QStringLiteral("App - ") + name;
    }
    return QStringLiteral("Outros");
}

} // namespace pellacorda
