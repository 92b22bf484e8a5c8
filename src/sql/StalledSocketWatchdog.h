#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

// Ends a TCP session whose server stopped answering. libpq waits for an answer without a limit
// of its own, and a server (or a proxy, a stalled network) that takes a statement and never
// answers would hold the run, and its lock, for ever. Calls that wait for the server mark their
// wait (Waiting); the watchdog looks at the socket from a thread of its own, and once a call has
// waited longer than the limit with no data arriving in that time, it shuts the socket down, so
// that the waiting call fails as a lost session and the caller's recovery takes over. Keepalives
// do not help here: the peer's kernel acknowledges what it is sent whether or not anything answers.
class StalledSocketWatchdog {
public:
    // Null when the socket is not TCP (a local socket has no network to stall).
    static std::unique_ptr<StalledSocketWatchdog> Watch(int socket, std::chrono::milliseconds limit);

    StalledSocketWatchdog(int socket, std::chrono::milliseconds limit);
    // Stops watching before the socket is closed.
    ~StalledSocketWatchdog();
    StalledSocketWatchdog(const StalledSocketWatchdog&) = delete;
    StalledSocketWatchdog& operator=(const StalledSocketWatchdog&) = delete;

    // True once the watchdog has ended the session.
    bool Fired() const { return mFired; }

    // A wait for the server's answer, for its lifetime; nested waits count as the outermost.
    // Without a watchdog it does nothing.
    class Waiting {
    public:
        explicit Waiting(StalledSocketWatchdog* watchdog);
        ~Waiting();
        Waiting(const Waiting&) = delete;
        Waiting& operator=(const Waiting&) = delete;

    private:
        StalledSocketWatchdog* mWatchdog;
    };

private:
    void watch();
    bool stalled() const;

    int mSocket;
    std::chrono::milliseconds mLimit;
    std::atomic<bool> mFired{false};
    int mDepth = 0; // of the connection's thread
    // Since when a call waits (steady clock, milliseconds); 0 while none does.
    std::atomic<std::int64_t> mWaitingSinceMs{0};
    std::mutex mMutex;
    std::condition_variable mWake;
    bool mStopping = false;
    std::thread mThread;
};
