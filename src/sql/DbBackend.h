#pragma once

// The QtSql driver family a connection runs on.
enum class DbBackend {
    Unknown,
    Sqlite,
    Postgres,
    Odbc,
};
