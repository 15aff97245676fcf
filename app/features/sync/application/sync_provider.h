#pragma once

#include "core/utils/change_notifier.h"
#include "core/utils/clock.h"
#include "features/auth/domain/salesperson_account.h"
#include "features/catalog/domain/product.h"
#include "features/customer/domain/customer.h"
#include "features/issuer/domain/digital_certificate_info.h"
#include "features/issuer/domain/issuer.h"
#include "features/pdv/domain/cloud_connecting_gate.h"
#include "features/pdv/domain/sale.h"
#include "features/sync/domain/sync_config.h"
#include "features/sync/domain/sync_result.h"
#include "features/sync/domain/sync_status_state.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

namespace pellacorda {

struct AuthCredentials;
class AccountBackend;
class AuthRepository;
class BranchDirectory;
class CatalogRepository;
class CustomerRepository;
class IssuerProvider;
class FileExchangePort;
enum class SalesExportFormat;
class IssuerRepositoryMultiBranchExtension;
class MultiBranchSyncRemoteDataSource;
class OperatorSessionProvider;
class SaleRepository;
class SalesHistoryReader;
class SyncRemoteDataSource;
class SyncSessionStore;

// What the sync borrows from the rest of the program; everything outlives the provider.
struct SyncProviderDependencies
{
    OperatorSessionProvider &operatorSession;
    AccountBackend &auth;
    AuthRepository &accounts;
    CatalogRepository &catalog;
    CustomerRepository &customers;
    IssuerRepositoryMultiBranchExtension &issuers;
    SyncRemoteDataSource &remote;
    MultiBranchSyncRemoteDataSource &multiBranch;
    BranchDirectory &branches;
    SaleRepository &sales;
    SalesHistoryReader &salesHistory; // the exports' pages, read on a worker
    SyncSessionStore &sessionStore;
    const FileExchangePort &files;
    // Receives every configuration that changes the session or the base URL.
    std::function<void(const SyncConfig &)> onConfigChanged;
    QString defaultBaseUrl;
    Clock clock = systemClock();
    std::chrono::milliseconds autoSyncInterval = std::chrono::seconds(120);
};

// The cloud sync's state: the session with the backend, one sync run at a time, the counters of
// sales still waiting, and the background runs (after each sale, on a timer while a session
// exists). Everything runs on the UI thread; the program keeps working offline, a failed run only
// leaves its text and the sales stay pending for the next one.
class SyncProvider : public ChangeNotifier, public CloudConnectingGate
{
    Q_OBJECT
public:
    inline static const QString runInProgressText =
        QStringLiteral("Sincronização em andamento; nova tentativa agendada.");
    inline static const QString remoteSyncBlockedText = QStringLiteral(
        "Sincronização bloqueada após substituição da base local. Reconcilie o catálogo da nuvem "
        "antes de reativar a sincronização.");
    inline static const QString offlineText = QStringLiteral(
        "Sem conexão com a internet. Suas vendas estão salvas neste computador e serão enviadas "
        "automaticamente quando a conexão voltar.");
    inline static const QString saleNotConfirmedText =
        QStringLiteral("Servidor não confirmou a venda; envio permanece pendente.");
    // Downloaded products written per transaction.
    static constexpr qsizetype catalogWritePage = 200;

    inline static const QString adminOnlyConfigText =
        QStringLiteral("Configuração permitida somente a administradores.");

    explicit SyncProvider(SyncProviderDependencies dependencies, QObject *parent = nullptr);

