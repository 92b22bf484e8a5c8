// `k47105 NTSERVICE` as a real process on a demo installation: scheduled imports that store
// last-run dates, and a clean end on SIGTERM and SIGINT.
#include "service/ServiceWatcher.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <signal.h>

using namespace Qt::StringLiterals;
using TestSupport::ProgramPath;
using TestSupport::ReadLines;
using TestSupport::RunProgram;

namespace {

const QString SleepLine = u"Going to Sleep mode. Will next wake up at : "_s;
const QString ServiceTime = u"MM/dd/yyyy HH:mm:ss"_s;

class ServiceProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        const auto demo = cli({u"demo"_s});
        ASSERT_EQ(demo.exitCode, 0) << demo.err.toStdString() << demo.out.toStdString();
        // Every result of the demo lies within the last four days.
        const QString fourDaysAgo =
            QDateTime::currentDateTime().addDays(-4).toString(u"MM-dd-yyyy 00:00:00"_s);
        Configure(u"OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\MINUTELY"_s, u"YES"_s);
        Configure(u"OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN"_s, fourDaysAgo);
        Configure(u"OPTIONS\\LOG_VERBOSITY"_s, u"0"_s);
    }
    void TearDown() override {
        if (service.state() != QProcess::NotRunning) {
            service.kill();
            service.waitForFinished();
        }
    }

    QProcessEnvironment Environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"K47105_HOME"_s, home.path());
        env.insert(u"K47105_DB_SCRIPTS"_s, QStringLiteral(K47105_SOURCE_DIR "/db"));
        env.remove(u"K47105_CONFIG_PASSWORD"_s);
        return env;
    }
    TestSupport::ProgramRun cli(const QStringList& arguments) const {
        return RunProgram(ProgramPath(u"k47105cli"_s), QStringList{u"--home"_s, home.path()} + arguments,
                          Environment(), 120000);
    }
    void Configure(const QString& key, const QString& value) const {
        const auto run = cli({u"config"_s, u"set"_s, key, value});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    }

    void Start() {
        // A new log file needs a new second in its name.
        QThread::msleep(1100);
        previousLog = LogFile();
        service.setProcessEnvironment(Environment());
        service.start(ProgramPath(u"k47105"_s), {u"NTSERVICE"_s});
        ASSERT_TRUE(service.waitForStarted());
        started = QDateTime::currentDateTime().addSecs(-1);
    }
    // The current log of the service, found the way the watcher finds it.
    QString LogFile() const {
        return ServiceWatcher(QDBusConnection(u"none"_s), HandleFile()).LastLogFilePath();
    }
    QString HandleFile() const { return home.path() + u"/k47105.log_handle"_s; }
    QStringList Messages() const {
        QStringList result;
        for (const QString& line : TestSupport::ReadLines(LogFile()))
            result << line.mid(11);
        return result;
    }
    // Waits until the service's current log (a new one since Start) holds a line starting so.
    bool WaitForLine(const QString& start, int timeoutMs = 90000) const {
        QElapsedTimer elapsed;
        elapsed.start();
        while (elapsed.elapsed() < timeoutMs && service.state() == QProcess::Running) {
            const QString file = LogFile();
            if (!file.isEmpty() && file != previousLog) {
                const QStringList lines = Messages();
                if (std::any_of(lines.begin(), lines.end(),
                                [&](const QString& l) { return l.startsWith(start); }))
                    return true;
            }
            QThread::msleep(100);
        }
        return false;
    }
    void StopWith(int signal) {
        ASSERT_EQ(::kill(static_cast<pid_t>(service.processId()), signal), 0);
        ASSERT_TRUE(service.waitForFinished(120000));
        EXPECT_EQ(service.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(service.exitCode(), 0) << service.readAllStandardError().toStdString();
    }
    // LASTRUN of each facility of collector 1, as stored.
    QMap<QString, QString> LastRuns() const {
        QMap<QString, QString> result;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"lastruns"_s);
            db.setDatabaseName(home.path() + u"/db/RIROZIR.db"_s);
            EXPECT_TRUE(db.open());
            QSqlQuery query(u"select FileName, LASTRUN from r7_server_run where interface_id = 1"_s, db);
            while (query.next())
                result.insert(query.value(0).toString(), query.value(1).toString());
        }
        QSqlDatabase::removeDatabase(u"lastruns"_s);
        return result;
    }

    QTemporaryDir home;
    QProcess service;
    QDateTime started;
    QString previousLog;
};

