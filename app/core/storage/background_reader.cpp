#include "core/storage/background_reader.h"

#include "core/storage/database_service.h"
#include "core/storage/transaction_guard.h"

#include <QPromise>
#include <QRunnable>
#include <QScopeGuard>

#include <SQLiteCpp/Database.h>

namespace pellacorda {

ReadConnection::ReadConnection(std::unique_ptr<SQLite::Database> connection)
    : m_database(std::move(connection)), m_statements(std::make_unique<StatementCache>(*m_database))
{
}

ReadConnection::~ReadConnection() = default;

// Runs one job on a pool thread with a connection taken from the idle ones (or a new one), in one
// read transaction, and ends the job's future.
class BackgroundReader::Runner : public QRunnable
{
public:
    Runner(BackgroundReader &reader, std::shared_ptr<Job> job, QPromise<void> promise)
        : m_reader(reader), m_job(std::move(job)), m_promise(std::move(promise))
    {
    }

    void run() override
    {
        try {
            std::unique_ptr<ReadConnection> connection = m_reader.takeConnection();
            const auto giveBack = qScopeGuard([&] { m_reader.giveBack(std::move(connection)); });
            TransactionGuard snapshot(connection->database(), TransactionLock::deferred);
            m_job->run(*connection);
        } catch (...) {
            m_job->failure = std::current_exception();
        }
        m_promise.finish();
    }

private:
    BackgroundReader &m_reader;
    std::shared_ptr<Job> m_job;
    QPromise<void> m_promise;
};

BackgroundReader::BackgroundReader(DatabaseService &database, int threads) : m_database(database)
{
    m_pool.setMaxThreadCount(threads);
    // A worker that has been idle a while gives its thread back; the connections stay pooled.
    m_pool.setExpiryTimeout(30000);
}

BackgroundReader::~BackgroundReader()
{
    m_pool.clear();
    m_pool.waitForDone();
}

QFuture<void> BackgroundReader::start(std::shared_ptr<Job> job)
{
    // Opens (or upgrades) the file here, on the UI thread, before any read connection opens it.
    m_database.database();
    QPromise<void> promise;
    QFuture<void> future = promise.future();
    promise.start();
    m_pool.start(new Runner(*this, std::move(job), std::move(promise)));
    return future;
}

std::unique_ptr<ReadConnection> BackgroundReader::takeConnection()
{
    {
        std::lock_guard lock(m_idleMutex);
        if (!m_idle.empty()) {
            std::unique_ptr<ReadConnection> connection = std::move(m_idle.back());
            m_idle.pop_back();
            return connection;
        }
    }
    return std::make_unique<ReadConnection>(m_database.openReadConnection());
}

void BackgroundReader::giveBack(std::unique_ptr<ReadConnection> connection)
{
    std::lock_guard lock(m_idleMutex);
    m_idle.push_back(std::move(connection));
}

void BackgroundReader::rethrowFailure(const Job &job, bool ran)
{
    if (job.failure)
        std::rethrow_exception(job.failure);
    if (!ran)
        throw DatabaseError(QStringLiteral("A leitura dos dados locais foi interrompida."));
}

} // namespace pellacorda
