// The service runner's schedule, driven by a clock the test sets.
#include "ServiceTestHome.h"
#include "service/ExclusiveRunLock.h"
#include "service/PeriodicTimer.h"
#include "service/ServiceRunner.h"
#include "util/CodedError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

const QString SleepLine = u"Going to Sleep mode. Will next wake up at : "_s;

// Builds a local time on the given day of the fixed month every case uses; At(14, 10, 40) shows as
// 03/14/… 10:40:00 in the expected strings.
QDateTime At(int day, int hour, int minute, int second = 0) {
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute, second));
}

// Formats an OleDate as month/day/year then HH:mm:ss, which is how the sleep line and every
// expected wake-up below are written.
QString Shown(const OleDate& date) {
    return date.format(OleDate::UsSlashed);
}

// Runs the event loop for a while, as an import does while it waits.
void SpinEvents(int milliseconds) {
    // Turns the event loop for the given time, handling events for at most 10 ms per pass and
    // sleeping 5 ms between passes, so platform timers fire and re-entrant ticks can happen.
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

// Fixture whose runners read their clock from now instead of the system, so a test sets the time
// before each tick and every computed wake-up is exact.
class ScheduleTest : public ServiceTestHome {
protected:
    // A runner on the test's clock whose import only counts (configuration not re-read).
    std::unique_ptr<ServiceRunner> MakeRunner() {
        // The first lambda is the runner's clock, read on each use, so assigning now moves it; the
        // second replaces the whole scheduled run, always reports success and touches no database.
        return std::make_unique<ServiceRunner>([this] { return now; },
                                               [this] {
                                                   ++imports;
                                                   return ScheduledImportOutcome::Succeeded;
                                               });
    }
    // One tick at the given time; true when it imported.
    bool TickAt(ServiceRunner& runner, const QDateTime& time) {
        now = time;
        const int before = imports;
        // Calls the timer handler directly instead of waiting on the platform timer, so the tick
        // runs synchronously at the time just set.
        runner.MyMinuteTimer_Timer();
        EXPECT_FALSE(runner.TickInProgress());
        // The handler returns nothing, so the count tells whether it imported; a tick that is not
        // due leaves imports unchanged.
        return imports > before;
    }

    // Start time of every test that does not set its own: 10:40:00 on day 14.
    QDateTime now = At(14, 10, 40);
    int imports = 0;
};

// One row of the schedule table: the raw setting texts passed to Schedule, and the wake-ups
// expected as Shown prints them.
struct ScheduleCase {
    const char* name;
    const char* hourly;
    const char* hourlyMinute;
    const char* minutely;
    const char* dailyHour;
    const char* dailyMinute;
    // The wake-up computed by a fresh runner, before any run.
    const char* initialWakeUp;
    const char* firstRun; // the time of the first run: "10:40:00" at start
    // The wake-up set and logged by the first run.
    const char* nextWakeUp;
};

// Lets googletest name a failing row by its name field instead of printing the struct's bytes.
void PrintTo(const ScheduleCase& c, std::ostream* out) {
    *out << c.name;
}

class ScheduleTableTest : public ScheduleTest, public ::testing::WithParamInterface<ScheduleCase> {};

// Started at 10:40 on 03/14/2026; ticks once a minute up to the first run.
TEST_P(ScheduleTableTest, FirstRunAndNextWakeUp) {
    const ScheduleCase& c = GetParam();
    // Values go in as text, so rows can give lower-case yes or a fractional minute such as 30.5
    // and see how the runner reads them.
    Schedule(u"HOURLY"_s, QString::fromLatin1(c.hourly));
    Schedule(u"HOURLY_MINUTE"_s, QString::fromLatin1(c.hourlyMinute));
    Schedule(u"MINUTELY"_s, QString::fromLatin1(c.minutely));
    Schedule(u"MINUTELY_MINUTE"_s, u"10"_s);
    Schedule(u"DAILY"_s, u"NO"_s); // never consulted
    Schedule(u"DAILY_HOUR"_s, QString::fromLatin1(c.dailyHour));
    Schedule(u"DAILY_MINUTE"_s, QString::fromLatin1(c.dailyMinute));

    auto runner = MakeRunner();
    EXPECT_EQ(Shown(runner->NextWakeUp()), QString::fromLatin1(c.initialWakeUp));

    const QTime firstRun = QTime::fromString(QString::fromLatin1(c.firstRun), u"HH:mm:ss"_s);
    // Starts the service at 10:40; when the initial wake-up is already past, this call imports at
    // once, so the rows with a first run of 10:40:00 never enter the loop below.
    runner->RunNTService();
    QDateTime tickTime = now;
    // Ticks once a minute from 10:41 until one import has happened, giving up at midnight;
    // HourlyLater ticks at 10:41 through 10:50 and imports on the tenth tick.
    while (imports == 0 && tickTime < At(15, 0, 0)) {
        tickTime = tickTime.addSecs(60);
        TickAt(*runner, tickTime);
    }
    ASSERT_EQ(imports, 1);
    EXPECT_EQ(now.time(), firstRun);
    EXPECT_EQ(Shown(runner->NextWakeUp()), QString::fromLatin1(c.nextWakeUp));
    const QStringList lines = Messages();
    // Exactly one sleep line, naming the next wake-up: only the run logs it, and the ticks that
    // were not due log none.
    EXPECT_EQ(Count(lines, SleepLine + QString::fromLatin1(c.nextWakeUp)), 1);
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(), [](const QString& l) { return l.startsWith(SleepLine); }),
        1);
}

