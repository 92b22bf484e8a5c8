/*
 * Runs a relay thread between a Unix socket in a temporary folder of its own and the server's
 * socket, so a client given that folder as its host talks to the server through it. The
 * constructor binds the listener and starts run(); the destructor wakes run() through the stop
 * pipe and joins it before closing descriptors. run() polls the stop pipe, the listener and both
 * ends of every session, copying bytes each way. Client bytes are scanned for the marker and then
 * for the commit message; once that commit has gone out, the server's next answer is discarded,
 * counted in mDropped, and the session closed.
 */
#include "support/PgCommitAnswerDropper.h"

#include <cstring>
#include <list>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The simple-query message QtSql sends to commit: 'Q', its length (11), "COMMIT" and a zero.
const QByteArray CommitMessage("Q\0\0\0\x0b"
                               "COMMIT\0",
                               12);
// What a session keeps of what its client sent, to find the marker across reads.
constexpr qsizetype SeenKept = 64 * 1024;

// The zeroing supplies the path's terminating zero, so a path as long as sun_path or longer is
// refused rather than left unterminated.
bool fillAddress(sockaddr_un& address, const QByteArray& path) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    return true;
}

// Returns a connected descriptor or -1, closing the socket on any failure along the way.
int connectTo(const QByteArray& path) {
    sockaddr_un address;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || !fillAddress(address, path) ||
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    return fd;
}

// A single write may take fewer bytes: with 16384 to send and 10000 written, it loops again with
// the other 6384. Zero or an error gives false.
bool writeAll(int fd, const char* data, ssize_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, std::size_t(size));
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

// client set to -1 marks a session as ended, for removal after the poll round. commitSent can only
// become true once marked is.
struct Session {
    int client;
    int server;
    QByteArray seen;
    bool marked = false;
    bool commitSent = false;
};

} // namespace

PgCommitAnswerDropper::PgCommitAnswerDropper(const QString& serverFolder, int port, QByteArray marker)
    : mServerSocket((serverFolder + u"/.s.PGSQL."_s + QString::number(port)).toLocal8Bit())
    , mMarker(std::move(marker)) {
    sockaddr_un address;
    const QByteArray path = (mFolder.path() + u"/.s.PGSQL."_s + QString::number(port)).toLocal8Bit();
    // On any failure no thread starts and mListener stays -1, so IsListening() is false and the
    // destructor only closes what was opened.
    if (!mFolder.isValid() || !fillAddress(address, path) || pipe(mStopPipe) != 0)
        return;
    mListener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (mListener < 0 || bind(mListener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(mListener, 16) != 0) {
        if (mListener >= 0)
            close(mListener);
        mListener = -1;
        return;
    }
    mThread = std::thread([this] { run(); });
}

PgCommitAnswerDropper::~PgCommitAnswerDropper() {
    if (mThread.joinable()) {
        const char stop = 's';
        // The byte makes poll() report the stop pipe, so run() leaves its loop and ends its
        // sessions; descriptors are closed only after the join so the thread never uses a closed
        // one.
        writeAll(mStopPipe[1], &stop, 1);
        mThread.join();
    }
    for (const int fd : {mListener, mStopPipe[0], mStopPipe[1]})
        if (fd >= 0)
            close(fd);
}

void PgCommitAnswerDropper::run() {
    std::list<Session> sessions;
    const auto end = [](Session& session) {
        close(session.client);
        close(session.server);
        session.client = session.server = -1;
    };
    char buffer[16384];
    for (;;) {
        // Rebuilt every round because sessions come and go. The order (stop pipe, listener, then
        // each session's client and server) is what the index at 423 relies on.
        std::vector<pollfd> watched{{mStopPipe[0], POLLIN, 0}, {mListener, POLLIN, 0}};
        for (const Session& session : sessions) {
            watched.push_back({session.client, POLLIN, 0});
            watched.push_back({session.server, POLLIN, 0});
        }
        if (poll(watched.data(), watched.size(), -1) < 0)
            continue;
        if (watched[0].revents != 0)
            break;
        std::size_t at = 2;
        for (Session& session : sessions) {
            const bool fromClient = watched[at++].revents != 0;
            const bool fromServer = watched[at++].revents != 0;
            if (fromClient) {
                const ssize_t got = read(session.client, buffer, sizeof buffer);
                if (got <= 0) {
                    end(session);
                    continue;
                }
                const QByteArray chunk(buffer, got);
                if (mDropped.load() == 0) {
                    // Only the last 64 KiB is kept, so a marker split across two reads is still
                    // found. Scanning stops once an answer has been dropped.
                    session.seen = QByteArray(session.seen + chunk).right(SeenKept);
                    session.marked = session.marked || session.seen.contains(mMarker);
                    // The commit message has to arrive within one read to be seen.
                    session.commitSent =
                        session.commitSent || (session.marked && chunk.contains(CommitMessage));
                }
                if (!writeAll(session.server, buffer, got)) {
                    end(session);
                    continue;
                }
            }
            if (fromServer) {
                const ssize_t got = read(session.server, buffer, sizeof buffer);
                // The first answer after the commit is read but not passed on; the count check
                // makes this happen at most once.
                if (got <= 0 || (session.commitSent && mDropped.load() == 0)) {
                    // The server has committed and answered: the answer goes nowhere.
                    if (got > 0)
                        ++mDropped;
                    end(session);
                    continue;
                }
                if (!writeAll(session.client, buffer, got))
                    end(session);
            }
        }
        // Ended sessions are removed only after the round, keeping the list aligned with watched
        // while it is walked.
        sessions.remove_if([](const Session& session) { return session.client < 0; });
        if (watched[1].revents != 0) {
            const int client = accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
            // A client whose server side cannot be reached is closed at once.
            const int server = client >= 0 ? connectTo(mServerSocket) : -1;
            if (server >= 0)
                sessions.push_back({client, server, {}, false, false});
            else if (client >= 0)
                close(client);
        }
    }
    for (Session& session : sessions)
        end(session);
}
