#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <thread>

// A PostgreSQL socket of its own, in a folder of its own, that passes every session through to
// the test cluster's socket, except once: the first session that sends a statement holding the
// marker has its next COMMIT carried to the server (which commits) and then loses the answer
// with its connection, as when a network drops at that moment.
class PgCommitAnswerDropper {
public:
    // serverFolder and port: the cluster's socket (<serverFolder>/.s.PGSQL.<port>).
    PgCommitAnswerDropper(const QString& serverFolder, int port, QByteArray marker);
    ~PgCommitAnswerDropper();
    PgCommitAnswerDropper(const PgCommitAnswerDropper&) = delete;
    PgCommitAnswerDropper& operator=(const PgCommitAnswerDropper&) = delete;

    bool IsListening() const { return mListener >= 0; }
    // The socket folder to give as the host, with the same port.
    QString Folder() const { return mFolder.path(); }
    // The COMMIT answers dropped so far (0 or 1).
    int DroppedAnswers() const { return mDropped.load(); }

private:
    void run();

    QTemporaryDir mFolder;
    QByteArray mServerSocket;
    QByteArray mMarker;
    int mListener = -1;
    int mStopPipe[2] = {-1, -1};
    std::atomic<int> mDropped{0};
    std::thread mThread;
};
