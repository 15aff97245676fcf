#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace pellacorda {

// Adds the public roots the backend's certificates chain to (ISRG Root X1, ISRG Root X2, GTS Root
// R4), shipped with the program, to the process's default TLS trust, so a computer with an old or
// trimmed system store still reaches the backend. Runs before any network client exists.
class TrustedCertificatesLoader
{
public:
    TrustedCertificatesLoader() = delete;

    static const QStringList &bundledAssets();

    // Registers the bundled roots once per process and answers how many are registered; a later
    // call after a success answers at once. Failures are logged, never thrown.
    static int initialize();
    // Adds every non-empty PEM block to the default trust; one already trusted counts too. Throws
    // FormatError for a block that holds no certificate.
    static int registerPemCertificates(const QList<QByteArray> &blocks);
    // Forgets that `initialize` succeeded; for tests.
    static void resetForTesting();
};

} // namespace pellacorda
