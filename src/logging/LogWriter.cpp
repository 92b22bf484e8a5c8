/*
 * Writes time-stamped lines to a log file that opens on the first write needing it and rolls to a
 * new file when the date changes. WriteLog clamps the level, queues the line while a hold is
 * active, opens the file and hands lines within the verbosity to WriteLine, which writes them and
 * tells the listener. LSM_Init must precede LSM_Run, which removes old logs at most once per clock
 * hour.
 */
#include "logging/LogWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Expects 0 to 99: 7 gives "07", 42 gives "42".
void appendTwoDigits(QString& out, int value) {
    out += QLatin1Char(char('0' + value / 10));
    out += QLatin1Char(char('0' + value % 10));
}

// Logs may quote settings and queries: readable by the owner and the owner's group only.
constexpr QFileDevice::Permissions LogFileMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
constexpr QFileDevice::Permissions LogFolderMode =
    LogFileMode | QFileDevice::ExeOwner | QFileDevice::ExeGroup;

// "HH:mm:ss : text" and LF, in one conversion: every written value logs a line, and a
// QLocale pattern would be parsed again for each.
QByteArray lineBytes(const QTime& time, const QString& text) {
    QString line;
    line.reserve(text.size() + 13);
    appendTwoDigits(line, time.hour());
    line += u':';
    appendTwoDigits(line, time.minute());
    line += u':';
    appendTwoDigits(line, time.second());
    line += u" : "_s;
    line += text;
    line += u'\n';
    return line.toUtf8();
}

} // namespace

LogWriter::LogWriter()
    // Converted to local time once a second: every written value logs a line, and each conversion
    // reads the system's time-zone file. Lines show whole seconds.
    : mClock([second = qint64(-1), local = QDateTime()]() mutable {
        const qint64 present = QDateTime::currentSecsSinceEpoch();
        // second starts at -1, so the first call always converts.
        if (present != second) {
            second = present;
            local = QDateTime::fromSecsSinceEpoch(present);
        }
        return local;
    })
    , mLsmLastHour(QDate(1899, 12, 30).startOfDay()) {}

LogWriter::~LogWriter() = default;

void LogWriter::LogPath(const QString& folder) {
    mLogPath = folder;
    // A folder that cannot be made only costs the lines.
    if (QDir().mkpath(folder))
        QFile::setPermissions(folder, LogFolderMode);
}

void LogWriter::closeLog() {
    if (mEnabled && mOpen) {
        mFile.reset();
        mOpen = false;
    }
}

void LogWriter::AssertVerbosity() {
    const QString today = QLocale::c().toString(now().date(), u"M/d/yyyy"_s);
    WriteLog(u"[Log Verbosity is set to "_s + QString::number(mVerbosity) + u", Log Date is "_s + today +
                 u"]"_s,
             0);
}

void LogWriter::Release() {
    if (mHolds.empty())
        return;
    // The batch is moved out and popped before it runs, so lines its actions write go into the
    // hold around it, or to the file when none is left.
    const std::vector<std::function<void()>> held = std::move(mHolds.back());
    mHolds.pop_back();
    for (const std::function<void()>& action : held)
        action();
}

bool LogWriter::Defer(const std::function<void()>& action) {
    if (mHolds.empty())
        return false;
    mHolds.back().push_back(action);
    return true;
}

void LogWriter::WriteLog(const QString& text, qint16 level) {
    // Out-of-range levels are pulled in: 12 becomes 9 and -3 becomes 0.
    level = std::clamp<qint16>(level, 0, 9);
    if (!mEnabled)
        return;
    // Only lines within the verbosity are held; the queued call reruns WriteLog at Release,
    // checking holds and verbosity anew.
    if (level <= mVerbosity && Defer([this, text, level] { WriteLog(text, level); }))
        return;
    if (!mOpen)
        OpenLog();
    if (mVerbosity >= level)
        WriteLine(text);
    // The echo does not depend on the file being open, so it still reaches stderr when the log
    // cannot be created.
    if (level == 0 && mEchoLevelZero) {
        // One write per line, so that lines of other writers never split it.
        const QByteArray line = (text + u'\n').toUtf8();
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    }
}

void LogWriter::OpenLog() {
    const QDateTime stamp = now();
    // Names carry the opening second, so two opens within one second share a name and Append
    // continues that file.
    const QString name = mLogPath + u"/"_s + mPrefix +
                         QLocale::c().toString(stamp, u"MM_dd_yyyy__HH_mm_ss"_s) + mPostfix + u".log"_s;
    auto file = std::make_unique<QFile>(name);
    // An unbuffered file puts each line on disk as it is written; any other length keeps Qt's buffer.
    QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Append;
    if (mBufferLength <= 1)
        mode |= QIODevice::Unbuffered;
    // On failure nothing changes and mOpen stays false, so the next write tries again.
    if (!file->open(mode))
        return;
    file->setPermissions(LogFileMode);
    mFile = std::move(file);
    mCurrentFile = name;
    mLogDate = stamp.date();
    if (mLogHandleAssertion)
        WriteHandleFile(name);
    mOpen = true;
}

