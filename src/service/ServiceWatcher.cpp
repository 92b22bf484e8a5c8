/*
 * Watches one systemd service for one window. Init must come first; then InitServiceControl finds
 * the service and keeps its name, and InitLogView loads the log. Two periodic timers drive the
 * refreshes: the status timer asks the service manager for the state text and turns it into a
 * label. The log timer reads the log path named in the handle file and shows the last bytes of
 * that log, newest line first. Each change is stored and then announced by a signal, so the window
 * only displays data it is handed.
 */
#include "service/ServiceWatcher.h"

#include "core/ProcessObjects.h"
#include "util/CodedError.h"

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <exception>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

const QString InitFirstText = u"General Init must be performed before calling InitServiceControl()"_s;
const QString CrLf = u"\r\n"_s;

// Seconds as a timer period, kept within what the timer can hold.
qint32 toMilliseconds(qint32 seconds) {
    // The product is formed in 64 bits so it cannot overflow. For example, 3000000 seconds would
    // be 3e9 ms, past qint32's maximum, so the period stops at 2147483647 ms; any negative count
    // gives -1.
    return static_cast<qint32>(
        std::clamp<qint64>(qint64{seconds} * 1000, -1, std::numeric_limits<qint32>::max()));
}

QString unhandledText(int number, const QString& description) {
    return u"{Unhandled Exception} : "_s + QString::number(number) + u" - "_s + description;
}

// A tail cut inside a multi-byte character starts with continuation bytes: drop them.
QByteArray fromCharacterStart(QByteArray bytes) {
    qsizetype start = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx. At most three are dropped, since a
    // character holds at most three of them, so a cut loses only the broken character.
    while (start < bytes.size() && start < 3 && (static_cast<unsigned char>(bytes[start]) & 0xC0) == 0x80)
        ++start;
    return bytes.mid(start);
}

} // namespace

ServiceWatcher::ServiceWatcher(const QDBusConnection& bus, const QString& handleFilePath, QObject* parent)
    : QObject(parent)
    , mBus(bus)
    , mHandleFilePath(handleFilePath) {
    mStatusTimer.id(u"SVCCOM_Status_Timer"_s);
    mLogTimer.id(u"SVCCOM_Log_Timer"_s);
    connect(&mStatusTimer, &PeriodicTimer::Timer, this, &ServiceWatcher::myTimer_Timer);
    connect(&mLogTimer, &PeriodicTimer::Timer, this, &ServiceWatcher::mylogTimer_Timer);
}

ServiceWatcher::~ServiceWatcher() {
    mStatusTimer.Enabled(false);
    mLogTimer.Enabled(false);
}

bool ServiceWatcher::Init() {
    // Init only sets this flag. The other Init calls, both Enable calls, start, stop and both
    // timer handlers fail or do nothing until it is set.
    mInitialised = true;
    return true;
}

bool ServiceWatcher::InitServiceControl(const QString& LocalNTserviceName, QString& ErrorMessage) {
    try {
        if (!mInitialised) {
            ErrorMessage = InitFirstText;
            return false;
        }
        const QString name = LocalNTserviceName.trimmed();
        if (name.isEmpty()) {
            ErrorMessage = u"Empty service name provided"_s;
            return false;
        }
        // A new manager is made on every call. The name is stored only after the status query
        // finds the service, so a failed call leaves any earlier name in place.
        mManager = std::make_unique<SystemdControl>(mBus);
        const QString state = mManager->ServiceStatus({}, name);
        if (state == SystemdControl::NotConnectedText) {
            ErrorMessage = u"Unable to connect to service manager"_s;
            return false;
        }
        if (state == SystemdControl::NotFoundText) {
            ErrorMessage = u"Service not found ("_s + name + u")"_s;
            return false;
        }
        mServiceName = name;
        // The first state is shown at once instead of waiting for the status timer's first period.
        showStatus(state);
        ErrorMessage.clear();
        return true;
    } catch (const CodedError& error) {
        ErrorMessage = unhandledText(error.number(), error.text());
    } catch (const std::exception& error) {
        ErrorMessage = unhandledText(0, QString::fromLocal8Bit(error.what()));
    }
    return false;
}

