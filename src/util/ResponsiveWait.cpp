/*
 * Sleeps in slices of at most 50 ms, processing pending Qt events after each slice and then asking
 * the optional stop callback. It returns false as soon as stop answers true.
 */
#include "util/ResponsiveWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <algorithm>

namespace ResponsiveWait {

bool Sleep(int milliseconds, const std::function<bool()>& stop) {
    constexpr int SliceMs = 50;
    const auto stopped = [&] {
        QCoreApplication::processEvents();
        return stop && stop();
    };
    QDeadlineTimer deadline(std::max(milliseconds, 0));
    while (!deadline.hasExpired()) {
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(SliceMs, deadline.remainingTime())));
        if (stopped())
            return false;
    }
    // A zero or negative wait skips the loop, yet events are still processed and stop is still
    // asked once here.
    return !stopped();
}

} // namespace ResponsiveWait
