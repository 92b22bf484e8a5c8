#pragma once

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

// The program's text log: one file per run and per calendar day, each line stamped with
// the time of day, levels 0 (always) to 9 (most detailed), and removal of old files.
class LogWriter {
public:
    using Clock = std::function<QDateTime()>;

    LogWriter();
    ~LogWriter();

    void LogHandleAssertion(bool on) { mLogHandleAssertion = on; }
    void LogPath(const QString& folder);
    const QString& LogPath() const { return mLogPath; }
    void Prefix(const QString& text) { mPrefix = text; }
    const QString& Prefix() const { return mPrefix; }
    void Postfix(const QString& text) { mPostfix = text; }
    const QString& Postfix() const { return mPostfix; }
    void Verbosity(qint16 level) { mVerbosity = level; }
    qint16 Verbosity() const { return mVerbosity; }
    void BufferLength(qint16 bytes) { mBufferLength = bytes; }
    qint16 BufferLength() const { return mBufferLength; }
    void Enabled(bool on) { mEnabled = on; }
    bool Enabled() const { return mEnabled; }
    // Level-0 lines also go to stderr (the service: systemd's journal keeps them), even while the
    // file cannot be opened. The file is written as without it.
    void EchoLevelZeroToStderr(bool on) { mEchoLevelZero = on; }

    // Where the handle file lives (application folder + executable name + ".log_handle").
    void HandleFilePath(const QString& path) { mHandleFilePath = path; }
    const QString& HandleFilePath() const { return mHandleFilePath; }
    // Path of the open log file; empty when none is open.
    QString CurrentFile() const { return mOpen ? mCurrentFile : QString(); }

    void closeLog();
    void AssertVerbosity();
    void WriteLog(const QString& text, qint16 level);
    void LSM_Init(qint16 days);
    void LSM_Run();

    QDateTime GetLastModifiedFileTime(const QString& path) const;
    qint32 GetFileSizeInBytes(const QString& path) const;
    bool KillFileAndDiscardError(const QString& path) const;

    // Every line written also goes to this listener (the activity view of a running service,
    // a terminal); it sees only lines that reached the file's level.
    void setLineListener(std::function<void(const QString&)> listener) {
        mLineListener = std::move(listener);
    }
    // While held, lines and deferred actions wait in their order; Release carries them out (into
    // the hold around, if any), Discard drops them: a batch of writes that is redone value by
    // value tells its own lines. Holds nest.
    void Hold() { mHolds.emplace_back(); }
    void Release();
    void Discard() {
        if (!mHolds.empty())
            mHolds.pop_back();
    }
    // True when held: the action then waits for Release.
    bool Defer(const std::function<void()>& action);

    // Tests replace the clock to cross midnight and clock hours.
    void setClock(Clock clock) { mClock = std::move(clock); }

private:
    void OpenLog();
    void WriteLine(const QString& text);
    void WriteHandleFile(const QString& path);
    bool LsmIsDue();
    QDateTime now() const { return mClock(); }

    Clock mClock;
    QString mLogPath;
    QString mPrefix;
    QString mPostfix;
    qint16 mVerbosity = 0;
    qint16 mBufferLength = 1024;
    bool mEnabled = false;
    bool mLogHandleAssertion = false;
    bool mEchoLevelZero = false;
    QString mHandleFilePath;

    std::unique_ptr<QFile> mFile;
    bool mOpen = false;
    QString mCurrentFile;
    QDate mLogDate;

    bool mLsmEnabled = false;
    qint16 mLsmDays = 30;
    QString mLsmFolder;
    QDateTime mLsmLastHour;
    std::function<void(const QString&)> mLineListener;
    std::vector<std::vector<std::function<void()>>> mHolds;
};
