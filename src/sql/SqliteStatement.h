#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

class DbConnection;
struct sqlite3;
struct sqlite3_stmt;

// A statement prepared once on the SQLite handle of a QtSql SQLite connection. QtSql's driver
// rebuilds its record of the result columns and copies every bound value on each execute, which
// costs a per-value write most of its time. Values are bound and read as QtSql's driver binds and
// reads them, so callers see no difference: INTEGER comes back as qint64, REAL as double, TEXT as
// QString, BLOB as QByteArray and NULL as a null QString.
// Parameters are ? marks, numbered from 0 here. Failures go through the connection's error list.
// The statement must be gone before its connection closes.
class SqliteStatement {
public:
    // Throws CodedError.
    SqliteStatement(DbConnection& connection, const QString& sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    int ParameterCount() const;
    // The result's column names, as QtSql names them; empty for a statement without a result.
    const QStringList& ColumnNames() const { return mColumnNames; }
    // The first column of that name in any case, or -1.
    int ColumnIndex(const QString& name) const;

    // One run of the statement: its values bound, its rows stepped through. When the run ends,
    // also by a failure, the statement is reset and its values cleared for the next run.
    class Run {
    public:
        explicit Run(SqliteStatement& statement)
            : mStatement(statement) {}
        ~Run();
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;

        // The value of a parameter: null, a number or a text (a date already in the text the
        // backend binds); other types go as their text. Throws CodedError.
        void Bind(int parameter, const QVariant& value);
        // Steps to the next row: true when there is one. Throws CodedError.
        bool Next();
        // The current row's value in the column.
        QVariant Value(int column) const;

    private:
        SqliteStatement& mStatement;
    };

    // Runs a statement without parameters to its end, its rows unread. Throws CodedError.
    void Execute();
    // The same, false when it fails. Leaves the connection's
    // error list as it was, for undoing after a failure that is being reported.
    bool TryExecute();

    // The SQLite handle behind a QtSql SQLite connection; throws CodedError.
    static sqlite3* HandleOf(DbConnection& connection);

private:
    // Fails through the connection with SQLite's message and extended result code.
    [[noreturn]] void fail(const QString& what);

    DbConnection& mConnection;
    sqlite3* mHandle;
    sqlite3_stmt* mStmt = nullptr;
    QStringList mColumnNames;
};
