/*
 * Calls a stored procedure through one ODBC statement that is prepared here and reused on every
 * Execute. The constructor picks how outputs come back and records where each procedure parameter
 * sits among the statement's bound parameters. Execute writes the inputs into those positions and
 * runs the statement. It fills each output from its bound slot, or from the column of the returned
 * row found by name on the first call that gave a row.
 */
#include "sql/DbOdbcProcedure.h"

#include "sql/DbConnection.h"
#include "sql/DbValues.h"
#include "sql/OdbcStatement.h"

#include <QSqlDriver>

using namespace Qt::StringLiterals;

DbOdbcProcedure::DbOdbcProcedure(DbConnection& connection, const QString& name,
                                 const QList<DbParameter>& parameters, Outputs outputs) {
    // Only PostgreSQL gets ResultRow; any other server gets Bound.
    if (outputs == Outputs::Auto)
        outputs = connection.database().driver()->dbmsType() == QSqlDriver::PostgreSQL ? Outputs::ResultRow
                                                                                       : Outputs::Bound;
    mBoundOutputs = outputs == Outputs::Bound;
    mHasOutputs = std::any_of(parameters.cbegin(), parameters.cend(),
                              [](const DbParameter& parameter) { return !parameter.isInput(); });
    QList<OdbcStatement::Parameter> bound;
    for (const DbParameter& parameter : parameters) {
        const bool binds = parameter.isInput() || mBoundOutputs;
        // mPositions stays aligned with the procedure's parameter list while bound positions are
        // dense: (in, out, in) gives 0, 1, 2 when bound and 0, -1, 1 with ResultRow.
        mPositions.push_back(binds ? int(bound.size()) : -1);
        if (binds)
            bound.append({parameter.type, parameter.direction, parameter.size});
    }
    // The marks must match the bound list one for one, so outputs get no mark when they are not
    // bound.
    const QString call = CallText(name, parameters, !mBoundOutputs);
    mStatement = std::make_unique<OdbcStatement>(connection, u"{call "_s % call % u"}"_s, bound);
}

DbOdbcProcedure::~DbOdbcProcedure() = default;

void DbOdbcProcedure::Execute(QList<DbParameter>& parameters) {
    for (qsizetype index = 0; index < parameters.size(); ++index)
        if (parameters[index].isInput())
            mStatement->setValue(mPositions[std::size_t(index)], parameters[index].value);
    // The statement is told whether there are outputs to read; hasRow says whether a row came
    // back.
    const bool hasRow = mStatement->Execute(mHasOutputs);
    // Columns are resolved once, on the first call that returned a row; mColumns is dereferenced
    // below only when hasRow, so it is set by then.
    if (hasRow && !mColumns)
        resolveColumns(parameters);
    for (qsizetype index = 0; index < parameters.size(); ++index) {
        DbParameter& parameter = parameters[index];
        if (parameter.isInput())
            continue;
        if (mBoundOutputs)
            parameter.value = mStatement->Output(mPositions[std::size_t(index)]);
        // A driver that also answers with a row may have left a bound output unset there.
        if (hasRow && DbValues::IsNull(parameter.value) && (*mColumns)[std::size_t(index)] >= 0)
            parameter.value = mStatement->Column((*mColumns)[std::size_t(index)]);
    }
}

void DbOdbcProcedure::resolveColumns(const QList<DbParameter>& parameters) {
    std::vector<int> columns;
    for (const DbParameter& parameter : parameters)
        columns.push_back(parameter.isInput() ? -1 : mStatement->ColumnIndex(parameter.name));
    mColumns = std::move(columns);
}
