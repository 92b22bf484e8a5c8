/*
 * Checks PeriodicTimer alone and then with the event loop and the log. The platform timer runs
 * only while the timer is enabled and its interval is positive. Each period logs the id's entered
 * line, then the handler's lines, then the exited line.
 */
#include "service/PeriodicTimer.h"

#include "ServiceTestHome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

// Keeps the event loop turning for the given time so queued timer events are delivered: each pass
// handles events for at most 10 ms, then sleeps 2 ms.
void SpinEvents(int milliseconds) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

TEST(PeriodicTimerTest, EnabledAndIntervalRestartThePlatformTimer) {
    PeriodicTimer timer;
    EXPECT_FALSE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 0);
    // A fresh timer's id has the shape of an uppercase hexadecimal GUID, 8-4-4-4-12 digits.
    EXPECT_TRUE(
        QRegularExpression(u"^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$"_s).match(timer.id()).hasMatch())
        << timer.id().toStdString();

    timer.Enabled(true); // no interval yet: enabled, but nothing runs
    EXPECT_TRUE(timer.Enabled());
    EXPECT_FALSE(timer.IsRunning());
    timer.Interval(30);
    EXPECT_TRUE(timer.IsRunning());
    // A negative interval is ignored: the value stays 30 and the timer keeps running.
    timer.Interval(-5);
    EXPECT_EQ(timer.Interval(), 30);
    timer.Interval(0);
    EXPECT_TRUE(timer.Enabled());
    EXPECT_FALSE(timer.IsRunning());
    timer.Interval(30);
    timer.Enabled(false);
    EXPECT_FALSE(timer.IsRunning());
    timer.Interval(40); // a disabled timer stays off
    EXPECT_FALSE(timer.IsRunning());
}

class PeriodicTimerLogTest : public ServiceTestHome {};

TEST_F(PeriodicTimerLogTest, EachPeriodRaisesTimerBetweenTheTwoCallbackLines) {
    PeriodicTimer timer;
    timer.id(u"T1"_s);
    int raised = 0;
    QObject::connect(&timer, &PeriodicTimer::Timer, [&raised] {
        ++raised;
        gLogger->WriteLog(u"handled"_s, 0);
    });
    timer.Interval(10);
    timer.Enabled(true);
    SpinEvents(100);
    timer.Enabled(false);
    ASSERT_GE(raised, 2);
    const QStringList lines = Messages();
    const qsizetype first = lines.indexOf(u"T1 callback entered."_s);
    ASSERT_GE(first, 0);
    EXPECT_EQ(lines.mid(first, 3),
              (QStringList{u"T1 callback entered."_s, u"handled"_s, u"T1 callback exited."_s}));
    // Exactly one entered line per raised signal; with a 10 ms interval over 100 ms, at least two
    // periods are expected.
    EXPECT_EQ(Count(lines, u"T1 callback entered."_s), raised);

    // Stopped: no further callback lines.
    SpinEvents(50);
    EXPECT_EQ(Count(Messages(), u"T1 callback entered."_s), raised);
}

} // namespace
