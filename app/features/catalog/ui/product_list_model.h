#pragma once

#include "features/catalog/domain/product.h"

#include <QAbstractTableModel>
#include <QList>

namespace pellacorda {

// A table of products over the list it is given (Qt's lists share their data), so a catalog of
// 100,000 products costs no copy and no widget per product. Subclasses give the columns.
class ProductListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setProducts(QList<Product> products)
    {
        beginResetModel();
        m_products = std::move(products);
        endResetModel();
    }
    const QList<Product> &products() const { return m_products; }
    const Product &productAt(int row) const { return m_products.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_products.size());
    }

private:
    QList<Product> m_products;
};

} // namespace pellacorda
