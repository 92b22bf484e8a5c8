/*
 * Brings SIGTERM and SIGINT into the event loop through a non-blocking Unix socket pair. The
 * constructor creates the pair and gives its write end to the handler through a static. It then
 * watches the read end with a QSocketNotifier. The handler writes one byte per signal; readSignals
 * reads every waiting byte and emits Received for each. The destructor restores default handling
 * before it closes both ends.
 */
#include "service/StopSignalNotifier.h"

#include "util/CodedError.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int CaughtSignals[] = {SIGTERM, SIGINT};

// The handler can reach nothing but this descriptor.
volatile sig_atomic_t sWriteEnd = -1;

extern "C" void onStopSignal(int signal) {
    // errno is saved and restored so that the handler's write does not change what the interrupted
    // code sees in errno.
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // Non-blocking: when the pipe is full a signal is already waiting to be read.
    [[maybe_unused]] const ssize_t written = ::write(sWriteEnd, &number, 1);
    errno = savedErrno;
}

void setHandler(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // With SA_RESTART, system calls interrupted by these signals resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signal : CaughtSignals)
        ::sigaction(signal, &action, nullptr);
}

} // namespace

StopSignalNotifier::StopSignalNotifier(QObject* parent)
    : QObject(parent) {
    // A static write end other than -1 means another notifier is alive. The handler can write to
    // only one pair.
    if (sWriteEnd != -1)
        throw CodedError(5, u"Only one StopSignalNotifier may exist at a time"_s);
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0)
        throw CodedError(errno, u"Unable to create the socket pair for stop signals"_s);
    mReadEnd = ends[0];
    mWriteEnd = ends[1];
    sWriteEnd = mWriteEnd;
    mNotifier = std::make_unique<QSocketNotifier>(mReadEnd, QSocketNotifier::Read);
    connect(mNotifier.get(), &QSocketNotifier::activated, this, &StopSignalNotifier::readSignals);
    setHandler(onStopSignal);
}

StopSignalNotifier::~StopSignalNotifier() {
    // Default handling returns before the descriptors close. A signal arriving later is then never
    // written to a closed descriptor.
    setHandler(SIG_DFL);
    sWriteEnd = -1;
    mNotifier.reset();
    ::close(mReadEnd);
    ::close(mWriteEnd);
}

QString StopSignalNotifier::SignalName(int signal) {
    switch (signal) {
    case SIGTERM:
        return u"SIGTERM"_s;
    case SIGINT:
        return u"SIGINT"_s;
    default:
        return u"signal "_s + QString::number(signal);
    }
}

void StopSignalNotifier::readSignals() {
    unsigned char number = 0;
    // The read end is non-blocking, so the loop ends as soon as the pair is empty instead of
    // waiting.
    while (::read(mReadEnd, &number, 1) == 1)
        emit Received(number);
}
