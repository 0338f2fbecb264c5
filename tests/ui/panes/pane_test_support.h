#pragma once
// Waiting in the panes' tests: the event loop runs until a condition holds,
// with a generous limit for a loaded machine.

#include <QApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <functional>

namespace wendax::test {

// True when `done` held before the limit.
inline bool waitFor(const std::function<bool()>& done, int limitMs = 20000)
{
    QDeadlineTimer deadline(limitMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    return true;
}

} // namespace wendax::test
