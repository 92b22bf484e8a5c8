/*
 * Calls a PostgreSQL function as a procedure: the constructor prepares the SELECT once, and each
 * Execute binds the inputs, runs it, hands at most one row to TakeOutputs and finishes the query.
 */
#include "target/DbPostgresProcedure.h"

#include "target/DbConnection.h"
#include "target/DbValues.h"

#include <QSqlError>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

DbPostgresProcedure::DbPostgresProcedure(DbConnection& connection, const QString& name,
                                         const QList<DbParameter>& parameters)
    : mConnection(connection)
    , mQuery(connection.database()) {
    mQuery.setForwardOnly(true);
    const QString sql = u"SELECT * FROM "_s % CallText(name, parameters, true);
    if (!mQuery.prepare(sql))
        Fail(mConnection, mQuery);
}

void DbPostgresProcedure::Execute(QList<DbParameter>& parameters) {
    int position = 0;
    // Only inputs have placeholders, so inputs at list indexes 0 and 2 bind as 0 and 1.
    for (const DbParameter& parameter : parameters)
        if (parameter.isInput())
            mQuery.bindValue(position++, DbValues::ForBinding(parameter.value, DbBackend::Postgres));
    if (!mQuery.exec())
        Fail(mConnection, mQuery);
    // Without a row, an empty record goes to TakeOutputs.
    const QSqlRecord row = mQuery.next() ? mQuery.record() : QSqlRecord();
    if (mQuery.lastError().isValid())
        Fail(mConnection, mQuery);
    TakeOutputs(row, parameters);
    mQuery.finish();
}
