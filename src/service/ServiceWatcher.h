#pragma once

#include "service/PeriodicTimer.h"
#include "service/SystemdControl.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

// Watches one service for one window: its state as a label (text and colour) refreshed by a
// timer, and the tail of its current log, newest line first, refreshed by another. It holds the
// label's and the text box's contents as data; the window shows them.
class ServiceWatcher : public QObject {
    Q_OBJECT
public:
    struct Colour {
        int red = 0;
        int green = 0;
        int blue = 0;
        friend bool operator==(const Colour&, const Colour&) = default;
    };
    static constexpr Colour Red{255, 0, 0};
    static constexpr Colour Green{0, 255, 0};

    struct StatusLabel {
        QString Caption;
        std::optional<Colour> BackColour; // unset: the window's own colour
    };

    static constexpr qint32 DefaultBufferSize = 1024;

    // The bus of the service manager (the system bus) and the handle file that names the
    // service's current log (empty: the program's own, application folder + ".log_handle").
    explicit ServiceWatcher(const QDBusConnection& bus = QDBusConnection::systemBus(),
                            const QString& handleFilePath = {}, QObject* parent = nullptr);
    ~ServiceWatcher() override;

    bool Init();
    bool InitServiceControl(const QString& LocalNTserviceName, QString& ErrorMessage);
    bool InitLogView(QString& ErrorMessage);
    const QString& NTserviceNAME() const { return mServiceName; }

    void EnableStatusAutoRefresh(qint32 IntervalINseconds);
    void EnableLogAutoRefresh(qint32 IntervalINseconds, qint32 bufferSizeBytes);
    void StartNTservice();
    void StopNTservice();

    QString LastLogFilePath() const;
    void RefreshLog();

    const StatusLabel& Label() const { return mLabel; }
    // The last state text shown ("Running", "ERROR: Service not found!", ...).
    const QString& StateText() const { return mStateText; }
    const QString& LogText() const { return mLogText; }
    qint32 BufferSize() const { return mBufferSize; }
    const PeriodicTimer& StatusTimer() const { return mStatusTimer; }
    const PeriodicTimer& LogTimer() const { return mLogTimer; }

    // The log's last bytes of the file, at most bufferSize, lines in reverse order, each followed
    // by CR LF; empty when the file cannot be read.
    static QString ReadLogTail(const QString& path, qint32 bufferSize);

signals:
    void StatusShown(const QString& stateText);
    void LogTextChanged(const QString& text);

private:
    void myTimer_Timer();
    void mylogTimer_Timer();
    void showStatus(const QString& stateText);
    void setLogText(const QString& text);
    bool controlReady() const { return mInitialised && !mServiceName.isEmpty(); }

    QDBusConnection mBus;
    QString mHandleFilePath;
    bool mInitialised = false;
    QString mServiceName;
    std::unique_ptr<SystemdControl> mManager;
    StatusLabel mLabel;
    QString mStateText;
    QString mLogText;
    qint32 mBufferSize = DefaultBufferSize;
    PeriodicTimer mStatusTimer;
    PeriodicTimer mLogTimer;
};
