/*
 * Keeps the active issuer and the branch list in step with the store and tells listeners when they
 * change. Most reads pass through enriched, which fills a missing certificate expiry from
 * m_cloudCache, the last copies the backend sent. Methods that change the store do so first, then
 * read it again into the fields and notify. Load and save turn exceptions into m_error, while the
 * other operations let them reach the awaiting caller. Permission checks come before anything is
 * touched.
 */
#include "features/issuer/application/issuer_provider.h"

#include "core/formatters/brazilian_document.h"
#include "core/formatters/brazilian_phone.h"
#include "features/auth/application/operator_session_provider.h"
#include "features/issuer/domain/branch_switch.h"
#include "features/issuer/domain/issuer_repository.h"

namespace pellacorda {
namespace {

// The bare sentence of the program's own failures, the library's text for any other.
QString failureText(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const PellacordaError *>(&error))
        return own->message();
    return QString::fromUtf8(error.what());
}

bool isBlank(const std::optional<QString> &text)
{
    return !text || text->trimmed().isEmpty();
}

// Brazilian issuers need a valid CPF or CNPJ; every issuer a valid phone when it gives one.
void checkIssuer(const Issuer &issuer)
{
    // The country decides twice: a foreign issuer skips the document check altogether, and its
    // phone is judged by the international rule alone.
    const bool brazil = issuer.isBrazil();
    if (brazil) {
        if (const std::optional<QString> message = BrazilianDocument::validationMessage(
                issuer.document, issuer.personType == IssuerPersonType::pj, true))
            throw ArgumentError(*message);
    }
    if (!isBlank(issuer.phoneNumber) && !InternationalPhone::isValid(*issuer.phoneNumber, brazil))
        throw ArgumentError(brazil ? QStringLiteral("Telefone deve conter 10 ou 11 números com DDD "
                                                    "(ou formato internacional +código).")
                                   : QStringLiteral("Informe um telefone válido."));
}

} // namespace

IssuerProvider::IssuerProvider(OperatorSessionProvider &operatorSession,
                               std::unique_ptr<CompanyLookup> companyLookup,
                               IssuerRepositoryMultiBranchExtension &repository,
                               Clock clock,
                               QObject *parent)
    : ChangeNotifier(parent)
    , m_operatorSession(operatorSession)
    , m_companyLookup(std::move(companyLookup))
    , m_repository(repository)
    , m_clock(std::move(clock))
{
}

void IssuerProvider::requireAdministration() const
{
    m_operatorSession.requirePermission(OperatorPermission::administration);
}

// The stored expiry wins; the cache only fills a gap. A branch stored without one and cached with
// "2026-12-31" shows that date, on a copy, so nothing is written back to the store.
Issuer IssuerProvider::enriched(const Issuer &issuer) const
{
    const auto cached = m_cloudCache.constFind(issuer.id);
    if (cached == m_cloudCache.cend() || issuer.certificateExpiryDate)
        return issuer;
    Issuer completed = issuer;
    completed.certificateExpiryDate = cached->certificateExpiryDate;
    return completed;
}

std::optional<Issuer> IssuerProvider::enriched(const std::optional<Issuer> &issuer) const
{
    return issuer ? std::optional(enriched(*issuer)) : std::nullopt;
}

QList<Issuer> IssuerProvider::enriched(const QList<Issuer> &issuers) const
{
    QList<Issuer> completed;
    completed.reserve(issuers.size());
    for (const Issuer &issuer : issuers)
        completed.append(enriched(issuer));
    return completed;
}

void IssuerProvider::refresh(const QList<Issuer> &fallback)
{
    m_activeIssuer = enriched(m_repository.getActiveIssuer());
    const QList<Issuer> stored = m_repository.getAllIssuers();
    m_branches = enriched(stored.isEmpty() ? fallback : stored);
}

QCoro::Task<> IssuerProvider::load()
{
    m_loading = true;
    m_error.reset();
    notifyListeners();
    try {
        // The empty fallback means that an empty store gives no branches here; the next lines then
        // show an active issuer as the single branch.
        refresh({});
        if (m_branches.isEmpty() && m_activeIssuer)
            m_branches = {*m_activeIssuer};
    } catch (const std::exception &error) {
        m_error = QStringLiteral("Erro ao carregar emitente: ") + failureText(error);
    }
    m_loading = false;
    notifyListeners();
    co_return;
}

