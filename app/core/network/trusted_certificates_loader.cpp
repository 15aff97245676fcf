/*
 * Extends the process's default TLS configuration with root certificates read from the program's
 * resources. initialize reads the files, passes their contents to registerPemCertificates and
 * turns its exceptions into a log entry and a 0. A flag shared by the calls skips the work after a
 * success.
 */
#include "core/network/trusted_certificates_loader.h"

#include "core/domain/errors.h"
#include "core/logging/app_logger.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>

namespace pellacorda {
namespace {

// Set only once registration has returned, so an initialize that failed is tried again by the next
// call.
bool g_registered = false;

QString typeNameOf(const std::exception &error)
{
    // Only the kind of error reaches the log, not its message.
    if (dynamic_cast<const FormatError *>(&error))
        return QStringLiteral("FormatError");
    return QStringLiteral("Exception");
}

} // namespace

const QStringList &TrustedCertificatesLoader::bundledAssets()
{
    static const QStringList assets = {
        QStringLiteral(":/assets/certificates/isrg_root_x1.pem"),
        QStringLiteral(":/assets/certificates/isrg_root_x2.pem"),
        QStringLiteral(":/assets/certificates/gts_root_r4.pem"),
    };
    return assets;
}

int TrustedCertificatesLoader::initialize()
{
    const int expected = int(bundledAssets().size());
    if (g_registered)
        return expected;
    QList<QByteArray> blocks;
    for (const QString &asset : bundledAssets()) {
        QFile file(asset);
        if (!file.open(QIODevice::ReadOnly)) {
            AppLogger::instance().warning(
                QStringLiteral("TLS"),
                QStringLiteral("Não foi possível carregar certificado empacotado (%1): %2")
                    .arg(asset, file.errorString()));
            // One unreadable file does not stop the others from being registered.
            continue;
        }
        blocks.append(file.readAll());
    }
    try {
        const int count = registerPemCertificates(blocks);
        g_registered = true;
        AppLogger::instance().info(
            QStringLiteral("TLS"),
            QStringLiteral("Raízes CA oficiais registradas no SecurityContext (%1/%2).")
                .arg(count)
                .arg(expected));
        return count;
    } catch (const std::exception &error) {
        AppLogger::instance().warning(QStringLiteral("TLS"),
                                      QStringLiteral("Falha ao registrar raízes CA empacotadas: ") +
                                          typeNameOf(error));
        return 0;
    }
}

int TrustedCertificatesLoader::registerPemCertificates(const QList<QByteArray> &blocks)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // Starts from the roots already trusted, so the new ones are added to them and replace none.
    QList<QSslCertificate> trusted = configuration.caCertificates();
    int registered = 0;
    for (const QByteArray &block : blocks) {
        if (block.trimmed().isEmpty())
            continue;
        const QList<QSslCertificate> certificates = QSslCertificate::fromData(block, QSsl::Pem);
        // Thrown before the default configuration is written, so one bad block leaves the trust as
        // it was, even when earlier blocks were good.
        if (certificates.isEmpty() || certificates.first().isNull())
            throw FormatError(QStringLiteral("Certificado PEM inválido."));
        for (const QSslCertificate &certificate : certificates) {
            if (!trusted.contains(certificate))
                trusted.append(certificate);
        }
        // Counts blocks, not certificates: a block holding two certificates adds both and counts
        // once.
        ++registered;
    }
    configuration.setCaCertificates(trusted);
    // `configuration` is a copy and takes effect only when set back; connections already set up
    // keep their old trust.
    QSslConfiguration::setDefaultConfiguration(configuration);
    return registered;
}

void TrustedCertificatesLoader::resetForTesting()
{
    // The roots stay in the default trust; the next initialize reads the files again, and the
    // contains check keeps them from being added twice.
    g_registered = false;
}

} // namespace pellacorda
