#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

// A periodic timer that raises Timer once per period. Enabled and Interval behave like the
// platform timer it wraps: setting either restarts a running period.
class PeriodicTimer : public QObject {
    Q_OBJECT
public:
    explicit PeriodicTimer(QObject* parent = nullptr);

    bool Enabled() const { return mEnabled; }
    void Enabled(bool on);
    const QString& id() const { return mId; }
    void id(const QString& text) { mId = text; }
    qint32 Interval() const { return mInterval; }
    // A negative interval is ignored; 0 keeps Enabled but runs no timer.
    void Interval(qint32 milliseconds);
    // True while a period is running (Enabled with an interval above 0).
    bool IsRunning() const { return mTimer.isActive(); }

    void RaiseTimer();

signals:
    void Timer();

private:
    // What the platform calls once per period: the tick between two log lines.
    void callback();

    QTimer mTimer;
    bool mEnabled = false;
    qint32 mInterval = 0;
    QString mId;
};
