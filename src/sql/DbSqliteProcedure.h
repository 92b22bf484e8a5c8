#pragma once

#include "sql/DbProcedure.h"
#include "sql/SqliteStatement.h"

#include <memory>
#include <vector>

class DbConnection;

// A procedure whose body is stored in zum_procedures(name, body) of the database file:
// statements separated by lines holding only ";;", run in order inside one transaction, with the
// inputs bound as :name (a name that is no input binds null). The first row of the last statement that yields
// a result set gives the outputs by column name (no row: every output is null).
class DbSqliteProcedure : public DbProcedure {
public:
    DbSqliteProcedure(DbConnection& connection, const QString& name, const QList<DbParameter>& parameters);
    ~DbSqliteProcedure() override;
    void Execute(QList<DbParameter>& parameters) override;

private:
    struct Statement {
        std::unique_ptr<SqliteStatement> statement;
        QList<qsizetype> parameterIndexes; // the parameter bound to each ? in order; -1: null
    };
    // The savepoint that makes a body of several statements one change.
    struct Savepoint;

    QString loadBody(const QString& name);
    void prepare(const QString& name, const QString& text, const QList<DbParameter>& parameters);
    // The statement that gives the outputs and the column of each output parameter.
    void resolveOutputs(const QList<DbParameter>& parameters);
    void runStatements(QList<DbParameter>& parameters);
    void takeOutputs(const SqliteStatement::Run* row, QList<DbParameter>& parameters) const;

    DbConnection& mConnection;
    std::vector<Statement> mStatements;
    std::unique_ptr<Savepoint> mSavepoint;
    std::size_t mOutputStatement = 0; // mStatements.size(): no statement yields a result
    std::vector<int> mOutputColumns;  // for each parameter; -1: an input, or no such column
    std::vector<QVariant> mBound;     // each parameter as bound for the running call
};
