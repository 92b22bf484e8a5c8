#pragma once

#include "sql/DbBackend.h"
#include "sql/DbError.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <unordered_map>

class OdbcRows;
class PgPipeline;
class PgRows;
class SqliteStatement;

class DbConnectionClient;
class QSqlError;

// A database connection opened from an OLE DB-style connection string (see DbDriverSettings).
// Each object owns its own QtSql connection name and removes it when closed or destroyed.
class DbConnection {
public:
    DbConnection();
    ~DbConnection();
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;

    void setConnectionString(const QString& connectionString);
    const QString& connectionString() const { return mConnectionString; }
    // Results are always materialised on the client; kept for the callers' sake.
    void setCursorLocationClient() {}
    void setConnectionTimeout(int seconds) { mConnectionTimeoutS = seconds; }
    int connectionTimeout() const { return mConnectionTimeoutS; }
    void setCommandTimeout(int seconds) { mCommandTimeoutS = seconds; }
    int commandTimeout() const { return mCommandTimeoutS; }
    // Opens for reading only: a SQLite file is neither written nor switched to another journal.
    void setReadOnly(bool readOnly) { mReadOnly = readOnly; }

    // Throws CodedError; the error list holds the driver's errors.
    void Open();
    void Close();
    bool IsOpen() const;
    const QList<DbError>& Errors() const { return mErrors; }
    QString DataSource() const;
    // The backend of the open connection, or of the provider while closed.
    DbBackend backend() const;

    // For the other Db classes: do not keep the handle beyond the call.
    QSqlDatabase database() const { return mDatabase; }
    // Runs sql with the values bound to its ? placeholders in order; throws CodedError on failure.
    QSqlQuery Run(const QString& sql, const QVariantList& values = {});
    // Runs sql like Run and hands the query to `read`, which reads what it needs before returning.
    // A query with values stays prepared for the next call with the same text (on PostgreSQL one
    // round trip instead of three); closing the connection drops the kept queries.
    void RunKept(const QString& sql, const QVariantList& values, const std::function<void(QSqlQuery&)>& read);
    // SQLite: the statement of that text, prepared on the first call and kept like RunKept's
    // queries. Throws CodedError.
    SqliteStatement& KeptSqliteStatement(const QString& sql);
    // ODBC: the query kept for this text as RunKept keeps them, read without QtSql (see OdbcRows),
    // where the driver binds columns.
    bool ReadsOdbcRows() const { return mReadsOdbcRows; }
    OdbcRows& KeptOdbcRows(const QString& sql);
    // PostgreSQL: the query kept for this text as RunKept keeps them, read without QtSql (see PgRows).
    PgRows& KeptPgRows(const QString& sql);
    // A transaction around many statements; each throws CodedError when the database refuses.
    void BeginTransaction();
    void CommitTransaction();
    // Undoes the transaction where the session still lives; never throws.
    void RollbackTransaction();
    // PostgreSQL: later procedure calls go out pipelined until EndPipeline (a commit ends it too).
    // Statements that wait for their answer (QtSql's queries, a prepare) step aside: the pipeline
    // is read to its end and entered again by the next call. Other backends run each call at once.
    void StartPipeline();
    void EndPipeline();
    void StepAsideFromPipeline();
    // The pipeline the next procedure call goes into, or null.
    PgPipeline* Pipeline();
    // Records the failure in the error list and throws it.
    [[noreturn]] void Fail(const QSqlError& error);
    [[noreturn]] void Fail(int number, const QString& description);
    [[noreturn]] void Fail(const DbError& error);
    // True when the last failure broke the session rather than refused a statement.
    bool LostConnection() const { return !mErrors.isEmpty() && mErrors.first().connectionLost; }
    // Throws unless the connection is open.
    void RequireOpen();

    void Attach(DbConnectionClient* client);
    void Detach(DbConnectionClient* client);

private:
    // The statement kept for the text, made on first use; past the most kept the cache starts afresh.
    template <typename Statement>
    Statement& kept(std::unordered_map<QString, std::unique_ptr<Statement>>& statements, const QString& sql);
    void applyCommandTimeout();
    void applySqliteJournal();
    void release(bool gone);

    QString mConnectionString;
    int mConnectionTimeoutS = 15;
    int mCommandTimeoutS = 30;
    bool mReadOnly = false;
    QString mName;
    QSqlDatabase mDatabase;
    DbBackend mBackend = DbBackend::Unknown;
    QList<DbError> mErrors;
    QList<DbConnectionClient*> mClients;
    QHash<QString, QSqlQuery> mKeptQueries;
    std::unordered_map<QString, std::unique_ptr<SqliteStatement>> mKeptStatements;
    std::unordered_map<QString, std::unique_ptr<OdbcRows>> mKeptOdbcRows;
    std::unordered_map<QString, std::unique_ptr<PgRows>> mKeptPgRows;
    bool mReadsOdbcRows = false;
    std::unique_ptr<PgPipeline> mPipeline;
    bool mPipelineWanted = false;
};
