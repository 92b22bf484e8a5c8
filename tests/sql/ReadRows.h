#pragma once

#include "sql/DbRecordset.h"
#include "sql/SqliteStatement.h"

#include <QList>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

// Every row of a query with its column names, as one reader gives them, for holding two readers
// to each other.
struct ReadRows {
    QStringList names;
    QList<QVariantList> values;

    // The rest of the query's rows, by column number.
    static ReadRows Of(QSqlQuery& query) {
        ReadRows rows;
        for (int column = 0; column < query.record().count(); ++column)
            rows.names << query.record().fieldName(column);
        while (query.next()) {
            QVariantList row;
            for (int column = 0; column < rows.names.size(); ++column)
                row << query.value(column);
            rows.values << row;
        }
        return rows;
    }
    // Every row of one run of the statement, by column number.
    static ReadRows Of(SqliteStatement& statement) {
        SqliteStatement::Run run(statement);
        ReadRows rows{statement.ColumnNames(), {}};
        while (run.Next()) {
            QVariantList row;
            for (int column = 0; column < rows.names.size(); ++column)
                row << run.Value(column);
            rows.values << row;
        }
        return rows;
    }
    // The rest of the recordset's rows, by column name.
    static ReadRows Of(DbRecordset& recordset) {
        ReadRows rows{recordset.FieldNames(), {}};
        for (; !recordset.EOF_(); recordset.MoveNext()) {
            QVariantList row;
            for (const QString& name : rows.names)
                row << recordset.Field(name);
            rows.values << row;
        }
        return rows;
    }
};
