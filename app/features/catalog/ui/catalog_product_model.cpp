/*
 * Turns the products held by the base list model into text, roles and headings for the catalog's
 * views. The column decides text, font and alignment, while the three id roles depend on the row
 * alone, so a delegate that draws column 0 can ask for them there. Prices and stock go through the
 * two free functions, which settle the decimals.
 */
#include "features/catalog/ui/catalog_product_model.h"

#include "core/formatters/money_formatter.h"

#include <QFont>

namespace pellacorda {

QString catalogPriceText(double price)
{
    return QStringLiteral("R$ ") + toBrazilianMoney(price);
}

QString catalogStockText(const Product &product)
{
    const int decimals = product.isFractional() ? 3 : 0;
    // QString::number writes a point whatever the locale, hence the swap: 1.25 in a fractional
    // unit gives "1,250".
    return QString::number(product.stock(), 'f', decimals).replace(u'.', u',');
}

int CatalogProductModel::columnCount(const QModelIndex &parent) const
{
    // The rows are flat, so a valid parent has no columns.
    return parent.isValid() ? 0 : 5;
}

QVariant CatalogProductModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    switch (role) {
    case pickIdRole:
        return QStringLiteral("add_to_cart_") + idAt(index.row());
    case favoriteIdRole:
        return QStringLiteral("favorite_") + idAt(index.row());
    case productIdRole:
        return idAt(index.row());
    case Qt::FontRole:
        if (index.column() == priceColumn) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == stockColumn || index.column() == priceColumn)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    const Product *found = productAt(index.row());
    if (role != Qt::DisplayRole || !found)
        return {};
    const Product &product = *found;
    switch (index.column()) {
    case codeColumn:
        // A product without a code of its own shows its barcode here.
        return product.code().isEmpty() ? product.barcode() : product.code();
    case descriptionColumn:
        return product.name();
    case unitColumn:
        return product.unit();
    case stockColumn:
        return catalogStockText(product);
    case priceColumn:
        return catalogPriceText(product.price());
    }
    return {};
}

QVariant CatalogProductModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::FontRole) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    if (role != Qt::DisplayRole)
        return {};
    static const char *const titles[] = {"Código", "Descrição", "UN", "Estoque", "Preço"};
    // The titles follow the order of the Column enum and must move with it; a section outside 0 to
    // 4 gets an empty value.
    return section >= 0 && section < 5 ? QString::fromUtf8(titles[section]) : QVariant();
}

} // namespace pellacorda
