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

    // What a failure says about the statement that met it.
    enum class Kind {
        // A verdict on the values the statement carried: a constraint, a value out of range or too
        // long, a procedure's own error. Asking again gets the same answer.
        Refusal,
        // About the server, not the values: a time-out, a lock, a deadlock, a serialization
        // failure, resources or space running out, an operator's intervention. Worth another try.
        Temporary,
        // The session broke or ended (a lost connection, a server shutting down).
        LostSession,
    };

    int number = 0;
    QString description;
    // The driver's own code as it gave it: the SQLSTATE, or SQLite's result code.
    QString state;
    Kind kind = Kind::Temporary;

    bool IsRefusal() const { return kind == Kind::Refusal; }
    bool IsLostSession() const { return kind == Kind::LostSession; }

    // The one classification of failures: by SQLSTATE (PostgreSQL, and ODBC's states).
    static Kind OfSqlState(const QString& state);
    // By SQLite's result code, extended or not.
    static Kind OfSqliteCode(int code);
    // By an ODBC diagnostic: its SQLSTATE, then the server's own number where the state is a
    // generic one (Oracle's ORA- number read from the message, SQLite's result code from its
    // driver, else SQL Server's native number).
    static Kind OfOdbc(const QString& state, int native, const QString& message);
    // By the system's own numbers, raised where no driver spoke.
    static Kind OfOwnNumber(int number);
};
