#pragma once

#include <QString>
#include <atomic>
#include <thread>
#include <vector>

// A TCP proxy to a PostgreSQL server's Unix socket (the test cluster listens on no TCP port), in
// a thread of its own. It forwards both ways until StopForwarding; from then on it takes what it
// is sent and answers nothing, on the connections it has and on new ones, which it keeps open:
// a server that stopped answering.
class StallingProxy {
public:
    // socketPath: the server's socket file, "<folder>/.s.PGSQL.<port>".
    explicit StallingProxy(QString socketPath);
    ~StallingProxy();
    StallingProxy(const StallingProxy&) = delete;
    StallingProxy& operator=(const StallingProxy&) = delete;

    // 0 when no port could be opened.
    int port() const { return mPort; }
    void StopForwarding() { mForwarding = false; }

private:
    struct Link {
        int client;
        int server; // -1: taken while stalled, never forwarded
    };
    void run();
    void accept();
    // False when the link ended.
    bool pass(const Link& link, int from);
    static void close(const Link& link);

    QString mSocketPath;
    int mListener = -1;
    int mPort = 0;
    std::atomic<bool> mForwarding{true};
    std::atomic<bool> mStopping{false};
    std::vector<Link> mLinks;
    std::thread mThread;
};
