#pragma once

#include "features/catalog/ui/product_list_model.h"

namespace pellacorda {

// The products a catalog list shows, as rows of code, description, unit, stock and price. Grid
// and list views draw column 0 through their delegates; the supermarket table shows every column.
class CatalogProductModel : public ProductListModel
{
    Q_OBJECT
public:
    enum Column { codeColumn, descriptionColumn, unitColumn, stockColumn, priceColumn };
    enum Role {
        // "add_to_cart_" + id, the pick's name for automation.
        pickIdRole = Qt::UserRole + 1,
        // "favorite_" + id, the star's name for automation.
        favoriteIdRole,
        productIdRole,
    };

    using ProductListModel::ProductListModel;

    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
};

// "R$ 1.234,56".
QString catalogPriceText(double price);
// The supermarket table's stock: no decimals for UN and PCT, three for the other units, "," as
// the decimal separator and no grouping ("12", "1,250").
QString catalogStockText(const Product &product);

} // namespace pellacorda
