#pragma once

#include "features/catalog/ui/product_list_model.h"

namespace pellacorda {

class AppLocalizations;

// The product management table: code, name, price, stock, unit and the edit action.
class ManagementProductModel : public ProductListModel
{
    Q_OBJECT
public:
    enum Column { codeColumn, nameColumn, priceColumn, stockColumn, unitColumn, actionsColumn };

    explicit ManagementProductModel(const AppLocalizations *texts, QObject *parent = nullptr);

    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const AppLocalizations *m_texts;
};

} // namespace pellacorda
