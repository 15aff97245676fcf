/*
 * Plays both ends of a print job inside the test: a TCP listener gathers what a printer would be
 * sent, and a child cupsd has one queue pointing at it. The listener works in the test's own event
 * loop, so waiting for jobs or for the scheduler turns that loop. start() needs the listener's
 * port first, because the port is written into printers.conf. CUPS_SERVER belongs to the whole
 * process and names one scheduler at a time, so two running together would compete for it.
 */
#include "support/private_cups_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTcpSocket>

#include <functional>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace pellacorda::fixtures {
namespace {

// `done` is tested before any event is turned and once more at the end, so it must bear repeated
// calls; a condition met during the last turn still counts as success.
bool turnEventLoopUntil(const std::function<bool()> &done, int timeoutMilliseconds)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done() && elapsed.elapsed() < timeoutMilliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

bool writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(text.toUtf8()) == text.toUtf8().size();
}

// A scheduler started by root runs its backends as the unprivileged user `lp`, which must reach
// the spool files inside the test's private folders: they get the right to be passed through
// (not listed).
// Only folders below the system's temporary folder are changed.
void letBackendsThrough(const QString &folder)
{
    if (geteuid() != 0)
        return;
    // The trailing slash ends the climb below the temporary folder itself: with /tmp, a folder
    // /tmp/t1/cups gets the right on `cups` and on `t1`, while /tmp no longer matches.
    const QString systemTemporary = QStringLiteral(P_tmpdir "/");
    for (QDir dir(folder); dir.absolutePath().startsWith(systemTemporary); dir.cdUp()) {
        struct stat status
        {
        };
        const QByteArray path = QFile::encodeName(dir.absolutePath());
        // Only folders owned by root are changed. The mask keeps the permission bits of st_mode
        // without the file type, and execute for others is added to them.
        if (stat(path.constData(), &status) == 0 && status.st_uid == 0)
            chmod(path.constData(), (status.st_mode & 07777) | S_IXOTH);
    }
}

} // namespace

RawCaptureServer::RawCaptureServer()
{
    // Port 0 lets the system pick a free port, so tests running side by side do not collide. If
    // listening fails, port() stays 0, which callers can check.
    m_server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            // The buffer lives on the heap because the handlers below outlast this call; the
            // disconnected handler stores its contents and frees it.
            auto *received = new QByteArray;
            QObject::connect(socket, &QTcpSocket::readyRead, socket,
                             [socket, received] { received->append(socket->readAll()); });
            // The printer closes once the sender is done, as a network printer does.
            QObject::connect(socket, &QTcpSocket::readChannelFinished, socket,
                             [socket] { socket->disconnectFromHost(); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket, received] {
                // Bytes that arrived without a readyRead of their own are taken here. A job enters
                // the list only at this point, so jobs() never shows one half received.
                received->append(socket->readAll());
                m_jobs.append(*received);
                delete received;
                // The socket is still emitting its signal, so it may not be deleted on the spot.
                socket->deleteLater();
            });
        }
    });
}

bool RawCaptureServer::waitForJobs(int count, int timeoutMilliseconds)
{
    return turnEventLoopUntil([&] { return m_jobs.size() >= count; }, timeoutMilliseconds);
}

PrivateCupsServer::PrivateCupsServer(const QString &folder) : m_folder(folder) {}

PrivateCupsServer::~PrivateCupsServer()
{
    stop();
}

QString PrivateCupsServer::socketPath() const
{
    return QDir(m_folder).filePath(QStringLiteral("cups.sock"));
}

QString PrivateCupsServer::errorLog() const
{
    QFile log(QDir(m_folder).filePath(QStringLiteral("log/error_log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

QString PrivateCupsServer::start(const QString &queueName, quint16 port)
{
    const QString cupsd = QStandardPaths::findExecutable(
        QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")});
    if (cupsd.isEmpty())
        return QStringLiteral("cupsd was not found; install the package `cups`");
    QDir root(m_folder);
    for (const char *sub : {"spool", "cache", "state", "log", "tmp"})
        root.mkpath(QString::fromLatin1(sub));
    // Runs after mkpath, since the folders must exist before their rights can be changed.
    letBackendsThrough(m_folder);

    const QString at = root.absolutePath();
    const bool written =
        writeFile(root.filePath(QStringLiteral("cupsd.conf")),
                  QStringLiteral("Listen %1\nLogLevel info\nBrowsing Off\nWebInterface No\n"
                                 "DefaultAuthType None\n"
                                 "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                 "<Policy default>\n  <Limit All>\n    Order allow,deny\n"
                                 "    Allow all\n  </Limit>\n</Policy>\n")
                      .arg(socketPath())) &&
        writeFile(root.filePath(QStringLiteral("cups-files.conf")),
                  QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nCacheDir %1/cache\n"
                                 "StateDir %1/state\nTempDir %1/tmp\nErrorLog %1/log/error_log\n"
                                 "AccessLog %1/log/access_log\nPageLog %1/log/page_log\n"
                                 "Printcap %1/printcap\n")
                      .arg(at)) &&
        writeFile(root.filePath(QStringLiteral("printers.conf")),
                  QStringLiteral("<Printer %1>\nInfo %1\nDeviceURI socket://127.0.0.1:%2\n"
                                 "State Idle\nAccepting Yes\nShared No\n</Printer>\n")
                      .arg(queueName)
                      .arg(port));
    if (!written)
        return QStringLiteral("the scheduler's configuration could not be written to ") + at;

    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // -f keeps cupsd in the foreground, so the child process held here is the scheduler itself and
    // stop() signals the right one.
    m_process.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"),
                            root.filePath(QStringLiteral("cupsd.conf")), QStringLiteral("-s"),
                            root.filePath(QStringLiteral("cups-files.conf"))});
    if (!m_process.waitForStarted(10000))
        return QStringLiteral("cupsd did not start: ") + m_process.errorString();
    // Saved before it is overwritten, so that stop() has the earlier value to put back.
    m_previousServer = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", QFile::encodeName(socketPath()));

    const bool answering = turnEventLoopUntil(
        [this] {
            // A scheduler that has already exited, for example over a bad configuration, ends the
            // wait at once instead of using up the 20 seconds; the check after the wait tells this
            // case from a real answer.
            if (m_process.state() != QProcess::Running)
                return true;
            QLocalSocket probe;
            probe.connectToServer(socketPath());
            return probe.waitForConnected(200);
        },
        20000);
    if (!answering || m_process.state() != QProcess::Running)
        return QStringLiteral("cupsd does not answer: ") + QString::fromUtf8(m_process.readAll()) +
               errorLog();
    return {};
}

void PrivateCupsServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate(); // SIGTERM to its process id
    // A scheduler that ignores the polite request for 10 seconds is killed, so stopping takes at
    // most about 15.
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    // qgetenv gives an empty value for an unset variable, so empty means removing it, not setting
    // it to blank.
    if (m_previousServer.isEmpty())
        qunsetenv("CUPS_SERVER");
    else
        qputenv("CUPS_SERVER", m_previousServer);
}

} // namespace pellacorda::fixtures
