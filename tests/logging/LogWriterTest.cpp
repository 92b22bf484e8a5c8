/*
 * Exercises LogWriter through its public setters with a replaceable clock, so file names, time
 * stamps and day changes come from the test rather than the wall clock. Each test builds a logger
 * in a temporary home, writes lines, then reads the log folder and files back from disk to check
 * names, content, permissions and the handle file. LogMaintenanceTest adds back-dated files to
 * check how LSM_Init clamps the retention period and how LSM_Run picks files to delete and reports
 * the freed space.
 */
#include "logging/LogWriter.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

using namespace Qt::StringLiterals;
using TestSupport::ReadLines;

namespace {

// The stat result is not checked and info starts zeroed; masking with 0777 drops the file-type
// bits, so the value compares directly with octal modes such as 0640.
mode_t fileMode(const QString& path) {
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}

// Whole file as bytes, so line endings can be checked exactly; a file that cannot be opened gives
// an empty array.
QByteArray rawContent(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every test gets a fresh temporary home, a logger writing to its log subfolder, and a clock
// member the logger reads through setClock.
class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        // The lambda reads the member on each call, so assigning clock in a test moves the
        // logger's time, as the midnight and hourly tests do.
        logger.setClock([this] { return clock; });
        logger.LogPath(logFolder());
        logger.Enabled(true);
        // Set before any write, since the tests read the file back right after each WriteLog.
        logger.BufferLength(1);
    }

    QString logFolder() const { return home.path() + u"/log"_s; }
    QStringList logFiles() const { return QDir(logFolder()).entryList(QDir::Files, QDir::Name); }
    // Lines of a log file without their time stamps.
    QStringList messages(const QString& path) const {
        QStringList result;
        // mid(11) drops the stamp "HH:MM:SS : ", eight characters of time plus three of separator.
        for (const QString& line : ReadLines(path))
            result << line.mid(11);
        return result;
    }

    QTemporaryDir home;
    // Fixed start time; the file name and every stamp in the first test derive from it.
    QDateTime clock{QDate(2026, 3, 14), QTime(10, 40, 5)};
    LogWriter logger;
};

TEST_F(LoggerTest, NamesFileFromStartTimeAndStampsLines) {
    logger.Postfix(u"_ntservice"_s);
    logger.WriteLog(u"first"_s, 0);
    // The name is month_day_year__hour_minute_second of the first write, then the postfix and
    // ".log".
    ASSERT_EQ(logFiles(), QStringList{u"03_14_2026__10_40_05_ntservice.log"_s});
    const QStringList lines = ReadLines(logger.CurrentFile());
    EXPECT_EQ(lines, QStringList{u"10:40:05 : first"_s});
    logger.WriteLog(u"second"_s, 0);
    // The second line is appended to the same file, each line ending in LF, and the stamp carries
    // the time of day only.
    EXPECT_EQ(rawContent(logger.CurrentFile()), "10:40:05 : first\n10:40:05 : second\n");
}

// Logs quote settings and queries: not for other users of the machine.
TEST_F(LoggerTest, LogFolderAndFilesAreClosedToOtherUsers) {
    const QString handle = home.path() + u"/k47105.log_handle"_s;
    logger.HandleFilePath(handle);
    logger.LogHandleAssertion(true);
    logger.WriteLog(u"x"_s, 0);
    // 0750 lets the group list the folder but not write to it; 0640 leaves files readable by owner
    // and group, nothing for others.
    EXPECT_EQ(fileMode(logFolder()), 0750u);
    EXPECT_EQ(fileMode(logger.CurrentFile()), 0640u);
    EXPECT_EQ(fileMode(handle), 0640u);
}

TEST_F(LoggerTest, VerbosityAndLevelClamping) {
    logger.Verbosity(0);
    logger.WriteLog(u"level one"_s, 1); // opens the file, writes nothing
    ASSERT_EQ(logFiles().size(), 1);
    EXPECT_TRUE(messages(logger.CurrentFile()).isEmpty());
    // With verbosity still 0, level -1 is treated as 0 and so is written.
    logger.WriteLog(u"below zero counts as zero"_s, -1);
    logger.Verbosity(9);
    // Verbosity 9 lets the over-range level 12 through as level 9; the expected list holds both
    // clamped lines and nothing from the level-1 write.
    logger.WriteLog(u"level twelve counts as nine"_s, 12);
    EXPECT_EQ(messages(logger.CurrentFile()),
              (QStringList{u"below zero counts as zero"_s, u"level twelve counts as nine"_s}));
}

TEST_F(LoggerTest, DisabledLoggerCreatesNoFile) {
    // Overrides the setup, so even a level-0 write leaves the log folder without files.
    logger.Enabled(false);
    logger.WriteLog(u"lost"_s, 0);
    EXPECT_TRUE(logFiles().isEmpty());
}

TEST_F(LoggerTest, NewDayStartsNewFileNamingThePreviousOne) {
    // One second before midnight, then two seconds after, so the two writes fall on different
    // dates.
    clock = QDateTime(QDate(2026, 3, 14), QTime(23, 59, 59));
    logger.WriteLog(u"before midnight"_s, 0);
    const QString first = logger.CurrentFile();
    clock = QDateTime(QDate(2026, 3, 15), QTime(0, 0, 2));
    logger.WriteLog(u"after midnight"_s, 0);
    ASSERT_NE(logger.CurrentFile(), first);
    EXPECT_EQ(messages(first), QStringList{u"before midnight"_s});
    // The new file opens with a line naming the previous file's full path before the message that
    // caused the switch; the old file keeps only its own line.
    EXPECT_EQ(messages(logger.CurrentFile()),
              (QStringList{u"Previous log file for this session = "_s + first, u"after midnight"_s}));
}