// HourlyPast first wakes at 10:15, already past at 10:40, so it runs at start and next wakes at
// 11:15. With both flags set, hourly decides. Lower-case yes does not count, so the daily 23:00
// applies. A minute of 30.5 becomes 06:30:30.
INSTANTIATE_TEST_SUITE_P(
    Examples, ScheduleTableTest,
    ::testing::Values(ScheduleCase{"DailyPast", "NO", "1", "NO", "6", "30", "03/14/2026 06:30:00", "10:40:00",
                                   "03/15/2026 06:30:00"},
                      ScheduleCase{"DailyLater", "NO", "1", "NO", "23", "0", "03/14/2026 23:00:00",
                                   "23:00:00", "03/15/2026 23:00:00"},
                      ScheduleCase{"DailyDefault", "NO", "1", "NO", "0", "1", "03/14/2026 00:01:00",
                                   "10:40:00", "03/15/2026 00:01:00"},
                      ScheduleCase{"HourlyPast", "YES", "15", "NO", "0", "1", "03/14/2026 10:15:00",
                                   "10:40:00", "03/14/2026 11:15:00"},
                      ScheduleCase{"HourlyLater", "YES", "50", "NO", "0", "1", "03/14/2026 10:50:00",
                                   "10:50:00", "03/14/2026 11:50:00"},
                      ScheduleCase{"Minutely", "NO", "1", "YES", "0", "1", "03/14/2026 10:40:00", "10:40:00",
                                   "03/14/2026 10:50:00"},
                      ScheduleCase{"BothFlagsHourlyWins", "YES", "15", "YES", "0", "1", "03/14/2026 10:15:00",
                                   "10:40:00", "03/14/2026 11:15:00"},
                      ScheduleCase{"LowerCaseYesIsDaily", "yes", "15", "yes", "23", "0",
                                   "03/14/2026 23:00:00", "23:00:00", "03/15/2026 23:00:00"},
                      ScheduleCase{"FractionalMinutes", "NO", "1", "NO", "6", "30.5", "03/14/2026 06:30:30",
                                   "10:40:00", "03/15/2026 06:30:30"}),
    [](const ::testing::TestParamInfo<ScheduleCase>& info) { return std::string(info.param.name); });

// The parameter is the milliseconds past the second at which the service starts.
class MinutelyTickPhaseTest : public ScheduleTest, public ::testing::WithParamInterface<int> {};

