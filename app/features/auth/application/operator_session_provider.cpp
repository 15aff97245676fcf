/*
 * Keeps the bound user and a table of consents keyed by random token, and decides from both
 * whether an action may go ahead. Checks pass only after initialize and bindCompany have run and
 * while no account flow holds the busy flag. An administrator gets a fresh consent straight from
 * validateAuthorization; a salesperson first needs authorizeAdministrator to store one, which
 * validateAuthorization then matches and consumeAuthorization removes. A changed binding raises
 * the generation and empties the table, so no consent passes from one user to the next.
 */
#include "features/auth/application/operator_session_provider.h"

#include "core/domain/errors.h"
#include "features/auth/domain/operator_failure.h"
#include "features/auth/infrastructure/local_access_mode_store.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <algorithm>

namespace pellacorda {
namespace {

// Trims the reason and turns a blank one into none, so that "  " and a missing reason compare as
// equal. Cancelling a sale is the one action that refuses to go without a reason.
std::optional<QString> normalizedReason(AuthorizationAction action,
                                        const std::optional<QString> &reason)
{
    const QString trimmed = reason.value_or(QString()).trimmed();
    if (!trimmed.isEmpty())
        return trimmed;
    if (action == AuthorizationAction::cancelSale)
        throw OperatorFailure(QStringLiteral("Informe o motivo do cancelamento."));
    return std::nullopt;
}

QString newToken()
{
    // 24 bytes are six 32-bit words, so fillRange overwrites the whole uninitialized buffer. Being
    // a multiple of three, they encode to 32 Base64 characters with no padding.
    QByteArray bytes(24, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()),
                                          bytes.size() / int(sizeof(quint32)));
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding));
}

} // namespace

OperatorSessionProvider::OperatorSessionProvider(AdministratorVerifier verifyAdministrator,
                                                 LocalAccessModeStore &accessModeStore,
                                                 Clock clock,
                                                 QObject *parent)
    : ChangeNotifier(parent)
    , m_verifyAdministrator(std::move(verifyAdministrator))
    , m_accessModeStore(accessModeStore)
    , m_clock(std::move(clock))
{
}

void OperatorSessionProvider::initialize()
{
    // The second flag stops a listener that calls back in during the first notification from
    // starting the work again.
    if (m_initialized || m_initializing)
        return;
    m_initializing = true;
    notifyListeners();
    try {
        m_accessModeStore.saveMode(AccessMode::automatic);
    } catch (const StateError &) {
        // Nothing reads the mode back; a shop whose preferences are read-only still sells.
    }
    m_initialized = true;
    m_initializing = false;
    notifyListeners();
}

void OperatorSessionProvider::bindCompany(const std::optional<QString> &userId,
                                          bool isSalesperson,
                                          const std::optional<QString> &userName)
{
    // Without a user the role and name are dropped before the comparison, so repeated sign-out
    // calls with leftover values don't count as a change.
    const bool salesperson = userId && isSalesperson;
    const std::optional<QString> name = userId ? userName : std::nullopt;
    if (userId == m_boundUserId && salesperson == m_boundIsSalesperson && name == m_boundUserName)
        return;
    m_boundUserId = userId;
    m_boundIsSalesperson = salesperson;
    m_boundUserName = name;
    // authorizeAdministrator compares this counter across its wait to notice that the binding
    // changed meanwhile.
    ++m_generation;
    m_authorizations.clear();
    notifyListeners();
}

void OperatorSessionProvider::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    notifyListeners();
}

bool OperatorSessionProvider::canAdminister() const
{
    return m_initialized && m_boundUserId && !m_boundIsSalesperson;
}

std::optional<OperatorIdentity> OperatorSessionProvider::actor() const
{
    if (!m_initialized || !m_boundUserId)
        return std::nullopt;
    // A blank name falls back to the role's label, so a consent always has a name to show for its
    // authorizer when the operator issues it to themselves.
    QString name = m_boundUserName.value_or(QString()).trimmed();
    if (name.isEmpty())
        name = m_boundIsSalesperson ? QStringLiteral("Vendedor") : QStringLiteral("Administrador");
    return OperatorIdentity{*m_boundUserId, name,
                            m_boundIsSalesperson ? OperatorRole::seller : OperatorRole::admin};
}

void OperatorSessionProvider::requirePermission(OperatorPermission permission) const
{
    // The busy check comes first, so during an account flow even a bound administrator is refused
    // with the message to wait.
    if (m_busy)
        throw OperatorFailure(QStringLiteral("Aguarde a operação de acesso à conta."));
    if (!m_initialized || !m_boundUserId)
        throw OperatorFailure(QStringLiteral("Faça login para continuar."));
    if (permission == OperatorPermission::administration && !canAdminister())
        throw OperatorFailure(QStringLiteral("Acesso permitido somente a administradores."));
}

