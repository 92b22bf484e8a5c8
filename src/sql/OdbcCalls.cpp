/*
 * Connects the direct ODBC code to the QtSql connection it runs on. The raw connection handle is
 * pulled from the QtSql driver, and every other call here starts from it: statements are allocated
 * on it, time-outs are set on it, and failures are raised through the DbConnection. Statement
 * handles are owned by a unique_ptr whose deleter frees them. Diagnostics are read record by
 * record and folded into one DbError, either from a handle directly or from a failed QtSql query's
 * statement.
 */
#include "sql/OdbcCalls.h"

#include "sql/DbConnection.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>
#include <QStringList>
#include <cstdint>
#include <sql.h>
#include <sqlext.h>

using namespace Qt::StringLiterals;

namespace OdbcCalls {

// The connection is checked as open before its driver handle is read. A driver other than QODBC,
// or a handle of another type, goes to Fail before the handle is dereferenced.
SQLHDBC ConnectionHandle(DbConnection& connection) {
    connection.RequireOpen();
    const QSqlDatabase database = connection.database();
    const QVariant handle = database.driver()->handle();
    if (database.driverName() != "QODBC"_L1 || handle.metaType() != QMetaType::fromType<SQLHANDLE>())
        connection.Fail(DbError::GenericNumber, u"The connection is not an ODBC connection"_s);
    SQLHDBC dbc = *static_cast<const SQLHANDLE*>(handle.constData());
    if (!dbc)
        connection.Fail(DbError::ObjectClosed, u"Operation is not allowed when the object is closed."_s);
    return dbc;
}

void FreeStatement::operator()(void* handle) const {
    SQLFreeHandle(SQL_HANDLE_STMT, handle);
}

// A failed allocation takes its diagnostics from the connection handle, because no statement
// handle exists to hold them.
StatementHandle AllocateStatement(DbConnection& connection) {
    SQLHDBC dbc = ConnectionHandle(connection);
    SQLHSTMT handle = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &handle)))
        connection.Fail(Diagnostics(SQL_HANDLE_DBC, dbc));
    // Integer attributes travel in the pointer argument, so the string length is 0. The return is
    // ignored, so a driver that refuses keeps its own time-out.
    if (connection.commandTimeout() > 0)
        SQLSetStmtAttr(handle, SQL_ATTR_QUERY_TIMEOUT, AttributeValue(SQLULEN(connection.commandTimeout())),
                       0);
    return StatementHandle(handle);
}

// Zero or a negative count leaves both attributes as the driver set them. Both calls ignore their
// results.
void SetRequestTimeouts(DbConnection& connection, int seconds) {
    if (seconds <= 0)
        return;
    SQLHDBC dbc = ConnectionHandle(connection);
    SQLSetConnectAttr(dbc, SQL_ATTR_CONNECTION_TIMEOUT, AttributeValue(SQLULEN(seconds)), 0);
    SQLSetConnectAttr(dbc, SQL_ATTR_QUERY_TIMEOUT, AttributeValue(SQLULEN(seconds)), 0);
}

// The length is passed in characters, so the QString needs no NUL. The const_cast is there only
// because SQLPrepareW takes a non-const pointer and does not write to it.
SQLRETURN Prepare(SQLHSTMT statement, const QString& sql) {
    return SQLPrepareW(statement, const_cast<SQLWCHAR*>(reinterpret_cast<const SQLWCHAR*>(sql.utf16())),
                       SQLINTEGER(sql.size()));
}

QString FromSqlWChar(const SQLWCHAR* text, qsizetype length) {
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length);
}