// The timer comes back every 60 s, a few milliseconds early at times, at any phase of the second:
// an every-minute schedule still runs at every tick, and the logged wake-up is the one kept.
TEST_P(MinutelyTickPhaseTest, EveryMinuteRunsAtEveryTick) {
    Schedule(u"MINUTELY"_s, u"YES"_s);
    Schedule(u"MINUTELY_MINUTE"_s, u"1"_s);
    // Starts at 10:42:00 plus the parameter; RunNTService imports at once and sets the next
    // wake-up to 10:43:00.
    const QDateTime first = At(14, 10, 42).addMSecs(GetParam());
    now = first;
    auto runner = MakeRunner();
    runner->RunNTService();
    constexpr int Ticks = 8;
    // Each tick comes 59 995 ms after the previous one; from 10:42:00.003 the first lands at
    // 10:42:59.998, 2 ms before the 10:43:00 wake-up, and must still import.
    for (int tick = 1; tick < Ticks; ++tick)
        EXPECT_TRUE(TickAt(*runner, first.addMSecs(tick * (60000 - 5)))) << "tick " << tick;
    // One import at start plus seven ticks makes eight.
    EXPECT_EQ(imports, Ticks);
    const QStringList lines = Messages();
    // The 10:43:00 wake-up appears in exactly one sleep line, the one from the run at start.
    EXPECT_EQ(Count(lines, SleepLine + u"03/14/2026 10:43:00"_s), 1);
    // Wake-ups carry no milliseconds, even though the tick times do.
    EXPECT_EQ(runner->NextWakeUp(), runner->NextWakeUp().truncatedToSecond());
}

INSTANTIATE_TEST_SUITE_P(MillisecondsPastTheSecond, MinutelyTickPhaseTest,
                         ::testing::Values(3, 500, 700, 999));

// Daily at 23:59. The 23:58 tick on day 14 is not due. A tick held until 00:00:30 on day 15 runs
// late. The next wake-up then moves to day 16, so 23:59 on day 15 does not run.
TEST_F(ScheduleTest, DailyRunHeldPastMidnightSkipsADay) {
    Schedule(u"DAILY_HOUR"_s, u"23"_s);
    Schedule(u"DAILY_MINUTE"_s, u"59"_s);
    auto runner = MakeRunner();
    EXPECT_FALSE(TickAt(*runner, At(14, 23, 58)));
    // The tick that should have come at 23:59 was held up until after midnight.
    EXPECT_TRUE(TickAt(*runner, At(15, 0, 0, 30)));
    EXPECT_EQ(Shown(runner->NextWakeUp()), u"03/16/2026 23:59:00"_s);
    EXPECT_FALSE(TickAt(*runner, At(15, 23, 59)));
    EXPECT_TRUE(TickAt(*runner, At(16, 23, 59)));
}

TEST_F(ScheduleTest, MinutelyZeroRunsAtEveryTick) {
    Schedule(u"MINUTELY"_s, u"YES"_s);
    Schedule(u"MINUTELY_MINUTE"_s, u"0"_s);
    auto runner = MakeRunner();
    for (int minute = 40; minute < 45; ++minute)
        EXPECT_TRUE(TickAt(*runner, At(14, 10, minute))) << minute;
    // With a zero interval the wake-up equals the run's own time: after the 10:44 tick it reads
    // 10:44:00, so every minute's tick is due.
    EXPECT_EQ(Shown(runner->NextWakeUp()), u"03/14/2026 10:44:00"_s);
}

TEST_F(ScheduleTest, ScheduleTextThatIsNotANumberFallsBackToTheDefault) {
    Schedule(u"MINUTELY"_s, u"YES"_s);
    Schedule(u"MINUTELY_MINUTE"_s, u"ten"_s);
    auto runner = MakeRunner();
    EXPECT_TRUE(TickAt(*runner, At(14, 10, 40)));
    // 'ten' falls back to the default of 10, so the run at 10:40 sets the next wake-up to 10:50;
    // the fallback is logged with the key and the value.
    EXPECT_EQ(Shown(runner->NextWakeUp()), u"03/14/2026 10:50:00"_s);
    EXPECT_TRUE(Messages().contains(
        u"OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\MINUTELY_MINUTE = 'ten' is not a number: 10 is used."_s));
}

