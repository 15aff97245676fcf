#pragma once

#include "features/auth/domain/salesperson_account.h"
#include "features/catalog/domain/product.h"
#include "features/customer/domain/customer.h"
#include "features/issuer/domain/digital_certificate_info.h"
#include "features/issuer/domain/issuer.h"
#include "features/pdv/domain/sale.h"
#include "features/sync/domain/auth_credentials.h"

#include <QList>
#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace pellacorda {

// What an upload of products came to.
struct ProductUpload
{
    // Local product id → backend product id, for the products the backend holds now.
    QMap<QString, QString> backendIds;
    // Local product id → why the product waits: the backend refused it, or it cannot be sent.
    QMap<QString, QString> refusals;
};

// The backend operations of a sync run. Failures are SyncErrors carrying ERROR_ codes, state
// errors carrying sentences, or the transport's and the token renewal's own failures.
class SyncRemoteDataSource
{
public:
    virtual ~SyncRemoteDataSource() = default;

    virtual QCoro::Task<AuthCredentials>
    fetchCredentials(QString email, QString password, QString baseUrl) = 0;
    virtual QCoro::Task<QList<Customer>> fetchCustomers(QString baseUrl) = 0;
    virtual QCoro::Task<ProductUpload> pushProducts(QString baseUrl,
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

    // Local customer id → backend customer id; customers left unmapped have no entry. Nothing is
    // created while the backend's list cannot be read: an earlier creation whose answer was lost
    // may be there.
    virtual QCoro::Task<QMap<QString, QString>>
    ensureCustomersOnWeb(QString baseUrl,
                         std::optional<QString> branchOwnerId,
                         QList<Customer> customers,
                         QString accessToken) = 0;

    // The issuer created as a branch of the account, or none when the exchange broke; a refusal
    // or a time-out raises BranchSyncException. A backend that stops answering while the
    // branch's locations are looked up raises its transport failure.
    virtual QCoro::Task<std::optional<Issuer>>
    createRemoteBranch(QString baseUrl, Issuer issuer, QString accessToken) = 0;
    // The branch as the backend stored it; none when it did not. Raises only when the backend
    // did not answer (no connection, the time limit).
    virtual QCoro::Task<std::optional<Issuer>>
    updateRemoteBranch(QString baseUrl, Issuer issuer, QString accessToken) = 0;
    // Makes the branch the account's active one; false when no address accepted.
    virtual QCoro::Task<bool>
    activateRemoteBranch(QString baseUrl, QString branchId, QString accessToken) = 0;

    // Never raises: an empty list when no address answered.
    virtual QCoro::Task<QList<SalespersonAccount>>
    fetchSalespersons(QString baseUrl, QString branchOwnerId, QString accessToken) = 0;
    // Raise with one Portuguese message.
    virtual QCoro::Task<SalespersonAccount> createSalesperson(QString baseUrl,
                                                              QString branchOwnerId,
                                                              QString cpf,
                                                              QString email,
                                                              QString name,
                                                              QString password,
                                                              QString phone,
                                                              QString accessToken) = 0;
    virtual QCoro::Task<SalespersonAccount> updateSalesperson(QString baseUrl,
                                                              QString branchOwnerId,
                                                              QString cpf,
                                                              QString email,
                                                              QString name,
                                                              std::optional<QString> password,
                                                              QString phone,
                                                              QString salespersonId,
                                                              QString accessToken) = 0;
    // True when an address accepted; never raises.
    virtual QCoro::Task<bool> deactivateSalesperson(QString baseUrl,
                                                    QString branchOwnerId,
                                                    QString salespersonId,
                                                    QString accessToken) = 0;

    // Raises an ERROR_ code.
    virtual QCoro::Task<DigitalCertificateInfo> uploadDigitalCertificate(QString baseUrl,
                                                                         QString branchOwnerId,
                                                                         QByteArray certificate,
                                                                         QString fileName,
                                                                         QString password,
                                                                         QString accessToken) = 0;
    // None when no address gave a summary; never raises.
    virtual QCoro::Task<std::optional<DigitalCertificateInfo>>
    fetchDigitalCertificate(QString baseUrl, QString branchOwnerId, QString accessToken) = 0;
};

} // namespace pellacorda
