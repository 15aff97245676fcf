#pragma once

#include "features/cash_register/domain/payment_category.h"

#include <QList>
#include <QString>

namespace pellacorda {

// The bleed categories. Names are trimmed, 1 to 100 characters long, and unique among the active
// categories in any letter case; a removed category keeps its row, and the bleeds stored under it
// keep its name.
class PaymentCategoryRepository
{
public:
    virtual ~PaymentCategoryRepository() = default;

    // The active categories, by name in any letter case, then id.
    virtual QList<PaymentCategory> getPaymentCategories() = 0;
    virtual void createPaymentCategory(const QString &id, const QString &name) = 0;
    virtual void updatePaymentCategory(const QString &id, const QString &name) = 0;
    virtual void removePaymentCategory(const QString &id) = 0;
};

} // namespace pellacorda
