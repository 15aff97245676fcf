/*
 * Pairs each payment method with the label, icon name and key hint its button shows. The answer
 * depends on the method alone.
 */
#include "core/domain/payment_method_look.h"

namespace pellacorda {

PaymentMethodLook paymentMethodLook(PaymentMethod method)
{
    switch (method) {
    case PaymentMethod::cash:
        return {QStringLiteral("Dinheiro"), QStringLiteral("banknotes"), QStringLiteral("F2")};
    case PaymentMethod::pix:
        return {QStringLiteral("Pix"), QStringLiteral("pix"), QStringLiteral("F3")};
    // Debit and credit share an icon, so the label and key hint are what tell them apart.
    case PaymentMethod::debitCard:
        return {QStringLiteral("Débito"), QStringLiteral("credit_card"), QStringLiteral("F4")};
    case PaymentMethod::creditCard:
        return {QStringLiteral("Crédito"), QStringLiteral("credit_card"), QStringLiteral("F5")};
    case PaymentMethod::foodVoucher:
        return {QStringLiteral("Alimentação"), QStringLiteral("restaurant"), QString()};
    case PaymentMethod::voucher:
        return {QStringLiteral("Voucher"), QStringLiteral("label"), QString()};
    case PaymentMethod::app:
        return {QStringLiteral("App"), QStringLiteral("smartphone"), QString()};
    }
    // A value outside the enumeration gets three empty texts rather than another method's look.
    return {};
}

} // namespace pellacorda
