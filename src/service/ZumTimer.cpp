/*
 * Wraps a precise QTimer whose timeouts are re-emitted as Timer. Each callback's entry and exit
 * are logged under an id made when the object is built.
 */
#include "service/ZumTimer.h"

#include "common/CommonGlobals.h"
#include "logging/ZumLoggerTXT.h"
#include "util/Zumguid.h"

using namespace Qt::StringLiterals;

namespace {
void logLine(const QString& text) {
    if (gLogger)
        gLogger->WriteLog(text, 2);
}
} // namespace

ZumTimer::ZumTimer(QObject* parent)
    : QObject(parent)
    , mId(Zumguid::GetNewGUID()) {
    mTimer.setTimerType(Qt::PreciseTimer);
    connect(&mTimer, &QTimer::timeout, this, &ZumTimer::callback);
}

void ZumTimer::Enabled(bool on) {
    // A running timer is stopped first, so Interval can call Enabled to restart it with the new
    // period. A zero interval leaves it stopped even though it counts as enabled.
    if (mEnabled)
        mTimer.stop();
    mEnabled = on;
    if (mInterval > 0 && on)
        mTimer.start(mInterval);
}

void ZumTimer::Interval(qint32 milliseconds) {
    if (milliseconds < 0)
        return;
    mInterval = milliseconds;
    Enabled(mEnabled);
}

void ZumTimer::RaiseTimer() {
    emit Timer();
}

void ZumTimer::callback() {
    logLine(mId + u" callback entered."_s);
    RaiseTimer();
    logLine(mId + u" callback exited."_s);
}
