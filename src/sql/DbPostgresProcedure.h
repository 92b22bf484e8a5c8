#pragma once

#include "sql/DbProcedure.h"
#include "sql/PgStatement.h"

#include <QByteArray>
#include <optional>
#include <vector>

class DbConnection;
class PgPipeline;

// A PostgreSQL function of the procedure's name whose OUT parameters are the outputs:
// "SELECT * FROM name($1, ...)"; a void function's row carries no output and is ignored.
class DbPostgresProcedure : public DbProcedure {
public:
    DbPostgresProcedure(DbConnection& connection, const QString& name, const QList<DbParameter>& parameters);
    void Execute(QList<DbParameter>& parameters) override;
    void Send(const QList<DbParameter>& parameters) override;
    void Receive(QList<DbParameter>& parameters) override;

private:
    // The inputs' texts into mValues.
    void writeInputs(const QList<DbParameter>& parameters);
    void readOutputs(const PgResult& result, QList<DbParameter>& parameters);
    PgPipeline& pipeline();
    // The result column of every parameter (-1: an input, or no such column); found on the first call.
    void resolveColumns(const PgResult& result, const QList<DbParameter>& parameters);

    DbConnection& mConnection;
    PgStatement mStatement;
    bool mHasOutputs;
    // The inputs' texts, kept from call to call so that their memory is reused.
    std::vector<QByteArray> mTexts;
    std::vector<const char*> mValues;
    std::optional<std::vector<int>> mColumns;
};
