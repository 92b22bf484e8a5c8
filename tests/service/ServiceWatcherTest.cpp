// The watcher's service state and log tail, with systemd stood in on a private bus.
#include "service/ServiceWatcher.h"

#include "SystemdStandIn.h"
#include "service/ServiceViewSettings.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Pumps the event loop for at least the given time, in slices of up to 10 ms with 5 ms sleeps, so
// the watcher's timers fire and bus replies are delivered; the tests wait 1300 ms for a 1000 ms
// timer to leave margin.
void SpinEvents(int milliseconds) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

// Truncates and rewrites the whole file; an ASSERT inside a void helper only returns from the
// helper, so a failed open does not stop the calling test.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

class WatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bus.IsRunning()) << "dbus-daemon did not start";
        ASSERT_TRUE(systemd->IsRegistered());
        ASSERT_TRUE(folder.isValid());
    }
    // Only the two state strings are set; every other field keeps the UnitState default.
    SystemdStandIn::UnitState State(const char* active, const char* sub) {
        SystemdStandIn::UnitState state;
        state.activeState = QString::fromLatin1(active);
        state.subState = QString::fromLatin1(sub);
        return state;
    }
    QString HandlePath() const { return folder.path() + u"/k47105.log_handle"_s; }
    QString LogPath() const { return folder.path() + u"/log/03_14_2026__10_40_05_ntservice.log"_s; }
    // The handle file as the log writer keeps it, and the log it names.
    void WriteLog(const QByteArray& bytes) {
        // The handle file holds the log path followed by CRLF, and the log sits under log/ with a
        // fixed name.
        QDir().mkpath(folder.path() + u"/log"_s);
        WriteBytes(HandlePath(), (LogPath() + u"\r\n"_s).toUtf8());
        WriteBytes(LogPath(), bytes);
    }

    PrivateBus bus;
    std::unique_ptr<SystemdStandIn> systemd = std::make_unique<SystemdStandIn>(bus);
    QTemporaryDir folder;
    ServiceWatcher watcher{bus.Connect(u"watcher"_s), HandlePath()};
};

TEST_F(WatcherTest, ServiceControlNeedsInitAndAKnownService) {
    QString error;
    EXPECT_FALSE(watcher.InitServiceControl(u"k47105"_s, error));
    EXPECT_EQ(error, u"General Init must be performed before calling InitServiceControl()"_s);
    EXPECT_FALSE(watcher.InitLogView(error));
    EXPECT_EQ(error, u"General Init must be performed before calling InitServiceControl()"_s);

    ASSERT_TRUE(watcher.Init());
    EXPECT_FALSE(watcher.InitServiceControl(u"   "_s, error));
    EXPECT_EQ(error, u"Empty service name provided"_s);
    EXPECT_FALSE(watcher.InitServiceControl(u"nosuch"_s, error));
    EXPECT_EQ(error, u"Service not found (nosuch)"_s);
    // The label was never bound: the window's own caption stays.
    EXPECT_EQ(watcher.Label().Caption, QString());
    EXPECT_FALSE(watcher.Label().BackColour);
    EXPECT_EQ(watcher.NTserviceNAME(), QString());

    // A bus address that cannot be reached gives a disconnected connection: Init still passes, but
    // InitServiceControl reports the service manager error. The named connection is dropped
    // afterwards so it does not linger in Qt's registry.
    ServiceWatcher noBus(QDBusConnection::connectToBus(u"unix:path=/nonexistent/k47105-bus"_s, u"nobus"_s));
    noBus.Init();
    EXPECT_FALSE(noBus.InitServiceControl(u"k47105"_s, error));
    EXPECT_EQ(error, u"Unable to connect to service manager"_s);
    QDBusConnection::disconnectFromBus(u"nobus"_s);
}

TEST_F(WatcherTest, StateIsShownAsLabelAndFollowsStartAndStop) {
    systemd->SetUnit(u"k47105.service"_s, State("inactive", "dead"));
    QStringList shown;
    QObject::connect(&watcher, &ServiceWatcher::StatusShown,
                     [&shown](const QString& text) { shown << text; });
    // The error starts non-empty to show that success clears it; the padded name is expected back
    // trimmed.
    QString error = u"old"_s;
    watcher.Init();
    ASSERT_TRUE(watcher.InitServiceControl(u" k47105 "_s, error));
    EXPECT_EQ(error, QString());
    EXPECT_EQ(watcher.NTserviceNAME(), u"k47105"_s);
    EXPECT_EQ(watcher.Label().Caption, u"Stopped"_s);
    EXPECT_EQ(watcher.Label().BackColour, ServiceWatcher::Red);

    watcher.StartNTservice();
    EXPECT_EQ(watcher.Label().Caption, u"Running"_s);
    EXPECT_EQ(watcher.Label().BackColour, (ServiceWatcher::Colour{0, 255, 0}));
    watcher.StopNTservice();
    // StatusShown fires once per shown state: the initial Stopped, then Running after the start,
    // then Stopped after the stop.
    EXPECT_EQ(shown, (QStringList{u"Stopped"_s, u"Running"_s, u"Stopped"_s}));

    // An unknown state empties the caption and keeps the colour; an error shows N/A on red.
    watcher.StartNTservice();
    // One second becomes a 1000 ms interval; the 1300 ms spin guarantees at least one tick reads
    // the new maintenance state.
    watcher.EnableStatusAutoRefresh(1);
    EXPECT_EQ(watcher.StatusTimer().Interval(), 1000);
    systemd->SetUnit(u"k47105.service"_s, State("maintenance", "cleaning"));
    SpinEvents(1300);
    EXPECT_EQ(watcher.Label().Caption, QString());
    EXPECT_EQ(watcher.Label().BackColour, ServiceWatcher::Green);
    // Only the bus name goes away, so the next timed poll fails and the error text replaces the
    // state.
    systemd->Vanish();
    SpinEvents(1100);
    EXPECT_EQ(watcher.StateText(), u"ERROR: Unable to connect to service manager!"_s);
    EXPECT_EQ(watcher.Label().Caption, u"N/A"_s);
    EXPECT_EQ(watcher.Label().BackColour, ServiceWatcher::Red);
}

