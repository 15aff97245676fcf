#include "core/utils/detached_task.h"

#include "engine/unhandled_errors.h"

#include <exception>

namespace pellacorda {
namespace {

QCoro::Task<> awaitAndReport(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        engine::reportUncaughtAsyncError({error.what(), {}, {}});
    } catch (...) {
        engine::reportUncaughtAsyncError({"unknown failure", {}, {}});
    }
}

} // namespace

void runDetached(QCoro::Task<> task)
{
    // The wrapper frame frees itself when it finishes; dropping the handle here is intended.
    awaitAndReport(std::move(task));
}

} // namespace pellacorda
