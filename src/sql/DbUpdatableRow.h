#pragma once

#include "sql/DbConnectionClient.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

class DbConnection;

// One row of a table written "select by key, add when none matched, set columns, store".
// Table and column names are program text; every value is bound.
class DbUpdatableRow : public DbConnectionClient {
public:
    // Pessimistic: the select and the store run in one transaction that holds the row
    // (PostgreSQL: SELECT ... FOR UPDATE; SQLite: BEGIN IMMEDIATE; ODBC: a transaction).
    enum class Locking {
        Optimistic,
        Pessimistic,
    };
    using Key = QList<QPair<QString, QVariant>>;

    DbUpdatableRow(DbConnection& connection, QString table, Key key, Locking locking = Locking::Optimistic);
    ~DbUpdatableRow() override;
    DbUpdatableRow(const DbUpdatableRow&) = delete;
    DbUpdatableRow& operator=(const DbUpdatableRow&) = delete;

    // True when a row with the key exists; otherwise a new row holding the key values is prepared.
    bool Load();
    bool IsNew() const { return mNew; }
    void Set(const QString& column, const QVariant& value);
    QVariant Get(const QString& column) const;
    QStringList Columns() const { return mColumns; }
    // UPDATE of the changed columns by key, or INSERT of a new row; ends a pessimistic transaction.
    void Store();
    // Re-reads the row by its key so that values assigned by the database show.
    void Refresh();

    void ConnectionClosing(bool gone) override;

private:
    DbConnection& connection() const;
    void requireLoaded() const;
    qsizetype columnOf(const QString& column) const;
    // The WHERE clause for the key and the values it binds.
    QPair<QString, QVariantList> keyCondition() const;
    bool select(bool lock);
    void write();
    void begin();
    void commit();
    void rollback() noexcept;

    DbConnection* mConnection;
    QString mTable;
    Key mKey;
    Locking mLocking;
    QStringList mColumns;
    QVariantList mValues;
    QList<bool> mChanged;
    bool mLoaded = false;
    bool mNew = false;
    bool mInTransaction = false;
};
