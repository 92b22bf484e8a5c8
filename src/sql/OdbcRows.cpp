/*
 * Reads a whole query result over ODBC into a DbRecordset. Run prepares the statement on first
 * use, binds the values onto kept parameter buffers and executes. On the first execute it
 * describes the result columns and binds them. Rows then come in blocks sized from the bound
 * columns' bytes, while columns from mFirstUnbound on are read one row a fetch with SQLGetData.
 * When a fetched text overflows its room, the column grows or becomes unbound and the query is
 * executed again from the start; any failure drops all state so the next Run prepares again.
 */
#include "sql/OdbcRows.h"

#include "sql/DbConnection.h"
#include "sql/DbRecordset.h"
#include "sql/DbValues.h"

#include <QDateTime>
#include <algorithm>
#include <sql.h>
#include <sqlext.h>

using namespace Qt::StringLiterals;
using namespace OdbcCalls;

namespace {

// Text parameters, and result texts of no declared size or a large one, start with this room.
constexpr int FirstTextChars = 255;
// Result texts declared up to this size are bound at their size.
constexpr int MostDeclaredChars = 1024;
// A text longer than this is not bound but read with SQLGetData.
constexpr qsizetype MostBoundChars = 65536;
// The piece an unbound text (characters) or binary value (bytes) is read in.
constexpr int UnboundPiece = 4096;
// The memory a block of fetched rows may take, and the most rows a block holds.
constexpr std::size_t BlockBytes = 256 * 1024;
constexpr std::size_t MostRowsPerFetch = 256;

// The buffer kind a parameter binds as, paired with the value handed to Set.
struct BoundValue {
    OdbcBuffer::Kind kind;
    QVariant value; // as OdbcBuffer::Set takes it; invalid for null
};

// A value as QtSql's ODBC driver binds it, a date-time as its wall clock reads; nullopt for the
// types left to QtSql.
std::optional<BoundValue> boundValue(const QVariant& value) {
    using Kind = OdbcBuffer::Kind;
    // An invalid QVariant binds as a null text, so Binds accepts a null of unknown type.
    if (!value.isValid())
        return BoundValue{Kind::Text, {}};
    const QMetaType type = value.metaType();
    // Both date types go through DbValues::ToDate; a value it cannot convert binds as a null
    // timestamp.
    if (type == QMetaType::fromType<OleDate>() || type == QMetaType::fromType<QDateTime>()) {
        const std::optional<OleDate> date = DbValues::ToDate(value, {});
        return BoundValue{Kind::Timestamp, date ? QVariant::fromValue(*date) : QVariant()};
    }
    switch (type.id()) {
    case QMetaType::Int:
        return BoundValue{Kind::Int32, value};
    case QMetaType::LongLong:
        return BoundValue{Kind::Int64, value};
    case QMetaType::Double:
        return BoundValue{Kind::Double, value};
    case QMetaType::QString: // a null text binds as null there
        // Only a null QString binds as null; an empty non-null text keeps its value.
        return BoundValue{Kind::Text, value.toString().isNull() ? QVariant() : value};
    // Any other type, a bool or a QByteArray for instance, makes Binds false for the whole list.
    default:
        return std::nullopt;
    }
}

// Only these types are asked for SQL_DESC_UNSIGNED; every other type is taken as signed.
bool mayBeUnsigned(SQLSMALLINT sqlType) {
    return sqlType == SQL_SMALLINT || sqlType == SQL_INTEGER || sqlType == SQL_BIT || sqlType == SQL_BIGINT;
}

} // namespace

OdbcRows::OdbcRows(DbConnection& connection, QString sql)
    : mConnection(connection)
    , mSql(std::move(sql)) {}

OdbcRows::~OdbcRows() = default;

// An empty list gives true, as all_of over no elements is true.
bool OdbcRows::Binds(const QVariantList& values) {
    return std::ranges::all_of(values, [](const QVariant& value) { return boundValue(value).has_value(); });
}

// With no values the OdbcRows lives for this call only; with values the connection hands out the
// one kept for this sql text.
DbRecordset OdbcRows::Read(DbConnection& connection, const QString& sql, const QVariantList& values) {
    if (values.isEmpty())
        return OdbcRows(connection, sql).Run(values);
    return connection.KeptOdbcRows(sql).Run(values);
}

DbRecordset OdbcRows::Run(const QVariantList& values) {
    // The handle is empty at first and after drop, so a run after a failure prepares again here.
    if (!mHandle)
        prepare();
    bindValues(values);
    QList<QVariantList> rows;
    for (;;) {
        const SQLRETURN executed = SQLExecute(mHandle.get());
        // SQL_NO_DATA, as from a statement that touches no rows, is not a failure.
        if (!SQL_SUCCEEDED(executed) && executed != SQL_NO_DATA)
            fail();
        // Columns are described only on a statement's first run; later runs reuse the names and
        // bindings.
        if (!mDescribed)
            describeColumns();
        // A statement with no result columns ends at once with an empty recordset.
        if (mColumns.empty() || fetchRows(rows))
            break;
        // A text was longer than its column's room, which now has more: read the rows again.
        rows.clear();
        // The cursor must be closed before the same statement executes again.
        SQLFreeStmt(mHandle.get(), SQL_CLOSE);
        bindColumns();
    }
    SQLFreeStmt(mHandle.get(), SQL_CLOSE);
    return DbRecordset(mNames, std::move(rows));
}

