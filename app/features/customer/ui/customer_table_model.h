#pragma once

#include "features/customer/domain/customer.h"

#include <QAbstractTableModel>
#include <QList>

namespace pellacorda {

// The customer list of the management screen: one row per customer, identified by its id.
// Columns: Cliente, Documento, Cidade / Bairro, Contato, Ações. A two-line cell gives its first
// line as the display text and its second under `secondLineRole`.
class CustomerTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { clientColumn, documentColumn, placeColumn, contactColumn, actionsColumn };
    enum Role {
        secondLineRole = Qt::UserRole + 1,
        badgesRole, // QStringList: the type badge, then "Inativo" for an inactive customer
        idRole,
    };

    using QAbstractTableModel::QAbstractTableModel;

    void setCustomers(QList<Customer> customers);
    const Customer &customerAt(int row) const { return m_customers.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<Customer> m_customers;
};

// "Rural", "PJ" or "PF": the stored type, else by the document's length.
QString customerTypeBadge(const Customer &customer);

} // namespace pellacorda
