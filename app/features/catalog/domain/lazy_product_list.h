#pragma once

#include "features/catalog/domain/product.h"
#include "features/catalog/domain/product_ids.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <memory>

namespace pellacorda {

// A list of products known by their ids, in order, each product built from the catalog the first
// time it is read, together with its neighbours. A search that finds 100,000 products costs their
// ids until a screen shows some of them. Copies share the products built so far.
class LazyProductList
{
public:
    // The stored products of the ids it is given, in any order; ids no longer stored are left out.
    using Loader = std::function<QList<Product>(const QStringList &ids)>;

    LazyProductList();
    // Products built already.
    explicit LazyProductList(const QList<Product> &products);
    LazyProductList(ProductIds ids, Loader loader);

    qsizetype size() const { return m_state->ids.size(); }
    bool isEmpty() const { return m_state->ids.isEmpty(); }
    const QString &idAt(qsizetype index) const { return m_state->ids.at(index); }
    // The product at `index`; none when it was deleted or re-keyed since the list was made, or
    // when its page could not be read (a damaged row: the caller that made the list reads the
    // first page at once to report it, see `prefetchFirstPage`).
    const Product *at(qsizetype index) const;
    // Reads the first page now, so its failures reach the caller.
    void prefetchFirstPage() const;
    // Every product still stored, in order; failures of the loader reach the caller.
    QList<Product> toList() const;
    // The entries whose id `keep` accepts, in order; what is built already stays built.
    LazyProductList filtered(const std::function<bool(const QString &id)> &keep) const;

private:
    static constexpr qsizetype pageSize = 32;
    struct Page
    {
        QList<std::optional<Product>> products;
    };
    struct State
    {
        ProductIds ids;
        Loader loader;
        std::vector<std::unique_ptr<Page>> pages;
    };
    const Page &pageOf(qsizetype index) const;
    void loadPage(qsizetype index) const;

    std::shared_ptr<State> m_state;
};

} // namespace pellacorda
