/*
 * Owns the program's single read-write connection and decides whose data the local file holds. The
 * first call to `database()` opens the file, refuses versions it does not know, sets the journal
 * rules, upgrades the schema and removes untouched demonstration products; later calls return the
 * same connection. `openReadConnection` hands out separate read-only connections to the same path,
 * but only after that first opening. At login, `prepareForAccount` compares the incoming account
 * with the recorded active one and the stored accounts, and either keeps the data or wipes it
 * through `resetForNewAccount`.
 */
#include "core/storage/database_service.h"

#include "core/storage/account_wipe_guard.h"
#include "core/storage/database_schema.h"
#include "core/storage/transaction_guard.h"
#include "core/utils/app_paths.h"

#include <QDir>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <string>
#include <utility>
#include <vector>

namespace pellacorda {
namespace {

// How long a statement waits for another connection's lock before it fails.
constexpr int busyTimeoutMilliseconds = 5000;

// Key of the row in `catalog_maintenance` that names the account the data belongs to. A reset
// empties that table, so the row has to be written again afterwards.
const char *const activeAccountKey = "active_account_email";

// A lock held elsewhere or a full disk: the other account's data stays, and so must the refusal.
DatabaseError notPrepared(const SQLite::Exception &error)
{
    return DatabaseError(
        QStringLiteral("Não foi possível preparar os dados locais para a conta: %1")
            .arg(QString::fromUtf8(error.what())));
}

DatabaseError notOpened(const QString &path, const SQLite::Exception &error)
{
    return DatabaseError(QStringLiteral("Não foi possível abrir o banco de dados local (%1): %2")
                             .arg(QDir::toNativeSeparators(path), QString::fromUtf8(error.what())));
}

// E-mails are compared only in this form, so both sides of a comparison must pass through here.
QString normalizedEmail(const QString &email)
{
    return email.trimmed().toLower();
}

// SQLite reports 0 for a file that never had a version set, which includes one just created.
int userVersion(SQLite::Database &database)
{
    return database.execAndGet("PRAGMA user_version").getInt();
}

// A file of a later schema belongs to a newer program: writing to it would corrupt it for that
// program, so it is left exactly as it is.
void refuseUnknownVersion(int version)
{
    if (version > DatabaseService::schemaVersion) {
        throw DatabaseError(
            QStringLiteral("Os dados locais foram criados por uma versão mais nova do Pellacorda "
                           "Desktop (esquema %1). Atualize o programa para abri-los; nada foi "
                           "alterado.")
                .arg(version));
    }
    if (version < 0) {
        throw DatabaseError(
            QStringLiteral("O banco de dados local tem uma versão de esquema desconhecida (%1); "
                           "nada foi alterado.")
                .arg(version));
    }
}

// Creates or upgrades the schema and stamps the version in one transaction, so the file never
// carries the new number without the new tables.
void bringSchemaToCurrentVersion(SQLite::Database &database)
{
    // Read without a lock first, so that an ordinary start on a current file does not need the
    // exclusive lock here.
    if (userVersion(database) == DatabaseService::schemaVersion)
        return;
    TransactionGuard transaction(database, TransactionLock::exclusive);
    // Read again under the lock: another process may have upgraded the file meanwhile.
    const int version = userVersion(database);
    // The check made at opening may be out of date by now: the process that held the lock before
    // may have been a newer program.
    refuseUnknownVersion(version);
    if (version == DatabaseService::schemaVersion)
        return;
    if (version == 0)
        createTables(database);
    else
        upgradeSchemaFrom(database, version);
    database.exec("PRAGMA user_version = " + std::to_string(DatabaseService::schemaVersion));
    transaction.commit();
}

// Demonstration products of early versions, removed while they are untouched.
void cleanupLegacyDemoProducts(SQLite::Database &database)
{
    struct DemoProduct
    {
        const char *id;
        const char *name;
    };
    // Id and name must both match, so a demonstration product that was renamed is kept.
    static const DemoProduct demoProducts[] = {
        {"prod-001", "Refrigerante Cola 350ml"},     {"prod-002", "Água Mineral sem Gás 500ml"},
        {"prod-003", "Café Torrado e Moído 500g"},   {"prod-004", "Pão de Queijo Tradicional 1kg"},
        {"prod-005", "Suco de Laranja Integral 1L"},
    };
    static const char *const demoCategories[] = {"Café e Bebidas", "Alimentos",
                                                 "Laticínios e Frios", "Limpeza e Higiene"};

    TransactionGuard transaction(database);
    // ?1 appears three times but is bound once. A product that was ever sold or had a stock
    // movement stays, so the history keeps its product.
    SQLite::Statement deleteProduct(database, R"sql(
        DELETE FROM product
        WHERE id = ?1 AND sellable_name = ?2
            AND NOT EXISTS (SELECT 1 FROM sale_item WHERE product_id = ?1)
            AND NOT EXISTS (SELECT 1 FROM stock_movement WHERE product_id = ?1)
    )sql");
    SQLite::Statement deleteSellable(database, "DELETE FROM sellable WHERE id = ?");
    int removed = 0;
    for (const DemoProduct &demo : demoProducts) {
        deleteProduct.bind(1, demo.id);
        deleteProduct.bind(2, demo.name);
        const int count = deleteProduct.exec();
        // SQLite refuses new bindings on a statement that has been stepped until it is reset.
        deleteProduct.reset();
        if (count > 0) {
            removed += count;
            deleteSellable.bind(1, demo.id);
            deleteSellable.exec();
            deleteSellable.reset();
        }
    }
    // Categories are considered only in a run that removed a product. On later starts `removed` is
    // 0, so a category created afterwards under one of these names is left alone.
    if (removed > 0) {
        SQLite::Statement deleteCategory(database, R"sql(
            DELETE FROM product_category
            WHERE LOWER(TRIM(name)) = LOWER(TRIM(?1))
                AND NOT EXISTS (SELECT 1 FROM product
                                WHERE LOWER(TRIM(COALESCE(brand, ''))) = LOWER(TRIM(?1)))
        )sql");
        for (const char *category : demoCategories) {
            deleteCategory.bind(1, category);
            deleteCategory.exec();
            deleteCategory.reset();
        }
    }
    transaction.commit();
}

using StoredAccounts = std::vector<std::pair<QString, std::optional<QString>>>; // e-mail, branch

// The data of an account of the same branch owner belongs to the same shop.
bool isSameShop(const AccountScope &account, const std::optional<QString> &branchOwnerId)
{
    // An unknown or empty branch never matches, not even another unknown one: without proof, two
    // accounts count as different shops.
    return account.branchOwnerId && branchOwnerId && !account.branchOwnerId->isEmpty() &&
           *branchOwnerId == *account.branchOwnerId;
}

// Whether the salesperson's branch is known and differs from every known branch of the other
// accounts stored here.
bool isAnotherShopsSalesperson(const AccountScope &salesperson,
                               const QString &salespersonEmail,
                               const StoredAccounts &stored)
{
    // With the salesperson at branch "B2", stored accounts at "B1" give true, and "B1" together
    // with "B2" give false. If no other account has a known branch, or the salesperson's own is
    // unknown, the answer is false and the login is let through.
    bool shopKnown = false;
    for (const auto &[email, branchOwnerId] : stored) {
        if (email == salespersonEmail || !branchOwnerId || branchOwnerId->isEmpty())
            continue;
        if (isSameShop(salesperson, branchOwnerId))
            return false;
        shopKnown = true;
    }
    return shopKnown && salesperson.branchOwnerId && !salesperson.branchOwnerId->isEmpty();
}

} // namespace

DatabaseService::DatabaseService() = default;

DatabaseService::DatabaseService(QString filePath) : m_filePath(std::move(filePath)) {}

DatabaseService::~DatabaseService() = default;

// Throws instead of falling back to another folder when the user's data folder can't be
// determined.
QString DatabaseService::defaultDatabasePath()
{
    if (AppPaths::applicationDataFolder().isEmpty()) {
        throw DatabaseError(
            QStringLiteral("Não foi possível localizar a pasta de dados do usuário no Windows."));
    }
    return QDir(AppPaths::programDataFolder()).filePath(QStringLiteral("pellacordadesktop.db"));
}

// Opens on first use. If `openDatabase` throws, no member has been set, so the next call tries
// again and `openReadConnection` keeps refusing.
SQLite::Database &DatabaseService::database()
{
    if (!m_database) {
        const QString path = m_filePath.isEmpty() ? defaultDatabasePath() : m_filePath;
        m_database = openDatabase(path);
        m_statements = std::make_unique<StatementCache>(*m_database);
        m_openedPath = path;
    }
    return *m_database;
}

// Opens read-only and so can neither create nor upgrade the file; that is why `database()` must
// have succeeded before.
std::unique_ptr<SQLite::Database> DatabaseService::openReadConnection() const
{
    if (m_openedPath.isEmpty())
        throw StateError(QStringLiteral("O banco de dados local ainda não foi aberto."));
    try {
        // Each read connection serves one read at a time (the reader's pool lends it out).
        return std::make_unique<SQLite::Database>(m_openedPath.toStdString(),
                                                  SQLite::OPEN_READONLY | SQLite::OPEN_NOMUTEX,
                                                  busyTimeoutMilliseconds);
    } catch (const SQLite::Exception &error) {
        throw notOpened(m_openedPath, error);
    }
}

StatementLease DatabaseService::statement(std::string_view sql)
{
    // Called for its effect: `m_statements` is null until the file has been opened.
    database();
    return m_statements->lease(sql);
}

std::unique_ptr<SQLite::Database> DatabaseService::openDatabase(const QString &path)
{
    try {
        // The connection is only ever used from the program's main thread: SQLite need not lock
        // it on every call.
        auto database = std::make_unique<SQLite::Database>(
            path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX,
            busyTimeoutMilliseconds);
        // Before anything writes: switching the journal mode alone would already change the file.
        refuseUnknownVersion(userVersion(*database));
        // A till must not lose a sale that was reported as saved, not even to a power cut.
        database->exec("PRAGMA journal_mode = WAL");
        // In WAL mode FULL syncs the log at each commit; with NORMAL the last commits could be
        // lost in a power cut.
        database->exec("PRAGMA synchronous = FULL");
        // The declared foreign keys are documentation only; the wipe deletes table by table.
        database->exec("PRAGMA foreign_keys = OFF");

        bringSchemaToCurrentVersion(*database);
        {
            // Runs even when the version is already current, which restores a missing table or
            // index and adds columns that were listed without a new version number.
            TransactionGuard transaction(*database);
            createTables(*database);
            transaction.commit();
        }
        cleanupLegacyDemoProducts(*database);
        return database;
    } catch (const SQLite::Exception &error) {
        throw notOpened(path, error);
    }
}

// With no branch given, `isSameShop` can't be true, so any other recorded active account leads to
// a reset.
bool DatabaseService::prepareForAccount(const QString &email, bool forceReset)
{
    return prepareForAccount(AccountScope{email, false, std::nullopt}, forceReset);
}

bool DatabaseService::prepareForAccount(const AccountScope &account, bool forceReset)
{
    try {
        return switchDataToAccount(account, forceReset);
    } catch (const SQLite::Exception &error) {
        throw notPrepared(error);
    }
}

// Makes the same check that a reset makes before deleting, but deletes nothing, so a caller can
// ask beforehand.
void DatabaseService::refuseResetWhileWorkIsPending(const QString &email)
{
    try {
        refuseWipeWhileWorkIsPending(database(), normalizedEmail(email));
    } catch (const SQLite::Exception &error) {
        throw notPrepared(error);
    }
}

// Returns true only when the stored data was wiped. The order of the cases matters: a forced reset
// comes before the salesperson rule, and that before any comparison with the active account.
bool DatabaseService::switchDataToAccount(const AccountScope &account, bool forceReset)
{
    const QString incoming = normalizedEmail(account.email);
    if (incoming.isEmpty())
        return false;
    if (forceReset) {
        resetForNewAccount(incoming);
        return true;
    }
    SQLite::Statement accounts(database(), "SELECT email, branch_owner_id FROM local_account");
    StoredAccounts stored;
    while (accounts.executeStep()) {
        const SQLite::Column branch = accounts.getColumn(1);
        stored.emplace_back(
            normalizedEmail(QString::fromStdString(accounts.getColumn(0).getString())),
            branch.isNull() ? std::nullopt
                            : std::optional<QString>(QString::fromStdString(branch.getString())));
    }
    // A salesperson works on the shop's data and never wipes it; a salesperson of another shop,
    // as far as the branches are known, does not get to see it either.
    if (account.isSalesperson) {
        if (isAnotherShopsSalesperson(account, incoming, stored)) {
            throw DatabaseError(QStringLiteral("Esta conta de vendedor pertence a outra loja. "
                                               "Entre com uma conta da loja deste computador."));
        }
        // The active account is not changed, so the data stays recorded under the shop's own
        // account.
        return false;
    }
    // An e-mail that isn't stored gives no branch, which `isSameShop` treats as a different shop.
    const auto branchOwnerOf = [&stored](const QString &email) -> std::optional<QString> {
        for (const auto &[storedEmail, branchOwnerId] : stored) {
            if (storedEmail == email)
                return branchOwnerId;
        }
        return std::nullopt;
    };

    if (const std::optional<QString> active = getActiveAccountEmail()) {
        if (*active == incoming) {
            setActiveAccountEmail(incoming);
            return false;
        }
        // For example, with the active account at branch "7", another account at "7" keeps the
        // data and the recorded e-mail, while one at "8" wipes it.
        if (isSameShop(account, branchOwnerOf(*active)))
            return false;
        resetForNewAccount(incoming);
        return true;
    }
    // No active account is recorded, so the stored ones decide: a single other account not known
    // to be of the same shop is enough for a wipe.
    for (const auto &[storedEmail, branchOwnerId] : stored) {
        if (!storedEmail.isEmpty() && storedEmail != incoming &&
            !isSameShop(account, branchOwnerId)) {
            resetForNewAccount(incoming);
            return true;
        }
    }
    setActiveAccountEmail(incoming);
    return false;
}

// Deletes the business data and the other accounts, then records the new owner, all in one
// transaction. The `operators` table is not in the list and keeps its rows.
void DatabaseService::resetForNewAccount(const QString &email)
{
    // Foreign keys are off, so nothing cascades: a new table with account data must be added here
    // or its rows pass to the next account. Child tables come before their parents.
    static const char *const wipedTables[] = {
        "nfce_document",
        "production_order_attempt",
        "production_order",
        "sale_receipt_number",
        "sale_item",
        "payment",
        "sale",
        "pre_sale",
        "stock_movement",
        "cash_movement",
        "cash_session",
        "payment_category",
        "checkout_app",
        "product",
        "sellable",
        "product_category",
        "catalog_maintenance",
        "payment_method",
        "customer",
        "issuer",
    };

    const QString kept = normalizedEmail(email);
    SQLite::Database &db = database();
    TransactionGuard transaction(db);
    // Comes before the first DELETE, so a refusal finds all rows still in place.
    refuseWipeWhileWorkIsPending(db, kept);
    for (const char *table : wipedTables)
        db.exec(std::string("DELETE FROM ") + table);
    if (kept.isEmpty()) {
        db.exec("DELETE FROM local_account");
    } else {
        SQLite::Statement deleteOthers(db,
                                       "DELETE FROM local_account WHERE LOWER(TRIM(email)) <> ?");
        deleteOthers.bind(1, kept.toStdString());
        deleteOthers.exec();
        // Has to follow the loop, which empties `catalog_maintenance`; written earlier, the row
        // would be deleted again.
        setActiveAccountEmail(kept);
    }
    transaction.commit();
}

// A missing row and a blank value both mean that no account is recorded.
std::optional<QString> DatabaseService::getActiveAccountEmail()
{
    SQLite::Statement query(database(),
                            "SELECT value FROM catalog_maintenance WHERE key = ? LIMIT 1");
    query.bind(1, activeAccountKey);
    if (!query.executeStep())
        return std::nullopt;
    const QString email = normalizedEmail(QString::fromStdString(query.getColumn(0).getString()));
    if (email.isEmpty())
        return std::nullopt;
    return email;
}

void DatabaseService::setActiveAccountEmail(const QString &email)
{
    const QString normalized = normalizedEmail(email);
    // A blank e-mail leaves the recorded account as it was instead of clearing it.
    if (normalized.isEmpty())
        return;
    SQLite::Statement store(
        database(), "INSERT OR REPLACE INTO catalog_maintenance (key, value) VALUES (?, ?)");
    store.bind(1, activeAccountKey);
    store.bind(2, normalized.toStdString());
    store.exec();
}

} // namespace pellacorda
