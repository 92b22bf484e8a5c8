/*
 * Runs one prepared statement many times over kept parameter and column buffers. The constructor
 * prepares it, binds every parameter at row 0, and for more than one row tries parameter arrays.
 * ExecuteRows sends the rows as one array where the driver takes arrays, else binds and executes
 * each row in turn, giving each row a status and error. Execute runs row 0's inputs, binds result
 * columns the first time a row is wanted, fetches one row and rereads any truncated text into a
 * grown buffer. It then closes the cursor, first passing every result when outputs are bound.
 */
#include "sql/OdbcStatement.h"

#include "sql/DbConnection.h"
#include "sql/DbError.h"
#include "sql/OdbcBuffer.h"
#include "sql/OdbcCalls.h"

#include <sql.h>
#include <sqlext.h>
#include <type_traits>

using namespace Qt::StringLiterals;
using namespace OdbcCalls;

namespace {

// Texts of no declared size start with room for this many characters and grow.
constexpr int FirstTextChars = 255;
// A result column of no declared size, or a larger one, starts with this room; longer texts are
// read whole when they come.
constexpr int MostColumnChars = 8000;

// SQL_PARAM_UNUSED and any other unlisted value give NotRun.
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

} // namespace

OdbcStatement::OdbcStatement(DbConnection& connection, const QString& sql, const QList<Parameter>& parameters,
                             int rows)
    : mConnection(connection)
    , mParameters(parameters) {
    mHandle = OdbcCalls::AllocateStatement(connection);
    if (!SQL_SUCCEEDED(Prepare(mHandle.get(), sql)))
        fail();
    mBuffers.reserve(std::size_t(parameters.size()));
    for (const Parameter& parameter : parameters) {
        // A size of 0 or less starts at 255 characters; setValue widens the buffer when a longer
        // text comes.
        const int chars = parameter.size > 0 ? parameter.size : FirstTextChars;
        mBuffers.emplace_back(OdbcBuffer::KindOf(parameter.type), chars, rows);
        // Any output parameter makes closeCursor pass every result, since outputs may be filled
        // only at the end.
        mBoundOutputs = mBoundOutputs || parameter.direction != DbParamDirection::Input;
    }
    // Every parameter binds at row 0; executeEachRow binds other rows when it runs them.
    for (int index = 0; index < int(parameters.size()); ++index)
        bindParameter(index);
    if (rows > 1)
        useArrays(rows);
}

// The status array is filled once and its memory kept, as the driver holds its pointer. The size
// goes back to 1 whether or not arrays were taken, so a plain Execute sends only row 0;
// executeArray sets the size for each call.
void OdbcStatement::useArrays(int rows) {
    // The vector's element type must match what the driver writes through
    // SQL_ATTR_PARAM_STATUS_PTR.
    static_assert(std::is_same_v<SQLUSMALLINT, unsigned short>);
    mRowStatuses.assign(std::size_t(rows), SQL_PARAM_UNUSED);
    // A driver without parameter arrays refuses the size or keeps 1 (01S02, option value changed).
    SQLULEN kept = 0;
    mArrays = SQL_SUCCEEDED(
                  SQLSetStmtAttr(mHandle.get(), SQL_ATTR_PARAMSET_SIZE, AttributeValue(SQLULEN(rows)), 0)) &&
              SQL_SUCCEEDED(SQLGetStmtAttr(mHandle.get(), SQL_ATTR_PARAMSET_SIZE, &kept, 0, nullptr)) &&
              kept == SQLULEN(rows) &&
              SQL_SUCCEEDED(SQLSetStmtAttr(mHandle.get(), SQL_ATTR_PARAM_STATUS_PTR, mRowStatuses.data(), 0));
    SQLSetStmtAttr(mHandle.get(), SQL_ATTR_PARAMSET_SIZE, AttributeValue(1), 0);
}

OdbcStatement::~OdbcStatement() = default;

void OdbcStatement::bindParameter(int parameter, int row) {
    OdbcBuffer& buffer = mBuffers[std::size_t(parameter)];
    // Every direction other than Input binds as SQL_PARAM_OUTPUT.
    const SQLSMALLINT direction =
        mParameters[parameter].direction == DbParamDirection::Input ? SQL_PARAM_INPUT : SQL_PARAM_OUTPUT;
    if (!SQL_SUCCEEDED(buffer.BindParameter(mHandle.get(), SQLUSMALLINT(parameter + 1), direction, row)))
        fail();
}

// Set reports false when a text does not fit: the buffer widens to the text's length, is rebound
// since its memory moved, and takes the value again.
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
    // rows may not exceed the rows the buffers were made with, checked only in debug builds; zero
    // returns no results without executing.
    Q_ASSERT(rows >= 0 && (mBuffers.empty() || rows <= mBuffers.front().rows()));
    if (rows <= 0)
        return {};
    return mArrays ? executeArray(rows) : executeEachRow(rows);
}

