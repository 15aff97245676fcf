/*
 * Feeds the product table with one text per cell, on top of the rows ProductListModel holds. The
 * six columns follow the order of the Column enum, in cells and headings alike, and the last one
 * shows an edit pencil instead of product data. Labels come from the localizations or from their
 * fallback.
 */
#include "features/catalog/ui/management_product_model.h"

#include "core/formatters/money_formatter.h"
#include "core/localization/app_localizations.h"
#include "core/utils/decimal_text.h"

namespace pellacorda {

ManagementProductModel::ManagementProductModel(const AppLocalizations *texts, QObject *parent)
    : ProductListModel(parent), m_texts(texts)
{
}

int ManagementProductModel::columnCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a table have no children, hence no columns either.
    return parent.isValid() ? 0 : 6;
}

QVariant ManagementProductModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::ToolTipRole && index.column() == actionsColumn)
        return AppLocalizations::textOrFallback(m_texts, QStringLiteral("products_edit"));
    if (role == Qt::TextAlignmentRole && index.column() == actionsColumn)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    // Answered before the product is looked up, so the pencil shows even when productAt finds
    // none.
    if (index.column() == actionsColumn)
        return QStringLiteral("✎");
    const Product *found = productAt(index.row());
    if (!found)
        return {};
    const Product &product = *found;
    switch (index.column()) {
    case codeColumn:
        return product.code();
    case nameColumn:
        return product.name();
    case priceColumn:
        return QStringLiteral("R$ ") + toBrazilianMoney(product.price());
    case stockColumn:
        return shortestRealText(product.stock());
    case unitColumn:
        return product.unit();
    }
    return {};
}

QVariant
ManagementProductModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // Keyed by position, so the order must match Column and the 6 of columnCount.
    static const char *const keys[] = {"products_column_code",  "products_column_name",
                                       "products_column_price", "products_column_stock",
                                       "products_column_unit",  "products_column_actions"};
    if (section < 0 || section >= 6)
        return {};
    return AppLocalizations::textOrFallback(m_texts, QString::fromLatin1(keys[section]));
}

} // namespace pellacorda
