#pragma once

#include "sql/DbError.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <sqltypes.h>

class DbConnection;
class QSqlQuery;

// What the direct ODBC classes share: the connection's handle, statement handles and the driver's
// diagnostics as the connection's errors.
namespace OdbcCalls {

// The ODBC connection handle of a QtSql ODBC connection; fails through the connection otherwise.
SQLHDBC ConnectionHandle(DbConnection& connection);

struct FreeStatement {
    void operator()(void* handle) const;
};
using StatementHandle = std::unique_ptr<void, FreeStatement>;
// A new statement on the connection, its query time-out the connection's command time-out; fails
// through the connection when the driver refuses.
StatementHandle AllocateStatement(DbConnection& connection);
// Bounds every request on the connection by the command time-out (0: no bound), for the statements
// QtSql makes too: the connection's request time-out, and the query time-out as the default of
// new statements. Drivers that take neither keep their own; nothing fails.
void SetRequestTimeouts(DbConnection& connection, int seconds);

SQLRETURN Prepare(SQLHSTMT statement, const QString& sql);

QString FromSqlWChar(const SQLWCHAR* text, qsizetype length);

struct Column {
    QString name;
    SQLSMALLINT sqlType = 0;
    SQLULEN size = 0; // characters of a text; 0 when the driver cannot tell
};
// A result column (from 1) as SQLDescribeCol gives it; nullopt when the driver fails.
std::optional<Column> DescribeColumn(SQLHSTMT statement, SQLUSMALLINT column);

struct DiagRecord {
    QString state;
    SQLINTEGER native = 0;
    QString message;
    SQLLEN row = -1; // the row of a parameter array it belongs to, from 1 (SQL_NO_ROW_NUMBER: none)
};
QList<DiagRecord> DiagRecords(SQLSMALLINT handleType, SQLHANDLE handle);
// Records as one error: the first record's native code and SQLSTATE, the messages of all, and a
// lost session if any record tells of one.
DbError ToError(const QList<DiagRecord>& records);
DbError Diagnostics(SQLSMALLINT handleType, SQLHANDLE handle);
// The driver's diagnostics of a QtSql ODBC query that failed, which QtSql's error leaves without
// their SQLSTATE; nullopt when the statement has none.
std::optional<DbError> QueryDiagnostics(const QSqlQuery& query);

SQLPOINTER AttributeValue(SQLULEN value);

} // namespace OdbcCalls
