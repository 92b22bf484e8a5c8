#include "sql/DbConnection.h"
#include "sql/DbRecordset.h"
#include "sql/DbValues.h"
#include "sql/SqliteStatement.h"

#include <optional>

using namespace Qt::StringLiterals;

// QtSql's driver would build a record of the columns and a cache of variants for every row
// first; the values come out the same (see SqliteStatement).
DbRecordset DbRecordset::openSqlite(DbConnection& connection, const QString& sql,
                                    const QVariantList& boundValues) {
    connection.RequireOpen();
    // A query with values is kept prepared for the next call, as RunKept keeps it on the others.
    std::optional<SqliteStatement> own;
    SqliteStatement& statement =
        boundValues.isEmpty() ? own.emplace(connection, sql) : connection.KeptSqliteStatement(sql);
    if (statement.ParameterCount() != boundValues.size())
        connection.Fail(DbError::GenericNumber, u"Parameter count mismatch"_s);
    SqliteStatement::Run run(statement);
    for (qsizetype index = 0; index < boundValues.size(); ++index)
        run.Bind(int(index), DbValues::ForBinding(boundValues[index], DbBackend::Sqlite));
    DbRecordset result;
    result.mNames = statement.ColumnNames();
    const qsizetype columns = result.mNames.size();
    while (run.Next()) {
        QVariantList row;
        row.reserve(columns);
        for (int column = 0; column < columns; ++column)
            row.append(run.Value(column));
        result.mRows.append(std::move(row));
    }
    result.mOpen = true;
    return result;
}
