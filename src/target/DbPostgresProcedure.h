#pragma once

#include "target/DbProcedure.h"

#include <QSqlQuery>

class DbConnection;

// A PostgreSQL function of the procedure's name whose OUT parameters are the outputs:
// "SELECT * FROM name(inputs...)"; a void function's row carries no output and is ignored.
class DbPostgresProcedure : public DbProcedure {
public:
    DbPostgresProcedure(DbConnection& connection, const QString& name, const QList<DbParameter>& parameters);
    void Execute(QList<DbParameter>& parameters) override;

private:
    DbConnection& mConnection;
    QSqlQuery mQuery;
};