TEST_F(LoggerTest, HandleFileFollowsTheOpenLog) {
    const QString handle = home.path() + u"/k47105.log_handle"_s;
    logger.HandleFilePath(handle);
    logger.LogHandleAssertion(true);
    logger.WriteLog(u"x"_s, 0);
    // One line ending in LF, so that `tail -f "$(cat k47105.log_handle)"` finds the file.
    EXPECT_EQ(rawContent(handle), (logger.CurrentFile() + u'\n').toUtf8());
    // Moving a day forces a new log file; the handle file must then be rewritten to name it, not
    // appended to.
    clock = clock.addDays(1);
    logger.WriteLog(u"y"_s, 0);
    EXPECT_EQ(ReadLines(handle), QStringList{logger.CurrentFile()});
}

TEST_F(LoggerTest, AssertVerbosityLine) {
    logger.Verbosity(3);
    // The line quotes the verbosity and the clock's date as month/day/year without leading zeros.
    logger.AssertVerbosity();
    EXPECT_EQ(messages(logger.CurrentFile()),
              QStringList{u"[Log Verbosity is set to 3, Log Date is 3/14/2026]"_s});
}

// Adds helpers that place back-dated files in the log folder and pick out the "Removed " summary
// lines.
class LogMaintenanceTest : public LoggerTest {
protected:
    void makeOldFile(const QString& name, qint64 bytes, int daysOld) {
        const QString path = logFolder() + u"/"_s + name;
        TestSupport::WriteText(path, QString(bytes, u'x'));
        const QDateTime when = QDateTime::currentDateTime().addDays(-daysOld);
        // Both access and modification time are set to the back date, which counts from the real
        // current time, not from the fixture clock.
        utimbuf times{when.toSecsSinceEpoch(), when.toSecsSinceEpoch()};
        ASSERT_EQ(utime(QFile::encodeName(path).constData(), &times), 0);
    }
    QStringList maintenanceLines() {
        QStringList result;
        for (const QString& line : messages(logger.CurrentFile()))
            if (line.startsWith(u"Removed "_s))
                result << line;
        return result;
    }
};

TEST_F(LogMaintenanceTest, InitClampsRetention) {
    struct Case {
        qint16 days;
        QString shown;
    };
    for (const Case& c : {Case{3, u"7"_s}, Case{2000, u"1000"_s}, Case{30, u"30"_s}}) {
        // Each LSM_Init logs one line, so last() reads the current case's line: 3 days is raised
        // to 7, 2000 lowered to 1000, 30 kept, and the folder is quoted in upper case.
        logger.LSM_Init(c.days);
        EXPECT_EQ(messages(logger.CurrentFile()).last(),
                  u"Logs in '"_s + logFolder().toUpper() + u"' will be removed after they are older than "_s +
                      c.shown + u" days."_s);
    }
}

TEST_F(LogMaintenanceTest, RemovesOldFilesOfAnyNameOncePerHour) {
    // Mid-morning, so that the hour added below never crosses midnight into a new log file.
    clock = QDateTime(QDate::currentDate(), QTime(10, 0));
    logger.WriteLog(u"open"_s, 0);
    // Sizes chosen for a round total: 1,000,000 + 200,000 + 64,128 = 1,264,128 bytes, which is
    // 1,234.50 kB at 1024 bytes per kB.
    makeOldFile(u"a.log"_s, 1000000, 40);
    makeOldFile(u"notes.txt"_s, 200000, 31);
    makeOldFile(u"b.log"_s, 64128, 100);
    makeOldFile(u"young.log"_s, 10, 5);
    // Old enough at 50 days but kept, as is young.log at 5 days; notes.txt shows that age, not the
    // extension, decides.
    makeOldFile(u".hidden"_s, 10, 50);
    logger.LSM_Init(30);
    logger.LSM_Run();
    // The three files older than 30 days are removed; the count and the thousands-separated size
    // share one line.
    EXPECT_EQ(maintenanceLines(), QStringList{u"Removed 3 logs. Freed 1,234.50 kB of disk space."_s});
    EXPECT_TRUE(QFile::exists(logFolder() + u"/young.log"_s));
    EXPECT_TRUE(QFile::exists(logFolder() + u"/.hidden"_s));
    EXPECT_TRUE(QFile::exists(logger.CurrentFile()));

    makeOldFile(u"c.log"_s, 10, 40);
    logger.LSM_Run(); // same clock hour: not due
    EXPECT_TRUE(QFile::exists(logFolder() + u"/c.log"_s));
    // One clock hour later the run is due again and removes c.log, adding a second summary line.
    clock = clock.addSecs(3600);
    logger.LSM_Run();
    EXPECT_FALSE(QFile::exists(logFolder() + u"/c.log"_s));
    EXPECT_EQ(maintenanceLines().size(), 2);
}

TEST_F(LogMaintenanceTest, NothingToRemoveWritesNoLine) {
    clock = QDateTime::currentDateTime();
    logger.LSM_Init(30);
    logger.LSM_Run();
    // With no old files in the folder, LSM_Run logs no summary line at all.
    EXPECT_TRUE(maintenanceLines().isEmpty());
}

} // namespace
