/*
 * Holds one constant table, built on the first call and shared by reference; parsePaymentMethods
 * changes a copy of it, and resolvePaymentMethodId falls back to it.
 */
#include "features/sync/domain/payment_method_ids.h"

namespace pellacorda {

const PaymentMethodIds &builtInPaymentMethodIds()
{
    static const PaymentMethodIds ids{
        {QStringLiteral("cash"), QStringLiteral("4bf2b774-3476-49fc-bb26-591e363a415d")},
        {QStringLiteral("creditCard"), QStringLiteral("2f903e2c-3f25-43aa-81e4-3a803f779a91")},
        {QStringLiteral("debitCard"), QStringLiteral("30611e18-d7e9-455b-8c79-4874e45bd9e8")},
        {QStringLiteral("pix"), QStringLiteral("fdf93dcb-3352-439e-85b9-4fac221b9b92")},
    };
    return ids;
}

} // namespace pellacorda
