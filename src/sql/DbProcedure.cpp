/*
 * Holds the parts shared by procedure calls: a default Send and Receive that fail through
 * NoPipeline, the call text, outputs taken from a result row, and a failed query reported after it
 * is ended.
 */
#include "sql/DbProcedure.h"

#include "sql/DbConnection.h"
#include "sql/DbError.h"
#include "util/CodedError.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

using namespace Qt::StringLiterals;

void DbProcedure::Send(const QList<DbParameter>&) {
    NoPipeline();
}

void DbProcedure::Receive(QList<DbParameter>&) {
    NoPipeline();
}

void DbProcedure::NoPipeline() {
    throw CodedError(DbError::GenericNumber, u"This connection cannot send calls ahead of their answers"_s);
}

void DbProcedure::TakeOutputs(const QSqlRecord& row, QList<DbParameter>& parameters) {
    for (DbParameter& parameter : parameters) {
        if (parameter.isInput())
            continue;
        const int column = row.indexOf(parameter.name); // QSqlRecord matches names in any case
        // A missing column leaves the output null instead of failing.
        parameter.value = column < 0 ? QVariant() : row.value(column);
    }
}

QString DbProcedure::CallText(const QString& name, const QList<DbParameter>& parameters, bool inputsOnly) {
    QStringList marks;
    for (const DbParameter& parameter : parameters)
        if (!inputsOnly || parameter.isInput())
            marks.append(u"?"_s);
    // Procedure p with (in, out) gives "p(?, ?)", or "p(?)" with inputsOnly.
    return name % u'(' % marks.join(u", "_s) % u')';
}

void DbProcedure::Fail(DbConnection& connection, QSqlQuery& query) {
    const QSqlError error = query.lastError();
    query.finish();
    connection.Fail(error);
}
