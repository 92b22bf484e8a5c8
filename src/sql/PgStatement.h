#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>
#include <span>

class DbConnection;
struct pg_conn;
struct pg_result;

// One row set from PgStatement: values are PostgreSQL's text forms.
class PgResult {
public:
    explicit PgResult(pg_result* result);
    int rowCount() const;
    int columnCount() const;
    QString columnName(int column) const;
    // The OID of the column's type.
    unsigned int columnType(int column) const;
    bool isNull(int row, int column) const;
    QString text(int row, int column) const;
    // The text as libpq holds it, valid while the result lives.
    QByteArrayView bytes(int row, int column) const;

private:
    struct Clear {
        void operator()(pg_result* result) const;
    };
    std::unique_ptr<pg_result, Clear> mResult;
};

// A statement prepared on the server of a QtSql PostgreSQL connection and run with libpq's
// extended protocol. QtSql's own prepared queries go as "EXECUTE name (values...)" text that the
// server parses every time, which costs a per-value write about a third of its speed.
// Parameters are $1, $2, ...; values go as text.
class PgStatement {
public:
    // Throws CodedError through the connection's error list.
    PgStatement(DbConnection& connection, const QString& sql, int parameterCount);
    // A query whose parameters are the $n the server finds in its text (asked once more after the
    // prepare). Its failures read as QtSql's driver reports a query's: the SQLSTATE in brackets
    // after the server's message.
    PgStatement(DbConnection& connection, const QString& sql);
    ~PgStatement();
    PgStatement(const PgStatement&) = delete;
    PgStatement& operator=(const PgStatement&) = delete;

    // One NUL-terminated text per parameter, or nullptr for null.
    PgResult Execute(std::span<const char* const> values);
    // Sends the statement without waiting for its answer (pipeline mode, see PgPipeline).
    void Send(std::span<const char* const> values);
    int ParameterCount() const { return mParameterCount; }

    // Runs a query without parameters once, unprepared, as QtSql's driver runs one: the text as it
    // is, the first result kept. Failures read as a query's. Throws CodedError.
    static PgResult ExecuteOnce(DbConnection& connection, const QString& sql);

    // The libpq connection behind a QtSql PostgreSQL connection; throws CodedError.
    static pg_conn* HandleOf(DbConnection& connection);
    // Fails through the connection with libpq's error and the result's SQLSTATE, as QtSql's
    // driver reports it; clears the result.
    [[noreturn]] static void Fail(DbConnection& connection, pg_conn* handle, pg_result* result,
                                  const QString& what);

private:
    enum class ErrorText { ServerMessage, WithState };
    PgStatement(DbConnection& connection, const QString& sql, int parameterCount, ErrorText errorText);
    [[noreturn]] static void fail(DbConnection& connection, pg_conn* handle, pg_result* result,
                                  const QString& what, ErrorText errorText);
    [[noreturn]] void fail(pg_result* result, const QString& what);

    DbConnection& mConnection;
    pg_conn* mHandle;
    QByteArray mName;
    int mParameterCount;
    ErrorText mErrorText;
};
