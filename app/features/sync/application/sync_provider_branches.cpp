// The multi-branch side of the sync: the issuer as a branch of the backend account, the branch
// this terminal sells for, the branch's salespersons and its digital certificate.
#include "core/utils/detached_task.h"
#include "features/auth/application/auth_provider.h"
#include "features/auth/application/operator_session_provider.h"
#include "features/auth/domain/auth_repository.h"
#include "features/issuer/application/issuer_provider.h"
#include "features/issuer/domain/branch_switch.h"
#include "features/issuer/domain/issuer_repository.h"
#include "features/pdv/domain/sale_repository.h"
#include "features/sync/application/sync_provider.h"
#include "features/sync/domain/branch_directory.h"
#include "features/sync/domain/branch_sync_exception.h"
#include "features/sync/domain/sync_error.h"
#include "features/sync/domain/sync_remote_data_source.h"
#include "features/sync/domain/sync_session_store.h"
#include "features/sync/infrastructure/backend_requests.h"

#include <QRegularExpression>

namespace pellacorda {
namespace {

using BackendRequests::isUnanswered;

// Fallback for failures that carry no text of their own; a BranchSyncException brings its own
// message and that one is shown instead.
const QString issuerSyncFailedText =
    QStringLiteral("Não foi possível sincronizar a empresa com a nuvem. Verifique sua conexão e "
                   "tente novamente.");

// Missing, empty and blank text all count as absent: "  " answers false. A true answer also means
// the optional holds a value, so callers may dereference it right after.
bool hasText(const std::optional<QString> &text)
{
    return text && !text->trimmed().isEmpty();
}

// Ids are compared exactly, with no trimming, and an empty list answers false.
// adoptBackendBranches uses it so that it does not choose a remembered id the backend no longer
// lists.
bool lists(const QList<Issuer> &branches, const QString &id)
{
    return std::any_of(branches.cbegin(), branches.cend(),
                       [&id](const Issuer &branch) { return branch.id == id; });
}

// The salesperson's values as stored: name trimmed, digits, e-mail trimmed in lower case.
struct SalespersonInput
{
    QString name;
    QString cpf;
    QString phone;
    QString email;
};

// Runs before checkSalesperson, so that the lengths are counted on what will be stored:
// "123.456.789-01" counts as 11 digits, and " A " as a one-letter name, which is refused.
SalespersonInput
normalisedInput(const QString &name, const QString &cpf, const QString &phone, const QString &email)
{
    return {name.trimmed(), SalespersonAccount::digitsOf(cpf), SalespersonAccount::digitsOf(phone),
            email.trimmed().toLower()};
}

// Expects values from normalisedInput and throws at the first rule broken, in the order name, CPF,
// phone, e-mail, password. The callers run it before any request or write, so bad input changes
// nothing.
void checkSalesperson(const SalespersonInput &input, const std::optional<QString> &password)
{
    if (input.name.size() < 2)
        throw GeneralError(QStringLiteral("Informe o nome completo do vendedor."));
    if (input.cpf.size() != 11)
        throw GeneralError(QStringLiteral("O CPF do vendedor deve conter 11 números."));
    // Both ends are allowed: "(11) 98765-4321" has 11 digits and passes, while 9 or 14 digits are
    // refused.
    if (input.phone.size() < 10 || input.phone.size() > 13)
        throw GeneralError(QStringLiteral("Informe um telefone válido com DDD."));
    if (!input.email.contains(u'@') || !input.email.contains(u'.'))
        throw GeneralError(QStringLiteral("Informe um e-mail válido para o login do vendedor."));
    // No password means it is not being changed, so the rule is skipped; updateBranchSalesperson
    // relies on this. The length is that of the text as typed, without trimming.
    if (password && password->size() < 3)
        throw GeneralError(QStringLiteral("A senha de acesso deve ter pelo menos 3 caracteres."));
}

// "sp-" and the microseconds since the epoch in lower-case hexadecimal.
QString localSalespersonId(TimePoint now)
{
    // The clock's own tick may differ, so the time is cut to whole microseconds first. One second
    // after the epoch is 1000000, which gives "sp-f4240". Two ids differ as long as their clock
    // readings differ by a microsecond.
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
    return QStringLiteral("sp-") + QString::number(qulonglong(micros), 16);
}

} // namespace

QString SyncProvider::ownerOr(const std::optional<QString> &given) const
{
    // A blank owner from the caller counts as not given. " b1 " answers "b1"; "" falls through to
    // the session's branch, and the result is empty when that is missing too, which callers must
    // test.
    if (hasText(given))
        return given->trimmed();
    return m_config.branchOwnerId().value_or(QString()).trimmed();
}

void SyncProvider::writeSessionSnapshot(const QString &email)
{
    // The values are taken from m_config at this moment, so a new branch or token has to be in the
    // configuration before this call. The write itself is not awaited: callers go on before it is
    // finished.
    runDetached(m_deps.sessionStore.write({.email = email,
                                           .refreshToken = m_config.refreshToken().value_or(""),
                                           .branchOwnerId = m_config.branchOwnerId(),
                                           .baseUrl = m_config.baseUrl()}));
}

QCoro::Task<bool> SyncProvider::syncIssuerWithCloud()
{
    // The check stands outside syncIssuer, whose handlers turn every standard exception into
    // false; in there a refused permission would be lost as an ordinary failure. Internal callers
    // that already checked use syncIssuer directly.
    m_deps.operatorSession.requirePermission(OperatorPermission::administration);
    co_return co_await syncIssuer();
}

QCoro::Task<bool> SyncProvider::syncIssuer()
{
    // followBackendIssuer already turns refusals into false with their text. What still arrives
    // here is the unanswered request it rethrows, which this wrapper also turns into false for
    // callers outside a sync run.
    std::optional<QString> failure;
    try {
        co_return co_await followBackendIssuer();
    } catch (const BranchSyncException &error) {
        failure = error.message();
    } catch (const std::exception &) {
        failure = issuerSyncFailedText;
    }
    m_lastError = failure;
    notify();
    co_return false;
}

// The active issuer's syncStatus picks one of three paths: pendingUpdate sends the edit, any other
// status but synced creates the branch, and a synced or absent issuer adopts the backend's list.
// One call takes one path, so an issuer just created is not followed by an adoption in the same
// call.
QCoro::Task<bool> SyncProvider::followBackendIssuer()
{
    // A copy, because the configuration can change while a request is awaited; every request of
    // this step then uses the same token. Without a token there is no session and nothing is
    // asked.
    const QString token = m_config.authToken().value_or(QString());
    if (token.isEmpty())
        co_return false;
    std::optional<QString> failure;
    try {
        const std::optional<Issuer> active = m_deps.issuers.getActiveIssuer();
        // This case has to come before the general test for "not synced" below. A pending edit
        // would pass that test too and be sent as a new branch instead of an update of the
        // existing one.
        if (active && active->syncStatus == IssuerSyncStatus::pendingUpdate) {
            QString baseUrl = m_config.baseUrl();
            const std::optional<Issuer> updated =
                co_await m_deps.multiBranch.updateRemoteBranch(std::move(baseUrl), *active, token);
            // No answer value means the edit was not taken over. Nothing is stored, so the issuer
            // keeps its pendingUpdate status and the next call tries the same edit again.
            if (!updated) {
                m_lastError =
                    QStringLiteral("Alteração do emitente salva localmente. O envio desta "
                                   "edição aguarda suporte de atualização na API.");
                notify();
                co_return false;
            }
            {
                // Opened after the request, so the checkout is not held during the network wait.
                // The inner scope ends before notify, so by then this write is no longer counted;
                // the destructor also lowers the count if saving throws.
                const IdentityWrite writing(m_identityWrites);
                m_deps.issuers.saveIssuer(*updated);
                setConfig(m_config.copyWith({.branchOwnerId = updated->id}));
                issuersChanged();
            }
            notify();
            co_return true;
        }
        // The remaining statuses mean the backend does not have this issuer yet, so it is created
        // there under an id of the backend's choice.
        if (active && active->syncStatus != IssuerSyncStatus::synced) {
            QString baseUrl = m_config.baseUrl();
            const std::optional<Issuer> created =
                co_await m_deps.multiBranch.createRemoteBranch(std::move(baseUrl), *active, token);
            // The local issuer and its sales keep their id when creation fails, so a later call
            // can start again from the same state.
            if (!created) {
                m_lastError = QStringLiteral("Não foi possível criar a empresa na nuvem. Verifique "
                                             "sua conexão e tente novamente.");
                notify();
                co_return false;
            }
            // The id is the one read before the request, under which the pending sales were
            // stored; the created branch brings the new one.
            becomeBackendBranch(active->id, *created);
            notify();
            co_return true;
        }
        co_return co_await adoptBackendBranches(token);
    } catch (const std::exception &error) {
        // Tested first, so that a backend that does not answer is told apart from one that
        // refuses. The rethrow reaches the sync run; syncIssuer catches it for the other callers.
        if (isUnanswered(error))
            throw;
        // The pointer form of the cast gives null for other exception types instead of throwing,
        // and those get the general text.
        const auto *refusal = dynamic_cast<const BranchSyncException *>(&error);
        failure = refusal ? refusal->message() : issuerSyncFailedText;
    }
    m_lastError = failure;
    notify();
    co_return false;
}

void SyncProvider::becomeBackendBranch(const QString &localId, const Issuer &created)
{
    // Held to the end of the function, so the sales, the issuer, the branch list and the session
    // change under one write and no sale is begun between an old id and a new one.
    const IdentityWrite writing(m_identityWrites);
    // The sales first: stopped in between, they already name the branch that exists.
    m_deps.sales.movePendingSalesToBranch(localId, created.id);
    m_deps.issuers.replaceLocalIssuerId(localId, created);
    // The created branch goes first, then the others without the old local id and without an
    // earlier copy of the new one. With localId "a", created "b" and a list of a, b, c, the result
    // is b, c.
    QList<Issuer> branches{created};
    for (const Issuer &branch : std::as_const(m_availableBranches)) {
        if (branch.id != localId && branch.id != created.id)
            branches.append(branch);
    }
    m_availableBranches = branches;
    m_lastError.reset();
    // The connected e-mail wins over the last login's. When neither is known the connected e-mail
    // stays unset and no session is written below.
    const QString email = m_connectedEmail.value_or(m_lastLoginEmail.value_or(QString()));
    if (!email.isEmpty())
        m_connectedEmail = email;
    // The remembered session follows the branch it now belongs to.
    m_config = m_config.copyWith({.branchOwnerId = created.id});
    // m_config already holds the new branch here, which the snapshot reads. Without a refresh
    // token or an e-mail nothing is written.
    if (hasText(m_config.refreshToken()) && !email.isEmpty())
        writeSessionSnapshot(email);
    setConfig(m_config);
    issuersChanged();
}

void SyncProvider::issuersChanged()
{
    // The callback is optional, and calling an empty std::function would throw in the middle of an
    // identity write.
    if (onIssuersChanged)
        onIssuersChanged();
}

QCoro::Task<bool> SyncProvider::adoptBackendBranches(const QString &token)
{
    // Asked once: an empty answer is the backend's word, and asking again only waits again.
    QString baseUrl = m_config.baseUrl();
    // A missing answer and an empty list are treated alike: both end in false and leave the known
    // branches and the stored issuers as they were.
    const QList<Issuer> listed = (co_await m_deps.branches.fetchBranches(std::move(baseUrl), token))
                                     .value_or(QList<Issuer>{});
    if (listed.isEmpty())
        co_return false;
    // The list in memory is replaced before the next check, so it is current even when the stored
    // issuers are left alone.
    m_availableBranches = listed;
    // Read again after the request, because the operator can have edited the issuer during the
    // wait.
    const std::optional<Issuer> active = m_deps.issuers.getActiveIssuer();
    // An edit made here meanwhile is sent first; the backend's copies must not replace it.
    if (active && active->syncStatus != IssuerSyncStatus::synced)
        co_return false;
    // Remembered before the choice, because it decides twice: which branch is preferred, and
    // whether the configuration still needs an owner.
    const bool ownerKnown = hasText(m_config.branchOwnerId());
    // The session's branch is preferred, then the active issuer, then the first listed. With b1
    // and b2 listed, no session branch and b2 active, b2 is chosen and bound; without an active
    // issuer it would be b1.
    QString chosen = listed.first().id;
    if (ownerKnown && lists(listed, *m_config.branchOwnerId()))
        chosen = *m_config.branchOwnerId();
    else if (active && lists(listed, active->id))
        chosen = active->id;
    {
        const IdentityWrite writing(m_identityWrites);
        m_deps.issuers.saveBranches(listed, chosen);
        // An owner that was already set is not overwritten here; only a missing one is filled with
        // the chosen branch.
        if (!ownerKnown)
            setConfig(m_config.copyWith({.branchOwnerId = chosen}));
        issuersChanged();
    }
    notify();
    co_return true;
}

QCoro::Task<QList<Issuer>> SyncProvider::refreshBranches(IssuerProvider *issuers)
{
    m_deps.operatorSession.requirePermission(OperatorPermission::administration);
    const QString token = m_config.authToken().value_or(QString());
    // Set only after the list was both received and stored. A failed request, an empty answer and
    // a failed write therefore all lead to the stored branches below.
    bool fetched = false;
    if (!token.isEmpty()) {
        try {
            QString baseUrl = m_config.baseUrl();
            const QList<Issuer> listed =
                (co_await m_deps.branches.fetchBranches(std::move(baseUrl), token))
                    .value_or(QList<Issuer>{});
            if (!listed.isEmpty()) {
                m_availableBranches = listed;
                // The list is stored by one path or the other: through the given provider, which
                // is awaited, or directly in the repository. Both get the session's branch as the
                // preferred one.
                if (issuers) {
                    std::optional<QString> preferredId = m_config.branchOwnerId();
                    co_await issuers->setBranchesFromCloud(listed, std::move(preferredId));
                } else {
                    m_deps.issuers.saveBranches(listed, m_config.branchOwnerId());
                }
                fetched = true;
            }
        } catch (const std::exception &) {
        }
    }
    if (!fetched) {
        try {
            // An empty or unreadable store leaves the list already in memory, so the caller gets
            // the last known branches rather than none.
            const QList<Issuer> stored = m_deps.issuers.getAllIssuers();
            if (!stored.isEmpty())
                m_availableBranches = stored;
        } catch (const std::exception &) {
        }
    }
    notify();
    // Copies: QCoro moves from a returned lvalue.
    co_return QList<Issuer>(m_availableBranches);
}

QCoro::Task<Issuer> SyncProvider::selectActiveBranch(QString branchId,
                                                     bool hasSaleInProgress,
                                                     bool isBusy,
                                                     bool hasOpenCashSession,
                                                     IssuerProvider *issuers)
{
    m_deps.operatorSession.requirePermission(OperatorPermission::administration);
    // A running sync counts as busy, since it works with the branch that would be changed under
    // it. A refusal comes before the first write.
    requireBranchSwitchAllowed(hasSaleInProgress, isBusy || m_status == SyncStatusState::inProgress,
                               hasOpenCashSession);

    std::optional<Issuer> selected;
    {
        // Here the write spans an await, because the provider stores the selection itself. It ends
        // before the backend is told, so a slow network does not hold the checkout.
        const IdentityWrite writing(m_identityWrites);
        if (issuers)
            selected = co_await issuers->selectBranch(branchId, hasSaleInProgress, isBusy,
                                                      hasOpenCashSession);
        else
            selected = m_deps.issuers.setActiveBranch(branchId);
        // The store may not know a branch that was only listed by the backend, so the list in
        // memory is the second source.
        if (!selected) {
            for (const Issuer &branch : std::as_const(m_availableBranches)) {
                if (branch.id == branchId)
                    selected = branch;
            }
        }
        // Thrown before the active flags and the configuration are touched, so both still name the
        // previous branch.
        if (!selected)
            throw StateError(IssuerProvider::branchNotFoundText);

        // The flags in the list are brought in line with the choice: the entry with the selected
        // id becomes active and all others inactive.
        for (Issuer &branch : m_availableBranches)
            branch.isActive = branch.id == selected->id;
        setConfig(m_config.copyWith({.branchOwnerId = selected->id}));
    }
    const QString token = m_config.authToken().value_or(QString());
    if (!token.isEmpty()) {
        try {
            QString baseUrl = m_config.baseUrl();
            co_await m_deps.multiBranch.activateRemoteBranch(std::move(baseUrl), selected->id,
                                                             token);
        } catch (const std::exception &) {
            // The switch is local first; the backend learns it at the next activation.
        }
        // Written even when the activation request failed, so that a restored session comes back
        // to the branch chosen here and not to the previous one.
        if (m_connectedEmail && hasText(m_config.refreshToken()))
            writeSessionSnapshot(*m_connectedEmail);
    }
    // Asked after the new branch is bound, so the run requested here works for that branch. The
    // request returns at once and the caller does not wait for the upload.
    if (canSyncWithCloud()) {
        startAutoSync();
        requestBackgroundSync();
    } else {
        stopAutoSync();
    }
    notify();
    co_return *selected;
}

QCoro::Task<QList<SalespersonAccount>>
SyncProvider::fetchBranchSalespersons(std::optional<QString> branchOwnerId)
{
    m_deps.operatorSession.requirePermission(OperatorPermission::administration);
    const QString owner = ownerOr(branchOwnerId);
    const QString token = m_config.authToken().value_or(QString());
    // Without a session or an owner nothing is asked, and the list last known is returned.
    if (!token.isEmpty() && !owner.isEmpty()) {
        try {
            QString baseUrl = m_config.baseUrl();
            // The list is replaced only by a completed answer. A failed request keeps the previous
            // one, raises nothing and notifies nobody.
            m_salespersons =
                co_await m_deps.multiBranch.fetchSalespersons(std::move(baseUrl), owner, token);
            notify();
        } catch (const std::exception &) {
        }
    }
    co_return QList<SalespersonAccount>(m_salespersons);
}

void SyncProvider::requireMirrorFree(const QString &email,
                                     const std::optional<QString> &salespersonId)
{
    // An account under this e-mail is accepted only when it has access type 2, as writeMirror
    // stores it, and the same id. Updating s1 passes for the account of s1 and fails for that of
    // s2. When creating, no id is given, so any account found is a conflict.
    const std::optional<LocalAccount> existing = m_deps.accounts.getLocalAccountByEmail(email);
    // Writing the mirror over another account would turn it into this salesperson, with a new
    // password.
    if (existing && (existing->accessType != 2 || !salespersonId || existing->id != *salespersonId))
        throw GeneralError(mirrorConflictText);
}

void SyncProvider::writeMirror(const SalespersonAccount &salesperson,
                               const QString &password,
                               const QString &owner)
{
    try {
        const QDateTime now = toLocalDateTime(m_deps.clock());
        LocalAccount account;
        account.id = salesperson.id;
        account.name = salesperson.name;
        // Normalised again, because the salesperson may come from the backend's answer rather than
        // from the checked input, and this text is what the account is stored under.
        account.email = salesperson.email.trimmed().toLower();
        account.phone = salesperson.phone;
        // The account receives a hash, which cannot be made without the password in clear; this is
        // why the mirror is written only when the caller has one.
        account.passwordHash = AuthProvider::hashPassword(password);
        account.status = AccountSyncStatus::synced;
        // The same id serves as local and remote id. requireMirrorFree and the deletion below
        // recognise the mirror by it.
        account.remoteUserId = salesperson.id;
        account.createdAt = now;
        account.syncedAt = now;
        account.accessType = 2;
        account.branchOwnerId = owner;
        // A changed e-mail leaves no second copy of the salesperson behind.
        m_deps.accounts.deleteSalespersonAccount(salesperson.id);
        m_deps.accounts.registerLocalAccount(account);
    } catch (const std::exception &) {
        // Best effort: the backend holds the salesperson; only the offline sign-in waits.
    }
}

QCoro::Task<std::optional<QString>> SyncProvider::ownerAfterIssuerSync()
{
    const std::optional<Issuer> active = m_deps.issuers.getActiveIssuer();
    // None tells the caller to keep the owner it had: either there is no active issuer, or the
    // backend already has it.
    if (!active || active->syncStatus == IssuerSyncStatus::synced)
        co_return std::nullopt;
    // The result is not tested, as the configuration tells what is bound. After a creation it
    // holds the backend's id; after a failure it holds the owner from before, or nothing, which
    // again answers none.
    co_await syncIssuer();
    const QString owner = m_config.branchOwnerId().value_or(QString()).trimmed();
    co_return owner.isEmpty() ? std::nullopt : std::optional(owner);
}

QCoro::Task<SalespersonAccount> SyncProvider::createBranchSalesperson(QString branchOwnerId,
                                                                      QString cpf,
                                                                      QString email,
                                                                      QString name,
                                                                      QString password,
                                                                      QString phone)
{
    m_deps.operatorSession.requirePermission(OperatorPermission::administration);
    const SalespersonInput input = normalisedInput(name, cpf, phone, email);
    checkSalesperson(input, password);
    QString owner = ownerOr(branchOwnerId);
    if (owner.isEmpty()) {
        // Last choice after the caller's owner and the session's. This id may exist only on this
        // computer; with a session it is exchanged for the backend's one below.
        if (const std::optional<Issuer> active = m_deps.issuers.getActiveIssuer())
            owner = active->id;
    }
    if (owner.isEmpty())
        throw GeneralError(
            QStringLiteral("Cadastre ou selecione uma filial antes de criar um vendedor."));
    // Asked before the backend creates anything; a conflict found afterwards would leave a
    // salesperson there without a local account.
    requireMirrorFree(input.email, std::nullopt);

    SalespersonAccount created;
    const QString token = m_config.authToken().value_or(QString());
    if (!token.isEmpty()) {
        // The backend needs an owner it knows, so an unsent issuer goes first and its new id
        // replaces the local one.
        if (const std::optional<QString> bound = co_await ownerAfterIssuerSync())
            owner = *bound;
        QString baseUrl = m_config.baseUrl();
        // Read again, because the token can have been renewed during the issuer's requests; the
        // earlier one serves if none is set now.
        QString accessToken = m_config.authToken().value_or(token);
        created = co_await m_deps.multiBranch.createSalesperson(
            std::move(baseUrl), owner, input.cpf, input.email, input.name, password, input.phone,
            std::move(accessToken));
    } else {
        // Without a session the salesperson gets an id made here and exists only on this terminal,
        // with the same normalised values the backend would have been sent.
        created = {.id = localSalespersonId(m_deps.clock()),
                   .name = input.name,
                   .cpf = input.cpf,
                   .phone = input.phone,
                   .email = input.email};
    }
    // A failed backend call has already thrown, so the mirror and the list only receive a
    // salesperson that was really created, under the id it was given.
    writeMirror(created, password, owner);
    // An older entry with the same id or the same e-mail gives way to the new one, so the
    // salesperson is listed once.
    m_salespersons.removeIf([&created](const SalespersonAccount &listed) {
        return listed.id == created.id || listed.email == created.email;
    });
    m_salespersons.append(created);
    notify();
    co_return created;
}

QCoro::Task<SalespersonAccount>
SyncProvider::updateBranchSalesperson(QString branchOwnerId,
                                      QString cpf,
                                      QString email,
                                      QString name,
                                      std::optional<QString> password,
                                      QString phone,
                                      QString salespersonId)
{
    m_deps.operatorSession.requirePermission(OperatorPermission::administration);
    // An empty password field means "keep the present one". This has to precede the check, which
    // would refuse it as shorter than 3 characters.
    if (password && password->isEmpty())
        password.reset();
    const SalespersonInput input = normalisedInput(name, cpf, phone, email);
    checkSalesperson(input, password);
    const QString owner = ownerOr(branchOwnerId);
    // The salesperson's own id is passed, so keeping the present e-mail is no conflict.
    requireMirrorFree(input.email, salespersonId);

    // This is the result when there is no session or no owner. Otherwise the backend's answer
    // replaces it, and a failed request throws before anything local changes.
    SalespersonAccount updated{.id = salespersonId,
                               .name = input.name,
                               .cpf = input.cpf,
                               .phone = input.phone,
                               .email = input.email};
    const QString token = m_config.authToken().value_or(QString());
    if (!token.isEmpty() && !owner.isEmpty()) {
        QString baseUrl = m_config.baseUrl();
        updated = co_await m_deps.multiBranch.updateSalesperson(
            std::move(baseUrl), owner, input.cpf, input.email, input.name, password, input.phone,
            salespersonId, token);
    }
    if (password)
        writeMirror(updated, *password, owner);
    // Replaced in place, which keeps the order. A salesperson who is not in the list is not added.
    for (SalespersonAccount &listed : m_salespersons) {
        if (listed.id == salespersonId)
            listed = updated;
    }
    notify();
    co_return updated;
}

QCoro::Task<bool> SyncProvider::deactivateBranchSalesperson(QString branchOwnerId,
                                                            QString salespersonId)
{
    m_deps.operatorSession.requirePermission(OperatorPermission::administration);
    const QString owner = ownerOr(branchOwnerId);
    const QString token = m_config.authToken().value_or(QString());
    if (!token.isEmpty() && !owner.isEmpty()) {
        // Starts as false, so that a failed request and a refusal end in the same error, thrown
        // before the local account is deleted.
        bool accepted = false;
        try {
            QString baseUrl = m_config.baseUrl();
            accepted = co_await m_deps.multiBranch.deactivateSalesperson(std::move(baseUrl), owner,
                                                                         salespersonId, token);
        } catch (const std::exception &) {
        }
        // The salesperson is still active on the backend: the list must not say otherwise.
        if (!accepted)
            throw GeneralError(deactivationRefusedText);
    }
    // Reached after the backend accepted, or directly when there is no session or no owner; in
    // that case the removal is local only.
    m_deps.accounts.deleteSalespersonAccount(salespersonId);
    m_salespersons.removeIf(
        [&salespersonId](const SalespersonAccount &listed) { return listed.id == salespersonId; });
    notify();
    co_return true;
}

QCoro::Task<DigitalCertificateInfo>
SyncProvider::uploadDigitalCertificate(QByteArray certificate, QString fileName, QString password)
{
    m_deps.operatorSession.requirePermission(OperatorPermission::administration);
    if (!canSyncWithCloud())
        throw SyncError(QStringLiteral("ERROR_SERVER_UNCONFIGURED"));
    // A session without a branch first tries to get one by sending or adopting the issuer. The
    // outcome is judged by the branch id tested next, not by the returned bool.
    if (!hasText(m_config.branchOwnerId()))
        co_await syncIssuer();
    if (!hasText(m_config.branchOwnerId()))
        throw SyncError(QStringLiteral("ERROR_BRANCH_NOT_FOUND"));
    // Address, owner and token are read after the issuer step, which may have bound the branch and
    // waited on the network.
    QString baseUrl = m_config.baseUrl();
    QString owner = *m_config.branchOwnerId();
    QString token = m_config.authToken().value_or(QString());
    co_return co_await m_deps.multiBranch.uploadDigitalCertificate(
        std::move(baseUrl), std::move(owner), std::move(certificate), fileName, password,
        std::move(token));
}

QCoro::Task<std::optional<DigitalCertificateInfo>> SyncProvider::fetchDigitalCertificate()
{
    m_deps.operatorSession.requirePermission(OperatorPermission::administration);
    // The same conditions as for the upload, but they answer none instead of raising. A refused
    // permission and a failure of the request itself still reach the caller.
    if (!canSyncWithCloud())
        co_return std::nullopt;
    if (!hasText(m_config.branchOwnerId()))
        co_await syncIssuer();
    if (!hasText(m_config.branchOwnerId()))
        co_return std::nullopt;
    QString baseUrl = m_config.baseUrl();
    QString owner = *m_config.branchOwnerId();
    QString token = m_config.authToken().value_or(QString());
    co_return co_await m_deps.multiBranch.fetchDigitalCertificate(
        std::move(baseUrl), std::move(owner), std::move(token));
}

} // namespace pellacorda
