#pragma once

#include "sql/OdbcBuffer.h"
#include "sql/OdbcCalls.h"
#include "sql/OdbcResultColumn.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

class DbConnection;
class DbRecordset;

// A query read whole on the ODBC handle of a QtSql ODBC connection, for DbRecordset. QtSql's ODBC
// driver describes every result column again on every execute and reads each value with a call
// of its own; here the statement is prepared once, its parameters bound once onto kept buffers,
// its columns described and bound once, and rows come in blocks where the driver takes them.
// Values and column names come out as QtSql's driver gives them (see OdbcResultColumn).
class OdbcRows {
public:
    OdbcRows(DbConnection& connection, QString sql);
    ~OdbcRows();
    OdbcRows(const OdbcRows&) = delete;
    OdbcRows& operator=(const OdbcRows&) = delete;

    // Whether every value is of a type bound here (int, qlonglong, double, QString, a date-time,
    // null); the others are left to QtSql.
    static bool Binds(const QVariantList& values);
    // Runs sql with the values bound to its ? marks in order. A query with values stays prepared
    // on the connection for the next call with the same text, as DbConnection::RunKept keeps them.
    // Throws CodedError.
    static DbRecordset Read(DbConnection& connection, const QString& sql, const QVariantList& values);

    // Runs the query with these values. Throws CodedError; a failure drops the prepared
    // statement and the next run prepares it again.
    DbRecordset Run(const QVariantList& values);
    // The rows one fetch brings, known once a run has bound the columns.
    int RowsPerFetch() const { return mRowsPerFetch; }

private:
    void prepare();
    void bindValues(const QVariantList& values);
    void bindParameter(int parameter);
    void describeColumns();
    void bindColumns();
    // False when a text did not fit its column: the column has more room and the query runs again.
    bool fetchRows(QList<QVariantList>& rows);
    bool widenForOverflow(int rows);
    void drop();
    [[noreturn]] void fail();

    DbConnection& mConnection;
    QString mSql;
    OdbcCalls::StatementHandle mHandle;
    std::vector<OdbcBuffer> mParameters;
    QStringList mNames;
    std::vector<OdbcResultColumn> mColumns;
    bool mDescribed = false;
    // Columns from this one on are read with SQLGetData, one row a fetch: their length is unknown
    // or too large to bind, and drivers read unbound columns only after the bound ones.
    std::size_t mFirstUnbound = 0;
    int mRowsPerFetch = 1;
    SQLULEN mFetched = 0; // SQL_ATTR_ROWS_FETCHED_PTR
};
