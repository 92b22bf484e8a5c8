/*
 * Runs a query without parameters and returns its first value, keeping the prepared form the
 * connection's backend needs. That is a PgStatement for PostgreSQL, an OdbcStatement for ODBC, and
 * a forward-only QSqlQuery otherwise. The object attaches itself to the connection, so a closing
 * connection drops these forms and FirstValue builds them again on its next call.
 */
#include "sql/DbPreparedQuery.h"

#include "sql/DbConnection.h"
#include "sql/OdbcStatement.h"
#include "sql/PgStatement.h"
#include "util/CodedError.h"

#include <QSqlError>

using namespace Qt::StringLiterals;

DbPreparedQuery::DbPreparedQuery(DbConnection& connection, QString sql)
    : mConnection(&connection)
    , mSql(std::move(sql)) {
    mConnection->Attach(this);
}

DbPreparedQuery::~DbPreparedQuery() {
    // Statements are dropped while the connection still exists; Detach follows only if the
    // connection has not already gone.
    ConnectionClosing(false);
    if (mConnection)
        mConnection->Detach(this);
}

void DbPreparedQuery::ConnectionClosing(bool gone) {
    mStatement.reset();
    mOdbcStatement.reset();
    mQuery.reset();
    // Only when the connection itself goes is the pointer cleared, after which FirstValue throws
    // ObjectClosed.
    if (gone)
        mConnection = nullptr;
}

std::optional<QVariant> DbPreparedQuery::FirstValue() {
    if (!mConnection)
        throw CodedError(DbError::ObjectClosed, u"Operation is not allowed when the object is closed."_s);
    DbConnection& db = *mConnection;
    db.RequireOpen();
    if (db.backend() == DbBackend::Postgres) {
        if (!mStatement)
            mStatement = std::make_unique<PgStatement>(db, mSql, 0);
        const PgResult result = mStatement->Execute({});
        if (result.rowCount() == 0 || result.columnCount() == 0)
            return std::nullopt;
        // PostgreSQL values come back as text, not typed.
        return result.isNull(0, 0) ? QVariant() : QVariant(result.text(0, 0));
    }
    if (db.backend() == DbBackend::Odbc) {
        if (!mOdbcStatement)
            mOdbcStatement = std::make_unique<OdbcStatement>(db, mSql, QList<OdbcStatement::Parameter>());
        if (!mOdbcStatement->Execute(true))
            return std::nullopt;
        return mOdbcStatement->Column(0);
    }
    if (!mQuery) {
        QSqlQuery query(db.database());
        query.setForwardOnly(true);
        if (!query.prepare(mSql))
            db.Fail(query.lastError());
        mQuery = std::move(query);
    }
    // The error is taken before finish, and the query is finished before Fail throws so it can run
    // again next time.
    const auto fail = [&] {
        const QSqlError error = mQuery->lastError();
        mQuery->finish();
        db.Fail(error);
    };
    if (!mQuery->exec())
        fail();
    std::optional<QVariant> value;
    // No row and no error gives nullopt; no row because fetching failed is a failure.
    if (mQuery->next())
        value = mQuery->value(0);
    else if (mQuery->lastError().isValid())
        fail();
    // Finishing releases the result, so the next exec starts afresh.
    mQuery->finish();
    return value;
}
