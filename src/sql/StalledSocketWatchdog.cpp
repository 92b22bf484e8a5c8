#include "sql/StalledSocketWatchdog.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {

constexpr std::chrono::milliseconds LookEvery{200};

bool tcpInfo(int socket, tcp_info& info) {
    socklen_t size = sizeof(info);
    return socket >= 0 && getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &size) == 0;
}

} // namespace

std::unique_ptr<StalledSocketWatchdog> StalledSocketWatchdog::Watch(int socket,
                                                                    std::chrono::milliseconds limit) {
    tcp_info info{};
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
        mStopping = true;
    }
    mWake.notify_all();
    mThread.join();
}

void StalledSocketWatchdog::watch() {
    std::unique_lock lock(mMutex);
    while (!mWake.wait_for(lock, LookEvery, [this] { return mStopping; })) {
        if (!mFired && stalled()) {
            mFired = true;
            // The socket stays open (the connection closes it): no other file can take its number.
            shutdown(mSocket, SHUT_RDWR);
        }
    }
}

bool StalledSocketWatchdog::stalled() const {
    tcp_info info{};
    if (!tcpInfo(mSocket, info))
        return false;
    // Milliseconds since data last left and since data last arrived.
    const auto sent = std::chrono::milliseconds(info.tcpi_last_data_sent);
    const auto received = std::chrono::milliseconds(info.tcpi_last_data_recv);
    return received > sent && sent > mLimit;
}
