/*
 * Runs statements through libpq's extended protocol on a QtSql PostgreSQL connection. openHandle
 * takes the PGconn out of the driver's handle. Each PgStatement prepares its text under a fresh
 * name, and Execute or Send run it with text parameters; PgResult owns the returned PGresult and
 * frees it through its Clear deleter. Preparing and the waiting runs first call
 * StepAsideFromPipeline and hold an AwaitingAnswer guard while the server answers. Every failure
 * ends in the static fail, which builds the QSqlError QtSql's driver would report, clears the
 * result and hands it to DbConnection::Fail.
 */
#include "sql/PgStatement.h"

#include "sql/DbConnection.h"

#include <QSqlDriver>
#include <QSqlError>
#include <atomic>
#include <libpq-fe.h>

using namespace Qt::StringLiterals;

namespace {

PGconn* openHandle(DbConnection& connection) {
    connection.RequireOpen();
    const QVariant handle = connection.database().driver()->handle();
    // Qt 6 names the handle's type after the struct behind libpq's typedef.
    const char* type = handle.typeName();
    if (!handle.isValid() || (qstrcmp(type, "PGconn*") != 0 && qstrcmp(type, "pg_conn*") != 0))
        connection.Fail(DbError::GenericNumber, u"The connection is not a PostgreSQL connection"_s);
    // The variant holds the PGconn pointer itself; a null one means the driver's connection is
    // closed.
    PGconn* conn = *static_cast<PGconn* const*>(handle.constData());
    if (!conn)
        connection.Fail(DbError::ObjectClosed, u"Operation is not allowed when the object is closed."_s);
    return conn;
}

QByteArray nextStatementName() {
    // Atomic so that statements made on different threads still get distinct names; each call
    // takes a fresh number.
    static std::atomic<quint64> counter{0};
    return "k47105_stmt_" + QByteArray::number(++counter);
}

bool succeeded(const PGresult* result) {
    const ExecStatusType status = PQresultStatus(result);
    return status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK;
}

} // namespace

PgResult::PgResult(pg_result* result)
    : mResult(result) {}

void PgResult::Clear::operator()(pg_result* result) const {
    PQclear(result);
}

int PgResult::rowCount() const {
    return PQntuples(mResult.get());
}

int PgResult::columnCount() const {
    return PQnfields(mResult.get());
}

QString PgResult::columnName(int column) const {
    return QString::fromUtf8(PQfname(mResult.get(), column));
}

unsigned int PgResult::columnType(int column) const {
    return PQftype(mResult.get(), column);
}

bool PgResult::isNull(int row, int column) const {
    return PQgetisnull(mResult.get(), row, column) != 0;
}

QString PgResult::text(int row, int column) const {
    return QString::fromUtf8(bytes(row, column));
}

QByteArrayView PgResult::bytes(int row, int column) const {
    return QByteArrayView(PQgetvalue(mResult.get(), row, column), PQgetlength(mResult.get(), row, column));
}

PgStatement::PgStatement(DbConnection& connection, const QString& sql, int parameterCount)
    : PgStatement(connection, sql, parameterCount, ErrorText::ServerMessage) {}

// Prepared with no parameter types (count 0), the server infers them; describing the prepared
// statement reads back how many $n it found, and PgRows compares that count with its values.
PgStatement::PgStatement(DbConnection& connection, const QString& sql)
    : PgStatement(connection, sql, 0, ErrorText::WithState) {
    const StalledSocketWatchdog::Waiting waiting = connection.AwaitingAnswer();
    PGresult* description = PQdescribePrepared(mHandle, mName.constData());
    if (!description || !succeeded(description))
        fail(description, u"Unable to prepare statement"_s);
    mParameterCount = PQnparams(description);
    PQclear(description);
}

PgStatement::PgStatement(DbConnection& connection, const QString& sql, int parameterCount,
                         ErrorText errorText)
    : mConnection(connection)
    , mHandle(openHandle(connection))
    , mName(nextStatementName())
    , mParameterCount(parameterCount)
    , mErrorText(errorText) {
    connection.StepAsideFromPipeline(); // preparing waits for the server's answer
    const StalledSocketWatchdog::Waiting waiting = connection.AwaitingAnswer();
    PGresult* result =
        PQprepare(mHandle, mName.constData(), sql.toUtf8().constData(), parameterCount, nullptr);
    if (!result || !succeeded(result))
        fail(result, u"Unable to prepare statement"_s);
    PQclear(result);
}

