#pragma once

#include "sql/DbProcedure.h"

#include <memory>
#include <optional>
#include <vector>

class DbConnection;
class OdbcStatement;

// "{call name(?, ...)}" over ODBC. Drivers such as SQL Server's bind the outputs; psqlODBC turns the
// call into SELECT * FROM name(...), returns the outputs as a result row and fails on a bound
// output that comes back null, so there only the inputs are bound and the row is read by name.
class DbOdbcProcedure : public DbProcedure {
public:
    enum class Outputs {
        Auto,      // ResultRow when the server is PostgreSQL, else Bound
        Bound,     // every parameter bound, outputs as output parameters
        ResultRow, // only inputs bound, outputs from the returned row
    };

    DbOdbcProcedure(DbConnection& connection, const QString& name, const QList<DbParameter>& parameters,
                    Outputs outputs);
    ~DbOdbcProcedure() override;
    void Execute(QList<DbParameter>& parameters) override;

private:
    // The result column of every parameter (-1: none); found once a row was read.
    void resolveColumns(const QList<DbParameter>& parameters);

    bool mBoundOutputs;
    bool mHasOutputs;
    // The statement's parameter of every procedure parameter (-1: not bound).
    std::vector<int> mPositions;
    std::unique_ptr<OdbcStatement> mStatement;
    std::optional<std::vector<int>> mColumns;
};
