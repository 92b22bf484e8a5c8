#pragma once

#include "sql/DbError.h"
#include "sql/DbParameter.h"
#include "sql/OdbcCalls.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

class DbConnection;
class OdbcBuffer;

// A statement prepared once on the ODBC connection handle of a QtSql ODBC connection, its
// parameters and result columns bound once onto kept buffers. QtSql's ODBC driver describes every
// result column and rebuilds its record on every execute and converts dates through the local
// time zone, about 80 ODBC calls for the three statements of a value; here an execute is
// SQLExecute, SQLFetch when the row is wanted, and closing the cursor.
// Parameters are ? marks in order. Failures go through the connection's error list.
// A statement made for several rows runs them with ExecuteRows: as one array of parameter sets
// (SQL_ATTR_PARAMSET_SIZE) where the driver takes arrays, else one execute a row.
class OdbcStatement {
public:
    struct Parameter {
        DbParamType type = DbParamType::Int32;
        DbParamDirection direction = DbParamDirection::Input;
        int size = 0; // a text's most characters; 0: grows with the values
    };

    enum class RowStatus {
        Done,
        Failed,
        NotRun,  // the driver stopped before the row
        Unknown, // the driver cannot tell the row's outcome in a failed array
    };
    struct RowResult {
        RowStatus status = RowStatus::NotRun;
        DbError error; // of a failed row: its own where the driver tells, else the batch's
    };

    // `rows`: the most rows of inputs one ExecuteRows takes. Throws CodedError.
    OdbcStatement(DbConnection& connection, const QString& sql, const QList<Parameter>& parameters,
                  int rows = 1);
    ~OdbcStatement();
    OdbcStatement(const OdbcStatement&) = delete;
    OdbcStatement& operator=(const OdbcStatement&) = delete;

    // An input's value for the next Execute: qint32, double, OleDate, QString (as DbValues::TryAsType
    // gives them) or null.
    void setValue(int parameter, const QVariant& value) { setValue(0, parameter, value); }
    void setValue(int row, int parameter, const QVariant& value);
    // Runs the statement; with `readRow`, reads the first row of its result. True when a row was
    // read. Throws CodedError.
    bool Execute(bool readRow);

    // Runs the statement for rows 0..rows-1 of the inputs; results are not read. A row's failure
    // is in its result and leaves the others; a lost session throws CodedError.
    std::vector<RowResult> ExecuteRows(int rows);
    // Whether ExecuteRows sends its rows as one array of parameter sets.
    bool UsesParameterArrays() const { return mArrays; }

    // After Execute: an output parameter's value (an invalid QVariant for null).
    QVariant Output(int parameter) const;
    // The result column of that name in any case, or -1; known once a row was read.
    int ColumnIndex(const QString& name) const;
    // The row's value in the column: qint32, qint64, double, OleDate or QString, or invalid for null.
    QVariant Column(int column) const;

private:
    void bindParameter(int parameter, int row = 0);
    void useArrays(int rows);
    std::vector<RowResult> executeArray(int rows);
    std::vector<RowResult> executeEachRow(int rows);
    void bindColumns();
    void readLongTexts();
    void closeCursor();
    // Fails with the statement's diagnostics, the cursor closed for the next Execute.
    [[noreturn]] void fail();

    DbConnection& mConnection;
    OdbcCalls::StatementHandle mHandle;
    QList<Parameter> mParameters;
    std::vector<OdbcBuffer> mBuffers; // one per parameter
    std::vector<OdbcBuffer> mColumnBuffers;
    QStringList mColumnNames;
    bool mColumnsBound = false;
    bool mBoundOutputs = false;
    bool mArrays = false;
    std::vector<unsigned short> mRowStatuses; // SQL_ATTR_PARAM_STATUS_PTR
};
