#pragma once

// Runs a task to its end in a nested event loop and hands back its value or throws its failure.
// QCoro::waitFor never returns when the task fails.
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>

namespace pellacorda::fixtures {

template <typename T> T runTask(QCoro::Task<T> task)
{
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
        auto guarded = [](QCoro::Task<T> inner, std::exception_ptr &caught) -> QCoro::Task<> {
            try {
                co_await std::move(inner);
            } catch (...) {
                caught = std::current_exception();
            }
        };
        QCoro::waitFor(guarded(std::move(task), failure));
        if (failure)
            std::rethrow_exception(failure);
    } else {
        auto guarded = [](QCoro::Task<T> inner,
                          std::exception_ptr &caught) -> QCoro::Task<std::optional<T>> {
            try {
                co_return co_await std::move(inner);
            } catch (...) {
                caught = std::current_exception();
            }
            co_return std::nullopt;
        };
        std::optional<T> result = QCoro::waitFor(guarded(std::move(task), failure));
        if (failure)
            std::rethrow_exception(failure);
        return std::move(*result);
    }
}

} // namespace pellacorda::fixtures
