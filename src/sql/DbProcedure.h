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
    // A call sent now and read later (pipelined, in the order sent); only where the connection
    // has a pipeline. The default refuses.
    virtual void Send(const QList<DbParameter>& parameters);
    virtual void Receive(QList<DbParameter>& parameters);

protected:
    // The failure of a call sent ahead on a connection without a pipeline.
    [[noreturn]] static void NoPipeline();
    // The outputs from the columns of a result row, by name in any case; null where the row has none.
    static void TakeOutputs(const QSqlRecord& row, QList<DbParameter>& parameters);
    // Ends the query's statement, so that it can run again, and fails with its error.
    [[noreturn]] static void Fail(DbConnection& connection, QSqlQuery& query);
    // "name(?, ?, ...)" with a mark for every parameter, or for the inputs only.
    static QString CallText(const QString& name, const QList<DbParameter>& parameters, bool inputsOnly);
};
