#pragma once

#include "sql/DbConnectionClient.h"

#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class DbConnection;
class OdbcStatement;
class PgStatement;

// A query without parameters prepared once on a connection and run many times, such as the probe
// a writer sends before every value. Closing the connection drops it; the next run prepares it again.
class DbPreparedQuery : public DbConnectionClient {
public:
    DbPreparedQuery(DbConnection& connection, QString sql);
    ~DbPreparedQuery() override;
    DbPreparedQuery(const DbPreparedQuery&) = delete;
    DbPreparedQuery& operator=(const DbPreparedQuery&) = delete;

    // The first column of the first row (PostgreSQL gives its text form), or nullopt without a row.
    // Throws CodedError.
    std::optional<QVariant> FirstValue();

    void ConnectionClosing(bool gone) override;

private:
    DbConnection* mConnection;
    QString mSql;
    std::unique_ptr<PgStatement> mStatement;
    std::unique_ptr<OdbcStatement> mOdbcStatement;
    std::optional<QSqlQuery> mQuery;
};
