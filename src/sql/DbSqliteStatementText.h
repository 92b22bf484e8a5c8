#pragma once

#include <QString>
#include <QStringList>

// A statement of a SQLite procedure body with its :name placeholders turned into ?, so that names
// can match parameters in any case and a name used twice binds twice. Comments are dropped.
struct DbSqliteStatementText {
    QString sql;
    QStringList names; // lower case, one per ? in order
    // Text follows a semicolon: SQLite would prepare the first statement and drop the rest.
    bool severalStatements = false;

    static DbSqliteStatementText Parse(const QString& statement);
};