// nameLength can exceed the buffer when the name is cut off. A report of 300 is clamped to 255,
// leaving room for the NUL the driver writes.
std::optional<Column> DescribeColumn(SQLHSTMT statement, SQLUSMALLINT column) {
    SQLWCHAR name[256];
    SQLSMALLINT nameLength = 0, digits = 0, nullable = 0;
    Column described;
    if (!SQL_SUCCEEDED(SQLDescribeColW(statement, column, name, SQLSMALLINT(std::size(name)), &nameLength,
                                       &described.sqlType, &described.size, &digits, &nullable)))
        return std::nullopt;
    described.name = FromSqlWChar(name, std::min<qsizetype>(nameLength, qsizetype(std::size(name)) - 1));
    if (described.name.endsWith(QChar(0))) // some drivers count a NUL in; QtSql drops it too
        described.name.chop(1);
    return described;
}

// Records are numbered from 1. Once there are no more, SQLGetDiagRecW returns SQL_NO_DATA, which
// is not SQL_SUCCEEDED, and the loop ends.
QList<DiagRecord> DiagRecords(SQLSMALLINT handleType, SQLHANDLE handle) {
    QList<DiagRecord> records;
    for (SQLSMALLINT record = 1;; ++record) {
        // An SQLSTATE is five characters, and the sixth slot takes the driver's NUL.
        SQLWCHAR state[6] = {};
        SQLWCHAR message[1024];
        SQLSMALLINT length = 0;
        DiagRecord each;
        if (!SQL_SUCCEEDED(SQLGetDiagRecW(handleType, handle, record, state, &each.native, message,
                                          SQLSMALLINT(std::size(message)), &length)))
            break;
        each.state = FromSqlWChar(state, 5);
        each.message =
            FromSqlWChar(message, std::min<qsizetype>(length, qsizetype(std::size(message)) - 1)).trimmed();
        // Row numbers exist only for statement records. For other handles the field keeps its
        // default of -1.
        if (handleType == SQL_HANDLE_STMT)
            SQLGetDiagField(handleType, handle, record, SQL_DIAG_ROW_NUMBER, &each.row, SQL_IS_INTEGER,
                            nullptr);
        records.append(each);
    }
    return records;
}

// An empty list gives GenericNumber, a Temporary kind and the text "Unknown database error".
DbError ToError(const QList<DiagRecord>& records) {
    DbError error{DbError::GenericNumber, {}, {}, DbError::Kind::Temporary};
    QStringList messages;
    bool lost = false;
    for (const DiagRecord& record : records) {
        // Only the first record sets state, number and kind. A native code of 0 leaves
        // GenericNumber in place.
        if (messages.isEmpty()) {
            error.state = record.state;
            if (record.native != 0)
                error.number = record.native;
            error.kind = DbError::OfOdbc(record.state, int(record.native), record.message);
        }
        // A later record can only raise the kind to LostSession and never lower it, whichever
        // record reports the lost session.
        lost = lost || DbError::OfSqlState(record.state) == DbError::Kind::LostSession;
        messages << record.message;
    }
    if (lost)
        error.kind = DbError::Kind::LostSession;
    error.description = messages.join(u' ');
    if (error.description.isEmpty())
        error.description = u"Unknown database error"_s;
    return error;
}

DbError Diagnostics(SQLSMALLINT handleType, SQLHANDLE handle) {
    return ToError(DiagRecords(handleType, handle));
}

// The metatype check keeps the handle from being read as an ODBC statement when the query runs on
// another driver. A null handle gives nullopt.
std::optional<DbError> QueryDiagnostics(const QSqlQuery& query) {
    const QVariant handle = query.result() ? query.result()->handle() : QVariant();
    if (handle.metaType() != QMetaType::fromType<SQLHANDLE>())
        return std::nullopt;
    SQLHSTMT statement = *static_cast<const SQLHANDLE*>(handle.constData());
    if (!statement)
        return std::nullopt;
    const QList<DiagRecord> records = DiagRecords(SQL_HANDLE_STMT, statement);
    if (records.isEmpty())
        return std::nullopt;
    return ToError(records);
}

// ODBC carries integer attribute values in a pointer-sized argument, so the value is widened
// through uintptr_t rather than pointed to.
SQLPOINTER AttributeValue(SQLULEN value) {
    return reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(value));
}

} // namespace OdbcCalls
