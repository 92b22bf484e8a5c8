#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into a queued Received signal of the event loop. The signal handler only
// writes the signal number into a socket pair (async-signal-safe); the notifier reads it on the
// thread of the object. Only one may exist at a time; its destruction restores the default handling.
class StopSignalNotifier : public QObject {
    Q_OBJECT
public:
    explicit StopSignalNotifier(QObject* parent = nullptr);
    ~StopSignalNotifier() override;
    StopSignalNotifier(const StopSignalNotifier&) = delete;
    StopSignalNotifier& operator=(const StopSignalNotifier&) = delete;

    // "SIGTERM", "SIGINT", else "signal " + number.
    static QString SignalName(int signal);

signals:
    void Received(int signal);

private:
    void readSignals();

    int mReadEnd = -1;
    int mWriteEnd = -1;
    std::unique_ptr<QSocketNotifier> mNotifier;
};
