/*
 * Blocks for the given milliseconds in slices of at most 50 ms, processing Qt events after each
 * slice and once more at the end; nothing can cut it short.
 */
#include "util/ZumWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <algorithm>

namespace ZumWait {

void Sleep(int milliseconds) {
    constexpr int SliceMs = 50;
    QDeadlineTimer deadline(std::max(milliseconds, 0));
    while (!deadline.hasExpired()) {
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(SliceMs, deadline.remainingTime())));
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
}

} // namespace ZumWait
