// The issuer's cloud fiscal snapshot taken from the backend's NFC-e configuration and moved on
// after an emission.
#include "features/nfce/domain/nfce_config.h"
#include "features/pdv/domain/nfce_fiscal_snapshot.h"

#include "support/nfce_ready_issuer.h"

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

// A fixed moment, 500000 hours after the clock's epoch, so that the stamped time can be compared
// exactly.
const TimePoint syncedAt = TimePoint(std::chrono::hours(500000));

// Supplies the values that must survive an incomplete configuration: CSC id 000001, number 57 and
// environment 2.
Issuer configuredIssuer()
{
    return fixtures::nfceReadyIssuer(QStringLiteral("b-1"));
}

TEST(NfceFiscalSnapshot, TakesTheConfigurationReadFromTheBackend)
{
    struct Row
    {
        const char *name;
        NfceConfig config;
        QString csc;
        qint64 number;
        QString environment;
        bool hasCsc;
    };
    NfceConfig complete;
    complete.nextNumber = QStringLiteral("124");
    complete.series = QStringLiteral("4");
    complete.danfeOrientation = QStringLiteral("1");
    complete.cscId = QStringLiteral("000002");
    complete.cscToken = QStringLiteral("TOKEN");
    complete.environment = QStringLiteral("1");
    NfceConfig sparse; // no CSC, no environment, a number that does not read
    // Must be rejected as a whole: the branch keeps 57 and does not take the leading 12 or fall to
    // zero.
    sparse.nextNumber = QStringLiteral("12a");
    const Row rows[] = {
        {"everything given", complete, QStringLiteral("000002"), 124, QStringLiteral("1"), true},
        {"what is missing keeps the branch's", sparse, QStringLiteral("000001"), 57,
         QStringLiteral("2"), false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const Issuer issuer = withNfceConfig(configuredIssuer(), row.config, syncedAt);
        EXPECT_TRUE(issuer.hasFiscalConfig);
        // In the sparse row this flag becomes false although the branch keeps its old CSC id, so a
        // filled id does not prove that the backend has a CSC.
        EXPECT_EQ(issuer.hasNfceCsc, row.hasCsc);
        EXPECT_EQ(issuer.nfceIdCsc, row.csc);
        // Series and orientation are compared with the configuration in both rows; unlike the
        // number, the CSC id and the environment, they do not fall back to the branch.
        EXPECT_EQ(issuer.nfceSerie, row.config.series);
        EXPECT_EQ(issuer.nfceNumber, row.number);
        EXPECT_EQ(issuer.nfceDanfeOrientation, row.config.danfeOrientation);
        EXPECT_EQ(issuer.nfceEnvType, row.environment);
        EXPECT_EQ(issuer.nfceConfigSyncedAt, syncedAt);
    }
}

TEST(NfceFiscalSnapshot, ABranchWithoutConfigurationKeepsItsParameters)
{
    // The whole issuer is compared below, so only these two flags and the sync time may differ
    // from the starting branch.
    Issuer expected = configuredIssuer();
    expected.hasFiscalConfig = false;
    expected.hasNfceCsc = false;
    expected.nfceConfigSyncedAt = syncedAt;
    EXPECT_EQ(withNfceConfig(configuredIssuer(), NfceConfig::defaults(), syncedAt), expected);
}

TEST(NfceFiscalSnapshot, AnEmissionMovesTheNextNumberOn)
{
    const NfceRecord issued({.id = QStringLiteral("nfce-1"),
                             .saleId = QStringLiteral("s-1"),
                             .accessKey = QStringLiteral("3525"),
                             .series = QStringLiteral("1"),
                             .number = 123});
    const Issuer issuer = afterNfceEmission(configuredIssuer(), issued, syncedAt);
    EXPECT_EQ(issuer.nfceSerie, "1");
    // The next number follows from the one issued, 123 + 1 = 124, and not from the branch's own
    // 57.
    EXPECT_EQ(issuer.nfceNumber, 124);
    EXPECT_EQ(issuer.nfceConfigSyncedAt, syncedAt);
    EXPECT_TRUE(issuer.hasFiscalConfig);
}

} // namespace
} // namespace pellacorda
