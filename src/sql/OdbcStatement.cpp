#include "sql/OdbcStatement.h"

#include "sql/DbConnection.h"
#include "sql/DbError.h"
#include "sql/OdbcBuffer.h"

#include <QSqlDriver>
#include <sql.h>
#include <sqlext.h>

using namespace Qt::StringLiterals;

namespace {

// Texts of no declared size start with room for this many characters and grow.
constexpr int FirstTextChars = 255;
// A result column of no declared size, or a larger one, starts with this room; longer texts are
// read whole when they come.
constexpr int MostColumnChars = 8000;

SQLHDBC handleOf(DbConnection& connection) {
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

QString fromSqlWChar(const SQLWCHAR* text, qsizetype length) {
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length);
}

// The handle's diagnostic records as one error: the first record's native code and SQLSTATE, the
// messages of all, and a lost session if any record tells of one.
DbError diagnostics(SQLSMALLINT handleType, SQLHANDLE handle) {
    DbError error{DbError::GenericNumber, {}, {}, false};
    QStringList messages;
    for (SQLSMALLINT record = 1;; ++record) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR message[1024];
        SQLSMALLINT length = 0;
        const SQLRETURN r = SQLGetDiagRecW(handleType, handle, record, state, &native, message,
                                           SQLSMALLINT(std::size(message)), &length);
        if (!SQL_SUCCEEDED(r))
            break;
        const QString sqlState = fromSqlWChar(state, 5);
        if (record == 1) {
            error.state = sqlState;
            if (native != 0)
                error.number = native;
        }
        error.connectionLost = error.connectionLost || DbError::IsLostSessionState(sqlState);
        messages << fromSqlWChar(message, std::min<qsizetype>(length, qsizetype(std::size(message)) - 1))
                        .trimmed();
    }
    error.description = messages.join(u' ');
    if (error.description.isEmpty())
        error.description = u"Unknown database error"_s;
    return error;
}

} // namespace

OdbcStatement::OdbcStatement(DbConnection& connection, const QString& sql, const QList<Parameter>& parameters)
    : mConnection(connection)
    , mParameters(parameters) {
    SQLHDBC dbc = handleOf(connection);
    SQLHSTMT handle = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &handle)))
        connection.Fail(diagnostics(SQL_HANDLE_DBC, dbc));
    mHandle.reset(handle);
    if (!SQL_SUCCEEDED(SQLPrepareW(mHandle.get(),
                                   const_cast<SQLWCHAR*>(reinterpret_cast<const SQLWCHAR*>(sql.utf16())),
                                   SQLINTEGER(sql.size()))))
        fail();
    mBuffers.reserve(std::size_t(parameters.size()));
    for (const Parameter& parameter : parameters) {
        const int chars = parameter.size > 0 ? parameter.size : FirstTextChars;
        mBuffers.emplace_back(OdbcBuffer::KindOf(parameter.type), chars);
        mBoundOutputs = mBoundOutputs || parameter.direction != DbParamDirection::Input;
    }
    for (int index = 0; index < int(parameters.size()); ++index)
        bindParameter(index);
}

OdbcStatement::~OdbcStatement() = default;

void OdbcStatement::FreeHandle::operator()(void* handle) const {
    SQLFreeHandle(SQL_HANDLE_STMT, handle);
}

void OdbcStatement::bindParameter(int parameter) {
    OdbcBuffer& buffer = mBuffers[std::size_t(parameter)];
    const SQLSMALLINT direction =
        mParameters[parameter].direction == DbParamDirection::Input ? SQL_PARAM_INPUT : SQL_PARAM_OUTPUT;
    const SQLRETURN r =
        SQLBindParameter(mHandle.get(), SQLUSMALLINT(parameter + 1), direction, buffer.cType(),
                         buffer.sqlType(), buffer.columnSize(), buffer.decimalDigits(), buffer.data(),
                         buffer.elementBytes(), buffer.indicator());
    if (!SQL_SUCCEEDED(r))
        fail();
}

void OdbcStatement::setValue(int parameter, const QVariant& value) {
    OdbcBuffer& buffer = mBuffers[std::size_t(parameter)];
    if (buffer.Set(0, value))
        return;
    // A text longer than any before it: more room, bound again.
    buffer.Resize(buffer.rows(), int(value.toString().size()));
    bindParameter(parameter);
    buffer.Set(0, value);
}

