#pragma once

#include <qcoro/qcorotask.h>

#include <QEventLoop>

#include <exception>
#include <optional>
#include <type_traits>

namespace pellacorda::fixtures {

// Runs the task to its end in a nested event loop and gives its result, or raises what it raised
// (QCoro::waitFor would wait forever on a task that fails).
template <typename T> T awaitTask(QCoro::Task<T> task)
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr failure;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> result{};
    auto runner = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await task;
            else
                result.emplace(co_await task);
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = runner();
    if (!done)
        loop.exec();
    if (failure)
        std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

} // namespace pellacorda::fixtures
