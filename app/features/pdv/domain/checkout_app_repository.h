#pragma once

#include "features/pdv/domain/checkout_app.h"

#include <qcoro/qcorotask.h>

#include <QList>

namespace pellacorda {

// The delivery marketplaces the checkout offers.
class CheckoutAppRepository
{
public:
    virtual ~CheckoutAppRepository() = default;

    // The active marketplaces by sort order, ties by name in lower case.
    virtual QCoro::Task<QList<CheckoutApp>> getActiveApps() = 0;
};

} // namespace pellacorda
