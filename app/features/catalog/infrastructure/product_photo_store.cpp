/*
 * Turns an account, an optional branch and a product id into keys for the shared image store,
 * which does the keeping and picking of pictures. Callers resolve a scope first, then load or save
 * with it, and a successful save is announced with the scope and path. When a product's id
 * changes, the same key builders produce the old and new scopes, so both sides of a move must keep
 * matching what resolving produces.
 */
#include "features/catalog/infrastructure/product_photo_store.h"

#include "core/domain/errors.h"
#include "features/catalog/infrastructure/local_scope_key.h"

#include <nlohmann/json.hpp>

namespace pellacorda {
namespace {

// The JSON array keeps the two parts apart whatever characters they hold: "a" and "1" give
// ["a","1"].
QString jsonPair(const QString &first, const QString &second)
{
    const nlohmann::ordered_json pair = {first.toStdString(), second.toStdString()};
    return QString::fromStdString(pair.dump());
}

const QString &photoPrefix()
{
    static const QString prefix = QStringLiteral("product-photo:");
    return prefix;
}

// The email wins over the user id, and trimming and lowering it gives " Ana@X " and "ana@x" the
// same photos.
QString whoOf(const CatalogAccountIdentity &identity)
{
    const QString email = identity.email.trimmed().toLower();
    return email.isEmpty() ? identity.userId : email;
}

// The pair is stored as hex, so ["a","1"] becomes 5b2261222c2231225d after the prefix.
QString accountPhotoKey(const CatalogAccountIdentity &identity, const QString &productId)
{
    return photoPrefix() +
           QString::fromLatin1(jsonPair(whoOf(identity), productId).toUtf8().toHex());
}

// Left as readable JSON, unlike the account key, because moveProduct parses the branch back out of
// it. A missing or blank branch gives none.
std::optional<QString> branchPhotoValue(const CatalogAccountIdentity &identity,
                                        const QString &productId)
{
    const QString branch = identity.branchOwnerId.value_or(QString()).trimmed();
    if (branch.isEmpty())
        return std::nullopt;
    return photoPrefix() + jsonPair(branch, productId);
}

} // namespace

ProductPhotoStore::ProductPhotoStore(CompanyLogoStore &images, QObject *parent)
    : QObject(parent), m_images(images)
{
}

QString ProductPhotoStore::resolveScope(const CatalogAccountIdentity &identity,
                                        const QString &productId)
{
    const QString accountKey = accountPhotoKey(identity, productId);
    return m_images.resolveScope(accountKey, accountKey, branchPhotoValue(identity, productId));
}

std::optional<QString> ProductPhotoStore::selectAndSave(const QString &scope)
{
    std::optional<QString> path;
    try {
        path = m_images.selectAndSave(scope);
    } catch (const FormatError &) {
        // Must stay ahead of the general handler, which would replace its message.
        throw;
    } catch (const std::exception &) {
        throw StateError(QStringLiteral("Não foi possível salvar a foto do produto."));
    }
    if (path)
        Q_EMIT photoChanged({scope, *path});
    return path;
}

void ProductPhotoStore::moveProduct(const CatalogAccountIdentity &identity,
                                    const QString &oldId,
                                    const QString &newId)
{
    const QString oldKey = accountPhotoKey(identity, oldId);
    const QString newKey = accountPhotoKey(identity, newId);
    const QString account = QStringLiteral("account:");
    m_images.moveScope(account + localScopeKeyPart(oldKey), account + localScopeKeyPart(newKey));

    // The branches the photo may be kept under: the one given and the one last used for it.
    QStringList branches;
    const QString givenBranch = identity.branchOwnerId.value_or(QString()).trimmed();
    if (!givenBranch.isEmpty())
        branches.append(givenBranch);
    // Read under the old key before movePointedBranch below is called for it.
    const std::optional<QString> pointed = m_images.pointedBranch(oldKey);
    std::optional<QString> pointedBranch;
    if (pointed && pointed->startsWith(photoPrefix())) {
        // With exceptions off, malformed JSON gives a discarded value, which fails the is_array
        // test and leaves pointedBranch empty.
        const auto pair =
            nlohmann::json::parse(pointed->mid(photoPrefix().size()).toStdString(), nullptr, false);
        if (pair.is_array() && !pair.empty() && pair[0].is_string()) {
            pointedBranch = QString::fromStdString(pair[0].get<std::string>());
            if (!branches.contains(*pointedBranch))
                branches.append(*pointedBranch);
        }
    }
    const QString branch = QStringLiteral("branch:");
    for (const QString &value : branches)
        m_images.moveScope(branch + photoPrefix() + jsonPair(value, oldId),
                           branch + photoPrefix() + jsonPair(value, newId));
    if (pointedBranch)
        m_images.movePointedBranch(oldKey, newKey, photoPrefix() + jsonPair(*pointedBranch, newId));

    // Resolved only after the moves, so the load looks under the new id; without a photo nothing
    // is announced.
    const QString scope = resolveScope(identity, newId);
    if (const std::optional<QString> path = load(scope))
        Q_EMIT photoChanged({scope, *path});
}

} // namespace pellacorda
