#pragma once

#include "sql/DbProcedure.h"

#include <QSqlQuery>
#include <vector>

class DbConnection;

// A procedure whose body is stored in zum_procedures(name, body) of the database file:
// statements separated by lines holding only ";;", run in order inside one transaction, with the
// inputs bound as :name (a name that is no input binds null). The first row of the last statement that yields
// a result set gives the outputs by column name (no row: every output is null).
class DbSqliteProcedure : public DbProcedure {
public:
    DbSqliteProcedure(DbConnection& connection, const QString& name, const QList<DbParameter>& parameters);
    void Execute(QList<DbParameter>& parameters) override;

private:
    struct Statement {
        QSqlQuery query;
        QList<qsizetype> parameterIndexes; // the parameter bound to each ? in order; -1: null
    };

    QString loadBody(const QString& name);
    void prepare(const QString& name, const QString& text, const QList<DbParameter>& parameters);
    void runStatements(const QList<DbParameter>& parameters, QSqlRecord& outputRow);

    DbConnection& mConnection;
    std::vector<Statement> mStatements;
};