// A runner whose due wake-ups run the real scheduled import, with ImportAll replaced.
class ScheduledImportTest : public ScheduleTest {
protected:
    // Gives the installation a data source so runs count as configured; Save puts the settings in
    // the file each run reads again.
    void SetUp() override {
        ScheduleTest::SetUp();
        Set(DataSourceKey, u"tidewell.example"_s); // configured, though nothing connects
        Save();
    }

    static inline const QString DataSourceKey = u"TIDEWELL\\TIDEWELL_CONNECTION_DATASOURCE"_s;

    // The runner's import goes through RunScheduledImport with importAll as its ImportAll; imports
    // counts each call that gets that far, which excludes runs that are skipped, unconfigured or
    // stopped by an unreadable file.
    std::unique_ptr<ServiceRunner> MakeImportingRunner(std::function<ImportOutcome()> importAll) {
        return std::make_unique<ServiceRunner>([this] { return now; },
                                               [this, importAll] {
                                                   return RunScheduledImport(
                                                       [this, importAll](const ImportRequest&) {
                                                           ++imports;
                                                           return importAll();
                                                       });
                                               });
    }
};

TEST_F(ScheduledImportTest, ConfigurationIsReadAgainBeforeEachRun) {
    Schedule(u"DAILY_HOUR"_s, u"6"_s);
    Schedule(u"DAILY_MINUTE"_s, u"30"_s);
    Set(u"OPTIONS\\LOG_VERBOSITY"_s, u"3"_s);
    Set(u"TIDEWELL\\R7_SERVER_INTERFACE_ID"_s, u"41"_s);
    Save();
    // Changed in memory only, after the save: the run must report 41, which comes from the file.
    Set(u"TIDEWELL\\R7_SERVER_INTERFACE_ID"_s, u"unsaved"_s);

    QStringList seen;
    auto runner = MakeImportingRunner([&seen] {
        seen << gConfig->item(u"TIDEWELL\\R7_SERVER_INTERFACE_ID"_s) + u"@"_s +
                    QString::number(gLogger->Verbosity());
        return ImportOutcome::Succeeded;
    });
    runner->RunNTService(); // day D = 03/14, due at start
    runner->MyMinuteTimer()->Enabled(false);
    // One run at start, with the saved interface id and verbosity 3.
    ASSERT_EQ(seen, QStringList{u"41@3"_s});
    const QStringList lines = Messages();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) {
        return l.startsWith(u"[Log Verbosity is set to 3, Log Date is "_s);
    }));

    // Saved after the run of day D: the wake-up computed at the next run still follows the old time.
    Schedule(u"DAILY_HOUR"_s, u"20"_s);
    Schedule(u"DAILY_MINUTE"_s, u"0"_s);
    Save();
    // Back to 06:30 in memory only; the file keeps 20:00 for the next read.
    Schedule(u"DAILY_HOUR"_s, u"6"_s);
    Schedule(u"DAILY_MINUTE"_s, u"30"_s);
    // Still due at 06:30, because the wake-up was set by the run on day 14; this run reads 20:00
    // from the file, yet its own next wake-up is still 06:30 on day 16.
    EXPECT_TRUE(TickAt(*runner, At(15, 6, 30)));
    EXPECT_EQ(Shown(runner->NextWakeUp()), u"03/16/2026 06:30:00"_s);
    EXPECT_FALSE(TickAt(*runner, At(15, 20, 0)));
    EXPECT_TRUE(TickAt(*runner, At(16, 6, 30)));
    // Only the run on day 16 computes its wake-up from 20:00, so day 17 skips 06:30 and runs at
    // 20:00.
    EXPECT_EQ(Shown(runner->NextWakeUp()), u"03/17/2026 20:00:00"_s);
    EXPECT_FALSE(TickAt(*runner, At(17, 6, 30)));
    EXPECT_TRUE(TickAt(*runner, At(17, 20, 0)));
    // Runs on days 14, 15, 16 and 17.
    EXPECT_EQ(seen.size(), 4);
    EXPECT_EQ(Count(Messages(), SleepLine + u"03/17/2026 20:00:00"_s), 1);
}

