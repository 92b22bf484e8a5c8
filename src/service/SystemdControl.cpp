#include "service/SystemdControl.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QSysInfo>

using namespace Qt::StringLiterals;

namespace {

const QString SystemdService = u"org.freedesktop.systemd1"_s;
const QString ManagerPath = u"/org/freedesktop/systemd1"_s;
const QString ManagerInterface = u"org.freedesktop.systemd1.Manager"_s;
const QString UnitInterface = u"org.freedesktop.systemd1.Unit"_s;
const QString PropertiesInterface = u"org.freedesktop.DBus.Properties"_s;
const QString NoSuchUnit = u"org.freedesktop.systemd1.NoSuchUnit"_s;
// A name systemd rejects as a unit name, or a unit file it cannot load: no such service either.
const QString InvalidArgs = u"org.freedesktop.DBus.Error.InvalidArgs"_s;
const QString LoadFailed = u"org.freedesktop.systemd1.LoadFailed"_s;
// systemd answers at once; a manager that does not answer within this is as good as absent.
constexpr int CallTimeoutMs = 10000;

} // namespace

SystemdControl::SystemdControl()
    : mBus(QDBusConnection::systemBus()) {}

SystemdControl::SystemdControl(const QDBusConnection& bus)
    : mBus(bus) {}

// Windows service states against systemd's:
//   active (whatever the sub-state), reloading -> "Running": the service keeps running while it reloads;
//   inactive, failed                            -> "Stopped": a failed unit is a stopped one with a result;
//   activating (also auto-restart)              -> "Start Pending";
//   deactivating                                -> "Stop Pending".
// systemd has no paused service, so "Paused", "Pause Pending" and "Continue Pending" never occur; any
// other state (maintenance, refreshing of newer versions) gives the empty text.
QString SystemdControl::StateText(const QString& activeState, const QString& subState) {
    Q_UNUSED(subState);
    if (activeState == u"active"_s || activeState == u"reloading"_s)
        return u"Running"_s;
    if (activeState == u"inactive"_s || activeState == u"failed"_s)
        return u"Stopped"_s;
    if (activeState == u"activating"_s)
        return u"Start Pending"_s;
    if (activeState == u"deactivating"_s)
        return u"Stop Pending"_s;
    return {};
}

bool SystemdControl::IsLocalComputer(const QString& Computer) {
    const QString name = Computer.trimmed();
    return name.isEmpty() || name == u"."_s || name.compare(u"localhost"_s, Qt::CaseInsensitive) == 0 ||
           name.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0;
}

bool SystemdControl::callManager(const QString& method, const QVariantList& arguments, QVariantList& reply,
                                 QString& errorName) const {
    QDBusMessage call = QDBusMessage::createMethodCall(SystemdService, ManagerPath, ManagerInterface, method);
    call.setArguments(arguments);
    const QDBusMessage answer = mBus.call(call, QDBus::Block, CallTimeoutMs);
    if (answer.type() != QDBusMessage::ReplyMessage) {
        errorName = answer.errorName();
        return false;
    }
    reply = answer.arguments();
    return true;
}

std::optional<QString> SystemdControl::unitProperty(const QDBusObjectPath& unit, const QString& name) const {
    QDBusMessage call =
        QDBusMessage::createMethodCall(SystemdService, unit.path(), PropertiesInterface, u"Get"_s);
    call.setArguments({UnitInterface, name});
    const QDBusMessage answer = mBus.call(call, QDBus::Block, CallTimeoutMs);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
        return std::nullopt;
    const QVariant value = answer.arguments().first().value<QDBusVariant>().variant();
    if (value.metaType().id() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

QString SystemdControl::ServiceStatus(const QString& Computer, const QString& Service) const {
    if (!IsLocalComputer(Computer) || !mBus.isConnected())
        return NotConnectedText;
    const QString unitName = UnitName(Service);
    QVariantList reply;
    QString errorName;
    // GetUnit knows only loaded units; LoadUnit also finds a stopped one on disk.
    bool found = callManager(u"GetUnit"_s, {unitName}, reply, errorName);
    if (!found && errorName == NoSuchUnit)
        found = callManager(u"LoadUnit"_s, {unitName}, reply, errorName);
    if (!found) {
        if (errorName == NoSuchUnit || errorName == InvalidArgs || errorName == LoadFailed)
            return NotFoundText;
        return NotConnectedText;
    }
    if (reply.isEmpty() || !reply.first().canConvert<QDBusObjectPath>())
        return NoStatusText;
    const QDBusObjectPath unit = reply.first().value<QDBusObjectPath>();

    const std::optional<QString> loadState = unitProperty(unit, u"LoadState"_s);
    if (loadState && *loadState == u"not-found"_s)
        return NotFoundText;
    const std::optional<QString> activeState = unitProperty(unit, u"ActiveState"_s);
    const std::optional<QString> subState = unitProperty(unit, u"SubState"_s);
    if (!loadState || !activeState || !subState)
        return NoStatusText;
    return StateText(*activeState, *subState);
}

// Freezing the process (SIGSTOP) would hold its database connections in the middle of an import, and
// systemd would still show it as running: pause and continue are accepted and do nothing.
void SystemdControl::vbPauseService(const QString& Computer, const QString& Service) const {
    Q_UNUSED(Computer);
    Q_UNUSED(Service);
}

void SystemdControl::vbContinueService(const QString& Computer, const QString& Service) const {
    Q_UNUSED(Computer);
    Q_UNUSED(Service);
}

void SystemdControl::vbStartService(const QString& Computer, const QString& Service) const {
    jobOnUnit(Computer, Service, u"StartUnit"_s);
}

void SystemdControl::vbStopService(const QString& Computer, const QString& Service) const {
    jobOnUnit(Computer, Service, u"StopUnit"_s);
}

void SystemdControl::jobOnUnit(const QString& Computer, const QString& Service, const QString& method) const {
    if (!IsLocalComputer(Computer) || !mBus.isConnected())
        return;
    QVariantList reply;
    QString errorName;
    // A refusal (no right to manage units) leaves the state unchanged; the next status query shows it.
    callManager(method, {UnitName(Service), u"replace"_s}, reply, errorName);
}
