#pragma once

#include "engine/binary_messenger.h"
#include "engine/method_call.h"
#include "engine/method_result.h"
#include "host/print_job.h"
#include "host/print_spooler.h"

#include <QObject>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace pellacorda::host {

// The channel `pellacorda/printer`: "list", "test" and "receipt". The arguments are checked on the
// window thread; every accepted call then runs on a worker thread of its own, because the spooler
// may block for long, and is answered on the window thread when the spooler is done.
class PrinterChannel : public QObject
{
    Q_OBJECT
public:
    inline static const std::string name = "pellacorda/printer";

    // Installs the handler on `messenger`, which must outlive the channel. Lives on the window
    // thread.
    PrinterChannel(engine::BinaryMessenger &messenger, std::shared_ptr<PrintSpooler> spooler);
    // Waits for the jobs still running; their calls are left unanswered.
    ~PrinterChannel() override;

    // Worker threads started and not yet answered.
    std::size_t runningJobCount() const { return m_running.size(); }

private:
    struct RunningJob
    {
        engine::MethodResult result;
        std::thread worker;
    };

    void handle(const engine::MethodCall &call, const engine::MethodResult &result);
    void start(PrintJob job, const engine::MethodResult &result);
    void deliver(std::uint64_t id, const PrintJobResult &outcome, bool listing);
    static void
    answer(const engine::MethodResult &result, const PrintJobResult &outcome, bool listing);

    engine::BinaryMessenger &m_messenger;
    std::shared_ptr<PrintSpooler> m_spooler;
    std::map<std::uint64_t, RunningJob> m_running; // touched on the window thread only
    std::uint64_t m_nextJobId = 0;
};

} // namespace pellacorda::host
