#include "service/ServiceRunner.h"

#include "config/Configuration.h"
#include "core/ProcessObjects.h"
#include "logging/LogWriter.h"
#include "service/PeriodicTimer.h"
#include "util/CodedError.h"
#include "util/NumberText.h"

#include <cmath>
#include <exception>

using namespace Qt::StringLiterals;

namespace {

constexpr double MinutesPerDay = 1440.0;
const QString ScheduleKey = u"OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\"_s;

void writeLog(const QString& text, qint16 level) {
    if (gLogger)
        gLogger->WriteLog(text, level);
}

OleDate plusMinutes(const OleDate& date, double minutes) {
    return OleDate(date.days() + minutes / MinutesPerDay);
}

} // namespace

ServiceRunner::ServiceRunner(Clock clock, ImportAction importAction, QObject* parent)
    : QObject(parent)
    , mClock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); }))
    , mImportAction(importAction ? std::move(importAction)
                                 : ImportAction([] { return RunScheduledImport(); }))
    , mCaption(u"NTSERVICE MODE"_s) {
    try {
        ComputeNextWakeUp(true);
    } catch (const CodedError& error) {
        // The zero date is due at once: the first tick tries again and logs what failed.
        writeLog(u"Unable to compute the first wake-up: "_s + error.text(), 0);
    }
}

ServiceRunner::~ServiceRunner() = default;

OleDate ServiceRunner::now() const {
    return OleDate::fromDateTime(mClock());
}

void ServiceRunner::RunNTService() {
    mMinuteTimer = std::make_unique<PeriodicTimer>();
    mMinuteTimer->Interval(TickIntervalMs);
    mMinuteTimer->id(u"NTService_Scheduler"_s);
    connect(mMinuteTimer.get(), &PeriodicTimer::Timer, this, &ServiceRunner::MyMinuteTimer_Timer);
    MyMinuteTimer_Timer();
    if (!mStopRequested)
        mMinuteTimer->Enabled(true);
}

void ServiceRunner::MyMinuteTimer_Timer() {
    // Imports let events through while they wait, so a tick can arrive in the middle of one.
    if (mTickInProgress || mStopRequested)
        return;
    mTickInProgress = true;
    try {
        tick();
    } catch (const CodedError& error) {
        writeLog(u"Scheduled run failed: "_s + QString::number(error.number()) + u" - "_s + error.text(), 0);
    } catch (const std::exception& error) {
        writeLog(u"Scheduled run failed: "_s + QString::fromLocal8Bit(error.what()), 0);
    }
    mTickInProgress = false;
    if (mStopRequested)
        emit Stopped();
}

void ServiceRunner::tick() {
    if (!WakeUpDue())
        return;
    if (mImportAction() == ScheduledImportOutcome::ConfigurationUnreadable)
        return;
    writeLog(u"Going to Sleep mode. Will next wake up at : "_s + mNextWakeUp.format(OleDate::UsSlashed), 0);
}

void ServiceRunner::RequestStop(const QString& reason) {
    writeLog(reason, 0);
    if (mStopRequested)
        return;
    mStopRequested = true;
    if (mMinuteTimer)
        mMinuteTimer->Enabled(false);
    if (mTickInProgress) {
        writeLog(u"The service stops when the running import has ended."_s, 0);
        return;
    }
    emit Stopped();
}

bool ServiceRunner::WakeUpDue() {
    // Wake-ups are whole seconds, and the timer may fire a few milliseconds before the minute is
    // full: the reading counts to the nearest second, so such a tick is not taken for the one before.
    if (now().roundedToSecond() >= mNextWakeUp) {
        ComputeNextWakeUp(false);
        return true;
    }
    return false;
}

void ServiceRunner::ComputeNextWakeUp(bool initial) {
    const QDateTime present = mClock();
    const OleDate today = OleDate::fromDate(present.date());
    if (gConfig->item(ScheduleKey + u"HOURLY"_s) == u"YES"_s) {
        const double minute = gConfig->Number(ScheduleKey + u"HOURLY_MINUTE"_s);
        mNextWakeUp = plusMinutes(today, minute + 60.0 * present.time().hour());
        if (!initial)
            mNextWakeUp = mNextWakeUp.addMinutes(60);
    } else if (gConfig->item(ScheduleKey + u"MINUTELY"_s) == u"YES"_s) {
        mNextWakeUp = OleDate::fromDateTime(present).truncatedToSecond();
        if (!initial)
            mNextWakeUp = plusMinutes(mNextWakeUp, gConfig->Number(ScheduleKey + u"MINUTELY_MINUTE"_s));
    } else {
        const double hour = gConfig->Number(ScheduleKey + u"DAILY_HOUR"_s);
        const double minute = gConfig->Number(ScheduleKey + u"DAILY_MINUTE"_s);
        mNextWakeUp = plusMinutes(today, hour * 60.0 + minute);
        if (!initial)
            mNextWakeUp = mNextWakeUp.addDays(1);
    }
    // Whole seconds, never rounded up, so the logged wake-up is the one that is kept.
    mNextWakeUp = mNextWakeUp.truncatedToSecond();
}
