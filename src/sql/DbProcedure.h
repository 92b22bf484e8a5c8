#pragma once

#include "sql/DbParameter.h"

#include <QList>

class DbConnection;
class QSqlQuery;
class QSqlRecord;

// One backend's way to call a stored procedure: prepared when made, executed many times.
class DbProcedure {
public:
    virtual ~DbProcedure() = default;

    // Runs the procedure with the inputs' values and leaves what came back in the outputs' values.
    // Throws CodedError.
    virtual void Execute(QList<DbParameter>& parameters) = 0;

protected:
    // The outputs from the columns of a result row, by name in any case; null where the row has none.
    static void TakeOutputs(const QSqlRecord& row, QList<DbParameter>& parameters);
    // Ends the query's statement, so that it can run again, and fails with its error.
    [[noreturn]] static void Fail(DbConnection& connection, QSqlQuery& query);
    // "name(?, ?, ...)" with a mark for every parameter, or for the inputs only.
    static QString CallText(const QString& name, const QList<DbParameter>& parameters, bool inputsOnly);
};
