/*
 * Awaits the tasks in list order and rethrows the first failure in that order, which need not be
 * the earliest in time.
 */
#include "core/utils/await_together.h"

#include <exception>

namespace pellacorda {

QCoro::Task<> awaitTogether(std::vector<QCoro::Task<>> tasks)
{
    std::exception_ptr failure;
    for (QCoro::Task<> &task : tasks) {
        // Catching inside the loop lets the remaining tasks be awaited.
        try {
            co_await std::move(task);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace pellacorda
