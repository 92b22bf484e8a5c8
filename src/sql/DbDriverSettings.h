#pragma once

#include "sql/DbBackend.h"

#include <QString>

class DbConnectionString;

// How an OLE DB-style connection string maps onto a QtSql driver: the Provider picks the
// backend, the other fields give the file, host, database, credentials and driver options.
struct DbDriverSettings {
    DbBackend backend = DbBackend::Unknown;
    QString driver;       // QSQLITE, QPSQL or QODBC
    QString databaseName; // SQLite: URI of the file; PostgreSQL: database; ODBC: connection string
    QString hostName;
    int port = -1;
    QString userName;
    QString password;
    QString connectOptions;
    QString sqliteFile; // SQLite: the file that must exist
    bool readOnly = false;
    // ODBC: the driver binds parameters and typed result columns; the Access driver does neither and
    // is read value by value through QtSql.
    bool bindsColumns = true;

    // Throws CodedError for an unknown provider or a string that names no database.
    static DbDriverSettings From(const DbConnectionString& connectionString, int connectionTimeoutS);
    // The backend a provider maps to; Unknown when there is none.
    static DbBackend BackendOf(const QString& provider);
    // Reading only: SQLite opens its file read-only (an ODBC source keeps its own settings).
    void MakeReadOnly();
};
