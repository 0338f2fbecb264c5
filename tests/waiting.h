#pragma once
// Waiting on conditions, for the tests and the benchmarks alike (Qt Core
// only): the event loop run until a condition holds, a child's log read until
// a line comes, and how long the event loop stood still meanwhile.

#include <QAbstractEventDispatcher>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace wendax::test {

// Runs the event loop of the calling thread until `done` holds; false when it
// did not within the limit (generous, for a loaded machine). `done` is looked
// at after each turn of the loop, so the time taken at the return is not late
// (the benchmarks time with it), and every 5 ms for what other threads
// change; in between the loop sleeps, leaving the processor to the work
// waited for. A condition that costs a program's run is looked at only every
// `everyMs` instead.
inline bool waitFor(const std::function<bool()>& done, int limitMs = 20000, int everyMs = 0)
{
    if (done())
        return true;
    const QDeadlineTimer deadline(limitMs);
    QEventLoop loop;
    bool held = false, looking = false;
    const auto look = [&] {
        if (looking) // not again from a loop that `done` itself runs
            return;
        looking = true;
        held = done();
        if (held || deadline.hasExpired())
            loop.quit();
        looking = false;
    };
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, look);
    tick.start(everyMs > 0 ? everyMs : 5);
    if (everyMs <= 0)
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop, look);
    loop.exec();
    return held;
}

// Reads the child's standard error into `log` until `pattern` matches it
// from `from` on; the match, or an invalid one when the time ran out or the
// child ended without it.
inline QRegularExpressionMatch waitForLog(QProcess& child, QString& log, const QString& pattern, int limitMs = 60000,
                                          qsizetype from = 0)
{
    const QRegularExpression re(pattern);
    const QDeadlineTimer deadline(limitMs);
    child.setReadChannel(QProcess::StandardError); // what waitForReadyRead waits for
    for (;;) {
        const bool ended = child.state() == QProcess::NotRunning;
        log += QString::fromLocal8Bit(child.readAllStandardError());
        const QRegularExpressionMatch m = re.match(log, from);
        if (m.hasMatch() || ended || deadline.hasExpired())
            return m;
        child.waitForReadyRead(int(std::clamp<qint64>(deadline.remainingTime(), 1, 200)));
    }
}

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
    const bool held = waitFor(done, 60000);
    longest = std::max(longest, clock.elapsed() - last);
    return held ? longest : -1;
}

} // namespace wendax::test
