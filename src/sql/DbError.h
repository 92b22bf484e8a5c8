#pragma once

#include <QString>

// One entry of a connection's error list.
struct DbError {
    // Numbers of failures that carry no driver code of their own, as ADO numbers them.
    static constexpr int GenericNumber = -2147467259; // E_FAIL
    static constexpr int NoCurrentRecord = 3021;
    static constexpr int ItemNotFound = 3265;
    static constexpr int ObjectClosed = 3704;
    static constexpr int ObjectOpen = 3705;
    static constexpr int ProviderNotFound = 3706;
    static constexpr int RowNotFound = -2147217864; // the row to update is gone

    int number = 0;
    QString description;
    // The driver's own code as it gave it: the SQLSTATE, or SQLite's result code.
    QString state;
    // The failure broke or ended the session (a lost connection, a server gone, a time-out),
    // as opposed to the statement being refused for what it asked.
    bool connectionLost = false;

    // SQLSTATEs of a lost session: class 08 (connection exception), a server shutting down or
    // ending the session (57P01..57P03), and ODBC's time-outs and disconnect warning.
    static bool IsLostSessionState(const QString& state);
    // SQLite result codes (extended or not) that tell of the database file or its lock, not of
    // the statement.
    static bool IsLostSqliteCode(int code);
};
