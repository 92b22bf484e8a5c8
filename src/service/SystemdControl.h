#pragma once

#include <QDBusConnection>
#include <QString>
#include <optional>

class QDBusObjectPath;

// Start, stop and state of a named service through systemd's D-Bus API (org.freedesktop.systemd1):
// service N is the unit "N.service". Holds nothing but the bus it talks on (the system bus unless
// given another); every operation looks the unit up afresh.
class SystemdControl {
public:
    SystemdControl();
    explicit SystemdControl(const QDBusConnection& bus);

    // The state text: "Running", "Stopped", "Start Pending", ... or one of the "ERROR: " texts.
    // Computer: empty (or this computer's name) for the local computer; systemd is not reachable
    // for any other.
    QString ServiceStatus(const QString& Computer, const QString& Service) const;
    // These report nothing; only ServiceStatus tells what happened.
    void vbPauseService(const QString& Computer, const QString& Service) const;
    void vbContinueService(const QString& Computer, const QString& Service) const;
    void vbStartService(const QString& Computer, const QString& Service) const;
    void vbStopService(const QString& Computer, const QString& Service) const;

    static QString UnitName(const QString& Service) { return Service + QStringLiteral(".service"); }
    // systemd's ActiveState and SubState of a loaded unit as the state text.
    static QString StateText(const QString& activeState, const QString& subState);

    static inline const QString NotConnectedText =
        QStringLiteral("ERROR: Unable to connect to service manager!");
    static inline const QString NotFoundText = QStringLiteral("ERROR: Service not found!");
    static inline const QString NoStatusText = QStringLiteral("ERROR: Unable to get status!");

private:
    static bool IsLocalComputer(const QString& Computer);
    // Calls a method of systemd's manager; false when the call failed (error name in errorName).
    bool callManager(const QString& method, const QVariantList& arguments, QVariantList& reply,
                     QString& errorName) const;
    std::optional<QString> unitProperty(const QDBusObjectPath& unit, const QString& name) const;
    void jobOnUnit(const QString& Computer, const QString& Service, const QString& method) const;

    QDBusConnection mBus;
};
