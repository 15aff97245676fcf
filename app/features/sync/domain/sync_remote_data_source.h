#pragma once

#include "features/catalog/domain/product.h"
#include "features/customer/domain/customer.h"
#include "features/pdv/domain/sale.h"
#include "features/sync/domain/auth_credentials.h"

#include <QList>
#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace pellacorda {

// The backend operations of a sync run. Failures are SyncErrors carrying ERROR_ codes, state
// errors carrying sentences, or the transport's and the token renewal's own failures.
class SyncRemoteDataSource
{
public:
    virtual ~SyncRemoteDataSource() = default;

    virtual QCoro::Task<AuthCredentials>
    fetchCredentials(QString email, QString password, QString baseUrl) = 0;
    virtual QCoro::Task<QList<Customer>> fetchCustomers(QString baseUrl) = 0;
    // Local product id → backend product id, for the products the backend accepted.
    virtual QCoro::Task<QMap<QString, QString>> pushProducts(QString baseUrl,
                                                             std::optional<QString> branchOwnerId,
                                                             QList<Product> products,
                                                             QString accessToken) = 0;
    // At most one product per id.
    virtual QCoro::Task<QList<Product>> fetchProducts(QString baseUrl) = 0;
    // How many sales the backend accepted.
    virtual QCoro::Task<int>
    pushSales(QString baseUrl, std::optional<QString> branchOwnerId, QList<Sale> sales) = 0;
};

// The calls that match the shop's data with a branch's on the backend.
class MultiBranchSyncRemoteDataSource
{
public:
    virtual ~MultiBranchSyncRemoteDataSource() = default;

    // Local customer id → backend customer id; customers left unmapped have no entry.
    virtual QCoro::Task<QMap<QString, QString>>
    ensureCustomersOnWeb(QString baseUrl,
                         std::optional<QString> branchOwnerId,
                         QList<Customer> customers,
                         QString accessToken) = 0;
};

} // namespace pellacorda
