#pragma once

#include "core/utils/change_notifier.h"
#include "features/catalog/domain/lazy_product_list.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace pellacorda {

class CatalogProvider;

// The state of the product management screen: the products its filters select, ordered by
// product code, and every category name. Reloads that a newer one overtook, or that finish after
// `dispose`, are dropped; a disposed provider never notifies again.
class ProductManagementProvider : public ChangeNotifier
{
    Q_OBJECT
public:
    explicit ProductManagementProvider(CatalogProvider &catalog, QObject *parent = nullptr);

    // Built as the table reads them.
    const LazyProductList &products() const { return m_products; }
    const QStringList &categories() const { return m_categories; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &errorText() const { return m_errorText; }
    const QString &searchQuery() const { return m_searchQuery; }
    const std::optional<QString> &selectedCategory() const { return m_selectedCategory; }
    const QString &cfopFilter() const { return m_cfopFilter; }
    const QString &ncmFilter() const { return m_ncmFilter; }
    bool activeFilter() const { return m_activeFilter; }
    bool isDisposed() const { return m_disposed; }

    // Failures (a missing permission among them) become an empty list and `errorText`.
    QCoro::Task<> reload();
    QCoro::Task<> search(QString text);
    QCoro::Task<> selectCategory(std::optional<QString> name);
    QCoro::Task<> setCfop(QString text);
    QCoro::Task<> setNcm(QString text);
    QCoro::Task<> setActive(bool active);
    void dispose();

private:
    bool isCurrent(int generation) const { return !m_disposed && generation == m_loadGeneration; }

    CatalogProvider &m_catalog;
    LazyProductList m_products;
    QStringList m_categories;
    bool m_isLoading = false;
    std::optional<QString> m_errorText;
    QString m_searchQuery;
    std::optional<QString> m_selectedCategory;
    QString m_cfopFilter;
    QString m_ncmFilter;
    bool m_activeFilter = true;
    int m_loadGeneration = 0;
    bool m_disposed = false;
};

} // namespace pellacorda
