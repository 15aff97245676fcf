#pragma once

#include "core/utils/change_notifier.h"
#include "core/utils/clock.h"
#include "features/issuer/domain/company_lookup.h"
#include "features/issuer/domain/issuer.h"

#include <QHash>
#include <QList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace pellacorda {

class IssuerRepositoryMultiBranchExtension;
class OperatorSessionProvider;

// The company data the screens show: the active issuer and the stored branches, each completed
// with the certificate expiry of the backend's last copy. Saving, switching the branch and the
// company lookup are for administrators; a refused permission changes nothing. Overlapping calls
// are not serialised: the last one to finish sets the fields.
class IssuerProvider : public ChangeNotifier
{
    Q_OBJECT
public:
    inline static const QString branchNotFoundText =
        QStringLiteral("Filial selecionada não encontrada.");

    // The session and the store are borrowed and outlive the provider.
    IssuerProvider(OperatorSessionProvider &operatorSession,
                   std::unique_ptr<CompanyLookup> companyLookup,
                   IssuerRepositoryMultiBranchExtension &repository,
                   Clock clock = systemClock(),
                   QObject *parent = nullptr);

    const std::optional<Issuer> &activeIssuer() const { return m_activeIssuer; }
    QList<Issuer> availableBranches() const { return m_branches; }
    bool isLoading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }

    // Failures end in `error`, never in the caller.
    QCoro::Task<> load();
    // False with `error` set when the issuer is refused or cannot be stored. `silent` stores it
    // without touching the fields or notifying, unless it fails.
    QCoro::Task<bool> saveOrUpdateIssuer(Issuer issuer, bool silent = false);
    // Refused (StateError) while a cash session is open, a sale is in progress or work is running,
    // and for an unknown branch.
    QCoro::Task<Issuer>
    selectBranch(QString branchId, bool hasSaleInProgress, bool isBusy, bool hasOpenCashSession);
    // The backend's branches, stored with `preferredId` (else the current branch) kept active. An
    // empty list changes nothing.
    QCoro::Task<> setBranchesFromCloud(QList<Issuer> branches,
                                       std::optional<QString> preferredId = std::nullopt);
    // The backend's fiscal snapshot of one branch.
    QCoro::Task<> updateIssuerCloudFiscalSnapshot(Issuer issuer);
    // Forgets every local issuer, before another account's data is taken over.
    QCoro::Task<> clearLocalIssuers();
    // CompanyLookupFailure when the CNPJ is not valid (nothing is asked) or the lookup fails.
    QCoro::Task<PublicCompanyData> lookupCompany(QString cnpj);

private:
    Issuer enriched(const Issuer &issuer) const;
    std::optional<Issuer> enriched(const std::optional<Issuer> &issuer) const;
    QList<Issuer> enriched(const QList<Issuer> &issuers) const;
    // The active issuer and the branches read again; an empty store leaves `fallback`.
    void refresh(const QList<Issuer> &fallback);
    void requireAdministration() const;

    OperatorSessionProvider &m_operatorSession;
    std::unique_ptr<CompanyLookup> m_companyLookup;
    IssuerRepositoryMultiBranchExtension &m_repository;
    Clock m_clock;
    std::optional<Issuer> m_activeIssuer;
    QList<Issuer> m_branches;
    QHash<QString, Issuer> m_cloudCache;
    bool m_loading = false;
    std::optional<QString> m_error;
};

} // namespace pellacorda
