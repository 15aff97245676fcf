/*
 * Splits an ordered list of ids into pages of 32 and fills a page only when one of its products is
 * read. A read goes from `at` to `pageOf`, which calls `loadPage` for an unfilled slot; that asks
 * the loader for the page's ids and puts the answer back in id order. The slots live in the shared
 * state, so const methods can fill them. `toList` and `filtered` reuse filled pages and leave the
 * other slots as they are.
 */
#include "features/catalog/domain/lazy_product_list.h"

#include <QHash>

namespace pellacorda {

LazyProductList::LazyProductList() : m_state(std::make_shared<State>()) {}

LazyProductList::LazyProductList(const QList<Product> &products) : LazyProductList()
{
    QStringList ids;
    ids.reserve(products.size());
    for (qsizetype start = 0; start < products.size(); start += pageSize) {
        auto page = std::make_unique<Page>();
        for (qsizetype i = start; i < qMin(start + pageSize, products.size()); ++i) {
            ids.append(products.at(i).id());
            page->products.append(products.at(i));
        }
        m_state->pages.push_back(std::move(page));
    }
    m_state->ids = std::move(ids);
}

LazyProductList::LazyProductList(ProductIds ids, Loader loader) : LazyProductList()
{
    // Rounds up so a partial last page gets a slot: 33 ids give (33 + 31) / 32 = 2. This has to
    // precede the move of `ids` below.
    m_state->pages.resize(size_t((ids.size() + pageSize - 1) / pageSize));
    m_state->ids = std::move(ids);
    m_state->loader = std::move(loader);
}

void LazyProductList::prefetchFirstPage() const
{
    // The emptiness test comes first because `front()` needs at least one page.
    if (!isEmpty() && !m_state->pages.front())
        loadPage(0);
}

const LazyProductList::Page &LazyProductList::pageOf(qsizetype index) const
{
    // A reference to the slot itself: `loadPage` fills that same slot, so `page` is set once it
    // returns.
    std::unique_ptr<Page> &page = m_state->pages.at(size_t(index / pageSize));
    if (!page) {
        try {
            loadPage(index);
        } catch (const std::exception &) {
            // Painting cannot report it: the page stays empty, as deleted products do.
            page = std::make_unique<Page>();
            // The last page may be short: with 70 ids, index 65 starts at 64 and gets 6 empty
            // entries. The filled slot also stops later reads from calling the loader again.
            page->products.resize(qMin(pageSize, size() - index / pageSize * pageSize));
        }
    }
    return *page;
}

void LazyProductList::loadPage(qsizetype index) const
{
    const QStringList ids = m_state->ids.mid(index / pageSize * pageSize, pageSize);
    QHash<QString, Product> byId;
    for (Product &product : m_state->loader(ids)) {
        // Copied before the move below empties the product.
        const QString id = product.id();
        byId.insert(id, std::move(product));
    }
    auto built = std::make_unique<Page>();
    built->products.reserve(ids.size());
    for (const QString &id : ids) {
        const auto found = byId.constFind(id);
        // A missing id keeps an empty entry, so positions still match `ids`.
        built->products.append(found == byId.constEnd() ? std::nullopt
                                                        : std::optional<Product>(*found));
    }
    m_state->pages.at(size_t(index / pageSize)) = std::move(built);
}

const Product *LazyProductList::at(qsizetype index) const
{
    const std::optional<Product> &product = pageOf(index).products.at(index % pageSize);
    return product ? &*product : nullptr;
}

QList<Product> LazyProductList::toList() const
{
    // Everything not built yet is read at once, which is faster than page by page.
    QStringList missing;
    for (qsizetype start = 0; start < size(); start += pageSize) {
        if (!m_state->pages.at(size_t(start / pageSize)))
            missing.append(m_state->ids.mid(start, pageSize));
    }
    QHash<QString, Product> byId;
    // A list made from ready products has no loader, but nothing is missing there either.
    if (!missing.isEmpty()) {
        for (Product &product : m_state->loader(missing)) {
            const QString id = product.id();
            byId.insert(id, std::move(product));
        }
    }
    QList<Product> products;
    products.reserve(size());
    for (qsizetype i = 0; i < size(); ++i) {
        if (const std::unique_ptr<Page> &page = m_state->pages.at(size_t(i / pageSize))) {
            if (const std::optional<Product> &product = page->products.at(i % pageSize))
                products.append(*product);
        } else if (const auto found = byId.constFind(idAt(i)); found != byId.constEnd()) {
            products.append(*found);
        }
    }
    return products;
}

LazyProductList LazyProductList::filtered(const std::function<bool(const QString &id)> &keep) const
{
    QStringList ids;
    QHash<QString, Product> built;
    for (qsizetype i = 0; i < size(); ++i) {
        if (!keep(idAt(i)))
            continue;
        ids.append(idAt(i));
        // Only looks at pages already filled, so filtering loads nothing.
        if (const std::unique_ptr<Page> &page = m_state->pages.at(size_t(i / pageSize))) {
            if (const std::optional<Product> &product = page->products.at(i % pageSize))
                built.insert(idAt(i), *product);
        }
    }
    // Products built here are handed out first; the rest come from the catalog.
    Loader loader = [built, next = m_state->loader](const QStringList &wanted) {
        QList<Product> products;
        QStringList unbuilt;
        for (const QString &id : wanted) {
            if (const auto found = built.constFind(id); found != built.constEnd())
                products.append(*found);
            else
                unbuilt.append(id);
        }
        // `next` is empty when the source list was made from ready products, and calling it would
        // throw. The answer need not follow the order of `wanted`, since `loadPage` sorts it out
        // by id.
        if (!unbuilt.isEmpty() && next)
            products.append(next(unbuilt));
        return products;
    };
    return LazyProductList(std::move(ids), std::move(loader));
}

} // namespace pellacorda
