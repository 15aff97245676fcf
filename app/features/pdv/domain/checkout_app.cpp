/*
 * Holds the fixed table of delivery marketplaces and answers whether an id belongs to it.
 */
#include "features/pdv/domain/checkout_app.h"

#include <algorithm>

namespace pellacorda {

const QList<CheckoutApp> &builtInCheckoutApps()
{
    // Built on the first call and kept until the program ends, so callers may hold the returned
    // reference.
    static const QList<CheckoutApp> apps = {
        {QStringLiteral("ifood"), QStringLiteral("iFood"), true, 0},
        {QStringLiteral("99food"), QStringLiteral("99Food"), true, 1},
        {QStringLiteral("rappi"), QStringLiteral("Rappi"), true, 2},
        {QStringLiteral("ze-delivery"), QStringLiteral("Zé Delivery"), true, 3},
        {QStringLiteral("keeta"), QStringLiteral("Keeta"), true, 4},
        {QStringLiteral("aiqfome"), QStringLiteral("aiqfome"), true, 5},
        {QStringLiteral("delivery-much"), QStringLiteral("Delivery Much"), true, 6},
    };
    return apps;
}

bool isBuiltInCheckoutApp(const QString &id)
{
    const QList<CheckoutApp> &apps = builtInCheckoutApps();
    // The comparison is exact, case included: "ifood" is found, "iFood" is not.
    return std::any_of(apps.cbegin(), apps.cend(),
                       [&id](const CheckoutApp &app) { return app.id == id; });
}

} // namespace pellacorda
