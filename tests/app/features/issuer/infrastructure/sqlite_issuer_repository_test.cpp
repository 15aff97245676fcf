/*
 * Runs the SQLite issuer store on a test database: a test saves issuers through the store,
 * performs an operation, then compares what the readers return with the raw rows of the issuer
 * table. The raw rows show what the readers would hide, such as a second active row or a column
 * written by mistake. The store takes its time from the fixture's `now`, so timestamps it writes
 * can be compared exactly. Together the tests settle which branch becomes active, which local data
 * survives a backend list, and that a failed write changes nothing.
 */
#include "features/issuer/infrastructure/sqlite_issuer_repository.h"

#include "core/storage/sqlite_row.h"
#include "support/failure_of.h"
#include "support/test_database.h"

#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace pellacorda {
namespace {

// The parse result is dereferenced unchecked, so callers pass only well-formed timestamps.
TimePoint at(const char *localIso)
{
    return *parseIsoTimestamp(QString::fromLatin1(localIso));
}

// Both timestamps lie 25 days before the fixture's clock, so a time the store wrote itself can be
// told from one it was handed.
Issuer branch(const char *id, bool active, bool headOffice = false)
{
    Issuer issuer;
    issuer.id = QString::fromLatin1(id);
    issuer.name = QStringLiteral("Filial ") + issuer.id;
    issuer.document = QStringLiteral("11222333000181");
    issuer.isActive = active;
    issuer.isMainCompany = headOffice;
    issuer.syncStatus = IssuerSyncStatus::synced;
    issuer.createdAt = issuer.updatedAt = at("2026-12-01T08:00:00");
    return issuer;
}

// `database` is declared before `store` because the store's initializer calls database.service();
// destruction runs in reverse, so the store goes first. The clock lambda reads `now` at each call
// instead of copying it.
struct SqliteIssuerRepositoryTest : ::testing::Test
{
    fixtures::TestDatabase database;
    TimePoint now = at("2026-12-26T12:00:00");
    SqliteIssuerRepository store{database.service(), [this] { return now; }};

    // Every stored row, by id, as the table holds it.
    std::vector<QVariantMap> rows()
    {
        SQLite::Statement query(database.database(), "SELECT * FROM issuer ORDER BY id");
        std::vector<QVariantMap> result;
        while (query.executeStep())
            result.push_back(SqliteRow::read(query));
        return result;
    }

    // Reads the flag from the table, since getActiveIssuer() returns at most one issuer and cannot
    // reveal two active rows.
    QStringList activeIds()
    {
        QStringList ids;
        for (const QVariantMap &row : rows()) {
            if (row.value(QStringLiteral("is_active")).toInt() == 1)
                ids.append(row.value(QStringLiteral("id")).toString());
        }
        return ids;
    }
};

// Read together, the cases give this order: a listed preferred id, the listed branch already
// active here, an active head office, the first active branch, the first head office, the first
// branch.
TEST_F(SqliteIssuerRepositoryTest, SaveBranchesActivatesOneBranchInItsOrderOfChoice)
{
    struct Case
    {
        const char *name;
        QList<Issuer> stored;
        QList<Issuer> branches;
        std::optional<QString> preferred;
        QString expected;
    };
    // Different rules pick different branches from this list: B is the active head office, C is
    // merely active, and A is inactive but wins the third case because its stored row is active.
    const QList<Issuer> abc = {branch("A", false), branch("B", true, true), branch("C", true)};
    const std::vector<Case> cases = {
        {"the backend's active head office", {}, abc, std::nullopt, "B"},
        {"the preferred branch", {}, abc, "C", "C"},
        {"the branch active here when the preferred one is unlisted",
         {branch("A", true)},
         abc,
         "X",
         "A"},
        {"the first active branch without an active head office",
         {},
         {branch("A", false, true), branch("B", true), branch("C", true)},
         std::nullopt,
         "B"},
        {"the first head office when none is active",
         {},
         {branch("A", false), branch("B", false, true)},
         std::nullopt,
         "B"},
        {"the first branch otherwise",
         {},
         {branch("A", false), branch("B", false)},
         std::nullopt,
         "A"},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        // The cases share one table. Without this, a branch left active by one case would count as
        // the branch active here in the next.
        store.clearAllIssuers();
        for (const Issuer &issuer : row.stored)
            store.saveIssuer(issuer);
        store.saveBranches(row.branches, row.preferred);
        EXPECT_EQ(activeIds(), QStringList{row.expected});
        ASSERT_TRUE(store.getActiveIssuer());
        EXPECT_EQ(store.getActiveIssuer()->id, row.expected);
    }
}

TEST_F(SqliteIssuerRepositoryTest, SaveBranchesKeepsLocalChangesAndUnlistedBranches)
{
    Issuer edited = branch("A", false);
    edited.name = QStringLiteral("Nome editado aqui");
    edited.address.street = QStringLiteral("Rua Nova");
    edited.syncStatus = IssuerSyncStatus::pendingUpdate;
    Issuer synced = branch("B", false);
    synced.hasCertificate = false;
    store.saveIssuer(edited);
    store.saveIssuer(synced);
    store.saveIssuer(branch("LOCAL", true));

    Issuer remoteA = branch("A", true, true);
    remoteA.name = QStringLiteral("Nome do servidor");
    Issuer remoteB = branch("B", false);
    remoteB.name = QStringLiteral("B do servidor");
    remoteB.hasCertificate = true;
    remoteB.nfceNumber = 77;
    // No preferred id is given and the active LOCAL is not in the list, so the choice falls to A,
    // the backend's active head office. A also has a pending local edit, which must survive the
    // backend's copy.
    store.saveBranches({remoteA, remoteB});

    const QList<Issuer> all = store.getAllIssuers();
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].id, QStringLiteral("A"));
    EXPECT_TRUE(all[0].isActive);
    EXPECT_EQ(all[0].name, QStringLiteral("Nome editado aqui"));
    EXPECT_EQ(all[0].address.street, QStringLiteral("Rua Nova"));
    // The backend says head office, the pending edit says not, and the edit wins. The active flag
    // is the exception: the store sets it on a pending row too.
    EXPECT_FALSE(all[0].isMainCompany);
    EXPECT_EQ(all[1].id, QStringLiteral("B"));
    EXPECT_EQ(all[1].name, QStringLiteral("B do servidor"));
    EXPECT_TRUE(all[1].hasCertificate);
    EXPECT_EQ(all[1].nfceNumber, 77);
    EXPECT_EQ(all[2].id, QStringLiteral("LOCAL"));
    EXPECT_FALSE(all[2].isActive);

    const std::vector<QVariantMap> before = rows();
    // An empty list changes nothing: no row is removed and A stays active.
    store.saveBranches({});
    EXPECT_EQ(rows(), before);
}

