#include "sql/OdbcStatement.h"

#include "sql/DbConnection.h"
#include "sql/DbError.h"
#include "sql/OdbcBuffer.h"

#include <QSqlDriver>
#include <cstdint>
#include <sql.h>
#include <sqlext.h>
#include <type_traits>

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

struct DiagRecord {
    QString state;
    SQLINTEGER native = 0;
    QString message;
    SQLLEN row = SQL_NO_ROW_NUMBER; // the row of a parameter array it belongs to, from 1
};

QList<DiagRecord> diagRecords(SQLSMALLINT handleType, SQLHANDLE handle) {
    QList<DiagRecord> records;
    for (SQLSMALLINT record = 1;; ++record) {
        SQLWCHAR state[6] = {};
        SQLWCHAR message[1024];
        SQLSMALLINT length = 0;
        DiagRecord each;
        if (!SQL_SUCCEEDED(SQLGetDiagRecW(handleType, handle, record, state, &each.native, message,
                                          SQLSMALLINT(std::size(message)), &length)))
            break;
        each.state = fromSqlWChar(state, 5);
        each.message =
            fromSqlWChar(message, std::min<qsizetype>(length, qsizetype(std::size(message)) - 1)).trimmed();
        if (handleType == SQL_HANDLE_STMT)
            SQLGetDiagField(handleType, handle, record, SQL_DIAG_ROW_NUMBER, &each.row, SQL_IS_INTEGER,
                            nullptr);
        records.append(each);
    }
    return records;
}

// Records as one error: the first record's native code and SQLSTATE, the messages of all, and a
// lost session if any record tells of one.
DbError toError(const QList<DiagRecord>& records) {
    DbError error{DbError::GenericNumber, {}, {}, false};
    QStringList messages;
    for (const DiagRecord& record : records) {
        if (messages.isEmpty()) {
            error.state = record.state;
            if (record.native != 0)
                error.number = record.native;
        }
        error.connectionLost = error.connectionLost || DbError::IsLostSessionState(record.state);
        messages << record.message;
    }
    error.description = messages.join(u' ');
    if (error.description.isEmpty())
        error.description = u"Unknown database error"_s;
    return error;
}

DbError diagnostics(SQLSMALLINT handleType, SQLHANDLE handle) {
    return toError(diagRecords(handleType, handle));
}

OdbcStatement::RowStatus rowStatus(SQLUSMALLINT status) {
    switch (status) {
    case SQL_PARAM_SUCCESS:
    case SQL_PARAM_SUCCESS_WITH_INFO:
        return OdbcStatement::RowStatus::Done;
    case SQL_PARAM_ERROR:
        return OdbcStatement::RowStatus::Failed;
    case SQL_PARAM_DIAG_UNAVAILABLE:
        return OdbcStatement::RowStatus::Unknown;
    default:
        return OdbcStatement::RowStatus::NotRun;
    }
}

// Put in the row statuses before an execute, to see whether the driver fills them.
constexpr SQLUSMALLINT NoStatus = 0xffff;

SQLPOINTER attributeValue(SQLULEN value) {
    return reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(value));
}

} // namespace

OdbcStatement::OdbcStatement(DbConnection& connection, const QString& sql, const QList<Parameter>& parameters,
                             int rows)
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
        mBuffers.emplace_back(OdbcBuffer::KindOf(parameter.type), chars, rows);
        mBoundOutputs = mBoundOutputs || parameter.direction != DbParamDirection::Input;
    }
    for (int index = 0; index < int(parameters.size()); ++index)
        bindParameter(index);
    if (rows > 1)
        useArrays(rows);
}

void OdbcStatement::useArrays(int rows) {
    static_assert(std::is_same_v<SQLUSMALLINT, unsigned short>);
    mRowStatuses.assign(std::size_t(rows), SQL_PARAM_UNUSED);
    // A driver without parameter arrays refuses the size or keeps 1 (01S02, option value changed).
    SQLULEN kept = 0;
    mArrays = SQL_SUCCEEDED(
                  SQLSetStmtAttr(mHandle.get(), SQL_ATTR_PARAMSET_SIZE, attributeValue(SQLULEN(rows)), 0)) &&
              SQL_SUCCEEDED(SQLGetStmtAttr(mHandle.get(), SQL_ATTR_PARAMSET_SIZE, &kept, 0, nullptr)) &&
              kept == SQLULEN(rows) &&
              SQL_SUCCEEDED(SQLSetStmtAttr(mHandle.get(), SQL_ATTR_PARAM_STATUS_PTR, mRowStatuses.data(), 0));
    SQLSetStmtAttr(mHandle.get(), SQL_ATTR_PARAMSET_SIZE, attributeValue(1), 0);
}