void LogWriter::WriteHandleFile(const QString& path) {
    if (mHandleFilePath.isEmpty())
        return;
    QFile::remove(mHandleFilePath);
    QFile handle(mHandleFilePath);
    if (handle.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        handle.setPermissions(LogFileMode);
        handle.write((path + u'\n').toUtf8());
    }
}

void LogWriter::WriteLine(const QString& text) {
    if (!mEnabled || !mOpen)
        return;
    const QDateTime stamp = now();
    // On a new day the file is closed and the WriteLog below opens the next one, whose first line
    // names the previous file; that open stores the new date, so the nested write does not roll
    // over again. Without a new file this line is not written.
    if (stamp.date() != mLogDate) {
        const QString previous = mCurrentFile;
        mFile.reset();
        mOpen = false;
        WriteLog(u"Previous log file for this session = "_s + previous, 0);
        if (!mOpen)
            return;
    }
    mFile->write(lineBytes(stamp.time(), text));
    if (mLineListener)
        mLineListener(text);
}

void LogWriter::LSM_Init(qint16 days) {
    // Days are kept between 7 and 1000: 3 becomes 7.
    mLsmDays = std::clamp<qint16>(days, 7, 1000);
    mLsmFolder = mLogPath.toUpper();
    WriteLog(u"Logs in '"_s + mLsmFolder + u"' will be removed after they are older than "_s +
                 QString::number(mLsmDays) + u" days."_s,
             0);
    // Reset to a date far in the past so that the first LSM_Run after init sweeps at once.
    mLsmLastHour = QDate(1899, 12, 30).startOfDay();
    mLsmEnabled = true;
}

bool LogWriter::LsmIsDue() {
    if (!mLsmEnabled)
        return false;
    const QDateTime present = now();
    // Truncated to the hour: 14:37 gives 14:00, so the sweep is due once for each new hour and not
    // again when the clock moves back.
    const QDateTime hourStart(present.date(), QTime(present.time().hour(), 0, 0));
    if (hourStart > mLsmLastHour) {
        mLsmLastHour = hourStart;
        return true;
    }
    return false;
}

void LogWriter::LSM_Run() {
    if (!LsmIsDue())
        return;
    const QDateTime cutOff = now().addDays(-mLsmDays);
    // The folder is shown upper-cased, but file names here are case-sensitive: list the real one.
    const QDir folder(mLogPath);
    const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    int count = 0;
    qint64 freedBytes = 0;
    for (const QFileInfo& file : files) {
        const QString path = file.absoluteFilePath();
        if (path == mCurrentFile && mOpen)
            continue; // an open log is never removed
        const QDateTime modified = GetLastModifiedFileTime(path);
        const qint32 size = GetFileSizeInBytes(path);
        // Only files last changed before the cut-off are removed, and only a removal that succeeds
        // counts.
        if (modified < cutOff && KillFileAndDiscardError(path)) {
            ++count;
            freedBytes += size;
        }
    }
    // The summary goes straight to WriteLine, so it skips holds and verbosity and is written only
    // while a file is open.
    if (count >= 1) {
        QLocale english(QLocale::English, QLocale::UnitedStates);
        // For example 1536000 bytes give 1500.00 and print as "1,500.00" in US English.
        const double kilobytes = freedBytes > 0 ? static_cast<double>(freedBytes) / 1024.0 : 0.0;
        WriteLine(u"Removed "_s + QString::number(count) + u" logs. Freed "_s +
                  english.toString(kilobytes, 'f', 2) + u" kB of disk space."_s);
    }
}

QDateTime LogWriter::GetLastModifiedFileTime(const QString& path) const {
    const QFileInfo info(path);
    // A file that is gone reports the present time, so it never falls before the cut-off.
    if (!info.exists())
        return now();
    QDateTime modified = info.lastModified().toLocalTime();
    return modified.addMSecs(-modified.time().msec());
}

qint32 LogWriter::GetFileSizeInBytes(const QString& path) const {
    const QFileInfo info(path);
    if (!info.exists())
        return 0;
    // Sizes beyond the qint32 range are capped at its maximum, so such a file adds about 2 GiB to
    // the freed total.
    return static_cast<qint32>(std::min<qint64>(info.size(), std::numeric_limits<qint32>::max()));
}

bool LogWriter::KillFileAndDiscardError(const QString& path) const {
    return QFile::remove(path);
}
