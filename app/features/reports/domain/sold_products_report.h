#pragma once

#include <QList>
#include <QString>

namespace pellacorda {

// One product's sales in a period: what was sold under which name, how much and for how many
// cents (line totals, before the sale-wide discount and surcharge).
struct SoldProduct
{
    QString productId{};
    QString code{}; // empty when the product has none
    QString description{};
    double quantity = 0;
    qint64 cents = 0;

    friend bool operator==(const SoldProduct &, const SoldProduct &) = default;
};

// The report order: most sold first, then by description ignoring case, then by product id.
bool soldBefore(const SoldProduct &left, const SoldProduct &right);

// The products sold in a period, in report order.
class SoldProductsReport
{
public:
    SoldProductsReport() = default;
    // Sorts `items` into report order.
    explicit SoldProductsReport(QList<SoldProduct> items);

    const QList<SoldProduct> &items() const { return m_items; }
    // Reais.
    double total() const;
    double quantity() const;

private:
    QList<SoldProduct> m_items;
};

} // namespace pellacorda
