#pragma once

#include "util/OleDate.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class DbConnection;

// A static, read-only query result with every row held on the client.
class DbRecordset {
public:
    DbRecordset() = default;
    // An open recordset of rows read elsewhere (see OdbcRows), positioned on the first.
    DbRecordset(QStringList names, QList<QVariantList> rows);

    // Runs a SELECT with the values bound to its ? placeholders in order. Throws CodedError.
    static DbRecordset Open(DbConnection& connection, const QString& sql,
                            const QVariantList& boundValues = {});
    // Runs any other statement; returns the number of rows affected (-1 when the driver cannot tell).
    static int Execute(DbConnection& connection, const QString& sql, const QVariantList& boundValues = {});

    bool IsOpen() const { return mOpen; }
    bool EOF_() const;
    void MoveFirst();
    void MoveNext();
    // The current row's index from the first (0); MoveTo a row past the last gives EOF.
    qsizetype Position() const { return mPosition; }
    void MoveTo(qsizetype row);
    qint64 RecordCount() const;
    // The column of the current row by name, any case; a null value stays null (isNull()).
    QVariant Field(const QString& name) const;
    // A date-time column: QDateTime, QDate or the SQLite text "yyyy-MM-dd HH:mm:ss"; null gives nullopt.
    std::optional<OleDate> DateField(const QString& name) const;
    QStringList FieldNames() const;
    void Close();

private:
    static DbRecordset openSqlite(DbConnection& connection, const QString& sql,
                                  const QVariantList& boundValues);
    void requireOpen() const;
    void requireCurrent() const;
    qsizetype columnOf(const QString& name) const;

    bool mOpen = false;
    QStringList mNames;
    mutable QHash<QString, qsizetype> mColumnsAsked; // name as asked -> its column
    QList<QVariantList> mRows;
    qsizetype mPosition = 0;
};
