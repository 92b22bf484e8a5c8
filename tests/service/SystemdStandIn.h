#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QThread>
#include <memory>
#include <vector>

// A message bus of the test's own: dbus-daemon started with the session configuration.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool IsRunning() const { return !mAddress.isEmpty(); }
    const QString& Address() const { return mAddress; }
    // A new connection to the bus under a name of its own; disconnected when the bus ends.
    QDBusConnection Connect(const QString& name);

private:
    QProcess mDaemon;
    QString mAddress;
    QStringList mConnections;
};

class SystemdStandIn;

// One unit object: the three state properties of org.freedesktop.systemd1.Unit.
class StandInUnit : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.systemd1.Unit")
    Q_PROPERTY(QString LoadState READ LoadState)
    Q_PROPERTY(QString ActiveState READ ActiveState)
    Q_PROPERTY(QString SubState READ SubState)
public:
    StandInUnit(SystemdStandIn& manager, QString name)
        : mManager(manager)
        , mName(std::move(name)) {}
    QString LoadState() const;
    QString ActiveState() const;
    QString SubState() const;

private:
    SystemdStandIn& mManager;
    QString mName;
};

// Just enough of systemd's manager for the service control: units with a load state and an
// active state, GetUnit, LoadUnit, StartUnit and StopUnit. It answers in a thread of its own, so
// the test's blocking calls from the main thread get their replies.
class SystemdStandIn : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.systemd1.Manager")
public:
    struct UnitState {
        QString loadState = QStringLiteral("loaded");
        QString activeState = QStringLiteral("inactive");
        QString subState = QStringLiteral("dead");
        bool loaded = true;    // false: GetUnit does not know it, LoadUnit does
        bool hasObject = true; // false: its path leads nowhere
    };

    // Registers itself as org.freedesktop.systemd1 on the bus.
    explicit SystemdStandIn(PrivateBus& bus);
    ~SystemdStandIn() override;

    bool IsRegistered() const { return mRegistered; }
    void SetUnit(const QString& unit, const UnitState& state);
    UnitState Unit(const QString& unit) const;
    // Calls of StartUnit and StopUnit, as "StartUnit k47105.service replace".
    QStringList Jobs() const;
    // Start and stop requests are refused with AccessDenied.
    void DenyJobs(bool deny);
    // Leaves the bus name, as if systemd had gone.
    void Vanish();

public slots:
    QDBusObjectPath GetUnit(const QString& name);
    QDBusObjectPath LoadUnit(const QString& name);
    QDBusObjectPath StartUnit(const QString& name, const QString& mode);
    QDBusObjectPath StopUnit(const QString& name, const QString& mode);

private:
    static QString PathOf(const QString& unit);
    // Called with the lock held.
    void ensureObject(const QString& unit);
    QDBusObjectPath job(const QString& method, const QString& name, const QString& mode,
                        const QString& activeState, const QString& subState);

    mutable QMutex mMutex;
    QMap<QString, UnitState> mUnits;
    QStringList mJobs;
    bool mDeny = false;
    QDBusConnection mConnection;
    QThread mThread;
    std::vector<std::unique_ptr<StandInUnit>> mUnitObjects;
    QStringList mRegisteredPaths;
    bool mRegistered = false;
};
