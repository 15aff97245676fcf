#pragma once

#include <QString>

namespace pellacorda {

// A bleed category as the store lists it (only active ones are listed).
struct PaymentCategory
{
    QString id;
    QString name;

    friend bool operator==(const PaymentCategory &, const PaymentCategory &) = default;
};

} // namespace pellacorda
