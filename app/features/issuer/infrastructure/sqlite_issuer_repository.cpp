/*
 * Stores issuers in the `issuer` table, going through Issuer's map form in both directions. Writes
 * of several statements run under a TransactionGuard and count only once commit is reached, so an
 * exception or an early return drops them. A write that activates a row clears the other active
 * flags in the same transaction. saveBranches merges the backend's list into the table and leaves
 * the data of rows with unsent local changes alone.
 */
#include "features/issuer/infrastructure/sqlite_issuer_repository.h"

#include "core/storage/database_service.h"
#include "core/storage/sqlite_row.h"
#include "core/storage/transaction_guard.h"

#include <QStringList>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>

namespace pellacorda {
namespace {

// The latest updated_at wins and is_main_company only breaks a tie. There is no LIMIT here because
// getActiveIssuer appends its own.
constexpr std::string_view activeIssuers =
    "SELECT * FROM issuer WHERE is_active = 1 ORDER BY updated_at DESC, is_main_company DESC";

// The row's columns in one fixed order, with the INSERT that writes them.
struct IssuerColumns
{
    // insertOrReplace binds the value of names[i] to parameter i + 1, so this order and the INSERT
    // must stay in step.
    QStringList names;
    std::string insert;

    // The columns are the keys of a default Issuer's map, so toMap must give every key even when
    // its value is empty. Keys a, b and c would give "(a, b, c) VALUES (?, ?, ?)".
    IssuerColumns() : names(Issuer().toMap().keys())
    {
        QStringList placeholders;
        placeholders.fill(QStringLiteral("?"), names.size());
        insert = QStringLiteral("INSERT OR REPLACE INTO issuer (%1) VALUES (%2)")
                     .arg(names.join(QLatin1String(", ")), placeholders.join(QLatin1String(", ")))
                     .toStdString();
    }
};

const IssuerColumns &issuerColumns()
{
    static const IssuerColumns columns;
    return columns;
}

std::string text(const QString &value)
{
    return value.toStdString();
}

// The branch to activate: the preferred one, the one active here, then the backend's own choice.
QString chosenBranchId(const QList<Issuer> &branches,
                       const std::optional<QString> &preferredId,
                       const std::optional<QString> &currentId)
{
    // An id counts only when the list holds it; a stored id the backend no longer returns falls
    // through to the next choice.
    const auto listed = [&branches](const std::optional<QString> &id) {
        return id && std::any_of(branches.begin(), branches.end(),
                                 [&id](const Issuer &branch) { return branch.id == *id; });
    };
    if (listed(preferredId))
        return *preferredId;
    if (listed(currentId))
        return *currentId;
    const auto first = [&branches](auto &&condition) -> const Issuer * {
        const auto found = std::find_if(branches.begin(), branches.end(), condition);
        return found == branches.end() ? nullptr : &*found;
    };
    // Tried in order: active and main, then active, then main. With A main but inactive and B
    // active but not main, the first search finds nothing and B is chosen.
    for (const Issuer *branch :
         {first([](const Issuer &b) { return b.isActive && b.isMainCompany; }),
          first([](const Issuer &b) { return b.isActive; }),
          first([](const Issuer &b) { return b.isMainCompany; })}) {
        if (branch)
            return branch->id;
    }
    // first() needs a non-empty list, which saveBranches ensures by returning early.
    return branches.first().id;
}

} // namespace

SqliteIssuerRepository::SqliteIssuerRepository(DatabaseService &database, Clock clock)
    : m_database(database), m_clock(std::move(clock))
{
}

// An id, when given, goes to parameter 1, so the SQL passed with it needs that one placeholder.
QList<Issuer> SqliteIssuerRepository::query(std::string_view sql, const std::optional<QString> &id)
{
    StatementLease statement = m_database.statement(sql);
    if (id)
        statement->bind(1, text(*id));
    QList<Issuer> issuers;
    while (statement->executeStep())
        issuers.append(Issuer::fromMap(SqliteRow::read(*statement), m_clock));
    return issuers;
}

std::optional<Issuer> SqliteIssuerRepository::getActiveIssuer()
{
    // The joined string is a temporary that lives until query returns, as the string_view
    // parameter requires.
    const QList<Issuer> active = query(std::string(activeIssuers) + " LIMIT 1");
    return active.isEmpty() ? std::nullopt : std::optional(active.first());
}

QList<Issuer> SqliteIssuerRepository::getAllIssuers()
{
    return query("SELECT * FROM issuer ORDER BY is_active DESC, is_main_company DESC, name ASC");
}

std::optional<QString> SqliteIssuerRepository::activeIssuerId()
{
    StatementLease statement = m_database.statement(
        "SELECT id FROM issuer WHERE is_active = 1 ORDER BY updated_at DESC LIMIT 1");
    if (!statement->executeStep())
        return std::nullopt;
    return QString::fromStdString(statement->getColumn(0).getString());
}

// A row with the same key is replaced as a whole, not merged, so the issuer passed in must carry
// every value that is to be kept.
void SqliteIssuerRepository::insertOrReplace(const Issuer &issuer)
{
    const IssuerColumns &columns = issuerColumns();
    const QVariantMap row = issuer.toMap();
    StatementLease statement = m_database.statement(columns.insert);
    for (int i = 0; i < columns.names.size(); ++i)
        SqliteRow::bind(*statement, i + 1, row.value(columns.names.at(i)));
    statement->exec();
}

void SqliteIssuerRepository::deactivateAll()
{
    m_database.statement("UPDATE issuer SET is_active = 0")->exec();
}

void SqliteIssuerRepository::deactivateAllBut(const QString &id)
{
    StatementLease statement =
        m_database.statement("UPDATE issuer SET is_active = 0 WHERE id <> ?");
    statement->bind(1, text(id));
    statement->exec();
}

// Saving the active issuer as inactive picks no successor: the other rows are touched only when
// this one is active.
void SqliteIssuerRepository::saveIssuer(const Issuer &issuer)
{
    TransactionGuard transaction(m_database.database());
    if (issuer.isActive)
        deactivateAllBut(issuer.id);
    insertOrReplace(issuer);
    transaction.commit();
}

void SqliteIssuerRepository::saveBranches(const QList<Issuer> &branches,
                                          const std::optional<QString> &preferredId)
{
    // An empty list keeps the stored branches and the current choice.
    if (branches.isEmpty())
        return;
    TransactionGuard transaction(m_database.database());
    // The choice looks at the row active now, so it must be made before deactivateAll clears the
    // flags.
    const QString chosenId = chosenBranchId(branches, preferredId, activeIssuerId());
    // Stored rows missing from the list are not deleted, but this leaves them inactive too.
    deactivateAll();
    for (const Issuer &branch : branches) {
        const bool chosen = branch.id == chosenId;
        // Stays empty for a branch not stored yet, which then gets the full write below. The inner
        // block ends the lookup's lease before the same row is written.
        std::optional<QString> storedStatus;
        {
            StatementLease lookup =
                m_database.statement("SELECT sync_status FROM issuer WHERE id = ? LIMIT 1");
            lookup->bind(1, text(branch.id));
            if (lookup->executeStep())
                storedStatus = QString::fromStdString(lookup->getColumn(0).getString());
        }
        if (storedStatus == IssuerSyncStatus::pendingUpdate) {
            // Local changes still wait to be sent: only the choice follows the backend.
            StatementLease update =
                m_database.statement("UPDATE issuer SET is_active = ? WHERE id = ?");
            update->bind(1, chosen ? 1 : 0);
            update->bind(2, text(branch.id));
            update->exec();
            continue;
        }
        // The backend's own isActive only took part in the choice; the stored flag is set from
        // chosenId alone.
        Issuer row = branch;
        row.isActive = chosen;
        insertOrReplace(row);
    }
    transaction.commit();
}

std::optional<Issuer> SqliteIssuerRepository::setActiveBranch(const QString &branchId)
{
    const QString id = branchId.trimmed();
    if (id.isEmpty())
        return std::nullopt;
    TransactionGuard transaction(m_database.database());
    constexpr std::string_view byId = "SELECT * FROM issuer WHERE id = ? LIMIT 1";
    // The check comes before deactivateAll, so an unknown id cannot leave the table without an
    // active branch.
    if (query(byId, id).isEmpty())
        return std::nullopt;
    deactivateAll();
    // The new updated_at also puts this row first in the queries that sort active rows by it.
    StatementLease activate =
        m_database.statement("UPDATE issuer SET is_active = 1, updated_at = ? WHERE id = ?");
    activate->bind(1, text(localIsoTimestamp(m_clock())));
    activate->bind(2, text(id));
    activate->exec();
    // Read back so that the caller gets the row with its new flag and time.
    const QList<Issuer> stored = query(byId, id);
    transaction.commit();
    return stored.isEmpty() ? std::nullopt : std::optional(stored.first());
}

void SqliteIssuerRepository::replaceLocalIssuerId(const QString &previousLocalId,
                                                  const Issuer &issuer)
{
    TransactionGuard transaction(m_database.database());
    // With previous id "local-1" and new id "42", the old row goes and the new one is written in
    // one commit. Equal ids need no delete, since the row is overwritten anyway.
    if (!previousLocalId.trimmed().isEmpty() && previousLocalId != issuer.id) {
        StatementLease remove = m_database.statement("DELETE FROM issuer WHERE id = ?");
        remove->bind(1, text(previousLocalId));
        remove->exec();
    }
    if (issuer.isActive)
        deactivateAllBut(issuer.id);
    insertOrReplace(issuer);
    transaction.commit();
}

// Updates the listed columns only, so the name, the active flag and sync_status stay as stored. An
// id without a row changes nothing and raises no error.
void SqliteIssuerRepository::updateCloudFiscalSnapshot(const Issuer &issuer)
{
    // Each name is both a column and a key into toMap. The eleven names take parameters 1 to 11 in
    // this order, and the id takes 12.
    static const QStringList snapshot = {QStringLiteral("is_fiscal"),
                                         QStringLiteral("has_certificate"),
                                         QStringLiteral("has_fiscal_config"),
                                         QStringLiteral("has_nfce_csc"),
                                         QStringLiteral("certificate_expiry_date"),
                                         QStringLiteral("nfce_id_csc"),
                                         QStringLiteral("nfce_serie"),
                                         QStringLiteral("nfce_number"),
                                         QStringLiteral("nfce_danfe_orientation"),
                                         QStringLiteral("nfce_env_type"),
                                         QStringLiteral("nfce_config_synced_at")};
    // The separator carries the placeholder of each name but the last, whose own is in the
    // template: a and b give "SET a = ?, b = ? WHERE id = ?".
    static const std::string sql = QStringLiteral("UPDATE issuer SET %1 = ? WHERE id = ?")
                                       .arg(snapshot.join(QLatin1String(" = ?, ")))
                                       .toStdString();
    // The missing sync time is filled in on a copy; the caller's issuer is not changed.
    Issuer written = issuer;
    if (!written.nfceConfigSyncedAt)
        written.nfceConfigSyncedAt = m_clock();
    const QVariantMap row = written.toMap();
    StatementLease update = m_database.statement(sql);
    for (int i = 0; i < snapshot.size(); ++i)
        SqliteRow::bind(*update, i + 1, row.value(snapshot.at(i)));
    update->bind(int(snapshot.size()) + 1, text(issuer.id));
    update->exec();
}

void SqliteIssuerRepository::clearAllIssuers()
{
    m_database.statement("DELETE FROM issuer")->exec();
}

} // namespace pellacorda