    const SyncConfig &config() const { return m_config; }
    SyncStatusState status() const { return m_status; }
    const std::optional<QString> &progressMessage() const { return m_progressMessage; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    const std::optional<SyncResult> &lastResult() const { return m_lastResult; }
    int pendingSalesCount() const { return m_pendingSalesCount; }
    int paymentMappingPendingCount() const { return m_paymentMappingPendingCount; }
    int surchargePendingCount() const { return m_surchargePendingCount; }
    int cancellationPendingCount() const { return m_cancellationPendingCount; }
    int pendingAccountsCount() const { return m_pendingAccountsCount; }
    const std::optional<QString> &connectedEmail() const { return m_connectedEmail; }
    const std::optional<QString> &lastLoginEmail() const { return m_lastLoginEmail; }
    QList<Issuer> availableBranches() const { return m_availableBranches; }
    QList<SalespersonAccount> salespersons() const { return m_salespersons; }
    bool isRestoringSession() const { return m_restoringSession; }
    bool isAutoSyncActive() const { return m_autoSyncTimer.isActive(); }

    // Awaited after a restored session is in place (reloads what depends on the branch).
    std::function<QCoro::Task<>()> onSessionRestored;
    // Told of each product a run gave the backend's id, so that what is kept outside the
    // database under the old id follows it. A failure is only logged.
    std::function<void(const QString &oldId, const QString &newId)> onProductRekeyed;
    // Told at once when the sync changed the stored issuers (the local company became a backend
    // branch, the backend's branches were adopted), so that the next sale reads the new ones.
    std::function<void()> onIssuersChanged;

    bool canSyncWithCloud() const { return m_config.canSyncWithCloud(); }
    // The point of sale holds the checkout while this is true: while the sign-in or the restore
    // binds the session, and while a run writes what a sale is stored with. A run waiting on the
    // network holds nothing.
    bool isConnecting() const override;
    const ChangeNotifier &changes() const override { return *this; }
    std::optional<QString> paymentMappingWarning() const;

    // One sync run. A refused permission raises OperatorFailure; every other failure ends in the
    // result.
    QCoro::Task<SyncResult> syncAll(bool allowOperator = false, bool isLoginBootstrap = false);
    // Returns at once; requests made while a run goes on cause exactly one more run.
    void requestBackgroundSync();
    void startAutoSync();
    void stopAutoSync();
    // Never fails.
    QCoro::Task<> refreshPendingSalesCount();
    void dispose();

    // Administrators only (OperatorFailure). The products of the text, written in one go (local
    // pending edits win); nothing is written unless the whole text reads. Answers how many.
    QCoro::Task<int> importCatalogFromJson(QString text);
    // Every stored sale, newest first, as CSV or as JSON text.
    QCoro::Task<QString> exportSalesToCsv();
    QCoro::Task<QString> exportSalesToJson();

    // Never throws: a failure leaves its text in `lastError` and answers false.
    QCoro::Task<bool> authenticateApi(QString email, QString password);
    // Never throws; a blank e-mail restores nothing.
    QCoro::Task<bool> tryRestoreSession(QString email);
    void clearSession(bool expired = true);
    void updateAccessToken(const QString &token);
    // Administrators only (OperatorFailure). The address is kept in its canonical form; plain
    // HTTP to another computer is refused (HttpTransportError), and a change of server ends the
    // session first, so that its tokens never reach the new one.
    void updateConfig(const QString &baseUrl);

    // The branch side of the session. Every call asks the operator session for administration
    // first (OperatorFailure) and changes nothing when it is refused.
    inline static const QString mirrorConflictText =
        QStringLiteral("Este e-mail já pertence a outra conta deste terminal.");
    inline static const QString deactivationRefusedText =
        QStringLiteral("Não foi possível desativar o vendedor no servidor.");

    // Makes the local issuer a branch of the account, sends its local edit, or adopts the
    // account's branches. Never raises but for the permission: false with `lastError` telling why.
    QCoro::Task<bool> syncIssuerWithCloud();
    // The backend's branches when they can be read, else the stored ones.
    QCoro::Task<QList<Issuer>> refreshBranches(IssuerProvider *issuers = nullptr);
    // Switches this terminal to the branch, locally first; StateError when refused.
    QCoro::Task<Issuer> selectActiveBranch(QString branchId,
                                           bool hasSaleInProgress,
                                           bool isBusy,
                                           bool hasOpenCashSession,
                                           IssuerProvider *issuers = nullptr);
    QCoro::Task<QList<SalespersonAccount>>
    fetchBranchSalespersons(std::optional<QString> branchOwnerId = std::nullopt);
    // Created on the backend (or only here without a session) and mirrored as a local account, so
    // the salesperson signs in here offline. Raise with a Portuguese message.
    QCoro::Task<SalespersonAccount> createBranchSalesperson(QString branchOwnerId,
                                                            QString cpf,
                                                            QString email,
                                                            QString name,
                                                            QString password,
                                                            QString phone);
    QCoro::Task<SalespersonAccount> updateBranchSalesperson(QString branchOwnerId,
                                                            QString cpf,
                                                            QString email,
                                                            QString name,
                                                            std::optional<QString> password,
                                                            QString phone,
                                                            QString salespersonId);
    // Raises `deactivationRefusedText` when the backend did not accept; otherwise the local
    // account goes too.
    QCoro::Task<bool> deactivateBranchSalesperson(QString branchOwnerId, QString salespersonId);
    // Raise ERROR_ codes.
    QCoro::Task<DigitalCertificateInfo>
    uploadDigitalCertificate(QByteArray certificate, QString fileName, QString password);
    QCoro::Task<std::optional<DigitalCertificateInfo>> fetchDigitalCertificate();

private:
    // Held while the sync changes what a sale is written with (the session's account, the
    // issuer's id and the sales under it, the active branch).
    class IdentityWrite
    {
    public:
        explicit IdentityWrite(int &writes) : m_writes(writes) { ++m_writes; }
        ~IdentityWrite() { --m_writes; }
        IdentityWrite(const IdentityWrite &) = delete;
        IdentityWrite &operator=(const IdentityWrite &) = delete;

    private:
        int &m_writes;
    };

    // Every stored sale as the format's text, read and written on a worker a page at a time.
    QCoro::Task<QString> exportSales(SalesExportFormat format);

    // `syncIssuerWithCloud` without the permission check.
    QCoro::Task<bool> syncIssuer();
    // The sync run's issuer step: as `syncIssuer`, but a backend that does not answer raises
    // (BackendRequests::isUnanswered), which ends the run.
    QCoro::Task<bool> followBackendIssuer();
    // The local company is now the backend's `created` branch: its id, its pending sales, the
    // branch list and the session follow, in one step with nothing awaited.
    void becomeBackendBranch(const QString &localId, const Issuer &created);
    void issuersChanged();
    QCoro::Task<bool> adoptBackendBranches(const QString &token);
    // The owner named by the caller, else the session's branch; empty when neither is known.
    QString ownerOr(const std::optional<QString> &given) const;
    // The branch owner once an issuer not yet on the backend was sent; none when nothing ran.
    QCoro::Task<std::optional<QString>> ownerAfterIssuerSync();
    // Refuses an e-mail that belongs to another local account than the salesperson's own mirror.
    void requireMirrorFree(const QString &email, const std::optional<QString> &salespersonId);
    void writeMirror(const SalespersonAccount &salesperson,
                     const QString &password,
                     const QString &owner);
    void writeSessionSnapshot(const QString &email);
    QCoro::Task<SyncResult> runSteps();
    QCoro::Task<> syncPendingAccounts();
    QCoro::Task<QMap<QString, QString>> uploadProducts();
    QCoro::Task<> downloadCatalog();
    // None when the backend's list could not be read.
    QCoro::Task<std::optional<QList<Customer>>> downloadCustomers();
    QCoro::Task<> uploadSales(const QMap<QString, QString> &productIds,
                              const std::optional<QList<Customer>> &backendCustomers);
    // Local customer id → backend id for the customers of the sales; a customer that cannot be
    // matched or created is left out and named in the run's waiting list.
    QCoro::Task<QMap<QString, QString>>
    matchSaleCustomers(const QList<Sale> &sales,
                       const std::optional<QList<Customer>> &backendCustomers);
    // Writes the downloaded products; a product that the store refuses waits, the others are
    // written.
    void storeCatalog(const QList<Product> &products);
    // The downloaded products left to write, after each new one was linked to the local product
    // of its barcode; a backend product repeating a barcode is left out.
    QList<Product> linkCatalogToLocal(const QList<Product> &products);
    void holdBack(const QString &what, const QString &why);
    QCoro::Task<> flushBackgroundSync();
    // The owner id bound after storing the login's branches (none keeps the previous one).
    QCoro::Task<std::optional<QString>> bindLoginBranches(const AuthCredentials &credentials);
    void productRekeyed(const QString &oldId, const QString &newId);
    void setProgress(const QString &message);
    SyncResult endRun(SyncResult result);
    void setConfig(SyncConfig config);
    void notify();

    SyncProviderDependencies m_deps;
    SyncConfig m_config;
    SyncStatusState m_status = SyncStatusState::idle;
    std::optional<QString> m_progressMessage;
    std::optional<QString> m_lastError;
    std::optional<SyncResult> m_lastResult;
    int m_pendingSalesCount = 0;
    int m_paymentMappingPendingCount = 0;
    int m_surchargePendingCount = 0;
    int m_cancellationPendingCount = 0;
    int m_pendingAccountsCount = 0;
    int m_pendingCountRequests = 0;
    std::optional<QString> m_connectedEmail;
    std::optional<QString> m_lastLoginEmail;
    QList<Issuer> m_availableBranches;
    QList<SalespersonAccount> m_salespersons;
    bool m_restoringSession = false;
    bool m_signingIn = false;
    int m_identityWrites = 0;
    // What the running run held back, and the products and customers among it (local ids) that
    // its sales need.
    QStringList m_waiting;
    QSet<QString> m_heldProducts;
    QSet<QString> m_heldCustomers;

    bool m_syncRequested = false;
    bool m_backgroundSyncRunning = false;
    bool m_disposed = false;
    QTimer m_autoSyncTimer;
};

} // namespace pellacorda
