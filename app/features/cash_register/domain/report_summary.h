#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace pellacorda {

// The figures of a set of sales: how many, their net total (total less discount plus
// surcharge), the amount kept under each payment key and the discounts given. Money in reais.
struct ReportSummary
{
    int salesCount = 0;
    double netTotal = 0;
    // Keyed by payment key ("cash", "pix", "creditCard", "debitCard" first, then the others in
    // the order first met); cash is net of the change given. No key at all without sales.
    QList<QPair<QString, double>> amountByPaymentKey{};
    double discountTotal = 0;

    // The amount under `key`; a key that is not there counts 0.
    double amountFor(const QString &key) const
    {
        for (const auto &[entryKey, amount] : amountByPaymentKey) {
            if (entryKey == key)
                return amount;
        }
        return 0;
    }

    friend bool operator==(const ReportSummary &, const ReportSummary &) = default;
};

} // namespace pellacorda
