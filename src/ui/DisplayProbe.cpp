#include "ui/DisplayProbe.h"

#include <QDir>
#include <QFile>
#include <QLibrary>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString environment(const char* name) {
    return qEnvironmentVariable(name);
}

// Connects as the xcb platform will, authorisation included (a DISPLAY left over from ssh or sudo
// names a server that is gone, or one that refuses this user). libxcb is loaded only for this
// check: the program itself does not link it.
QString xProblem() {
    const QString display = environment("DISPLAY");
    if (display.isEmpty())
        return u"no X display is set (DISPLAY)"_s;
    QLibrary xcb(u"xcb"_s, 1);
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    using Disconnect = void (*)(void*);
    const auto connect = reinterpret_cast<Connect>(xcb.resolve("xcb_connect"));
    const auto hasError = reinterpret_cast<HasError>(xcb.resolve("xcb_connection_has_error"));
    const auto disconnect = reinterpret_cast<Disconnect>(xcb.resolve("xcb_disconnect"));
    if (!connect || !hasError || !disconnect)
        return u"the X display \""_s + display + u"\" cannot be opened: libxcb is not installed"_s;
    void* connection = connect(nullptr, nullptr);
    const bool failed = hasError(connection) != 0;
    disconnect(connection);
    return failed ? u"the X display \""_s + display +
                        u"\" (DISPLAY) does not answer or does not let this user in"_s
                  : QString();
}

QString waylandProblem() {
    const QString name = environment("WAYLAND_DISPLAY");
    if (name.isEmpty())
        return u"no Wayland display is set (WAYLAND_DISPLAY)"_s;
    const QString path = QDir::isAbsolutePath(name) ? name : environment("XDG_RUNTIME_DIR") + u'/' + name;
    const QByteArray encoded = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    bool answered = false;
    if (encoded.size() < static_cast<qsizetype>(sizeof(address.sun_path))) {
        qstrncpy(address.sun_path, encoded.constData(), sizeof(address.sun_path));
        const int socketFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (socketFd >= 0) {
            answered = ::connect(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
            close(socketFd);
        }
    }
    return answered ? QString()
                    : u"the Wayland display \""_s + name + u"\" (WAYLAND_DISPLAY) does not answer"_s;
}

} // namespace

namespace DisplayProbe {

QString Problem() {
    const QString platform = environment("QT_QPA_PLATFORM");
    if (platform.startsWith(u"xcb"_s))
        return xProblem();
    if (platform.startsWith(u"wayland"_s))
        return waylandProblem();
    if (!platform.isEmpty())
        return {}; // offscreen, vnc, ...: nothing to reach
    // Qt opens the X display when one is set, else Wayland.
    if (!environment("DISPLAY").isEmpty())
        return xProblem();
    if (!environment("WAYLAND_DISPLAY").isEmpty())
        return waylandProblem();
    return u"no display is set (DISPLAY or WAYLAND_DISPLAY)"_s;
}

} // namespace DisplayProbe
