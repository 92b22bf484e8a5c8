/*
 * Runs the TCP-to-Unix-socket proxy on its own thread: the constructor binds a loopback port and
 * starts run(), which polls the listener and every link, moves bytes with pass(), drops links
 * whose read or write ended, and accepts new clients. mForwarding and mStopping are the state
 * shared with the test's thread. mLinks is used by the proxy thread until the destructor joins it;
 * only then does the destructor close the links.
 */
#include "support/StallingProxy.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

StallingProxy::StallingProxy(QString socketPath)
    : mSocketPath(std::move(socketPath)) {
    mListener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    // The address has port 0, so the kernel picks a free port that getsockname reads back; if any
    // step fails, mPort stays 0 and no thread starts.
    if (mListener < 0 || bind(mListener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(mListener, 16) != 0 ||
        getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return;
    mPort = ntohs(address.sin_port);
    mThread = std::thread([this] { run(); });
}

StallingProxy::~StallingProxy() {
    // run() checks the flag after each poll, which waits at most 50 ms, so the join returns soon
    // after.
    mStopping = true;
    if (mThread.joinable())
        mThread.join();
    for (const Link& link : mLinks)
        close(link);
    if (mListener >= 0)
        ::close(mListener);
}

void StallingProxy::run() {
    while (!mStopping) {
        // Index 0 is the listener, then each link's client followed by its server when it has one;
        // the loop below walks mLinks in the same order so at matches. Example: links {5,6} and
        // {7,-1} take indices 1, 2 and 3.
        std::vector<pollfd> watched{{mListener, POLLIN, 0}};
        for (const Link& link : mLinks) {
            watched.push_back({link.client, POLLIN, 0});
            if (link.server >= 0)
                watched.push_back({link.server, POLLIN, 0});
        }
        if (poll(watched.data(), watched.size(), 50) <= 0)
            continue;
        std::vector<Link> kept;
        std::size_t at = 1;
        for (const Link& link : mLinks) {
            bool open = true;
            // When one end ends the link, the other end is skipped but at still advances, keeping
            // later links aligned.
            for (int end = 0; end < (link.server >= 0 ? 2 : 1); ++end, ++at)
                if (open && watched[at].revents != 0)
                    open = pass(link, watched[at].fd);
            if (open)
                kept.push_back(link);
            else
                close(link);
        }
        mLinks = std::move(kept);
        // Accepting after mLinks is rebuilt means the new link is first polled in the next round.
        if (watched[0].revents & POLLIN)
            accept();
    }
}

void StallingProxy::accept() {
    const int client = ::accept(mListener, nullptr, nullptr);
    if (client < 0)
        return;
    int server = -1;
    // While stalled no server connection is made: the client is kept with server -1 and never
    // answered.
    if (mForwarding) {
        server = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = mSocketPath.toLocal8Bit();
        std::strncpy(address.sun_path, path.constData(), sizeof(address.sun_path) - 1);
        if (server < 0 || connect(server, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            if (server >= 0)
                ::close(server);
            ::close(client);
            return;
        }
    }
    mLinks.push_back({client, server});
}

bool StallingProxy::pass(const Link& link, int from) {
    char buffer[65536];
    const ssize_t got = read(from, buffer, sizeof(buffer));
    // Zero is the peer closing and a negative count an error; both end the link.
    if (got <= 0)
        return false;
    // Reading and discarding keeps the sender's writes from blocking while nothing comes back.
    if (!mForwarding || link.server < 0)
        return true; // taken, never answered
    const int to = from == link.client ? link.server : link.client;
    // A write may take only part of the bytes, so it repeats until all got bytes are sent.
    for (ssize_t sent = 0; sent < got;) {
        const ssize_t wrote = write(to, buffer + sent, std::size_t(got - sent));
        if (wrote <= 0)
            return false;
        sent += wrote;
    }
    return true;
}

void StallingProxy::close(const Link& link) {
    ::close(link.client);
    if (link.server >= 0)
        ::close(link.server);
}