void OdbcRows::prepare() {
    mHandle = AllocateStatement(mConnection);
    if (!SQL_SUCCEEDED(Prepare(mHandle.get(), mSql)))
        fail();
}

// A change in the value count resets every parameter binding. A slot is rebound only when it is
// new, when a non-null value needs another kind, or when a text outgrows it. A null leaves the
// buffer's kind as it is.
void OdbcRows::bindValues(const QVariantList& values) {
    if (values.size() != qsizetype(mParameters.size())) {
        SQLFreeStmt(mHandle.get(), SQL_RESET_PARAMS);
        mParameters.clear();
        mParameters.reserve(std::size_t(values.size()));
    }
    for (int index = 0; index < int(values.size()); ++index) {
        // This relies on the values having passed Binds; for any other type value() throws
        // std::bad_optional_access.
        const BoundValue bound = boundValue(values[index]).value();
        bool rebind = false;
        if (index >= int(mParameters.size())) {
            mParameters.emplace_back(bound.kind, FirstTextChars);
            rebind = true;
        } else if (bound.value.isValid() && mParameters[std::size_t(index)].kind() != bound.kind) {
            // A new buffer has new memory, so the earlier binding's pointers no longer apply and
            // the slot is rebound.
            mParameters[std::size_t(index)] = OdbcBuffer(bound.kind, FirstTextChars);
            rebind = true;
        }
        OdbcBuffer& buffer = mParameters[std::size_t(index)];
        if (!buffer.Set(0, bound.value)) { // a longer text than any before it
            // The widened buffer has moved, hence the rebind after the second Set.
            buffer.Widen(int(bound.value.toString().size()));
            buffer.Set(0, bound.value);
            rebind = true;
        }
        if (rebind)
            bindParameter(index);
    }
}

void OdbcRows::bindParameter(int parameter) {
    // ODBC numbers parameters from 1.
    if (!SQL_SUCCEEDED(mParameters[std::size_t(parameter)].BindParameter(
            mHandle.get(), SQLUSMALLINT(parameter + 1), SQL_PARAM_INPUT)))
        fail();
}

// mFirstUnbound starts at the column count, all bound; the first binary column lowers it, so that
// column and every later one are read with SQLGetData. A declared size from 1 to 1024 is the room:
// varchar(50) gets 50, while varchar(4000) or a size of 0 gets 255 and grows on overflow.
void OdbcRows::describeColumns() {
    SQLSMALLINT count = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(mHandle.get(), &count)))
        fail();
    mNames.clear();
    mColumns.clear();
    mColumns.reserve(std::size_t(count));
    mFirstUnbound = std::size_t(count);
    for (SQLUSMALLINT column = 1; column <= SQLUSMALLINT(count); ++column) {
        const std::optional<OdbcCalls::Column> described = DescribeColumn(mHandle.get(), column);
        if (!described)
            fail();
        mNames << described->name;
        const SQLSMALLINT sqlType = described->sqlType;
        const SQLULEN size = described->size;
        SQLLEN isUnsigned = SQL_FALSE;
        if (mayBeUnsigned(sqlType))
            SQLColAttributeW(mHandle.get(), column, SQL_DESC_UNSIGNED, nullptr, 0, nullptr, &isUnsigned);
        const auto kind = OdbcResultColumn::KindOf(sqlType, isUnsigned != SQL_FALSE);
        const int room = size > 0 && size <= SQLULEN(MostDeclaredChars) ? int(size) : FirstTextChars;
        mColumns.emplace_back(kind, kind == OdbcResultColumn::Kind::Binary ? UnboundPiece : room);
        if (kind == OdbcResultColumn::Kind::Binary)
            mFirstUnbound = std::min(mFirstUnbound, std::size_t(column - 1));
    }
    mDescribed = true;
    bindColumns();
}

