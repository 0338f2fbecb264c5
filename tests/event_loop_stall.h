#pragma once
// How long the event loop of the calling thread stood still: the window's
// responsiveness, for the tests and the benchmarks alike (Qt Core only).

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace wendax::test {

// The longest time, in milliseconds, this thread's event loop went without
// turning (the gap between two ticks of a 10 ms timer) from `start` until
// `done` held; -1 when it did not within a minute.
inline qint64 LongestEventLoopStall(const std::function<void()>& start, const std::function<bool()>& done)
{
    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    clock.start();
    timer.start();
    start();
    QDeadlineTimer deadline(60000);
    // Sleeps until an event comes (the timer's at the latest): the overload
    // with a time limit drops WaitForMoreEvents and would spin a core, which
    // the measured work then lacks.
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    longest = std::max(longest, clock.elapsed() - last);
    return done() ? longest : -1;
}

} // namespace wendax::test
