#pragma once

#include "core/network/http_exchange.h"
#include "features/sync/domain/branch_directory.h"
#include "features/sync/domain/sync_remote_data_source.h"
#include "features/sync/infrastructure/backend_payment_methods.h"

#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <chrono>

namespace pellacorda {

class AuthenticatedHttpClient;
class FileExchangePort;

// The sync's client of the backend's REST API. What every request relies on:
// - Base address: the session's base URL through `sanitizeUrl`; paths are appended to it.
// - Authentication: POST "/api/token/" with `email` and `password` gives `access` and `refresh`;
//   every other request carries "Authorization: Bearer <access>"; POST "/api/token/refresh/"
//   with `refresh` gives a new `access`; a 401 means the access token is no longer accepted
//   (the shared client renews it once and repeats the request).
// - Branch scope: the query key `branch_owner` with the active branch's id.
// - Bodies are JSON; list answers are an array or an object whose `results` is the array; the
//   product list is paged with the query `end_count` and the answer's `next`.
// - Statuses: 200 and 201 success, 400 and 422 refusal, 401 session no longer valid, 404 absent.
// - Paths: "/api/token/", "/api/v1/users/", "/api/v1/branches/", "/api/v1/payment-methods/",
//   "/api/v1/clients/", "/api/v1/products/" (with "units/" and "categories/"), "/api/v1/sales/".
// The backend must store a sale once per `external_id`: a sale whose answer was lost is sent
// again.
//
// Every request goes through the shared client and is bounded by the time limit as a whole; the
// only state is the payment-method table learned at the last login.
class HttpSyncRemoteDataSource : public SyncRemoteDataSource,
                                 public MultiBranchSyncRemoteDataSource,
                                 public BranchDirectory
{
public:
    static constexpr std::chrono::milliseconds defaultTimeout{8000};
    // Creating or updating a branch makes the backend do more than one write.
    static constexpr std::chrono::milliseconds defaultBranchWriteTimeout{20000};
    // Certificates above this size are refused before any request.
    static constexpr qsizetype maxCertificateBytes = 25000;
    // Product pages read per call, and the products asked for per page.
    static constexpr int maxProductPages = 20;
    static constexpr int productPageSize = 200;

    // `client` and `files` are borrowed and outlive the source.
    HttpSyncRemoteDataSource(
        AuthenticatedHttpClient &client,
        const FileExchangePort &files,
        std::chrono::milliseconds timeout = defaultTimeout,
        std::chrono::milliseconds branchWriteTimeout = defaultBranchWriteTimeout);

    // The canonical base address (`normalizeBaseUrl`).
    static QString sanitizeUrl(const QString &baseUrl);
    // The body as UTF-8, or as its declared character set when it is not valid UTF-8.
    static QString decodeBody(const HttpResponse &response);
    // A JSON list as it is, an object's `results` list; anything else an empty list.
    static nlohmann::ordered_json extractJsonList(const QString &text);

    // The learned table, or the built-in one while no login has read the backend's.
    PaymentMethodIds paymentMethodIds() const;

    // Login, profile (access type, the salesperson's branch), the first active branch when the
    // profile names none, and the payment-method ids. Only the login itself can fail: 401
    // "ERROR_AUTH_INVALID_CREDENTIALS", another status "ERROR_SERVER_COMMUNICATION", an answer
    // without an access token "ERROR_CONNECTION".
    QCoro::Task<AuthCredentials>
    fetchCredentials(QString email, QString password, QString baseUrl) override;
    QCoro::Task<QList<Customer>> fetchCustomers(QString baseUrl) override;
    QCoro::Task<QMap<QString, QString>> ensureCustomersOnWeb(QString baseUrl,
                                                             std::optional<QString> branchOwnerId,
                                                             QList<Customer> customers,
                                                             QString accessToken) override;
    // A product whose fiscal fields the backend would refuse is not sent; units and categories
    // the backend lacks are created once per call; a refused product is skipped and stays
    // pending. A product is created only after the backend's catalog, read once per call, shows
    // none of its barcode (or its code, without a barcode): an earlier creation whose answer was
    // lost is updated instead. A 5xx answer fails the call (SyncServerFailure).
    QCoro::Task<ProductUpload> pushProducts(QString baseUrl,
                                            std::optional<QString> branchOwnerId,
                                            QList<Product> products,
                                            QString accessToken) override;
    // Follows `next` only on the base URL's origin, for at most `maxProductPages` pages.
    QCoro::Task<QList<Product>> fetchProducts(QString baseUrl) override;
    // One request per sale; the list is refused whole before any request when one sale cannot
    // be uploaded; the first refused sale ends the call (a SyncServerFailure when the server
    // failed).
    QCoro::Task<int>
    pushSales(QString baseUrl, std::optional<QString> branchOwnerId, QList<Sale> sales) override;
    // The branches of "/api/v1/branches/" (switched-off ones, status 2, left out), asking
    // "/api/v1/users/get-active-branch/", "/branches/" and then the profile's salesperson branch
    // only while an address answers 404. None when the answer could not be read; raises when the
    // backend did not answer (BackendRequests::isUnanswered).
    QCoro::Task<std::optional<QList<Issuer>>> fetchBranches(QString baseUrl,
                                                            QString accessToken) override;

    // Branches: "/api/v1/branches/" (POST create, PUT "<id>/", PUT "<id>/active/"), the location
    // ids the backend needs ("/api/v1/state-location/", "/api/v1/city-location/"), and for a new
    // branch its default units and category. Salespersons: "/api/v1/salespersons/" with
    // "/salespersons/" as the older address. Certificates: "/api/v1/certificates/".
    QCoro::Task<std::optional<Issuer>>
    createRemoteBranch(QString baseUrl, Issuer issuer, QString accessToken) override;
    QCoro::Task<std::optional<Issuer>>
    updateRemoteBranch(QString baseUrl, Issuer issuer, QString accessToken) override;
    QCoro::Task<bool>
    activateRemoteBranch(QString baseUrl, QString branchId, QString accessToken) override;
    QCoro::Task<QList<SalespersonAccount>>
    fetchSalespersons(QString baseUrl, QString branchOwnerId, QString accessToken) override;
    QCoro::Task<SalespersonAccount> createSalesperson(QString baseUrl,
                                                      QString branchOwnerId,
                                                      QString cpf,
                                                      QString email,
                                                      QString name,
                                                      QString password,
                                                      QString phone,
                                                      QString accessToken) override;
    QCoro::Task<SalespersonAccount> updateSalesperson(QString baseUrl,
                                                      QString branchOwnerId,
                                                      QString cpf,
                                                      QString email,
                                                      QString name,
                                                      std::optional<QString> password,
                                                      QString phone,
                                                      QString salespersonId,
                                                      QString accessToken) override;
    QCoro::Task<bool> deactivateSalesperson(QString baseUrl,
                                            QString branchOwnerId,
                                            QString salespersonId,
                                            QString accessToken) override;
    // The bytes and the password travel only in the request's parts.
    QCoro::Task<DigitalCertificateInfo> uploadDigitalCertificate(QString baseUrl,
                                                                 QString branchOwnerId,
                                                                 QByteArray certificate,
                                                                 QString fileName,
                                                                 QString password,
                                                                 QString accessToken) override;
    QCoro::Task<std::optional<DigitalCertificateInfo>>
    fetchDigitalCertificate(QString baseUrl, QString branchOwnerId, QString accessToken) override;

    // The backend's explanation of a refusal: the first text found under its usual error members,
    // else anywhere in the object ("name: ..." for a field's own message).
    static std::optional<QString> extractBranchErrorMessage(const QByteArray &body);
    // Trimmed, lower case, without accents, each run of white space one blank.
    static QString stripAccents(const QString &text);

private:
    // One exchange through the shared client within `timeout`; transport failures pass on.
    QCoro::Task<HttpResponse> exchange(HttpRequest request);
    // The issuer with what the backend needs of a Brazilian branch: a state registry and the
    // location ids of its state and city.
    QCoro::Task<Issuer>
    prepareIssuerForRemoteBranch(const QString &base, Issuer issuer, const QString &token);
    QCoro::Task<std::optional<QString>> findCityLocation(const QString &base,
                                                         const QString &city,
                                                         const QString &ufCode,
                                                         const QString &token);
    QCoro::Task<>
    seedDefaultBranchResources(const QString &branchId, const QString &base, const QString &token);
    // Sends through the shared client within the time limit; running out of it is
    // "ERROR_TIMEOUT", every other failure passes on.
    QCoro::Task<HttpResponse>
    send(QByteArray method, QUrl url, HttpHeaders headers, QByteArray body = {});
    // One branch address: none for a failed exchange that says nothing; raises when the backend
    // did not answer, a server failure included.
    QCoro::Task<std::optional<HttpResponse>> askBranchRoute(QUrl url, HttpHeaders headers);
    // The login's best-effort steps, filling in what they learn; they raise only when the backend
    // did not answer.
    QCoro::Task<> readProfile(const QString &base, AuthCredentials &credentials);
    QCoro::Task<> readBranchAndPaymentMethods(const QString &base, AuthCredentials &credentials);
    QCoro::Task<QMap<QString, QString>>
    fetchNameTable(const QUrl &url, const HttpHeaders &headers, bool units);
    QCoro::Task<std::optional<QString>>
    createNamed(const QUrl &url, const HttpHeaders &headers, const QString &name);
    QString resolvePaymentMethodId(PaymentMethod method) const;
    // The catalog's pages from the first, whose query `firstPage` starts (the page size added).
    QCoro::Task<QList<Product>> readCatalog(QString base, QUrlQuery firstPage, HttpHeaders headers);

    AuthenticatedHttpClient &m_client;
    const FileExchangePort &m_files;
    std::chrono::milliseconds m_timeout;
    std::chrono::milliseconds m_branchWriteTimeout;
    std::optional<PaymentMethodIds> m_paymentMethodIds;
};

} // namespace pellacorda
