/*
 * Runs the device identity and the bundled root certificates against temporary preferences files
 * and Qt's default TLS configuration. Fresh store objects over one path play the part of a second
 * program run, so an identifier has to come back through the file. The certificate test works on
 * state the whole process shares, so it resets the loader before it counts.
 */
#include "core/network/device_id_store.h"

#include "core/config/preferences_store.h"
#include "core/network/trusted_certificates_loader.h"

#include <QDir>
#include <QFile>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

TEST(DeviceIdStore, KeepsOneIdentifierPerInstallationAndOnePerRunWhenItCannotBeStored)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("preferences.ini"));
    QString stored;
    {
        PreferencesStore preferences(path);
        DeviceIdStore store(preferences);
        stored = store.loadOrCreate();
        // Text that is no UUID parses to a null one, whose version is unknown, so this also fails
        // on a malformed identifier.
        EXPECT_EQ(QUuid(stored).version(), QUuid::Random);
        EXPECT_EQ(store.loadOrCreate(), stored);
    }
    PreferencesStore reopened(path);
    EXPECT_EQ(DeviceIdStore(reopened).loadOrCreate(), stored);

    // A folder that cannot be written: the identifier holds for the run, the next run differs.
    QTemporaryDir locked;
    QFile::setPermissions(locked.path(), QFile::ReadOwner | QFile::ExeOwner);
    PreferencesStore unwritable(locked.filePath(QStringLiteral("a/preferences.ini")));
    DeviceIdStore thisRun(unwritable);
    const QString first = thisRun.loadOrCreate();
    EXPECT_EQ(thisRun.loadOrCreate(), first);
    PreferencesStore unwritableAgain(locked.filePath(QStringLiteral("b/preferences.ini")));
    EXPECT_NE(DeviceIdStore(unwritableAgain).loadOrCreate(), first);
}

TEST(DeviceIdStore, DeviceNameIsTheTrimmedHostNameCutAt120)
{
    QTemporaryDir folder;
    PreferencesStore preferences(folder.filePath(QStringLiteral("preferences.ini")));
    struct Row
    {
        const char *name;
        QString host;
        QString expected;
    };
    for (const Row &row :
         {Row{"plain", QStringLiteral(" caixa-01 "), QStringLiteral("caixa-01")},
          Row{"130 characters", QString(130, u'x'), QString(120, u'x')},
          Row{"empty", QString(), QStringLiteral("Pellacorda Desktop (windows)")}}) {
        SCOPED_TRACE(row.name);
        // The host name comes from the injected function, so the rows do not depend on the
        // machine: 130 characters come back as 120, and an empty name gives the fixed fallback.
        DeviceIdStore store(preferences, [&row] { return row.host; });
        EXPECT_EQ(store.deviceName(), row.expected);
    }
}

TEST(TrustedCertificatesLoader, RegistersTheThreeBundledRootsOnceAndCountsKnownOnes)
{
    TrustedCertificatesLoader::resetForTesting();
    EXPECT_EQ(TrustedCertificatesLoader::initialize(), 3);
    // Size after the first registration, the baseline for the check below: neither a second
    // initialize nor registering a bundled root again may lengthen the list, though both still
    // report their certificates.
    const qsizetype trusted = QSslConfiguration::defaultConfiguration().caCertificates().size();
    EXPECT_EQ(TrustedCertificatesLoader::initialize(), 3);
    QFile root(TrustedCertificatesLoader::bundledAssets().first());
    ASSERT_TRUE(root.open(QIODevice::ReadOnly));
    // Already trusted still counts; empty blocks do not.
    EXPECT_EQ(TrustedCertificatesLoader::registerPemCertificates({root.readAll(), ""}), 1);
    EXPECT_EQ(QSslConfiguration::defaultConfiguration().caCertificates().size(), trusted);
    EXPECT_ANY_THROW(TrustedCertificatesLoader::registerPemCertificates({"not a certificate"}));
}

} // namespace
} // namespace pellacorda