TEST_F(WatcherTest, LastLogFilePathIsTheHandleFilesFirstLine) {
    EXPECT_EQ(watcher.LastLogFilePath(), QString()); // no handle file yet
    WriteLog("one\r\n");
    EXPECT_EQ(watcher.LastLogFilePath(), LogPath());
}

// One tail case: the log bytes, how many bytes are read from the end of the file, and the text the
// watcher is expected to show.
struct TailCase {
    const char* name;
    QByteArray log;
    qint32 buffer;
    QString shown;
};

// Lets gtest print a case by its name instead of dumping the raw log bytes.
void PrintTo(const TailCase& c, std::ostream* out) {
    *out << c.name;
}

class LogTailTest : public WatcherTest, public ::testing::WithParamInterface<TailCase> {};

TEST_P(LogTailTest, NewestLineFirst) {
    const TailCase& c = GetParam();
    WriteLog(c.log);
    QString error;
    watcher.Init();
    watcher.EnableLogAutoRefresh(0, c.buffer); // sets the buffer; no refresh period
    ASSERT_TRUE(watcher.InitLogView(error));
    EXPECT_EQ(watcher.LogText(), c.shown);
}

// LongerThanBuffer: the file is 21 bytes, and its last 10 are "2\r\nline3\r\n", so the cut line
// shows as "2". CutInsideACharacter: the last 6 bytes begin with the second byte of a two-byte
// UTF-8 character, and that stray byte is dropped. UnfinishedLastLine expects no leading CRLF, and
// LinesEndingInLf expects LF to be turned into CRLF.
INSTANTIATE_TEST_SUITE_P(
    Tails, LogTailTest,
    ::testing::Values(TailCase{"ShorterThanBuffer", "10:40:05 : a\r\n10:40:06 : b\r\n", 1024,
                               u"\r\n10:40:06 : b\r\n10:40:05 : a\r\n"_s},
                      TailCase{"LongerThanBuffer", "line1\r\nline2\r\nline3\r\n", 10,
                               u"\r\nline3\r\n2\r\n"_s},
                      TailCase{"CutInsideACharacter", "x\r\n\xc2\xb5g/l\r\n", 6, u"\r\ng/l\r\n"_s},
                      TailCase{"UnfinishedLastLine", "a\r\nb", 1024, u"b\r\na\r\n"_s},
                      TailCase{"LinesEndingInLf", "10:40:05 : a\n10:40:06 : b\n", 1024,
                               u"\r\n10:40:06 : b\r\n10:40:05 : a\r\n"_s}),
    [](const ::testing::TestParamInfo<TailCase>& info) { return std::string(info.param.name); });

TEST_F(WatcherTest, LogThatCannotBeReadShowsNothing) {
    QStringList texts;
    QObject::connect(&watcher, &ServiceWatcher::LogTextChanged, [&texts](const QString& t) { texts << t; });
    QString error;
    watcher.Init();
    ASSERT_TRUE(watcher.InitLogView(error)); // no handle file yet
    // Asserted first because last() on an empty list is undefined.
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.last(), QString());

    WriteLog("a\r\n");
    watcher.RefreshLog();
    EXPECT_EQ(watcher.LogText(), u"\r\na\r\n"_s);
    QFile::remove(LogPath());
    watcher.RefreshLog();
    EXPECT_EQ(watcher.LogText(), QString());
}

TEST_F(WatcherTest, LogTimerRefreshesTheTail) {
    WriteLog("a\r\n");
    QString error;
    watcher.Init();
    ASSERT_TRUE(watcher.InitLogView(error));
    watcher.EnableLogAutoRefresh(1, 4096);
    EXPECT_EQ(watcher.LogTimer().Interval(), 1000);
    // Rewrites both files; the added line must show first after the timer fires.
    WriteLog("a\r\nb\r\n");
    SpinEvents(1300);
    EXPECT_EQ(watcher.LogText(), u"\r\nb\r\na\r\n"_s);
}

// These expectations pin the parsing: StatusRefreshSeconds keeps the integer part and clamps to
// 1..99, with text and overflow giving 99; an invalid log period gives 2; empty bytes give 4096,
// and a negative value gives 0.
TEST(ServiceViewSettingsTest, RefreshTextsBecomeNumbers) {
    using namespace ServiceViewSettings;
    EXPECT_EQ(StatusRefreshSeconds(u"0"_s), 1);
    EXPECT_EQ(StatusRefreshSeconds(u"250"_s), 99);
    EXPECT_EQ(StatusRefreshSeconds(u"often"_s), 99);
    EXPECT_EQ(StatusRefreshSeconds(u"2.5"_s), 2);
    EXPECT_EQ(StatusRefreshSeconds(u"1e12"_s), 99);
    EXPECT_EQ(LogRefreshSeconds(u"x"_s), 2);
    EXPECT_EQ(LogRefreshSeconds(u"5"_s), 5);
    EXPECT_EQ(LogRefreshBytes(u""_s), 4096);
    EXPECT_EQ(LogRefreshBytes(u"8192"_s), 8192);
    EXPECT_EQ(LogRefreshBytes(u"-5"_s), 0);
}

} // namespace
