/*
 * Wraps a QTimer that emits Timer once per period, keeping the enabled flag and the interval apart
 * from the QTimer, so the two can be set in any order. Each tick is logged on entry and exit,
 * tagged with the instance's GUID id.
 */
#include "service/PeriodicTimer.h"

#include "core/ProcessObjects.h"
#include "logging/LogWriter.h"
#include "util/Guid.h"

using namespace Qt::StringLiterals;

namespace {
void logLine(const QString& text) {
    if (gLogger)
        gLogger->WriteLog(text, 2);
}
} // namespace

PeriodicTimer::PeriodicTimer(QObject* parent)
    : QObject(parent)
    , mId(Guid::GetNewGUID()) {
    mTimer.setTimerType(Qt::PreciseTimer);
    connect(&mTimer, &QTimer::timeout, this, &PeriodicTimer::callback);
}

void PeriodicTimer::Enabled(bool on) {
    // Stopping first makes a re-enable restart the period from now.
    if (mEnabled)
        mTimer.stop();
    mEnabled = on;
    if (mInterval > 0 && on)
        mTimer.start(mInterval);
}

void PeriodicTimer::Interval(qint32 milliseconds) {
    if (milliseconds < 0)
        return;
    mInterval = milliseconds;
    // Reapplies the current flag so that the new interval takes effect at once.
    Enabled(mEnabled);
}

void PeriodicTimer::RaiseTimer() {
    emit Timer();
}

void PeriodicTimer::callback() {
    logLine(mId + u" callback entered."_s);
    RaiseTimer();
    logLine(mId + u" callback exited."_s);
}
