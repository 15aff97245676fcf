/*
 * Orders sold products and adds up their quantities and cents. The list is sorted once, on
 * construction, so callers get it in report order; the sums do not depend on that order.
 */
#include "features/reports/domain/sold_products_report.h"

#include <algorithm>

namespace pellacorda {

bool soldBefore(const SoldProduct &left, const SoldProduct &right)
{
    if (left.quantity != right.quantity)
        return left.quantity > right.quantity;
    const int byName = QString::compare(left.description.toLower(), right.description.toLower());
    if (byName != 0)
        return byName < 0;
    return left.productId < right.productId;
}

SoldProductsReport::SoldProductsReport(QList<SoldProduct> items) : m_items(std::move(items))
{
    std::stable_sort(m_items.begin(), m_items.end(), soldBefore);
}

double SoldProductsReport::total() const
{
    qint64 cents = 0;
    for (const SoldProduct &item : m_items)
        cents += item.cents;
    // Divided once, after the whole-cent sum: 1050 and 25 cents give 10.75.
    return double(cents) / 100;
}

double SoldProductsReport::quantity() const
{
    double sum = 0;
    for (const SoldProduct &item : m_items)
        sum += item.quantity;
    return sum;
}

} // namespace pellacorda