PgStatement::~PgStatement() {
    // The server drops the statement with the session; an open session gets it back now.
    const PGTransactionStatusType state = PQtransactionStatus(mHandle);
    // DEALLOCATE is sent only on a connection that is OK and idle or in a good transaction;
    // otherwise the statement is left for the server to drop with the session.
    if (PQstatus(mHandle) != CONNECTION_OK || (state != PQTRANS_IDLE && state != PQTRANS_INTRANS))
        return;
    // The result is cleared unread, so a failed DEALLOCATE goes unnoticed.
    PQclear(PQexec(mHandle, QByteArray("DEALLOCATE " + mName).constData()));
}

PgResult PgStatement::Execute(std::span<const char* const> values) {
    Q_ASSERT(int(values.size()) == mParameterCount);
    mConnection.StepAsideFromPipeline(); // a statement run on its own waits for its answer
    const StalledSocketWatchdog::Waiting waiting = mConnection.AwaitingAnswer();
    PGresult* result =
        PQexecPrepared(mHandle, mName.constData(), mParameterCount, values.data(), nullptr, nullptr, 0);
    if (!result || !succeeded(result))
        fail(result, u"Unable to execute statement"_s);
    return PgResult(result);
}

void PgStatement::Send(std::span<const char* const> values) {
    Q_ASSERT(int(values.size()) == mParameterCount);
    // The answer is not read here; PgPipeline reads it later.
    if (!PQsendQueryPrepared(mHandle, mName.constData(), mParameterCount, values.data(), nullptr, nullptr, 0))
        fail(nullptr, u"Unable to send statement"_s);
}

PgResult PgStatement::ExecuteOnce(DbConnection& connection, const QString& sql) {
    PGconn* handle = openHandle(connection);
    connection.StepAsideFromPipeline();
    const StalledSocketWatchdog::Waiting waiting = connection.AwaitingAnswer();
    // What an earlier query left unread goes first, as QtSql's driver does before it sends.
    while (PGresult* left = PQgetResult(handle))
        PQclear(left);
    if (!PQsendQuery(handle, sql.toUtf8().constData()))
        fail(connection, handle, nullptr, u"Unable to send query"_s, ErrorText::WithState);
    // Only the first statement's result is kept, and the rest are read and dropped so the
    // connection is free: "SELECT 1; SELECT 2" gives the rows of SELECT 1.
    PGresult* result = PQgetResult(handle);
    while (PGresult* further = PQgetResult(handle)) // the results of further statements in the text
        PQclear(further);
    if (!result || !succeeded(result))
        fail(connection, handle, result, u"Unable to create query"_s, ErrorText::WithState);
    return PgResult(result);
}

pg_conn* PgStatement::HandleOf(DbConnection& connection) {
    return openHandle(connection);
}

void PgStatement::fail(pg_result* result, const QString& what) {
    fail(mConnection, mHandle, result, what, mErrorText);
}

void PgStatement::Fail(DbConnection& connection, pg_conn* handle, pg_result* result, const QString& what) {
    fail(connection, handle, result, what, ErrorText::ServerMessage);
}

void PgStatement::fail(DbConnection& connection, pg_conn* handle, pg_result* result, const QString& what,
                       ErrorText errorText) {
    // The same error QtSql's driver reports: the server's message, and its SQLSTATE as the code.
    QString message = QString::fromUtf8(PQerrorMessage(handle));
    const QString state =
        result ? QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : QString();
    // WithState puts the SQLSTATE in brackets right after the message, with no space between.
    if (result && errorText == ErrorText::WithState)
        message += u'(' % state % u')';
    // The state was copied out first, so the result can be freed before fail ends.
    PQclear(result);
    connection.Fail(QSqlError(u"QPSQL: "_s % what, message, QSqlError::StatementError, state));
}