TEST_F(SqliteIssuerRepositoryTest, SetActiveBranchMakesAStoredBranchTheActiveIssuer)
{
    store.saveIssuer(branch("A", true, true));
    store.saveIssuer(branch("B", false));
    const std::vector<QVariantMap> before = rows();
    // Blank and unknown ids must be refused without A losing its active flag. Comparing whole rows
    // would also show a touched timestamp.
    for (const QString &id : {QStringLiteral("  "), QStringLiteral(""), QStringLiteral("X")}) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_FALSE(store.setActiveBranch(id));
        EXPECT_EQ(rows(), before);
    }

    // Spaces around the id are trimmed before the lookup.
    const std::optional<Issuer> activated = store.setActiveBranch(QStringLiteral(" B "));
    ASSERT_TRUE(activated);
    EXPECT_EQ(activated->id, QStringLiteral("B"));
    EXPECT_EQ(activated->updatedAt, now);
    EXPECT_EQ(activeIds(), QStringList{QStringLiteral("B")});
    EXPECT_EQ(store.getActiveIssuer()->id, QStringLiteral("B"));
}

TEST_F(SqliteIssuerRepositoryTest, ReadersTakeTheLatestActiveRow)
{
    EXPECT_FALSE(store.getActiveIssuer());
    Issuer older = branch("A", true, true);
    Issuer newer = branch("B", true);
    newer.updatedAt = at("2026-12-02T08:00:00");
    store.saveIssuer(older);
    // A second active row written by someone else.
    SQLite::Statement(database.database(),
                      "INSERT INTO issuer (id, name, document, is_active, created_at, updated_at) "
                      "VALUES ('B', 'B', '1', 1, '2026-12-02T08:00:00.000', "
                      "'2026-12-02T08:00:00.000')")
        .exec();
    // Both rows are active; B wins because its timestamps are a day later than A's.
    EXPECT_EQ(store.getActiveIssuer()->id, QStringLiteral("B"));

    // Saving an inactive issuer does not clear the flags of others, so both active rows remain.
    store.saveIssuer(branch("C", false));
    EXPECT_EQ(activeIds(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    store.clearAllIssuers();
    EXPECT_FALSE(store.getActiveIssuer());
    EXPECT_TRUE(store.getAllIssuers().isEmpty());
}

TEST_F(SqliteIssuerRepositoryTest, ReplaceLocalIssuerIdPutsTheBackendCopyInPlace)
{
    store.saveIssuer(branch("local-1", true, true));
    store.saveIssuer(branch("OTHER", false));
    store.replaceLocalIssuerId(QStringLiteral("local-1"), branch("remote-1", true, true));
    EXPECT_EQ(activeIds(), QStringList{QStringLiteral("remote-1")});
    EXPECT_EQ(rows().size(), 2u);

    Issuer renamed = branch("remote-1", true, true);
    renamed.name = QStringLiteral("Renomeada");
    // Old and new id are equal here, so removing the old row after writing the new one would lose
    // the issuer.
    store.replaceLocalIssuerId(QStringLiteral("remote-1"), renamed);
    store.replaceLocalIssuerId(QStringLiteral(" "), branch("OTHER", false));
    EXPECT_EQ(rows().size(), 2u);
    EXPECT_EQ(store.getActiveIssuer()->name, QStringLiteral("Renomeada"));
}

TEST_F(SqliteIssuerRepositoryTest, FiscalSnapshotUpdateWritesOnlyItsElevenColumns)
{
    store.saveIssuer(branch("A", true, true));
    const QVariantMap before = rows().front();

    // The name and the active flag differ from the stored row: if the update wrote them as well,
    // they would turn up among the changed columns.
    Issuer snapshot = branch("A", false);
    snapshot.name = QStringLiteral("Nunca gravado");
    snapshot.isFiscal = true;
    snapshot.hasCertificate = true;
    snapshot.hasFiscalConfig = true;
    snapshot.hasNfceCsc = true;
    snapshot.certificateExpiryDate = QStringLiteral("2027-05-01");
    snapshot.nfceIdCsc = QStringLiteral("000001");
    snapshot.nfceSerie = QStringLiteral("1");
    snapshot.nfceNumber = 42;
    snapshot.nfceDanfeOrientation = QStringLiteral("portrait");
    snapshot.nfceEnvType = QStringLiteral("2");
    store.updateCloudFiscalSnapshot(snapshot);

    const QVariantMap after = rows().front();
    QStringList changed;
    // QVariantMap iterates in key order, so the changed names come out sorted and the expected
    // list has to be alphabetical. Ten of the eleven come from the fields set above;
    // nfce_config_synced_at is stamped from the store's clock. updated_at is not among them.
    for (auto column = after.begin(); column != after.end(); ++column) {
        if (column.value() != before.value(column.key()))
            changed.append(column.key());
    }
    EXPECT_EQ(changed, (QStringList{"certificate_expiry_date", "has_certificate",
                                    "has_fiscal_config", "has_nfce_csc", "is_fiscal",
                                    "nfce_config_synced_at", "nfce_danfe_orientation",
                                    "nfce_env_type", "nfce_id_csc", "nfce_number", "nfce_serie"}));
    EXPECT_EQ(store.getActiveIssuer()->nfceConfigSyncedAt, now);
    EXPECT_EQ(store.getActiveIssuer()->nfceNumber, 42);

    // An update for an id that is not stored inserts nothing.
    snapshot.id = QStringLiteral("UNKNOWN");
    store.updateCloudFiscalSnapshot(snapshot);
    EXPECT_EQ(rows().size(), 1u);
}

TEST_F(SqliteIssuerRepositoryTest, AFailedWriteLeavesTheTableAsItWas)
{
    store.saveIssuer(branch("A", true, true));
    store.saveIssuer(branch("B", false));
    // Any write of the row "BOOM" fails half-way through the operation.
    database.database().exec(
        "CREATE TRIGGER refuse_insert BEFORE INSERT ON issuer WHEN NEW.id = 'BOOM' "
        "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END;"
        "CREATE TRIGGER refuse_update BEFORE UPDATE OF updated_at ON issuer "
        "WHEN NEW.id = 'B' BEGIN SELECT RAISE(ABORT, 'disco cheio'); END;");
    const std::vector<QVariantMap> before = rows();

    const std::vector<std::pair<const char *, std::function<void()>>> writes = {
        {"saveIssuer", [&] { store.saveIssuer(branch("BOOM", true)); }},
        {"saveBranches",
         [&] {
             // C comes before BOOM, so there is a valid branch whose insert must not survive the
             // failure.
             store.saveBranches({branch("C", true), branch("BOOM", false)});
         }},
        {"setActiveBranch", [&] { store.setActiveBranch(QStringLiteral("B")); }},
        {"replaceLocalIssuerId",
         [&] { store.replaceLocalIssuerId(QStringLiteral("A"), branch("BOOM", true)); }},
    };
    for (const auto &[name, write] : writes) {
        SCOPED_TRACE(name);
        // The trigger's own text has to reach the caller, which also shows that the write failed
        // for this reason and not another.
        EXPECT_TRUE(failureOf(write).contains(QStringLiteral("disco cheio")));
        EXPECT_EQ(rows(), before);
    }
}

} // namespace
} // namespace pellacorda