QCoro::Task<bool> IssuerProvider::saveOrUpdateIssuer(Issuer issuer, bool silent)
{
    // Stands outside the try block on purpose of effect: a refused permission reaches the caller
    // as an exception and leaves the flags alone, whereas failures further down become false and
    // m_error.
    requireAdministration();
    m_loading = true;
    m_error.reset();
    if (!silent)
        notifyListeners();
    try {
        checkIssuer(issuer);
        const bool brazil = issuer.isBrazil();
        // The sync status is judged by the stored row, not by the issuer handed in. An issuer with
        // another id, or one whose stored status is neither synced nor pendingUpdate, keeps the
        // status the caller gave it.
        const std::optional<Issuer> stored = m_repository.getActiveIssuer();
        // A branch the backend knows is sent again once it changed here.
        if (stored && stored->id == issuer.id &&
            (stored->syncStatus == IssuerSyncStatus::synced ||
             stored->syncStatus == IssuerSyncStatus::pendingUpdate))
            issuer.syncStatus = IssuerSyncStatus::pendingUpdate;
        issuer.document =
            brazil ? BrazilianDocument::normalize(issuer.document) : issuer.document.trimmed();
        // A blank phone passes checkIssuer and is stored as given, so it must not be normalised.
        if (!isBlank(issuer.phoneNumber))
            issuer.phoneNumber = InternationalPhone::normalize(*issuer.phoneNumber, brazil);
        issuer.updatedAt = m_clock();
        m_repository.saveIssuer(issuer);
        // The saved issuer becomes the active one directly, without asking the store which one is
        // active; only the branch list is read again.
        if (!silent) {
            m_activeIssuer = enriched(issuer);
            const QList<Issuer> all = m_repository.getAllIssuers();
            m_branches = all.isEmpty() ? QList<Issuer>{*m_activeIssuer} : enriched(all);
        }
    } catch (const std::exception &error) {
        m_error = QStringLiteral("Erro ao salvar emitente: ") + failureText(error);
        m_loading = false;
        notifyListeners();
        co_return false;
    }
    m_loading = false;
    if (!silent)
        notifyListeners();
    co_return true;
}

QCoro::Task<Issuer> IssuerProvider::selectBranch(QString branchId,
                                                 bool hasSaleInProgress,
                                                 bool isBusy,
                                                 bool hasOpenCashSession)
{
    requireAdministration();
    // Must precede setActiveBranch, so that a refused switch leaves the store and the fields as
    // they were.
    requireBranchSwitchAllowed(hasSaleInProgress, isBusy, hasOpenCashSession);
    const std::optional<Issuer> selected = m_repository.setActiveBranch(branchId);
    if (!selected)
        throw StateError(branchNotFoundText);
    m_activeIssuer = enriched(*selected);
    const QList<Issuer> all = m_repository.getAllIssuers();
    m_branches = all.isEmpty() ? QList<Issuer>{*m_activeIssuer} : enriched(all);
    notifyListeners();
    // A copy: QCoro moves from a returned lvalue.
    co_return Issuer(*m_activeIssuer);
}

QCoro::Task<> IssuerProvider::setBranchesFromCloud(QList<Issuer> branches,
                                                   std::optional<QString> preferredId)
{
    if (branches.isEmpty())
        co_return;
    // The cache is filled before refresh runs, because refresh completes the branches from it.
    // Entries for branches absent from this list stay.
    for (const Issuer &branch : branches)
        m_cloudCache.insert(branch.id, branch);
    // Without a preference or an active issuer, the repository receives no id and the choice is
    // left to it.
    if (!preferredId && m_activeIssuer)
        preferredId = m_activeIssuer->id;
    m_repository.saveBranches(branches, preferredId);
    refresh(branches);
    notifyListeners();
}

QCoro::Task<> IssuerProvider::updateIssuerCloudFiscalSnapshot(Issuer issuer)
{
    // Cached first, so that the reads below already see the new expiry. If the store lists no
    // issuers, m_branches stays as it is.
    m_cloudCache.insert(issuer.id, issuer);
    m_repository.updateCloudFiscalSnapshot(issuer);
    m_activeIssuer = enriched(m_repository.getActiveIssuer());
    const QList<Issuer> all = m_repository.getAllIssuers();
    if (!all.isEmpty())
        m_branches = enriched(all);
    notifyListeners();
    co_return;
}

QCoro::Task<> IssuerProvider::clearLocalIssuers()
{
    m_repository.clearAllIssuers();
    m_activeIssuer.reset();
    m_branches.clear();
    // The cache goes with the rest: a later issuer with the same id would otherwise be completed
    // with an expiry from the previous data.
    m_cloudCache.clear();
    m_error.reset();
    notifyListeners();
    co_return;
}

QCoro::Task<PublicCompanyData> IssuerProvider::lookupCompany(QString cnpj)
{
    requireAdministration();
    if (!BrazilianDocument::isValidCnpj(BrazilianDocument::normalize(cnpj)))
        throw CompanyLookupFailure(CompanyLookupTexts::invalidCnpj);
    // The lookup receives the normalised CNPJ, not the typed text. Its failures pass through
    // unchanged, and neither m_loading nor m_error is involved.
    QString digits = BrazilianDocument::normalize(cnpj);
    co_return co_await m_companyLookup->lookup(std::move(digits));
}

} // namespace pellacorda
