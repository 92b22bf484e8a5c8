/*
 * Runs statements in libpq's pipeline mode. Enter switches the connection's handle into it, and
 * Send queues each statement through PgStatement::Send, recording in mPending whether its answer
 * is wanted. Receive and Leave read answers strictly in send order through next, which flushes
 * once after new sends and checks that one result and then the null end follow. Leave reads what
 * is still due, keeps wanted answers in mReady for later Receive calls, then syncs and exits. Any
 * failure goes through fail, which clears both queues and marks the pipeline broken, so Enter
 * refuses it from then on.
 */
#include "sql/PgPipeline.h"

#include "sql/DbConnection.h"

#include <libpq-fe.h>

using namespace Qt::StringLiterals;

PgPipeline::PgPipeline(DbConnection& connection)
    : mConnection(connection) {}

PgPipeline::~PgPipeline() {
    // A pipeline left with answers due belongs to a session that is dropped anyway.
    if (mActive && mPending.empty())
        PQexitPipelineMode(mHandle);
}

void PgPipeline::Enter() {
    if (mActive)
        return;
    if (mBroken)
        mConnection.Fail(DbError::GenericNumber,
                         u"The pipeline failed before; the session must be opened again"_s);
    mHandle = PgStatement::HandleOf(mConnection);
    if (!PQenterPipelineMode(mHandle))
        fail(nullptr);
    mActive = true;
}

void PgPipeline::Send(PgStatement& statement, std::span<const char* const> values, bool wanted) {
    statement.Send(values);
    mPending.push_back(wanted);
    mFlushed = false;
}

PgResult PgPipeline::Receive() {
    // Answers already read by Leave come first, so wanted answers keep their send order.
    if (!mReady.empty()) {
        PgResult result = std::move(mReady.front());
        mReady.pop_front();
        return result;
    }
    const StalledSocketWatchdog::Waiting waiting = mConnection.AwaitingAnswer();
    // Unwanted answers ahead of the first wanted one are read and dropped, and each still throws
    // on failure: pending {false, false, true} reads three answers and returns the third.
    while (!mPending.empty()) {
        const bool wanted = mPending.front();
        PgResult result = next();
        if (wanted)
            return result;
    }
    mConnection.Fail(DbError::GenericNumber, u"No statement waits for its answer"_s);
}

void PgPipeline::Leave() {
    if (!mActive)
        return;
    const StalledSocketWatchdog::Waiting waiting = mConnection.AwaitingAnswer();
    while (!mPending.empty()) {
        const bool wanted = mPending.front();
        PgResult result = next();
        if (wanted)
            mReady.push_back(std::move(result));
    }
    // The sync is answered by a PGRES_PIPELINE_SYNC result, which has to be read before
    // PQexitPipelineMode can leave the mode.
    if (!PQpipelineSync(mHandle))
        fail(nullptr);
    PGresult* sync = PQgetResult(mHandle);
    if (!sync || PQresultStatus(sync) != PGRES_PIPELINE_SYNC)
        fail(sync);
    PQclear(sync);
    if (!PQexitPipelineMode(mHandle))
        fail(nullptr);
    mActive = false;
}

PgResult PgPipeline::next() {
    if (!mFlushed) {
        // The server answers what it has been sent once asked to; without a sync the
        // transaction stays open.
        if (!PQsendFlushRequest(mHandle) || PQflush(mHandle) != 0)
            fail(nullptr);
        mFlushed = true;
    }
    mPending.pop_front();
    PGresult* result = PQgetResult(mHandle);
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
        fail(result);
    // Each statement's answer ends with a null result.
    PGresult* end = PQgetResult(mHandle);
    if (end) {
        PQclear(end);
        fail(result);
    }
    return PgResult(result);
}

void PgPipeline::fail(pg_result* result) {
    mActive = false;
    mBroken = true; // libpq stays in pipeline mode: the session is dropped after a failed batch
    mPending.clear();
    mReady.clear();
    PgStatement::Fail(mConnection, mHandle, result, u"Unable to run the pipeline"_s);
}
