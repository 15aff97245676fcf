/*
 * Translates payment methods between the enumeration and the texts used for them: the stored name,
 * the operator's label, the spellings accepted on reading and the key for totals. A stored text
 * goes through the spelling table to a member and from there to a key. No state is kept, but both
 * switches and the table have to be extended together when a member is added.
 */
#include "core/domain/payment_method.h"

#include "core/domain/errors.h"

namespace pellacorda {

QString paymentMethodName(PaymentMethod method)
{
    switch (method) {
    case PaymentMethod::cash:
        return QStringLiteral("cash");
    case PaymentMethod::creditCard:
        return QStringLiteral("creditCard");
    case PaymentMethod::debitCard:
        return QStringLiteral("debitCard");
    case PaymentMethod::pix:
        return QStringLiteral("pix");
    case PaymentMethod::app:
        return QStringLiteral("app");
    case PaymentMethod::foodVoucher:
        return QStringLiteral("foodVoucher");
    case PaymentMethod::voucher:
        return QStringLiteral("voucher");
    }
    // Reached only by a value outside the enumeration, such as one made by a cast; it is then
    // named as cash.
    return QStringLiteral("cash");
}

QString paymentMethodLabel(PaymentMethod method)
{
    switch (method) {
    case PaymentMethod::cash:
        return QStringLiteral("Dinheiro");
    case PaymentMethod::creditCard:
        return QStringLiteral("Cartão de Crédito");
    case PaymentMethod::debitCard:
        return QStringLiteral("Cartão de Débito");
    case PaymentMethod::pix:
        return QStringLiteral("Pix");
    case PaymentMethod::app:
        return QStringLiteral("Aplicativo");
    case PaymentMethod::foodVoucher:
        return QStringLiteral("Alimentação");
    case PaymentMethod::voucher:
        return QStringLiteral("Voucher");
    }
    return QStringLiteral("Dinheiro");
}

PaymentMethod paymentMethodFromString(const QString &text)
{
    struct Spelling
    {
        const char *text;
        PaymentMethod method;
    };
    // Lower-case spellings only: the text is lower-cased before the look-up.
    static constexpr Spelling spellings[] = {
        {"cash", PaymentMethod::cash},
        {"dinheiro", PaymentMethod::cash},
        {"creditcard", PaymentMethod::creditCard},
        {"credit_card", PaymentMethod::creditCard},
        {"credito", PaymentMethod::creditCard},
        {"debitcard", PaymentMethod::debitCard},
        {"debit_card", PaymentMethod::debitCard},
        {"debito", PaymentMethod::debitCard},
        {"pix", PaymentMethod::pix},
        {"app", PaymentMethod::app},
        {"foodvoucher", PaymentMethod::foodVoucher},
        {"voucher", PaymentMethod::voucher},
    };
    // Lower-casing lets the stored names match the table: "creditCard" is found as "creditcard". A
    // name that `paymentMethodName` returns therefore needs its lower-case form in the table, or
    // stored rows could not be read back.
    const QString lower = text.toLower();
    for (const Spelling &spelling : spellings) {
        if (lower == QLatin1String(spelling.text))
            return spelling.method;
    }
    throw ArgumentError(QStringLiteral("ERROR_INVALID_PAYMENT_METHOD"));
}

QString paymentKey(PaymentMethod method, const std::optional<QString> &appName)
{
    if (method != PaymentMethod::app)
        return paymentMethodName(method);
    // The trimmed copy serves only to detect a blank name; the key takes the name as given. "
    // Loja" and "Loja" thus give different keys and are totalled apart.
    const bool named = appName && !appName->trimmed().isEmpty();
    return QStringLiteral("app:") + (named ? *appName : paymentMethodLabel(PaymentMethod::app));
}

QString paymentKeyOfStoredMethod(const QString &storedMethod, const std::optional<QString> &appName)
{
    try {
        return paymentKey(paymentMethodFromString(storedMethod), appName);
    } catch (const ArgumentError &) {
        // An unknown text gets a key of its own instead of failing, so one odd row does not stop a
        // caller that is adding up many.
        return QStringLiteral("other");
    }
}

} // namespace pellacorda
