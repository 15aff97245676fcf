#pragma once

#include <QList>
#include <QString>

namespace pellacorda {

// A delivery marketplace an order can come from, offered for the "app" payment method.
struct CheckoutApp
{
    QString id; // stable key, lower case with hyphens
    QString name;
    bool active = true;
    int sortOrder = 0;

    bool operator==(const CheckoutApp &) const = default;
};

// The marketplaces every shop is offered, in their order, all active.
const QList<CheckoutApp> &builtInCheckoutApps();
bool isBuiltInCheckoutApp(const QString &id);

} // namespace pellacorda
