/*
 * Calls a PostgreSQL function through a PgStatement prepared once, with one $n mark per input.
 * Each call first turns the inputs into text held in buffers kept per input. Execute then runs the
 * statement directly or through the connection's pipeline, while Send and Receive split one call
 * across the pipeline and need it to exist. Outputs are read from the result's first row by column
 * name, with the name-to-column map built from the first result and reused afterwards.
 */
#include "sql/DbPostgresProcedure.h"

#include "sql/DbConnection.h"
#include "sql/DbValues.h"
#include "sql/PgPipeline.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// The marks are numbered over inputs only: (in, out, in) of function f gives "SELECT * FROM f($1,
// $2)".
QString callText(const QString& name, const QList<DbParameter>& parameters) {
    QStringList marks;
    for (const DbParameter& parameter : parameters)
        if (parameter.isInput())
            marks.append(u'$' % QString::number(marks.size() + 1));
    return u"SELECT * FROM "_s % name % u'(' % marks.join(u", "_s) % u')';
}

int inputCount(const QList<DbParameter>& parameters) {
    return int(std::count_if(parameters.cbegin(), parameters.cend(),
                             [](const DbParameter& parameter) { return parameter.isInput(); }));
}

} // namespace

DbPostgresProcedure::DbPostgresProcedure(DbConnection& connection, const QString& name,
                                         const QList<DbParameter>& parameters)
    : mConnection(connection)
    , mStatement(connection, callText(name, parameters), inputCount(parameters))
    , mHasOutputs(inputCount(parameters) < parameters.size())
    , mTexts(std::size_t(inputCount(parameters)))
    , mValues(mTexts.size()) {}

void DbPostgresProcedure::Execute(QList<DbParameter>& parameters) {
    writeInputs(parameters);
    PgPipeline* pipeline = mConnection.Pipeline();
    // With a pipeline and no outputs, the call is only queued and this method returns without
    // waiting for its answer.
    if (pipeline && !mHasOutputs) {
        pipeline->Send(mStatement, mValues, false); // a write: its answer is only checked
        return;
    }
    // With outputs the answer is needed now: it is sent and received at once through the pipeline,
    // or the statement runs directly without one.
    if (pipeline)
        pipeline->Send(mStatement, mValues, true);
    readOutputs(pipeline ? pipeline->Receive() : mStatement.Execute(mValues), parameters);
}

void DbPostgresProcedure::Send(const QList<DbParameter>& parameters) {
    writeInputs(parameters);
    pipeline().Send(mStatement, mValues, true);
}

void DbPostgresProcedure::Receive(QList<DbParameter>& parameters) {
    readOutputs(pipeline().Receive(), parameters);
}

PgPipeline& DbPostgresProcedure::pipeline() {
    PgPipeline* pipeline = mConnection.Pipeline();
    // NoPipeline never returns, so the dereference below is reached only with a pipeline.
    if (!pipeline)
        NoPipeline();
    return *pipeline;
}

void DbPostgresProcedure::writeInputs(const QList<DbParameter>& parameters) {
    std::size_t input = 0;
    for (const DbParameter& parameter : parameters) {
        if (!parameter.isInput())
            continue;
        QByteArray& text = mTexts[input];
        // mValues[i] feeds mark $(i+1); a null pointer passes SQL NULL when WritePostgresText
        // yields no text, else it points into mTexts[i], which must stay untouched until the
        // statement is sent.
        mValues[input++] = DbValues::WritePostgresText(parameter.value, text) ? text.constData() : nullptr;
    }
}

void DbPostgresProcedure::readOutputs(const PgResult& result, QList<DbParameter>& parameters) {
    if (!mColumns)
        resolveColumns(result, parameters);
    // Only row 0 is read; an output is null when its column is missing, there is no row, or that
    // field is null.
    const bool hasRow = result.rowCount() > 0;
    for (qsizetype index = 0; index < parameters.size(); ++index) {
        DbParameter& parameter = parameters[index];
        if (parameter.isInput())
            continue;
        const int column = (*mColumns)[index];
        parameter.value = column < 0 || !hasRow || result.isNull(0, column)
                              ? QVariant()
                              : DbValues::FromPostgresText(result.bytes(0, column), parameter.type);
    }
}

void DbPostgresProcedure::resolveColumns(const PgResult& result, const QList<DbParameter>& parameters) {
    // Inputs and names with no matching column stay -1; among columns equal in any case, the first
    // wins. Later results reuse these indices.
    std::vector<int> columns(parameters.size(), -1);
    for (qsizetype index = 0; index < parameters.size(); ++index) {
        if (parameters[index].isInput())
            continue;
        for (int column = 0; column < result.columnCount(); ++column)
            if (result.columnName(column).compare(parameters[index].name, Qt::CaseInsensitive) == 0) {
                columns[index] = column;
                break;
            }
    }
    mColumns = std::move(columns);
}