bool OdbcStatement::Execute(bool readRow) {
    const SQLRETURN executed = SQLExecute(mHandle.get());
    if (!SQL_SUCCEEDED(executed) && executed != SQL_NO_DATA)
        fail();
    bool hasRow = false;
    if (readRow) {
        if (!mColumnsBound)
            bindColumns();
        if (!mColumnBuffers.empty()) {
            const SQLRETURN fetched = SQLFetch(mHandle.get());
            if (!SQL_SUCCEEDED(fetched) && fetched != SQL_NO_DATA)
                fail();
            hasRow = fetched != SQL_NO_DATA;
            if (hasRow)
                readLongTexts();
        }
    }
    if (!hasRow)
        for (OdbcBuffer& buffer : mColumnBuffers)
            *buffer.indicator() = SQL_NULL_DATA;
    closeCursor();
    return hasRow;
}

void OdbcStatement::closeCursor() {
    if (!mBoundOutputs) {
        SQLFreeStmt(mHandle.get(), SQL_CLOSE);
        return;
    }
    // Some drivers (SQL Server's) fill the outputs only once every result has been passed.
    for (;;) {
        const SQLRETURN r = SQLMoreResults(mHandle.get());
        if (r == SQL_NO_DATA)
            return;
        if (!SQL_SUCCEEDED(r))
            fail();
    }
}

void OdbcStatement::bindColumns() {
    SQLSMALLINT count = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(mHandle.get(), &count)))
        fail();
    mColumnBuffers.clear();
    mColumnNames.clear();
    mColumnBuffers.reserve(std::size_t(count));
    for (SQLUSMALLINT column = 1; column <= SQLUSMALLINT(count); ++column) {
        SQLWCHAR name[256];
        SQLSMALLINT nameLength = 0, sqlType = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        if (!SQL_SUCCEEDED(SQLDescribeColW(mHandle.get(), column, name, SQLSMALLINT(std::size(name)),
                                           &nameLength, &sqlType, &size, &digits, &nullable)))
            fail();
        mColumnNames << fromSqlWChar(name, std::min<qsizetype>(nameLength, qsizetype(std::size(name)) - 1));
        const int chars = size > 0 && size <= SQLULEN(MostColumnChars) ? int(size) : MostColumnChars;
        OdbcBuffer& buffer = mColumnBuffers.emplace_back(OdbcBuffer::KindOfColumn(sqlType), chars);
        if (!SQL_SUCCEEDED(SQLBindCol(mHandle.get(), column, buffer.cType(), buffer.data(),
                                      buffer.elementBytes(), buffer.indicator())))
            fail();
    }
    mColumnsBound = true;
}

void OdbcStatement::readLongTexts() {
    for (std::size_t index = 0; index < mColumnBuffers.size(); ++index) {
        OdbcBuffer& buffer = mColumnBuffers[index];
        const std::optional<qsizetype> length = buffer.TruncatedLength();
        if (!length)
            continue;
        // Room for the whole text from now on (bound first: a driver may clear the length it
        // binds), then this row's text read again into it.
        const auto column = SQLUSMALLINT(index + 1);
        buffer.Resize(1, int(*length));
        if (!SQL_SUCCEEDED(SQLBindCol(mHandle.get(), column, buffer.cType(), buffer.data(),
                                      buffer.elementBytes(), buffer.indicator())) ||
            !SQL_SUCCEEDED(SQLGetData(mHandle.get(), column, buffer.cType(), buffer.data(),
                                      buffer.elementBytes(), buffer.indicator())))
            fail();
    }
}

QVariant OdbcStatement::Output(int parameter) const {
    return mBuffers[std::size_t(parameter)].Value();
}

int OdbcStatement::ColumnIndex(const QString& name) const {
    for (qsizetype column = 0; column < mColumnNames.size(); ++column)
        if (mColumnNames[column].compare(name, Qt::CaseInsensitive) == 0)
            return int(column);
    return -1;
}

QVariant OdbcStatement::Column(int column) const {
    return mColumnBuffers[std::size_t(column)].Value();
}

void OdbcStatement::fail() {
    const DbError error = diagnostics(SQL_HANDLE_STMT, mHandle.get());
    SQLFreeStmt(mHandle.get(), SQL_CLOSE);
    mConnection.Fail(error);
}
