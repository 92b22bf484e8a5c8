#pragma once

#include "sql/PgResultColumn.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

class DbConnection;
class DbRecordset;
class PgResult;
class PgStatement;

// A query read whole on the libpq handle of a QtSql PostgreSQL connection, for DbRecordset.
// QtSql's driver builds its record of the columns again on every execute and sends the values
// inside "EXECUTE name (...)" text; here the statement is prepared once (see PgStatement), its
// values go as text parameters and its columns are described once. Values and column names come
// out as QtSql's driver gives them (see PgResultColumn).
class PgRows {
public:
    // `sql` with ? marks, as the callers write it.
    PgRows(DbConnection& connection, const QString& sql);
    ~PgRows();
    PgRows(const PgRows&) = delete;
    PgRows& operator=(const PgRows&) = delete;

    // Whether every value is of a type sent here as QtSql sends it (int, qlonglong, QString,
    // a date-time, null); the others are left to QtSql.
    static bool Binds(const QVariantList& values);
    // Runs sql with the values bound to its ? marks in order. A query with values stays prepared
    // on the connection for the next call with the same text, as DbConnection::RunKept keeps them;
    // one without runs once as its text stands. nullopt when the values are not as many as the
    // statement's parameters: QtSql reports that as it always has. Throws CodedError.
    static std::optional<DbRecordset> Read(DbConnection& connection, const QString& sql,
                                           const QVariantList& values);
    // The text with QtSql's numbering of its ? marks: $1, $2, ... outside quotes.
    static QString NumberedPlaceholders(const QString& sql);

    // Runs the query with these values (see Read). A failure drops the prepared statement and the
    // next run prepares it again.
    std::optional<DbRecordset> Run(const QVariantList& values);

private:
    // The rows of a result, the columns described on the first.
    DbRecordset read(const PgResult& result);

    DbConnection& mConnection;
    QString mSql;
    std::unique_ptr<PgStatement> mStatement;
    QStringList mNames;
    std::vector<PgResultColumn> mColumns;
    // The values' texts, kept from run to run so that their memory is reused.
    std::vector<QByteArray> mTexts;
    std::vector<const char*> mValues;
};
