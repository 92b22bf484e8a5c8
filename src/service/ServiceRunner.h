#pragma once

#include "service/ScheduledImport.h"
#include "util/OleDate.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class PeriodicTimer;

// The service runner: a one-minute timer that, when the next wake-up time has been reached, works
// out the following one and runs a scheduled import (daily, hourly or minutely). It has no window;
// it lives in the event loop of the process.
class ServiceRunner : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;
    using ImportAction = std::function<ScheduledImportOutcome()>;

    static constexpr qint32 TickIntervalMs = 60000;

    // Works out the first wake-up at once. Without a clock the present local time is used; without
    // an import action a due wake-up runs RunScheduledImport().
    explicit ServiceRunner(Clock clock = {}, ImportAction importAction = {}, QObject* parent = nullptr);
    ~ServiceRunner() override;

    const QString& Caption() const { return mCaption; }
    void Caption(const QString& text) { mCaption = text; }

    // Starts the schedule: the first tick runs at once, then one per minute.
    void RunNTService();
    void MyMinuteTimer_Timer();

    const OleDate& NextWakeUp() const { return mNextWakeUp; }
    bool TickInProgress() const { return mTickInProgress; }
    // Null until RunNTService.
    PeriodicTimer* MyMinuteTimer() const { return mMinuteTimer.get(); }

    // The operating system asks the process to end: the reason is logged, no further tick starts, and
    // Stopped follows as soon as no tick is running (a running import ends first).
    void RequestStop(const QString& reason);
    bool StopRequested() const { return mStopRequested; }

signals:
    // The schedule is over and no tick runs: the event loop may end.
    void Stopped();

private:
    void ComputeNextWakeUp(bool initial);
    bool WakeUpDue();
    void tick();
    OleDate now() const;

    Clock mClock;
    ImportAction mImportAction;
    QString mCaption;
    std::unique_ptr<PeriodicTimer> mMinuteTimer;
    OleDate mNextWakeUp;
    bool mTickInProgress = false;
    bool mStopRequested = false;
};