TEST_F(ServiceProcessTest, ImportsOnScheduleStoresLastRunsAndContinuesFromThem) {
    ASSERT_TRUE(LastRuns().isEmpty());
    Start();
    ASSERT_TRUE(WaitForLine(SleepLine)) << Messages().join(u'\n').toStdString();
    QStringList lines = Messages();
    EXPECT_EQ(lines.first(), u"Tidewell Direct Server-Side Interface to Aspen LIMS"_s);
    EXPECT_TRUE(lines.contains(u"Import was successful."_s));
    // Minutely every 10 minutes: the next wake-up is ten minutes after the first tick.
    const QString sleep =
        *std::find_if(lines.begin(), lines.end(), [](const QString& l) { return l.startsWith(SleepLine); });
    const QDateTime next = QDateTime::fromString(sleep.mid(SleepLine.size()), ServiceTime);
    ASSERT_TRUE(next.isValid()) << sleep.toStdString();
    EXPECT_GE(next, started.addSecs(600 - 1));
    // The line shows the wake-up itself, never rounded up past the clock.
    EXPECT_LE(next, QDateTime::currentDateTime().addSecs(600));

    const QMap<QString, QString> firstRuns = LastRuns();
    ASSERT_EQ(firstRuns.keys(), (QStringList{u"PLANT1"_s, u"PLANT2"_s}));
    for (const QString& stored : firstRuns)
        EXPECT_GE(stored, started.toString(u"yyyy-MM-dd HH:mm:ss"_s));

    StopWith(SIGTERM);
    EXPECT_EQ(Messages().last(), u"Received SIGTERM: the service stops."_s);

    // The second start continues each facility from the date the first one stored.
    Start();
    ASSERT_TRUE(WaitForLine(SleepLine)) << Messages().join(u'\n').toStdString();
    lines = Messages();
    for (auto facility = firstRuns.cbegin(); facility != firstRuns.cend(); ++facility) {
        const QString from =
            QDateTime::fromString(facility.value(), u"yyyy-MM-dd HH:mm:ss"_s).toString(ServiceTime);
        const QString range =
            u"Date Range for import into "_s + facility.key() + u" is set to "_s + from + u" to "_s;
        EXPECT_TRUE(
            std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(range); }))
            << range.toStdString() << "\n"
            << lines.join(u'\n').toStdString();
    }
    const QMap<QString, QString> secondRuns = LastRuns();
    for (const QString& facility : firstRuns.keys())
        EXPECT_GT(secondRuns.value(facility), firstRuns.value(facility)) << facility.toStdString();

    // The watcher shows the running service's log, newest line first.
    const QString tail = ServiceWatcher::ReadLogTail(LogFile(), 4096);
    EXPECT_TRUE(tail.startsWith(u"\r\n"_s));
    EXPECT_TRUE(tail.mid(2).section(u"\r\n"_s, 0, 0).mid(11).startsWith(SleepLine)) << tail.toStdString();

    StopWith(SIGINT);
    EXPECT_EQ(Messages().last(), u"Received SIGINT: the service stops."_s);
}

// A run that stores last-run dates while another holds the home's run lock does nothing but say so.
TEST_F(ServiceProcessTest, ServiceRunSkipsWhileAnotherRunHoldsTheHome) {
    // Holds the lock until its input ends; the shell below it does not.
    QProcess holder;
    holder.start(u"flock"_s,
                 {u"-n"_s, u"-o"_s, home.path() + u"/k47105.run_lock"_s, u"-c"_s, u"echo locked; read x"_s});
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    ASSERT_EQ(holder.readAllStandardOutput(), "locked\n");

    const auto skipped = cli({u"service-run"_s});
    EXPECT_EQ(skipped.exitCode, 2) << skipped.out.toStdString();
    EXPECT_TRUE(skipped.out.startsWith(u"Another run is in progress: nothing was imported."_s))
        << skipped.out.toStdString();
    const QString log = skipped.out.section(u"See the log: "_s, 1).trimmed();
    EXPECT_TRUE(TestSupport::ReadLines(log).last().endsWith(
        u"Scheduled import skipped: another run is in progress."_s))
        << log.toStdString();
    EXPECT_TRUE(LastRuns().isEmpty());

    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(10000));
    const auto ran = cli({u"service-run"_s});
    EXPECT_EQ(ran.exitCode, 0) << ran.out.toStdString();
    EXPECT_EQ(LastRuns().size(), 2);
}

