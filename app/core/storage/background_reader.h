#pragma once

#include "core/storage/statement_source.h"

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <QFuture>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace SQLite {
class Database;
}

namespace pellacorda {

class DatabaseService;

// A read-only connection to the program's file, lent to one background read at a time, with the
// prepared statements of its earlier reads.
class ReadConnection : public StatementSource
{
public:
    explicit ReadConnection(std::unique_ptr<SQLite::Database> connection);
    ~ReadConnection() override;

    ReadConnection(const ReadConnection &) = delete;
    ReadConnection &operator=(const ReadConnection &) = delete;

    SQLite::Database &database() { return *m_database; }
    // As DatabaseService::statement, on this connection.
    StatementLease statement(std::string_view sql) override { return m_statements->lease(sql); }

private:
    std::unique_ptr<SQLite::Database> m_database;
    std::unique_ptr<StatementCache> m_statements; // of m_database, and destroyed before it
};

// Runs the reads that grow with the stored history (sales history, dashboard, reports, closed
// shifts, exports) on worker threads, each on a read-only connection of its own, so the window
// never waits for them; writes stay on the database service's one connection, on the UI thread.
//
//     auto readPage = [filter](ReadConnection &connection) {   // runs on a worker thread
//         StatementLease query = connection.statement("SELECT ... WHERE created_date >= ?");
//         ...
//         return rows;                                        // any movable value
//     };
//     const std::uint64_t request = ++m_latestRequest;
//     Rows rows = co_await reader.read(std::move(readPage));  // back on the UI thread
//     if (request != m_latestRequest)
//         co_return;                                          // a newer request overtook it
//
// - The read sees one snapshot of the file: every write committed before its first statement,
//   none after. It must not touch widgets, providers or the UI thread's connection; it captures
//   what it needs by value (the caller may be gone when it runs).
// - What the read throws (SQLite's errors, the program's own) is what the `co_await` throws, on
//   the UI thread; so is DatabaseError when the file cannot be opened for reading.
// - Name the read in a local and move it in: it must not be a temporary inside the `co_await`.
// - The result is moved, never copied, from the worker to the caller.
class BackgroundReader
{
public:
    // At most `threads` reads run at once; the others wait their turn, in order.
    explicit BackgroundReader(DatabaseService &database, int threads = 2);
    // Waits for the reads under way and drops those that have not started (their callers, if
    // still awaiting, get a DatabaseError).
    ~BackgroundReader();

    BackgroundReader(const BackgroundReader &) = delete;
    BackgroundReader &operator=(const BackgroundReader &) = delete;

    template <typename Read>
    QCoro::Task<std::invoke_result_t<Read &, ReadConnection &>> read(Read read);
    // Whether no read runs or waits (its caller may still have its answer to take).
    bool isIdle() const { return m_pool.activeThreadCount() == 0; }

private:
    // One read's work and outcome, shared by the worker that runs it and the caller awaiting it.
    class Job
    {
    public:
        virtual ~Job() = default;
        virtual void run(ReadConnection &connection) = 0;
        std::exception_ptr failure;
    };

    template <typename Result, typename Read> class TypedJob : public Job
    {
    public:
        explicit TypedJob(Read read) : m_read(std::move(read)) {}
        void run(ReadConnection &connection) override
        {
            if constexpr (std::is_void_v<Result>)
                m_read(connection);
            else
                result.emplace(m_read(connection));
        }
        std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> result{};

    private:
        Read m_read;
    };

    class Runner;
    friend class Runner;

    // Queues `job` for a worker; the future ends when it has run (or was dropped unrun).
    QFuture<void> start(std::shared_ptr<Job> job);
    std::unique_ptr<ReadConnection> takeConnection();
    void giveBack(std::unique_ptr<ReadConnection> connection);
    // Rethrows what the read threw, or a DatabaseError when it was dropped before it ran.
    static void rethrowFailure(const Job &job, bool ran);

    DatabaseService &m_database;
    std::mutex m_idleMutex;
    std::vector<std::unique_ptr<ReadConnection>> m_idle; // guarded by m_idleMutex
    QThreadPool m_pool; // last: its destructor waits for the workers that use the members above
};

template <typename Read>
QCoro::Task<std::invoke_result_t<Read &, ReadConnection &>> BackgroundReader::read(Read read)
{
    using Result = std::invoke_result_t<Read &, ReadConnection &>;
    auto job = std::make_shared<TypedJob<Result, Read>>(std::move(read));
    QFuture<void> done = start(job);
    co_await done;
    // Nothing of the reader is touched from here on: it may be gone.
    rethrowFailure(*job, !done.isCanceled());
    if constexpr (!std::is_void_v<Result>)
        co_return std::move(*job->result);
}

} // namespace pellacorda
