#pragma once

// How long the UI thread was held at once while a load ran: a zero-interval timer ticks at every
// turn of the event loop, and the longest stretch between two ticks (from the call to the first,
// and from the last to the load's end included) is the longest the window could not repaint.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace pellacorda::bench {

// Runs `work` (which spins the event loop while it waits, as awaitTask does) and gives the
// longest hold in milliseconds.
template <typename Work> double longestUiThreadHoldMs(Work &&work)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(0);
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    ticker.start();
    last = clock.nsecsElapsed();
    work();
    longest = std::max(longest, clock.nsecsElapsed() - last);
    return double(longest) / 1e6;
}

} // namespace pellacorda::bench
