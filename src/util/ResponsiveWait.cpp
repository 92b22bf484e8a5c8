#include "util/ResponsiveWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <algorithm>

namespace ResponsiveWait {

void Sleep(int milliseconds) {
    constexpr int SliceMs = 50;
    QDeadlineTimer deadline(std::max(milliseconds, 0));
    while (!deadline.hasExpired()) {
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(SliceMs, deadline.remainingTime())));
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
}

} // namespace ResponsiveWait
