#pragma once

// A catalog state over a real database and an operator session, with the products a test stores
// through the repository.
#include "features/catalog/application/catalog_provider.h"
#include "support/catalog_fixture.h"
#include "support/operator_session_fixture.h"

#include <initializer_list>

namespace pellacorda::fixtures {

enum class SessionOperator { administrator, salesperson, nobody };

// One stored product of a test: id, name, and what else it is about.
struct StoredProduct
{
    const char *id;
    const char *name;
    std::function<void(ProductFields &)> change = {};
};

class CatalogProviderFixture
{
public:
    explicit CatalogProviderFixture(SessionOperator who = SessionOperator::administrator)
    {
        if (who == SessionOperator::administrator)
            m_session.bindAdministrator();
        else if (who == SessionOperator::salesperson)
            m_session.bindSalesperson();
    }

    CatalogProvider &provider() { return m_provider; }
    CatalogFixture &catalog() { return m_catalog; }
    CatalogRepository &repository() { return m_catalog.repository(); }

    void store(std::initializer_list<StoredProduct> products)
    {
        for (const StoredProduct &product : products)
            m_catalog.repository().saveProduct(catalogProduct(
                QString::fromUtf8(product.id), QString::fromUtf8(product.name), product.change));
    }

private:
    CatalogFixture m_catalog;
    OperatorSessionFixture m_session;
    CatalogProvider m_provider{m_session.session, m_catalog.repository()};
};

inline std::function<void(ProductFields &)> inCategory(const char *category)
{
    return [category](ProductFields &f) { f.category = QString::fromUtf8(category); };
}

} // namespace pellacorda::fixtures
