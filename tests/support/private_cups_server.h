#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTcpServer>

namespace pellacorda::fixtures {

// A receipt printer on the network as far as CUPS can tell: a TCP server on 127.0.0.1 that keeps
// the bytes of each connection, one connection per print job.
class RawCaptureServer
{
public:
    RawCaptureServer();

    quint16 port() const { return m_server.serverPort(); }
    // Turns the event loop until `count` jobs have arrived or the time is up.
    bool waitForJobs(int count, int timeoutMilliseconds = 30000);
    const QList<QByteArray> &jobs() const { return m_jobs; }

private:
    QTcpServer m_server;
    QList<QByteArray> m_jobs;
};

// A CUPS scheduler of the test's own: configuration, spool and logs in `folder`, listening on a
// unix socket there only, with one raw queue. `CUPS_SERVER` points at it while it runs; it is
// stopped by its process id. The system's scheduler and /etc are never touched.
class PrivateCupsServer
{
public:
    explicit PrivateCupsServer(const QString &folder);
    ~PrivateCupsServer();
    PrivateCupsServer(const PrivateCupsServer &) = delete;
    PrivateCupsServer &operator=(const PrivateCupsServer &) = delete;

    // Starts the scheduler with a raw queue `queueName` whose device is socket://127.0.0.1:port.
    // Returns an empty text when the scheduler answers, else why it does not.
    QString start(const QString &queueName, quint16 port);
    QString socketPath() const;
    // The scheduler's log, to show when a test fails.
    QString errorLog() const;

private:
    void stop();

    QString m_folder;
    QProcess m_process;
    QByteArray m_previousServer;
};

} // namespace pellacorda::fixtures
