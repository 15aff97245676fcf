/*
 * Stores favourite product ids as one string list per scope in the preferences. A scope is the
 * account or the branch it works in, and resolving it has side effects: it copies the account's
 * list to a branch that has none and remembers the branch for later calls without one. Moving a
 * product rewrites its id in both scopes. Storage errors from these writes are rethrown with a
 * message for the user.
 */
#include "features/catalog/infrastructure/preferences_product_favorites_store.h"

#include "core/config/preferences_store.h"
#include "core/domain/errors.h"
#include "features/catalog/infrastructure/local_scope_key.h"

#include <algorithm>

namespace pellacorda {
namespace {

QString favoritesKey(const QString &scope)
{
    return QStringLiteral("product_favorites_") + localScopeKeyPart(scope);
}

// Falls back to the user id when the e-mail is blank; the id is encoded as it stands, neither
// trimmed nor lowered.
QString accountPartOf(const CatalogAccountIdentity &identity)
{
    const QString email = identity.email.trimmed().toLower();
    return localScopeKeyPart(email.isEmpty() ? identity.userId : email);
}

QString branchPointerKey(const QString &accountPart)
{
    return QStringLiteral("product_favorites_branch_") + accountPart;
}

// A QSet has no fixed order, so sorting makes equal sets produce the same stored list.
QStringList sortedIds(const QSet<QString> &ids)
{
    QStringList sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

} // namespace

PreferencesProductFavoritesStore::PreferencesProductFavoritesStore(PreferencesStore &preferences,
                                                                   QObject *parent)
    : ProductFavoritesStore(parent), m_preferences(preferences)
{
}

QString PreferencesProductFavoritesStore::resolveScope(const CatalogAccountIdentity &identity)
{
    const QString accountPart = accountPartOf(identity);
    const QString accountScope = QStringLiteral("account:") + accountPart;
    const QString pointerKey = branchPointerKey(accountPart);
    const QString branch = identity.branchOwnerId.value_or(QString()).trimmed();
    // Without a branch the last remembered one applies; an account that never used a branch gets
    // its own scope.
    if (branch.isEmpty()) {
        const QString lastBranch = m_preferences.getString(pointerKey).value_or(QString());
        return lastBranch.isEmpty() ? accountScope : QStringLiteral("branch:") + lastBranch;
    }
    const QString branchScope = QStringLiteral("branch:") + branch;
    const std::optional<QStringList> own = m_preferences.getStringList(favoritesKey(accountScope));
    // A branch that already has a list is left alone, so later changes to the account's own list
    // do not reach it.
    if (!m_preferences.getStringList(favoritesKey(branchScope)) && own) {
        // The account's own favourites seed a branch it works in for the first time.
        try {
            m_preferences.setStringList(favoritesKey(branchScope), *own);
        } catch (const StateError &) {
            throw StateError(QStringLiteral("Não foi possível preservar os favoritos da conta."));
        }
    }
    try {
        // Written after the seeding, so when the copy fails the pointer still names the previous
        // branch.
        m_preferences.setString(pointerKey, branch);
    } catch (const StateError &) {
        throw StateError(QStringLiteral("Não foi possível identificar os favoritos da empresa."));
    }
    return branchScope;
}

QSet<QString> PreferencesProductFavoritesStore::load(const QString &scope)
{
    const QStringList ids =
        m_preferences.getStringList(favoritesKey(scope)).value_or(QStringList());
    return QSet<QString>(ids.begin(), ids.end());
}

void PreferencesProductFavoritesStore::save(const QString &scope, const QSet<QString> &favorites)
{
    try {
        m_preferences.setStringList(favoritesKey(scope), sortedIds(favorites));
    } catch (const StateError &) {
        throw StateError(QStringLiteral("Não foi possível salvar os favoritos."));
    }
}

void PreferencesProductFavoritesStore::moveProduct(const CatalogAccountIdentity &identity,
                                                   const QString &oldId,
                                                   const QString &newId)
{
    // The account's own scope and the branch it uses now: a favourite may sit in both, since
    // the account's favourites seeded the branch.
    const QString accountScope = QStringLiteral("account:") + accountPartOf(identity);
    // Both scopes are resolved before the loop starts, so a branch seeded by this very call
    // receives the old id and then has it replaced too. When both are the account scope, the
    // second pass no longer finds the old id and does nothing.
    for (const QString &scope : {accountScope, resolveScope(identity)}) {
        QSet<QString> favorites = load(scope);
        // Only a scope that held the old id is rewritten. If the new id was there already, the set
        // keeps it once.
        if (favorites.remove(oldId)) {
            favorites.insert(newId);
            save(scope, favorites);
        }
    }
    // Announced even when neither scope held the product, but not when a save above has thrown.
    Q_EMIT favoritesMoved();
}

} // namespace pellacorda
