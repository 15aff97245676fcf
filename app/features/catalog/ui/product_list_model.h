#pragma once

#include "features/catalog/domain/lazy_product_list.h"

#include <QAbstractTableModel>

namespace pellacorda {

// A table of products over the list it is given, so a catalog of 100,000 products costs no copy
// and no widget per product: a product is built when its row is first painted. Subclasses give
// the columns.
class ProductListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setProducts(LazyProductList products)
    {
        beginResetModel();
        m_products = std::move(products);
        endResetModel();
    }
    const LazyProductList &products() const { return m_products; }
    // None when the product was deleted or re-keyed after the list was read.
    const Product *productAt(int row) const { return m_products.at(row); }
    const QString &idAt(int row) const { return m_products.idAt(row); }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_products.size());
    }

private:
    LazyProductList m_products;
};

} // namespace pellacorda