std::vector<OdbcStatement::RowResult> OdbcStatement::executeArray(int rows) {
    // Any status still NoStatus after the execute shows a driver that filled none.
    std::fill(mRowStatuses.begin(), mRowStatuses.end(), NoStatus);
    SQLSetStmtAttr(mHandle.get(), SQL_ATTR_PARAMSET_SIZE, AttributeValue(SQLULEN(rows)), 0);
    const SQLRETURN executed = SQLExecute(mHandle.get());
    const bool failed = !SQL_SUCCEEDED(executed) && executed != SQL_NO_DATA;
    // Diagnostics are gathered only for a result with info or an error, and before the cursor
    // close, since any later call on the handle clears them.
    const QList<OdbcCalls::DiagRecord> records = executed == SQL_SUCCESS || executed == SQL_NO_DATA
                                                     ? QList<OdbcCalls::DiagRecord>()
                                                     : DiagRecords(SQL_HANDLE_STMT, mHandle.get());
    SQLFreeStmt(mHandle.get(), SQL_CLOSE);
    SQLSetStmtAttr(mHandle.get(), SQL_ATTR_PARAMSET_SIZE, AttributeValue(1), 0);
    const DbError batchError = ToError(records);
    // Rows the server refused are told row by row; a failure about the server fails the call.
    if (batchError.IsLostSession() || (failed && !batchError.IsRefusal()))
        mConnection.Fail(batchError);

    // When the driver filled every used status they are mapped: SUCCESS, ERROR and UNUSED for
    // three rows give Done, Failed and NotRun. Otherwise a failed array gives Unknown for every
    // row, and a successful one Done.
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
    // A record naming a row from 1 to rows gives that row its own error, and the first such record
    // wins; records for the whole statement stay in batchError.
    for (const OdbcCalls::DiagRecord& record : records)
        if (record.row >= 1 && record.row <= rows &&
            results[std::size_t(record.row - 1)].error.description.isEmpty())
            results[std::size_t(record.row - 1)].error = ToError({record});
    // A failed row with no record of its own takes the batch's error.
    for (RowResult& result : results)
        if (result.status == RowStatus::Failed && result.error.description.isEmpty())
            result.error = batchError;
    return results;
}

// Each row's buffers are bound at that row before its execute. A refused row keeps its error and
// the loop goes on; any other failure binds row 0 again and fails the call.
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
        // SQL_NO_DATA, as from an update that matches no rows, counts as done.
        if (SQL_SUCCEEDED(executed) || executed == SQL_NO_DATA) {
            result.status = RowStatus::Done;
        } else {
            result.status = RowStatus::Failed;
            result.error = Diagnostics(SQL_HANDLE_STMT, mHandle.get());
        }
        SQLFreeStmt(mHandle.get(), SQL_CLOSE);
        if (result.status == RowStatus::Failed && !result.error.IsRefusal()) {
            bindRow(0);
            mConnection.Fail(result.error);
        }
    }
    // Row 0 is bound again so that a later Execute sends row 0's inputs.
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
        // With no result columns nothing is fetched and Execute returns false.
        if (!mColumnBuffers.empty()) {
            const SQLRETURN fetched = SQLFetch(mHandle.get());
            if (!SQL_SUCCEEDED(fetched) && fetched != SQL_NO_DATA)
                fail();
            hasRow = fetched != SQL_NO_DATA;
            if (hasRow)
                readLongTexts();
        }
    }
    // Every indicator is set to null so that Column reads null rather than an earlier row's value.
    if (!hasRow)
        for (OdbcBuffer& buffer : mColumnBuffers)
            *buffer.indicator() = SQL_NULL_DATA;
    closeCursor();
    return hasRow;
}

void OdbcStatement::closeCursor() {
    // Without outputs a plain close suffices; with them, SQLMoreResults is called until
    // SQL_NO_DATA.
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

// The buffers are reserved to the column count so emplace_back never moves one that SQLBindCol
// already holds.
void OdbcStatement::bindColumns() {
    SQLSMALLINT count = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(mHandle.get(), &count)))
        fail();
    mColumnBuffers.clear();
    mColumnNames.clear();
    mColumnBuffers.reserve(std::size_t(count));
    for (SQLUSMALLINT column = 1; column <= SQLUSMALLINT(count); ++column) {
        const std::optional<OdbcCalls::Column> described = DescribeColumn(mHandle.get(), column);
        if (!described)
            fail();
        mColumnNames << described->name;
        const SQLULEN size = described->size;
        // A declared size from 1 to 8000 is used as is: varchar(50) gets 50, while a size of 0 or
        // over 8000 gets 8000 and readLongTexts handles longer texts.
        const int chars = size > 0 && size <= SQLULEN(MostColumnChars) ? int(size) : MostColumnChars;
        OdbcBuffer& buffer = mColumnBuffers.emplace_back(OdbcBuffer::KindOfColumn(described->sqlType), chars);
        if (!SQL_SUCCEEDED(SQLBindCol(mHandle.get(), column, buffer.cType(), buffer.data(),
                                      buffer.elementBytes(), buffer.indicator())))
            fail();
    }
    mColumnsBound = true;
}

void OdbcStatement::readLongTexts() {
    for (std::size_t index = 0; index < mColumnBuffers.size(); ++index) {
        OdbcBuffer& buffer = mColumnBuffers[index];
        // Only a column whose text was cut gives a length; every other one is left as it is.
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

// Meaningful only after Execute; with outputs bound, closeCursor has passed every result by then.
QVariant OdbcStatement::Output(int parameter) const {
    return mBuffers[std::size_t(parameter)].Value();
}

int OdbcStatement::ColumnIndex(const QString& name) const {
    // A linear search ignoring case; with duplicate names the first wins, and before a row was
    // read the list is empty.
    for (qsizetype column = 0; column < mColumnNames.size(); ++column)
        if (mColumnNames[column].compare(name, Qt::CaseInsensitive) == 0)
            return int(column);
    return -1;
}

// column is a 0-based index below the column count, such as ColumnIndex gives when it is not -1.
QVariant OdbcStatement::Column(int column) const {
    return mColumnBuffers[std::size_t(column)].Value();
}

void OdbcStatement::fail() {
    // Diagnostics are read before the close, as any later call on the handle clears them; the
    // close leaves the cursor ready for the next Execute.
    const DbError error = Diagnostics(SQL_HANDLE_STMT, mHandle.get());
    SQLFreeStmt(mHandle.get(), SQL_CLOSE);
    mConnection.Fail(error);
}
