/*
 * Runs a background thread that, every 200 ms, checks whether a marked wait on a TCP socket has
 * outlasted the limit with no data received, and if so shuts the socket down, at most once.
 * Waiting objects on the connection's thread keep a nesting depth and publish the outermost wait's
 * start time through an atomic, which the thread reads. The destructor sets the stop flag under
 * the mutex, wakes the thread and joins it.
 */
#include "sql/StalledSocketWatchdog.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {

constexpr std::chrono::milliseconds LookEvery{200};

std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A negative descriptor fails without a system call; TCP_INFO with IPPROTO_TCP fails on a socket
// that is not TCP, which is how Watch tells the two apart.
bool tcpInfo(int socket, tcp_info& info) {
    socklen_t size = sizeof(info);
    return socket >= 0 && getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &size) == 0;
}

} // namespace

std::unique_ptr<StalledSocketWatchdog> StalledSocketWatchdog::Watch(int socket,
                                                                    std::chrono::milliseconds limit) {
    tcp_info info{};
    // A zero or negative limit also gives null, so the caller's Waiting marks then do nothing.
    if (limit.count() <= 0 || !tcpInfo(socket, info))
        return nullptr;
    return std::make_unique<StalledSocketWatchdog>(socket, limit);
}

StalledSocketWatchdog::StalledSocketWatchdog(int socket, std::chrono::milliseconds limit)
    : mSocket(socket)
    , mLimit(limit)
    , mThread([this] { watch(); }) {}

StalledSocketWatchdog::~StalledSocketWatchdog() {
    {
        const std::lock_guard lock(mMutex);
        // Set under the mutex so the thread cannot test the predicate and then miss the
        // notification.
        mStopping = true;
    }
    mWake.notify_all();
    mThread.join();
}

void StalledSocketWatchdog::watch() {
    std::unique_lock lock(mMutex);
    // wait_for returns true only once mStopping is set; a timeout with it still false returns
    // false and runs one check.
    while (!mWake.wait_for(lock, LookEvery, [this] { return mStopping; })) {
        // mFired limits shutdown to one call; afterwards the loop only waits for the stop.
        if (!mFired && stalled()) {
            mFired = true;
            // The socket stays open (the connection closes it): no other file can take its number.
            shutdown(mSocket, SHUT_RDWR);
        }
    }
}

bool StalledSocketWatchdog::stalled() const {
    const std::int64_t since = mWaitingSinceMs;
    // No wait, or one not yet past the limit, returns early: with a 30000 ms limit and a wait
    // begun 10 s ago, no getsockopt call is made.
    if (since == 0 || nowMs() - since <= mLimit.count())
        return false;
    tcp_info info{};
    // Milliseconds since data last arrived: a large answer still coming in is no stall.
    return tcpInfo(mSocket, info) && std::chrono::milliseconds(info.tcpi_last_data_recv) > mLimit;
}

StalledSocketWatchdog::Waiting::Waiting(StalledSocketWatchdog* watchdog)
    : mWatchdog(watchdog) {
    // Only the outermost wait records a start time; nested waits keep the earlier one, so the
    // limit counts from the first.
    if (mWatchdog && mWatchdog->mDepth++ == 0)
        mWatchdog->mWaitingSinceMs = nowMs();
}

StalledSocketWatchdog::Waiting::~Waiting() {
    // The time is cleared only when the last nested wait ends.
    if (mWatchdog && --mWatchdog->mDepth == 0)
        mWatchdog->mWaitingSinceMs = 0;
}
