#pragma once

#include "sql/DbProcedure.h"

#include <QSqlQuery>

class DbConnection;

// "{call name(?, ...)}" over ODBC. Drivers such as SQL Server's bind the outputs; psqlODBC turns the
// call into SELECT * FROM name(...), returns the outputs as a result row and fails on a bound
// output that comes back null, so there only the inputs are bound and the row is read by name.
class DbOdbcProcedure : public DbProcedure {
public:
    enum class Outputs {
        Auto,      // ResultRow when the server is PostgreSQL, else Bound
        Bound,     // every parameter bound, outputs as QSql::Out
        ResultRow, // only inputs bound, outputs from the returned row
    };

    DbOdbcProcedure(DbConnection& connection, const QString& name, const QList<DbParameter>& parameters,
                    Outputs outputs);
    void Execute(QList<DbParameter>& parameters) override;

private:
    void bind(const QList<DbParameter>& parameters);

    DbConnection& mConnection;
    bool mBoundOutputs;
    QSqlQuery mQuery;
};