bool ServiceWatcher::InitLogView(QString& ErrorMessage) {
    try {
        if (!mInitialised) {
            ErrorMessage = InitFirstText;
            return false;
        }
        // The log timer is turned off while the text is cleared and reloaded. It stays off until
        // EnableLogAutoRefresh turns it on again.
        mLogTimer.Enabled(false);
        setLogText({});
        ErrorMessage.clear();
        RefreshLog();
        return true;
    } catch (const CodedError& error) {
        ErrorMessage = unhandledText(error.number(), error.text());
    } catch (const std::exception& error) {
        ErrorMessage = unhandledText(0, QString::fromLocal8Bit(error.what()));
    }
    return false;
}

void ServiceWatcher::EnableStatusAutoRefresh(qint32 IntervalINseconds) {
    if (!controlReady())
        return;
    mStatusTimer.Interval(toMilliseconds(IntervalINseconds));
    mStatusTimer.Enabled(true);
}

void ServiceWatcher::EnableLogAutoRefresh(qint32 IntervalINseconds, qint32 bufferSizeBytes) {
    if (!mInitialised)
        return;
    // The size is kept for every later RefreshLog, including the timer's. Until this is called,
    // the default of 1024 bytes is used.
    mBufferSize = bufferSizeBytes;
    mLogTimer.Interval(toMilliseconds(IntervalINseconds));
    mLogTimer.Enabled(true);
}

void ServiceWatcher::StartNTservice() {
    if (!controlReady())
        return;
    // Start and stop report nothing, so the state is read right after. It may still be a pending
    // state; the status timer shows the later one.
    mManager->vbStartService({}, mServiceName);
    showStatus(mManager->ServiceStatus({}, mServiceName));
}

void ServiceWatcher::StopNTservice() {
    if (!controlReady())
        return;
    mManager->vbStopService({}, mServiceName);
    showStatus(mManager->ServiceStatus({}, mServiceName));
}

void ServiceWatcher::myTimer_Timer() {
    if (controlReady())
        showStatus(mManager->ServiceStatus({}, mServiceName));
}

void ServiceWatcher::mylogTimer_Timer() {
    if (mInitialised)
        RefreshLog();
}

void ServiceWatcher::showStatus(const QString& stateText) {
    mStateText = stateText;
    // The tests run in this order. Any "ERROR:" text shows N/A on red, and "Running" shows on
    // green. An empty text, which is what SystemdControl gives for an unmapped state, clears only
    // the caption. Any other state text shows on red.
    if (stateText.contains(u"ERROR:"_s)) {
        mLabel = {u"N/A"_s, Red};
    } else if (stateText == u"Running"_s) {
        mLabel = {stateText, Green};
    } else if (stateText.isEmpty()) {
        mLabel.Caption.clear(); // an unknown state keeps the colour
    } else {
        mLabel = {stateText, Red};
    }
    emit StatusShown(stateText);
}

QString ServiceWatcher::LastLogFilePath() const {
    // Only the first line of the handle file counts, trimmed. A missing or unreadable file gives
    // an empty path, and RefreshLog then clears the text.
    QFile handle(mHandleFilePath.isEmpty() ? gApp.HandleFilePath() : mHandleFilePath);
    if (!handle.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(handle.readLine()).trimmed();
}

void ServiceWatcher::RefreshLog() {
    const QString path = LastLogFilePath();
    setLogText(path.isEmpty() ? QString() : ReadLogTail(path, mBufferSize));
}

QString ServiceWatcher::ReadLogTail(const QString& path, qint32 bufferSize) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const qint64 size = file.size();
    // The length is min(bufferSize, size), never below 0. For example, a 10000-byte log with a
    // buffer of 4096 is read from offset 5904 for 4096 bytes. A negative buffer reads nothing.
    const qint64 length = std::max<qint64>(0, std::min<qint64>(bufferSize, size));
    if (!file.seek(size - length))
        return {};
    QByteArray bytes = file.read(length);
    // Only a tail that starts inside the file can begin inside a character. A whole file, read
    // from offset 0, is kept as it is.
    if (length < size)
        bytes = fromCharacterStart(bytes);
    // Logs end lines with LF; those of earlier versions with CR LF.
    const QStringList lines = QString::fromUtf8(bytes).split(u'\n');
    QString text;
    // Lines are walked from last to first. A file ending in LF leaves an empty last piece, so the
    // text begins with a bare CR LF: "a\nb\n" gives "\r\nb\r\na\r\n".
    for (auto line = lines.crbegin(); line != lines.crend(); ++line)
        text += (line->endsWith(u'\r') ? line->chopped(1) : *line) + CrLf;
    return text;
}

void ServiceWatcher::setLogText(const QString& text) {
    // The text is stored before the signal, so a slot that reads LogText sees the new text.
    mLogText = text;
    emit LogTextChanged(text);
}