// systemd's journal keeps what the service writes to stderr: every level-0 line, the log file's
// lines at verbosity 0 exactly. A fresh installation's service says what to configure.
TEST(ServiceJournalTest, UnconfiguredServiceTellsTheLogAndStderrWhatToConfigure) {
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"K47105_HOME"_s, home.path());
    const auto minutely = RunProgram(
        ProgramPath(u"k47105cli"_s),
        {u"config"_s, u"set"_s, u"OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\MINUTELY"_s, u"YES"_s}, env);
    ASSERT_EQ(minutely.exitCode, 0) << minutely.err.toStdString();
    QThread::msleep(1100); // the service's log needs a second of its own in its name

    QProcess service;
    service.setProcessEnvironment(env);
    service.start(ProgramPath(u"k47105"_s), {u"NTSERVICE"_s});
    ASSERT_TRUE(service.waitForStarted());
    QByteArray err;
    QElapsedTimer elapsed;
    elapsed.start();
    while (!err.contains(SleepLine.toUtf8()) && elapsed.elapsed() < 60000 &&
           service.state() == QProcess::Running) {
        service.waitForReadyRead(200);
        err += service.readAllStandardError();
    }
    ASSERT_EQ(::kill(static_cast<pid_t>(service.processId()), SIGTERM), 0);
    ASSERT_TRUE(service.waitForFinished(60000));
    err += service.readAllStandardError();

    const QStringList journal = QString::fromUtf8(err).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(std::any_of(journal.begin(), journal.end(), [](const QString& line) {
        return line.startsWith(u"Tidewell is not configured yet: TIDEWELL\\TIDEWELL_CONNECTION_DATASOURCE"_s);
    })) << err.toStdString();
    EXPECT_FALSE(err.contains("Failed to connect")) << err.toStdString();
    const QString log = ReadLines(home.path() + u"/k47105.log_handle"_s).value(0);
    QStringList logged;
    for (const QString& line : ReadLines(log))
        logged << line.mid(11);
    EXPECT_EQ(journal, logged);
    EXPECT_EQ(journal.last(), u"Received SIGTERM: the service stops."_s);
}

TEST(ServiceJournalTest, ConfigurationThatCannotBeReadIsToldOnStderr) {
    QTemporaryDir home;
    TestSupport::WriteText(home.path() + u"/k47105.xml"_s, u"<broken"_s);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"K47105_HOME"_s, home.path());
    const auto run = RunProgram(ProgramPath(u"k47105"_s), {u"NTSERVICE"_s}, env);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(u"\nUnable to read configuration at "_s + home.path() +
                                 u"/k47105.xml\nThe file is not a valid configuration"_s))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(u"PROMPT= Unable to read configuration at "_s)) << run.err.toStdString();
}

TEST_F(ServiceProcessTest, SigtermDuringAnImportLetsItFinish) {
    Start();
    ASSERT_TRUE(WaitForLine(u"Import started."_s)) << Messages().join(u'\n').toStdString();
    StopWith(SIGTERM);
    const QStringList lines = Messages();
    const qsizetype received = lines.indexOf(u"Received SIGTERM: the service stops."_s);
    const qsizetype finished = lines.indexOf(u"Import was successful."_s);
    ASSERT_GE(received, 0);
    ASSERT_GE(finished, 0) << lines.join(u'\n').toStdString();
    // Seen while the import let events through, or right after it: either way the import ran to its end.
    if (received < finished) {
        EXPECT_EQ(lines.value(received + 1), u"The service stops when the running import has ended."_s);
    }
    EXPECT_TRUE(lines.last().startsWith(SleepLine) || lines.last() == lines[received])
        << lines.last().toStdString();
    EXPECT_EQ(LastRuns().size(), 2);
    // The log ends with whole lines.
    QFile log(LogFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray content = log.readAll();
    EXPECT_TRUE(content.endsWith("\n"));
    EXPECT_FALSE(content.contains('\r'));
}

} // namespace