void OdbcRows::bindColumns() {
    SQLHSTMT statement = mHandle.get();
    // Earlier bindings are dropped, as this also runs after a column was widened.
    SQLFreeStmt(statement, SQL_UNBIND);
    std::size_t rowBytes = 0;
    for (std::size_t index = 0; index < mFirstUnbound; ++index)
        rowBytes += std::size_t(mColumns[index].elementBytes()) + sizeof(SQLLEN);
    // Each bound column costs its element bytes plus one SQLLEN indicator a row. A row of 1000
    // bytes gives 262144 / 1000 = 262, clamped to 256 rows; a row of 4000 bytes gives 65. Any
    // unbound column forces 1, since SQLGetData reads one row a fetch.
    const std::size_t wanted =
        mFirstUnbound < mColumns.size()
            ? 1
            : std::clamp<std::size_t>(BlockBytes / std::max<std::size_t>(rowBytes, 1), 1, MostRowsPerFetch);
    // A driver without blocks of rows refuses the size or keeps 1.
    SQLULEN kept = 0;
    // Blocks are used only when the driver takes the size, reads it back unchanged and takes
    // mFetched as the rows-fetched pointer.
    mRowsPerFetch =
        wanted > 1 &&
                SQL_SUCCEEDED(
                    SQLSetStmtAttr(statement, SQL_ATTR_ROW_ARRAY_SIZE, AttributeValue(wanted), 0)) &&
                SQL_SUCCEEDED(SQLGetStmtAttr(statement, SQL_ATTR_ROW_ARRAY_SIZE, &kept, 0, nullptr)) &&
                kept == wanted &&
                SQL_SUCCEEDED(SQLSetStmtAttr(statement, SQL_ATTR_ROWS_FETCHED_PTR, &mFetched, 0))
            ? int(wanted)
            : 1;
    // Puts the size back to 1 in case the driver took the larger size before a later check failed.
    if (mRowsPerFetch == 1)
        SQLSetStmtAttr(statement, SQL_ATTR_ROW_ARRAY_SIZE, AttributeValue(1), 0);
    for (std::size_t index = 0; index < mColumns.size(); ++index) {
        OdbcResultColumn& column = mColumns[index];
        if (index >= mFirstUnbound) {
            // Unbound columns get one row of at least 4096 for SQLGetData pieces and no
            // SQLBindCol.
            column.Resize(1, std::max(column.room(), UnboundPiece));
            continue;
        }
        // Resize gives new memory, so every bound column is bound again with its new pointers.
        column.Resize(mRowsPerFetch, column.room());
        if (!SQL_SUCCEEDED(SQLBindCol(statement, SQLUSMALLINT(index + 1), column.cType(), column.data(),
                                      column.elementBytes(), column.indicator())))
            fail();
    }
}

// Returns true at SQL_NO_DATA with every row appended, and false as soon as a block holds an
// overflowing text.
bool OdbcRows::fetchRows(QList<QVariantList>& rows) {
    SQLHSTMT statement = mHandle.get();
    for (;;) {
        mFetched = 0;
        const SQLRETURN fetched = SQLFetchScroll(statement, SQL_FETCH_NEXT, 0);
        if (fetched == SQL_NO_DATA)
            return true;
        if (!SQL_SUCCEEDED(fetched))
            fail();
        // A driver that took the size yet fetched without saying how many rows fetched one.
        const int count = mRowsPerFetch > 1 ? int(std::max<SQLULEN>(mFetched, 1)) : 1;
        // The block is checked before any of its values is read; Run then drops every row gathered
        // so far and executes again.
        if (widenForOverflow(count))
            return false;
        for (int row = 0; row < count; ++row) {
            QVariantList values;
            values.reserve(qsizetype(mColumns.size()));
            for (std::size_t index = 0; index < mColumns.size(); ++index) {
                if (index < mFirstUnbound) {
                    values.append(mColumns[index].Value(row));
                    continue;
                }
                std::optional<QVariant> value = mColumns[index].Get(statement, SQLUSMALLINT(index + 1));
                if (!value)
                    fail();
                values.append(std::move(*value));
            }
            rows.append(std::move(values));
        }
    }
}

// For each bound column the largest overflow over the block's rows is taken, or -1 when any row
// cannot tell. Overflows of 300 and 900 resize the column to 900. An unknown need, or one above
// 65536, makes this and every later column unbound and ends the scan. The single row given here is
// replaced by bindColumns, which keeps the new room.
bool OdbcRows::widenForOverflow(int rows) {
    bool widened = false;
    for (std::size_t index = 0; index < mFirstUnbound; ++index) {
        OdbcResultColumn& column = mColumns[index];
        qsizetype needed = 0; // -1: unknown
        for (int row = 0; row < rows; ++row)
            if (const std::optional<qsizetype> overflow = column.Overflow(row))
                needed = *overflow < 0 || needed < 0 ? -1 : std::max(needed, *overflow);
        if (needed == 0)
            continue;
        widened = true;
        if (needed < 0 || needed > MostBoundChars) {
            mFirstUnbound = index;
            break;
        }
        column.Resize(1, int(needed));
    }
    return widened;
}

// Back to the unprepared state: the next Run prepares, binds and describes from scratch, and
// describeColumns sets mFirstUnbound again.
void OdbcRows::drop() {
    mHandle.reset();
    mParameters.clear();
    mNames.clear();
    mColumns.clear();
    mDescribed = false;
    mFirstUnbound = 0;
    mRowsPerFetch = 1;
}

void OdbcRows::fail() {
    // Diagnostics are read while the handle still exists, since drop releases it.
    const DbError error = Diagnostics(SQL_HANDLE_STMT, mHandle.get());
    drop();
    mConnection.Fail(error);
}