OperationAuthorization OperatorSessionProvider::issue(const OperatorIdentity &authorizer,
                                                      AuthorizationAction action,
                                                      const QString &operationId,
                                                      const std::optional<QString> &reason)
{
    if (operationId.isEmpty())
        throw OperatorFailure(QStringLiteral("Operação não identificada para autorização."));
    const TimePoint now = m_clock();
    // Expired consents are swept only when a new one is issued, so validateAuthorization and
    // holdsAuthorizationBy test the expiry themselves.
    m_authorizations.removeIf([now](const auto &entry) { return !entry.value().isValidAt(now); });

    OperationAuthorization authorization;
    authorization.token = newToken();
    // The operator is whoever is bound now, who may differ from the authorizer: a salesperson's
    // consent carries the salesperson here and the administrator below.
    authorization.operatorId = actor() ? actor()->userId : QString();
    authorization.authorizerId = authorizer.userId;
    authorization.authorizerName = authorizer.userName;
    authorization.action = action;
    authorization.operationId = operationId;
    authorization.issuedAt = now;
    // This can throw for a cancellation without a reason; it runs before the insert, so a refused
    // request leaves no record behind.
    authorization.reason = normalizedReason(action, reason);
    m_authorizations.insert(authorization.token, authorization);
    return authorization;
}

OperationAuthorization OperatorSessionProvider::validateAuthorization(
    AuthorizationAction action,
    const QString &operationId,
    const std::optional<OperationAuthorization> &authorization,
    const std::optional<QString> &reason)
{
    requirePermission(OperatorPermission::operate);
    if (canAdminister()) {
        // An explicit reason wins over the one in the passed consent. From that consent only the
        // reason is used; the token and the rest are new.
        const std::optional<QString> givenReason =
            reason ? reason : (authorization ? authorization->reason : std::nullopt);
        return issue(*actor(), action, operationId, givenReason);
    }

    // A missing consent becomes the end iterator and so takes the same refusal as an unknown
    // token.
    const auto stored = authorization ? m_authorizations.constFind(authorization->token)
                                      : m_authorizations.constEnd();
    // The caller's copy must equal the stored record, and that record must fit this operator,
    // action and target. The end test has to stay first, because the later terms dereference the
    // iterator.
    const bool held = stored != m_authorizations.constEnd() && *stored == *authorization &&
                      stored->operatorId == actor()->userId && stored->action == action &&
                      stored->operationId == operationId && stored->isValidAt(m_clock());
    if (!held)
        throw OperatorFailure(
            QStringLiteral("Esta operação exige autorização de um administrador."));
    // Without a new reason the stored one is compared with itself and passes. With "Erro" stored,
    // " Erro " passes after trimming, while "Troca" needs a new consent.
    if (normalizedReason(action, reason ? reason : stored->reason) != stored->reason)
        throw OperatorFailure(QStringLiteral("O motivo mudou. Solicite nova autorização."));
    return *stored;
}

QCoro::Task<OperationAuthorization>
OperatorSessionProvider::authorizeAdministrator(AuthorizationAction action,
                                                QString email,
                                                QString password,
                                                QString operationId,
                                                std::optional<QString> reason)
{
    requirePermission(OperatorPermission::operate);
    // The user can change while the credentials are being checked. If the generation goes from 3
    // to 4 during the wait, the request is refused even when the credentials were right, so the
    // consent can't land on another operator.
    const int generationAtStart = m_generation;
    QString login = email.trimmed();
    const std::optional<OperatorIdentity> administrator =
        co_await m_verifyAdministrator(std::move(login), password);
    if (m_generation != generationAtStart || !administrator ||
        administrator->role != OperatorRole::admin)
        throw OperatorFailure(QStringLiteral("Informe e-mail e senha de um administrador ativo."));
    co_return issue(*administrator, action, operationId, reason);
}

std::optional<OperationAuthorization>
OperatorSessionProvider::consumeAuthorization(const OperationAuthorization &authorization)
{
    const auto stored = m_authorizations.find(authorization.token);
    if (stored == m_authorizations.end())
        return std::nullopt;
    // The copy is taken before the erase, which invalidates the iterator. Expiry is not tested
    // here, so an expired record that is still stored is returned too.
    OperationAuthorization removed = *stored;
    m_authorizations.erase(stored);
    return removed;
}

bool OperatorSessionProvider::holdsAuthorizationBy(const QString &authorizerId) const
{
    const TimePoint now = m_clock();
    return std::any_of(m_authorizations.cbegin(), m_authorizations.cend(),
                       [&](const OperationAuthorization &authorization) {
                           return authorization.authorizerId == authorizerId &&
                                  authorization.isValidAt(now);
                       });
}

} // namespace pellacorda