TEST_F(ScheduledImportTest, UnreadableConfigurationSkipsTheRunButNotTheSchedule) {
    Schedule(u"MINUTELY"_s, u"YES"_s);
    int calls = 0;
    auto runner = MakeImportingRunner([&calls] {
        ++calls;
        return ImportOutcome::Succeeded;
    });
    // Makes the file the run would read unparseable, so the run stops before any import.
    TestSupport::WriteText(gConfig->path(), u"<broken"_s);
    runner->MyMinuteTimer_Timer();
    EXPECT_FALSE(runner->TickInProgress());
    EXPECT_EQ(calls, 0);
    // The schedule still moves on: minutely with the default 10 from 10:40 gives 10:50, yet this
    // run logs no sleep line.
    EXPECT_EQ(Shown(runner->NextWakeUp()), u"03/14/2026 10:50:00"_s);
    const QStringList lines = Messages();
    EXPECT_FALSE(
        std::any_of(lines.begin(), lines.end(), [](const QString& l) { return l.startsWith(SleepLine); }));
}

// A failing run: the verbosity it reads, an importAll that throws, and the one line expected in
// the log.
struct FailureCase {
    const char* name;
    const char* verbosity;
    std::function<ImportOutcome()> importAll;
    const char* logged;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class FailingTickTest : public ScheduledImportTest, public ::testing::WithParamInterface<FailureCase> {};

// A failing run is logged, clears the guard and leaves the schedule running: the next due tick imports.
TEST_P(FailingTickTest, IsLoggedAndTheNextWakeUpStillRuns) {
    const FailureCase& c = GetParam();
    Schedule(u"MINUTELY"_s, u"YES"_s);
    Schedule(u"MINUTELY_MINUTE"_s, u"1"_s);
    Set(u"OPTIONS\\LOG_VERBOSITY"_s, QString::fromLatin1(c.verbosity));
    Save();
    bool fixed = false;
    int successes = 0;
    auto runner = MakeImportingRunner([&] {
        if (fixed) {
            ++successes;
            return ImportOutcome::Succeeded;
        }
        // Throws until fixed is set, so the first tick fails and the second succeeds.
        return c.importAll();
    });
    now = At(14, 10, 40);
    runner->MyMinuteTimer_Timer();
    EXPECT_FALSE(runner->TickInProgress());
    QStringList lines = Messages();
    EXPECT_EQ(Count(lines, QString::fromLatin1(c.logged)), 1) << lines.join(u'\n').toStdString();
    // Minutely every 1 minute from 10:40: the failed run still sets and logs the 10:41 wake-up.
    EXPECT_EQ(Count(lines, SleepLine + u"03/14/2026 10:41:00"_s), 1);

    fixed = true;
    Set(u"OPTIONS\\LOG_VERBOSITY"_s, u"2"_s);
    Save();
    now = At(14, 10, 41);
    // Due at 10:41, and the failed run left the guard cleared, so this tick imports.
    runner->MyMinuteTimer_Timer();
    EXPECT_EQ(successes, 1);
}

// A CodedError is logged as its number, a dash and its text; another exception is logged by its
// what() text.
INSTANTIATE_TEST_SUITE_P(
    Failures, FailingTickTest,
    ::testing::Values(FailureCase{"ErrorEscapesTheImport", "2",
                                  []() -> ImportOutcome { throw CodedError(3021, u"No current record"_s); },
                                  "Scheduled import failed: 3021 - No current record"},
                      FailureCase{"ExceptionEscapesTheImport", "2",
                                  []() -> ImportOutcome { throw std::runtime_error("bad_alloc stand-in"); },
                                  "Scheduled import failed: bad_alloc stand-in"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// The command line runs it outside service mode; the import is the service's all the same.
TEST_F(ScheduledImportTest, ImportRunsAsTheService) {
    std::optional<ImportRequest> seen;
    EXPECT_EQ(RunScheduledImport([&seen](const ImportRequest& request) {
                  seen = request;
                  return ImportOutcome::Failed;
              }),
              ScheduledImportOutcome::Failed);
    ASSERT_TRUE(seen.has_value());
    // Even outside the timer the request is in service mode, with no test mode, no date range and
    // no variable selection.
    EXPECT_EQ(seen->mode, ImportMode::Service);
    EXPECT_FALSE(seen->testMode);
    EXPECT_FALSE(seen->range.has_value());
    EXPECT_FALSE(seen->selectedVariables);
    // An ImportAll that returns Failed gives Failed; one that throws gives Faulted.
    EXPECT_EQ(RunScheduledImport([](const ImportRequest&) -> ImportOutcome { throw CodedError(1, u"x"_s); }),
              ScheduledImportOutcome::Faulted);
}

// Runs that store last-run dates never overlap: one that finds the home's run lock taken does
// nothing but log it; the lock goes with the run that held it.
TEST_F(ScheduledImportTest, ARunWhileAnotherHoldsTheHomeIsSkipped) {
    int calls = 0;
    const ImportAllAction count = [&calls](const ImportRequest&) {
        ++calls;
        return ImportOutcome::Succeeded;
    };
    {
        // Holds the same lock path for the block's length; the run below must find it taken.
        const ExclusiveRunLock other(RunLockPath());
        ASSERT_TRUE(other.Held()) << other.Failure().toStdString();
        EXPECT_EQ(RunScheduledImport(count), ScheduledImportOutcome::AnotherRunInProgress);
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(Messages().last(), u"Scheduled import skipped: another run is in progress."_s);
    }
    // While a run imports, the lock is its own.
    EXPECT_EQ(RunScheduledImport([&](const ImportRequest& request) {
                  // Inside the import a second lock on the path sees it held elsewhere, that is,
                  // by the running import.
                  EXPECT_TRUE(ExclusiveRunLock(RunLockPath()).HeldElsewhere());
                  return count(request);
              }),
              ScheduledImportOutcome::Succeeded);
    EXPECT_EQ(calls, 1);
    // After the run a new lock gets it, so the run released it on return.
    EXPECT_TRUE(ExclusiveRunLock(RunLockPath()).Held());
}

// A fresh installation's service says what is missing, as `import` and `test-connection` do, instead
// of failing to load a driver.
TEST_F(ScheduledImportTest, UnconfiguredTidewellIsToldAndNothingIsTried) {
    // This data-source value counts as not configured, so RunScheduledImport returns NotConfigured
    // before importAll is called.
    Set(DataSourceKey, u"type_in_name_of_your_datasource"_s);
    Save();
    int calls = 0;
    EXPECT_EQ(RunScheduledImport([&calls](const ImportRequest&) {
                  ++calls;
                  return ImportOutcome::Failed;
              }),
              ScheduledImportOutcome::NotConfigured);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(Messages().last().startsWith(u"Tidewell is not configured yet: "_s))
        << Messages().last().toStdString();
}

// The configuration deleted while the service runs is written again at its next run, as encrypted
// as the settings it holds ask, passwords included.
TEST_F(ScheduledImportTest, ConfigurationDeletedWhileRunningIsWrittenAgainEncrypted) {
    const ImportAllAction succeed = [](const ImportRequest&) { return ImportOutcome::Succeeded; };
    Set(u"OPTIONS\\ENCRYPT_PROTECT_CONFIG"_s, u"YES"_s); // switched on since start-up
    Set(u"K47105\\DB_CONN_PASSWORD"_s, u"s3cret-pw"_s);
    Save();
    ASSERT_EQ(RunScheduledImport(succeed), ScheduledImportOutcome::Succeeded);
    // Removing the file after one run: the next run writes it again from the settings in memory.
    ASSERT_TRUE(QFile::remove(gConfig->path()));

    ASSERT_EQ(RunScheduledImport(succeed), ScheduledImportOutcome::Succeeded);
    QFile file(gConfig->path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    // The rewritten file is marked encrypted and no longer holds the password as plain text, while
    // reading the item back still yields it.
    EXPECT_TRUE(content.contains("encrypted=\"True\"")) << content.toStdString();
    EXPECT_FALSE(content.contains("s3cret-pw"));
    EXPECT_EQ(gConfig->item(u"K47105\\DB_CONN_PASSWORD"_s), u"s3cret-pw"_s);
}

// A hand-edited verbosity that is not a number must not stop the schedule: each run uses start-up's
// 0 (level 0 still reaches the log), and the file is reported once, not at every run.
TEST_F(ScheduledImportTest, VerbosityThatIsNotANumberRunsWithZeroAndIsReportedOnce) {
    Schedule(u"MINUTELY"_s, u"YES"_s);
    Schedule(u"MINUTELY_MINUTE"_s, u"1"_s);
    Set(u"OPTIONS\\LOG_VERBOSITY"_s, u"high"_s);
    Save();
    QList<qint16> verbosities;
    auto runner = MakeImportingRunner([&verbosities] {
        verbosities << gLogger->Verbosity();
        return ImportOutcome::Succeeded;
    });
    // Three ticks a minute apart with minutely 1: each due run reads the bad value again.
    for (const QDateTime& tick : {At(14, 10, 40), At(14, 10, 41), At(14, 10, 42)}) {
        now = tick;
        runner->MyMinuteTimer_Timer();
    }
    // At least two runs are needed to show the value is reported once and not at every run.
    ASSERT_GE(verbosities.size(), 2);
    EXPECT_EQ(verbosities.count(0), verbosities.size());
    const QStringList lines = Messages();
    EXPECT_EQ(Count(lines, u"OPTIONS\\LOG_VERBOSITY = 'high' is not a number: 0 is used."_s), 1);
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(),
                             [](const QString& l) { return l.startsWith(u"Scheduled import failed"_s); }));
}

TEST_F(ScheduleTest, FailureOutsideTheImportClearsTheGuard) {
    Schedule(u"MINUTELY"_s, u"YES"_s);
    ServiceRunner runner([this] { return now; },
                         []() -> ScheduledImportOutcome { throw CodedError(5, u"odd"_s); });
    runner.MyMinuteTimer_Timer();
    EXPECT_FALSE(runner.TickInProgress());
    EXPECT_EQ(Count(Messages(), u"Scheduled run failed: 5 - odd"_s), 1);
}

// An import lets events through while it waits; a tick raised meanwhile returns at once, even when
// the next wake-up has come in the meantime: the first tick after the import takes it.
TEST_F(ScheduleTest, TickDuringAnImportDoesNothing) {
    Schedule(u"DAILY_HOUR"_s, u"23"_s);
    Schedule(u"DAILY_MINUTE"_s, u"0"_s);
    std::unique_ptr<ServiceRunner> runner;
    runner = std::make_unique<ServiceRunner>([this] { return now; },
                                             [&] {
                                                 // The first import spins events, moves the clock to
                                                 // 23:00 on day 15 so a run is due, then both raises
                                                 // the timer and calls the handler directly; neither
                                                 // starts a second import while this one runs.
                                                 if (++imports == 1) {
                                                     SpinEvents(100);
                                                     now = At(15, 23, 0);
                                                     runner->MyMinuteTimer()->RaiseTimer();
                                                     runner->MyMinuteTimer_Timer();
                                                     EXPECT_EQ(imports, 1);
                                                     SpinEvents(100);
                                                 }
                                                 return ScheduledImportOutcome::Succeeded;
                                             });
    runner->RunNTService(); // 10:40: not due yet
    EXPECT_EQ(imports, 0);
    // A 20 ms platform timer with the clock at 23:00 on day 14: its first tick imports, and the
    // first tick after that import takes the day-15 wake-up.
    runner->MyMinuteTimer()->Interval(20);
    now = At(14, 23, 0);
    SpinEvents(400);
    runner->MyMinuteTimer()->Enabled(false);

    EXPECT_EQ(imports, 2);
    EXPECT_FALSE(runner->TickInProgress());
    const QStringList lines = Messages();
    const QString entered = u"NTService_Scheduler callback entered."_s;
    const QString exited = u"NTService_Scheduler callback exited."_s;
    const qsizetype first = lines.indexOf(entered);
    // The first run's sleep line names day 15; everything between the first entered line and it
    // comes from nested ticks that log only their callback lines.
    const qsizetype sleep = lines.indexOf(SleepLine + u"03/15/2026 23:00:00"_s);
    ASSERT_GE(first, 0);
    ASSERT_GT(sleep, first);
    for (qsizetype i = first + 1; i < sleep; ++i)
        EXPECT_TRUE(lines[i] == entered || lines[i] == exited) << lines[i].toStdString();
    // The first tick's exited line follows its own sleep line.
    EXPECT_EQ(lines.value(sleep + 1), exited);
    const qsizetype second = lines.indexOf(SleepLine + u"03/16/2026 23:00:00"_s);
    // The second import, on day 15's wake-up, logs day 16 after the first tick has exited.
    EXPECT_GT(second, sleep + 1);
}

TEST_F(ScheduleTest, StopDuringAnImportWaitsForItThenStops) {
    Schedule(u"MINUTELY"_s, u"YES"_s);
    std::unique_ptr<ServiceRunner> runner;
    int stopped = 0;
    bool stoppedDuringImport = false;
    runner =
        std::make_unique<ServiceRunner>([this] { return now; },
                                        [&] {
                                            ++imports;
                                            // Asks for a stop from inside the import; Stopped must
                                            // wait until the import returns.
                                            runner->RequestStop(u"Received SIGTERM: the service stops."_s);
                                            SpinEvents(50);
                                            stoppedDuringImport = stopped > 0;
                                            return ScheduledImportOutcome::Succeeded;
                                        });
    QObject::connect(runner.get(), &ServiceRunner::Stopped, [&stopped] { ++stopped; });
    runner->RunNTService();
    EXPECT_EQ(imports, 1);
    EXPECT_FALSE(stoppedDuringImport);
    EXPECT_EQ(stopped, 1);
    EXPECT_TRUE(runner->StopRequested());
    // The stop also turns the timer off.
    EXPECT_FALSE(runner->MyMinuteTimer()->Enabled());

    // No tick starts after a stop, whatever calls it.
    runner->MyMinuteTimer()->Interval(20);
    now = At(14, 11, 0);
    SpinEvents(80);
    runner->MyMinuteTimer_Timer();
    EXPECT_EQ(imports, 1);
    const QStringList lines = Messages();
    const qsizetype received = lines.indexOf(u"Received SIGTERM: the service stops."_s);
    ASSERT_GE(received, 0);
    // A stop during an import logs the reason, then that the stop waits; the run's sleep line
    // comes last and nothing follows it.
    EXPECT_EQ(lines.value(received + 1), u"The service stops when the running import has ended."_s);
    EXPECT_TRUE(lines.last().startsWith(SleepLine)) << lines.last().toStdString();
}

TEST_F(ScheduleTest, StopWhileIdleStopsAtOnce) {
    auto runner = MakeRunner();
    int stopped = 0;
    QObject::connect(runner.get(), &ServiceRunner::Stopped, [&stopped] { ++stopped; });
    runner->RunNTService();
    runner->RequestStop(u"Received SIGINT: the service stops."_s);
    // While idle, RequestStop emits Stopped at once, and the reason is the last line logged.
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(Messages().last(), u"Received SIGINT: the service stops."_s);
}

} // namespace
