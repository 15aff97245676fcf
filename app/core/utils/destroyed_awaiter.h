#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <coroutine>

namespace pellacorda {

// Resumes its coroutine once the object is gone (at once when it already is), in the next turn
// of the event loop rather than inside the object's destructor. QCoro's signal awaiter cannot
// wait for `destroyed`: it delivers through the object that is going away.
class DestroyedAwaiter
{
public:
    explicit DestroyedAwaiter(QObject *object) : m_object(object) {}

    bool await_ready() const noexcept { return m_object.isNull(); }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        QObject::connect(m_object.data(), &QObject::destroyed,
                         [waiting] { QTimer::singleShot(0, [waiting] { waiting.resume(); }); });
    }
    void await_resume() const noexcept {}

private:
    QPointer<QObject> m_object;
};

// `co_await untilDestroyed(dialog);`
inline DestroyedAwaiter untilDestroyed(QObject *object)
{
    return DestroyedAwaiter(object);
}

} // namespace pellacorda
