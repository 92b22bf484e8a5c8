#include "sql/DbOdbcProcedure.h"

#include "sql/DbConnection.h"
#include "sql/DbValues.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace {

constexpr int DefaultTextBuffer = 4000;

// QODBC sizes an output buffer by the bound value and leaves a number that started null marked null,
// so outputs start as non-null values of their type and texts as blanks of their full size.
QVariant outputBuffer(const DbParameter& parameter) {
    switch (parameter.type) {
    case DbParamType::Int32:
        return QVariant::fromValue(qint32(0));
    case DbParamType::Double:
        return 0.0;
    case DbParamType::DateTime:
        return QVariant(QMetaType::fromType<QDateTime>());
    case DbParamType::WText:
    case DbParamType::Text:
        break;
    }
    return QString(parameter.size > 0 ? parameter.size + 1 : DefaultTextBuffer, u' ');
}

} // namespace

DbOdbcProcedure::DbOdbcProcedure(DbConnection& connection, const QString& name,
                                 const QList<DbParameter>& parameters, Outputs outputs)
    : mConnection(connection)
    , mQuery(connection.database()) {
    if (outputs == Outputs::Auto)
        outputs = connection.database().driver()->dbmsType() == QSqlDriver::PostgreSQL ? Outputs::ResultRow
                                                                                       : Outputs::Bound;
    mBoundOutputs = outputs == Outputs::Bound;
    mQuery.setForwardOnly(true);
    const QString call = CallText(name, parameters, !mBoundOutputs);
    if (!mQuery.prepare(u"{call "_s % call % u"}"_s))
        Fail(mConnection, mQuery);
}

void DbOdbcProcedure::bind(const QList<DbParameter>& parameters) {
    int position = 0;
    for (const DbParameter& parameter : parameters) {
        if (parameter.isInput())
            mQuery.bindValue(position++, DbValues::ForBinding(parameter.value, DbBackend::Odbc));
        else if (mBoundOutputs)
            mQuery.bindValue(position++, outputBuffer(parameter), QSql::Out);
    }
}

void DbOdbcProcedure::Execute(QList<DbParameter>& parameters) {
    bind(parameters);
    if (!mQuery.exec())
        Fail(mConnection, mQuery);
    if (mBoundOutputs) {
        int position = 0;
        for (DbParameter& parameter : parameters) {
            if (!parameter.isInput())
                parameter.value = mQuery.boundValue(position);
            ++position;
        }
    }
    QSqlRecord row;
    if (mQuery.isSelect() && mQuery.next())
        row = mQuery.record();
    if (mQuery.lastError().isValid())
        Fail(mConnection, mQuery);
    if (!mBoundOutputs) {
        TakeOutputs(row, parameters);
    } else {
        // A driver that also answers with a row may have left an output unset there.
        for (DbParameter& parameter : parameters)
            if (!parameter.isInput() && DbValues::IsNull(parameter.value) && row.indexOf(parameter.name) >= 0)
                parameter.value = row.value(parameter.name);
    }
    mQuery.finish();
}
