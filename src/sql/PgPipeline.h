#pragma once

#include "sql/PgStatement.h"

#include <deque>
#include <span>

class DbConnection;
struct pg_conn;

// libpq's pipeline mode on a QtSql PostgreSQL connection: statements go out without waiting for
// their answers, which come back in the order sent. A batch of writes so costs one round trip
// instead of one per statement. QtSql's own queries cannot run while it is active (Leave first).
class PgPipeline {
public:
    explicit PgPipeline(DbConnection& connection);
    ~PgPipeline();
    PgPipeline(const PgPipeline&) = delete;
    PgPipeline& operator=(const PgPipeline&) = delete;

    bool Active() const { return mActive; }
    // Throws CodedError through the connection's error list.
    void Enter();
    // Queues the statement; a wanted answer is read with Receive, any other only checked.
    void Send(PgStatement& statement, std::span<const char* const> values, bool wanted);
    // The next wanted answer in the order sent; throws the first failure before it.
    PgResult Receive();
    // Reads every answer still due and ends pipeline mode; throws the first failure. Wanted
    // answers wait for their Receive.
    void Leave();

private:
    // The next answer of a statement, ready or waited for.
    PgResult next();
    [[noreturn]] void fail(pg_result* result);

    DbConnection& mConnection;
    pg_conn* mHandle = nullptr;
    bool mActive = false;
    bool mBroken = false;
    bool mFlushed = true;
    std::deque<bool> mPending;   // per statement sent and not read: whether its answer is wanted
    std::deque<PgResult> mReady; // wanted answers read by Leave
};
