#pragma once

#include "sql/DbError.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <sqltypes.h>

class DbConnection;

// What the direct ODBC classes share: the connection's handle, statement handles and the driver's
// diagnostics as the connection's errors.
namespace OdbcCalls {

// The ODBC connection handle of a QtSql ODBC connection; fails through the connection otherwise.
SQLHDBC ConnectionHandle(DbConnection& connection);

struct FreeStatement {
    void operator()(void* handle) const;
};
using StatementHandle = std::unique_ptr<void, FreeStatement>;
// A new statement on the connection; fails through the connection when the driver refuses.
StatementHandle AllocateStatement(DbConnection& connection);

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

SQLPOINTER AttributeValue(SQLULEN value);

} // namespace OdbcCalls