OdbcStatement::~OdbcStatement() = default;

void OdbcStatement::FreeHandle::operator()(void* handle) const {
    SQLFreeHandle(SQL_HANDLE_STMT, handle);
}

void OdbcStatement::bindParameter(int parameter, int row) {
    OdbcBuffer& buffer = mBuffers[std::size_t(parameter)];
    const SQLSMALLINT direction =
        mParameters[parameter].direction == DbParamDirection::Input ? SQL_PARAM_INPUT : SQL_PARAM_OUTPUT;
    const SQLRETURN r =
        SQLBindParameter(mHandle.get(), SQLUSMALLINT(parameter + 1), direction, buffer.cType(),
                         buffer.sqlType(), buffer.columnSize(), buffer.decimalDigits(), buffer.data(row),
                         buffer.elementBytes(), buffer.indicator(row));
    if (!SQL_SUCCEEDED(r))
        fail();
}

void OdbcStatement::setValue(int row, int parameter, const QVariant& value) {
    OdbcBuffer& buffer = mBuffers[std::size_t(parameter)];
    if (buffer.Set(row, value))
        return;
    // A text longer than any before it: more room, bound again.
    buffer.Widen(int(value.toString().size()));
    bindParameter(parameter);
    buffer.Set(row, value);
}

std::vector<OdbcStatement::RowResult> OdbcStatement::ExecuteRows(int rows) {
    Q_ASSERT(rows >= 0 && (mBuffers.empty() || rows <= mBuffers.front().rows()));
    if (rows <= 0)
        return {};
    return mArrays ? executeArray(rows) : executeEachRow(rows);
}

std::vector<OdbcStatement::RowResult> OdbcStatement::executeArray(int rows) {
    std::fill(mRowStatuses.begin(), mRowStatuses.end(), NoStatus);
    SQLSetStmtAttr(mHandle.get(), SQL_ATTR_PARAMSET_SIZE, attributeValue(SQLULEN(rows)), 0);
    const SQLRETURN executed = SQLExecute(mHandle.get());
    const bool failed = !SQL_SUCCEEDED(executed) && executed != SQL_NO_DATA;
    const QList<DiagRecord> records = executed == SQL_SUCCESS || executed == SQL_NO_DATA
                                          ? QList<DiagRecord>()
                                          : diagRecords(SQL_HANDLE_STMT, mHandle.get());
    SQLFreeStmt(mHandle.get(), SQL_CLOSE);
    SQLSetStmtAttr(mHandle.get(), SQL_ATTR_PARAMSET_SIZE, attributeValue(1), 0);
    const DbError batchError = toError(records);
    if (batchError.connectionLost)
        mConnection.Fail(batchError);

    std::vector<RowResult> results(static_cast<std::size_t>(rows));
    // A driver that fills no statuses (SQLite's) cannot tell which rows of a failed array were
    // applied; its later batches go row by row.
    const bool told = std::none_of(mRowStatuses.cbegin(), mRowStatuses.cbegin() + rows,
                                   [](SQLUSMALLINT status) { return status == NoStatus; });
    if (!told && failed)
        mArrays = false;
    for (std::size_t row = 0; row < results.size(); ++row)
        results[row].status = told     ? rowStatus(mRowStatuses[row])
                              : failed ? RowStatus::Unknown
                                       : RowStatus::Done;
    for (const DiagRecord& record : records)
        if (record.row >= 1 && record.row <= rows &&
            results[std::size_t(record.row - 1)].error.description.isEmpty())
            results[std::size_t(record.row - 1)].error = toError({record});
    for (RowResult& result : results)
        if (result.status == RowStatus::Failed && result.error.description.isEmpty())
            result.error = batchError;
    return results;
}

std::vector<OdbcStatement::RowResult> OdbcStatement::executeEachRow(int rows) {
    std::vector<RowResult> results(static_cast<std::size_t>(rows));
    const auto bindRow = [this](int row) {
        for (int parameter = 0; parameter < int(mBuffers.size()); ++parameter)
            bindParameter(parameter, row);
    };
    for (int row = 0; row < rows; ++row) {
        bindRow(row);
        RowResult& result = results[std::size_t(row)];
        const SQLRETURN executed = SQLExecute(mHandle.get());
        if (SQL_SUCCEEDED(executed) || executed == SQL_NO_DATA) {
            result.status = RowStatus::Done;
        } else {
            result.status = RowStatus::Failed;
            result.error = diagnostics(SQL_HANDLE_STMT, mHandle.get());
        }
        SQLFreeStmt(mHandle.get(), SQL_CLOSE);
        if (result.error.connectionLost) {
            bindRow(0);
            mConnection.Fail(result.error);
        }
    }
    bindRow(0);
    return results;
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
