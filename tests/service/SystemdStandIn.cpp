#include "SystemdStandIn.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QMutexLocker>

using namespace Qt::StringLiterals;

PrivateBus::PrivateBus() {
    // With --print-address, the daemon writes its address as the first line of stdout; if it does
    // not start, mAddress stays empty and IsRunning can report it.
    mDaemon.start(u"dbus-daemon"_s, {u"--session"_s, u"--nofork"_s, u"--print-address"_s});
    if (!mDaemon.waitForStarted(5000))
        return;
    // Waits until a whole line is buffered, giving up after 5 s without new output.
    while (!mDaemon.canReadLine() && mDaemon.waitForReadyRead(5000)) {
    }
    mAddress = QString::fromUtf8(mDaemon.readLine()).trimmed();
}

PrivateBus::~PrivateBus() {
    // Named connections are closed before the daemon stops; terminate gets 5 s before kill.
    for (const QString& name : mConnections)
        QDBusConnection::disconnectFromBus(name);
    if (mDaemon.state() != QProcess::NotRunning) {
        mDaemon.terminate();
        if (!mDaemon.waitForFinished(5000)) {
            mDaemon.kill();
            mDaemon.waitForFinished();
        }
    }
}

QDBusConnection PrivateBus::Connect(const QString& name) {
    // The name is kept so the destructor can close it.
    mConnections << name;
    return QDBusConnection::connectToBus(mAddress, name);
}

QString StandInUnit::LoadState() const {
    // Each property read goes through Unit(), which takes the mutex, so it reflects the latest
    // SetUnit.
    return mManager.Unit(mName).loadState;
}

QString StandInUnit::ActiveState() const {
    return mManager.Unit(mName).activeState;
}

QString StandInUnit::SubState() const {
    return mManager.Unit(mName).subState;
}

SystemdStandIn::SystemdStandIn(PrivateBus& bus)
    : mConnection(bus.Connect(u"systemd-stand-in"_s)) {
    // The thread is started and the object moved before registration, so slot calls are delivered
    // on that thread. mRegistered is true only if both the object and the name were registered.
    mThread.start();
    moveToThread(&mThread);
    mRegistered =
        mConnection.registerObject(u"/org/freedesktop/systemd1"_s, this, QDBusConnection::ExportAllSlots) &&
        mConnection.registerService(u"org.freedesktop.systemd1"_s);
}

SystemdStandIn::~SystemdStandIn() {
    mConnection.unregisterService(u"org.freedesktop.systemd1"_s);
    mConnection.unregisterObject(u"/org/freedesktop/systemd1"_s);
    for (const QString& path : mRegisteredPaths)
        mConnection.unregisterObject(path);
    mThread.quit();
    mThread.wait();
}

// Every character that is not a letter or digit becomes "_" plus its hex code, e.g.
// "k47105.service" gives "k47105_2eservice".
QString SystemdStandIn::PathOf(const QString& unit) {
    QString escaped;
    for (const QChar c : unit)
        escaped += c.isLetterOrNumber() ? QString(c) : u"_"_s + QString::number(c.unicode(), 16);
    return u"/org/freedesktop/systemd1/unit/"_s + escaped;
}

// Callers hold the mutex. A path is registered at most once and never for a unit whose hasObject
// is false; mUnitObjects owns the created objects.
void SystemdStandIn::ensureObject(const QString& unit) {
    const QString path = PathOf(unit);
    if (mRegisteredPaths.contains(path) || !mUnits.value(unit).hasObject)
        return;
    auto object = std::make_unique<StandInUnit>(*this, unit);
    object->moveToThread(&mThread);
    mConnection.registerObject(path, object.get(), QDBusConnection::ExportAllProperties);
    mRegisteredPaths << path;
    mUnitObjects.push_back(std::move(object));
}

void SystemdStandIn::SetUnit(const QString& unit, const UnitState& state) {
    QMutexLocker lock(&mMutex);
    // The whole state is replaced, but an already registered object stays even if hasObject is now
    // false.
    mUnits[unit] = state;
    ensureObject(unit);
}

SystemdStandIn::UnitState SystemdStandIn::Unit(const QString& unit) const {
    QMutexLocker lock(&mMutex);
    return mUnits.value(unit);
}

QStringList SystemdStandIn::Jobs() const {
    QMutexLocker lock(&mMutex);
    return mJobs;
}

void SystemdStandIn::DenyJobs(bool deny) {
    QMutexLocker lock(&mMutex);
    mDeny = deny;
}

void SystemdStandIn::Vanish() {
    // Only the bus name is dropped, so calls addressed to org.freedesktop.systemd1 fail while the
    // objects remain.
    mConnection.unregisterService(u"org.freedesktop.systemd1"_s);
}

QDBusObjectPath SystemdStandIn::GetUnit(const QString& name) {
    QMutexLocker lock(&mMutex);
    // After sendErrorReply, the empty path that is returned is not sent; the caller sees only the
    // error.
    if (name.contains(u' ')) {
        sendErrorReply(QDBusError::InvalidArgs, u"Unit name "_s + name + u" is not valid."_s);
        return {};
    }
    if (!mUnits.contains(name) || !mUnits[name].loaded) {
        sendErrorReply(u"org.freedesktop.systemd1.NoSuchUnit"_s, u"Unit "_s + name + u" not loaded."_s);
        return {};
    }
    return QDBusObjectPath(PathOf(name));
}

QDBusObjectPath SystemdStandIn::LoadUnit(const QString& name) {
    QMutexLocker lock(&mMutex);
    if (!mUnits.contains(name)) {
        // systemd loads a stub for a name it has no file for.
        UnitState missing;
        // The stub gets the not-found load state, so job() later refuses to start or stop it.
        missing.loadState = u"not-found"_s;
        mUnits[name] = missing;
        ensureObject(name);
    }
    // Marking the unit loaded lets a later GetUnit succeed for it.
    mUnits[name].loaded = true;
    return QDBusObjectPath(PathOf(name));
}

QDBusObjectPath SystemdStandIn::StartUnit(const QString& name, const QString& mode) {
    return job(u"StartUnit"_s, name, mode, u"active"_s, u"running"_s);
}

QDBusObjectPath SystemdStandIn::StopUnit(const QString& name, const QString& mode) {
    return job(u"StopUnit"_s, name, mode, u"inactive"_s, u"dead"_s);
}

QDBusObjectPath SystemdStandIn::job(const QString& method, const QString& name, const QString& mode,
                                    const QString& activeState, const QString& subState) {
    QMutexLocker lock(&mMutex);
    // The job is recorded before any check, so refused and failed jobs show in Jobs() too.
    mJobs << method + u' ' + name + u' ' + mode;
    if (mDeny) {
        sendErrorReply(QDBusError::AccessDenied, u"Access denied"_s);
        return {};
    }
    if (!mUnits.contains(name) || mUnits[name].loadState == u"not-found"_s) {
        sendErrorReply(u"org.freedesktop.systemd1.NoSuchUnit"_s, u"Unit "_s + name + u" not found."_s);
        return {};
    }
    // The state changes at once, and the job path is numbered by how many jobs have been recorded
    // so far.
    mUnits[name].activeState = activeState;
    mUnits[name].subState = subState;
    return QDBusObjectPath(u"/org/freedesktop/systemd1/job/"_s + QString::number(mJobs.size()));
}
