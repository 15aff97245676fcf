#pragma once

// Starts an awaitable dialog and keeps what it answers, so a test can drive the dialog and then
// read the outcome.
#include "core/storage/background_reader.h"
#include "core/utils/detached_task.h"

#include <qcoro/qcorotask.h>

#include <QApplication>
#include <QTest>

#include <memory>
#include <optional>

namespace pellacorda::fixtures {

template <typename T> struct DialogOutcome
{
    bool finished = false;
    T answer{};
};

template <typename T> std::shared_ptr<DialogOutcome<T>> startDialog(QCoro::Task<T> shown)
{
    auto outcome = std::make_shared<DialogOutcome<T>>();
    runDetached([](QCoro::Task<T> task, std::shared_ptr<DialogOutcome<T>> out) -> QCoro::Task<> {
        out->answer = co_await std::move(task);
        out->finished = true;
    }(std::move(shown), outcome));
    QApplication::processEvents();
    return outcome;
}

// For a dialog that answers nothing: `answer` stays false.
inline std::shared_ptr<DialogOutcome<bool>> startDialog(QCoro::Task<> shown)
{
    auto outcome = std::make_shared<DialogOutcome<bool>>();
    runDetached([](QCoro::Task<> task, std::shared_ptr<DialogOutcome<bool>> out) -> QCoro::Task<> {
        co_await std::move(task);
        out->finished = true;
    }(std::move(shown), outcome));
    QApplication::processEvents();
    return outcome;
}

// Lets the dialog's deferred steps (its first load, its deletion) run.
inline void settle()
{
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QApplication::processEvents();
}

// Lets the deferred steps run until the reads handed to `reads` have come back and been shown.
inline void settle(const BackgroundReader &reads)
{
    settle();
    while (!reads.isIdle())
        QTest::qWait(2);
    settle();
}

} // namespace pellacorda::fixtures
