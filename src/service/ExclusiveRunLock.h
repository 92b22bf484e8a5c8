#pragma once

#include <QString>

// An exclusive lock on a file (flock), held for the life of the object and released by the
// operating system when the process ends, however it ends. Runs that store last-run dates take it
// on the home, so that two of them never import at once.
class ExclusiveRunLock {
public:
    // Tries once, without waiting. The file is created when missing; one of this user's is made
    // readable and writable for the group of its folder (the home), so that a run of another member
    // (root's once, the service's next) can take the lock too.
    explicit ExclusiveRunLock(const QString& path);
    ~ExclusiveRunLock();
    ExclusiveRunLock(const ExclusiveRunLock&) = delete;
    ExclusiveRunLock& operator=(const ExclusiveRunLock&) = delete;

    bool Held() const { return mHeld; }
    // True when another holder has the lock (as opposed to a file that cannot be opened).
    bool HeldElsewhere() const { return mHeldElsewhere; }
    // Why the lock is not held, for the log, with what to do about a file of another user; empty when
    // it is.
    const QString& Failure() const { return mFailure; }

private:
    int mFd = -1;
    bool mHeld = false;
    bool mHeldElsewhere = false;
    QString mFailure;
};
