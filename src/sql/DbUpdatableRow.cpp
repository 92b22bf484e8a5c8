/*
 * Keeps a copy of one table row found by a key. Load selects it, first starting a transaction when
 * locking is pessimistic. Set and Get work on the copy and flag changed columns, and Store writes
 * an INSERT, or an UPDATE of only the changed columns, then commits. The object registers with its
 * connection, which reports through ConnectionClosing when the transaction ends with the
 * connection or the connection goes away. After that, calls that go through connection() throw
 * ObjectClosed, and Set, Get, Store and Refresh all throw until a Load has run.
 */
#include "sql/DbUpdatableRow.h"

#include "sql/DbConnection.h"
#include "sql/DbError.h"
#include "sql/DbValues.h"
#include "util/CodedError.h"

#include <QSqlError>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

DbUpdatableRow::DbUpdatableRow(DbConnection& connection, QString table, Key key, Locking locking)
    : mConnection(&connection)
    , mTable(std::move(table))
    , mKey(std::move(key))
    , mLocking(locking) {
    mConnection->Attach(this);
}

DbUpdatableRow::~DbUpdatableRow() {
    rollback();
    if (mConnection)
        mConnection->Detach(this);
}

void DbUpdatableRow::ConnectionClosing(bool gone) {
    mInTransaction = false; // the driver ends it with the connection
    if (gone)
        mConnection = nullptr;
}

// An empty key is rejected because keyCondition would leave the WHERE clause empty. A second
// pessimistic Load reuses the open transaction, and a failed select rolls it back so no lock stays
// held.
bool DbUpdatableRow::Load() {
    if (mKey.isEmpty())
        throw CodedError(DbError::GenericNumber, u"No key given for a row of "_s % mTable);
    const bool lock = mLocking == Locking::Pessimistic;
    if (lock && !mInTransaction)
        begin();
    try {
        return select(lock);
    } catch (const CodedError&) {
        rollback();
        throw;
    }
}

void DbUpdatableRow::Set(const QString& column, const QVariant& value) {
    const qsizetype at = columnOf(column);
    mValues[at] = value;
    mChanged[at] = true;
}

QVariant DbUpdatableRow::Get(const QString& column) const {
    return mValues[columnOf(column)];
}

void DbUpdatableRow::Store() {
    requireLoaded();
    try {
        write();
        commit();
    } catch (const CodedError&) {
        rollback();
        throw;
    }
    // The key takes the stored values, so a Set on a key column moves the row's identity: key (id,
    // 5), Set("id", 7), Store gives key (id, 7) for later Refresh and Store calls.
    for (auto& [name, value] : mKey)
        value = mValues[columnOf(name)];
    mChanged.fill(false);
    mNew = false;
}

// When the row is gone, select has already reset the object to a new row holding only the key
// values before this throws.
void DbUpdatableRow::Refresh() {
    requireLoaded();
    if (!select(false))
        throw CodedError(DbError::RowNotFound, u"The row of "_s % mTable % u" to refresh no longer exists"_s);
}

DbConnection& DbUpdatableRow::connection() const {
    if (!mConnection)
        throw CodedError(DbError::ObjectClosed, u"Operation is not allowed when the object is closed."_s);
    return *mConnection;
}

void DbUpdatableRow::requireLoaded() const {
    if (!mLoaded)
        throw CodedError(DbError::ObjectClosed, u"The row of "_s % mTable % u" has not been loaded"_s);
}

qsizetype DbUpdatableRow::columnOf(const QString& column) const {
    requireLoaded();
    const QString wanted = column.trimmed();
    const auto found = std::find_if(mColumns.cbegin(), mColumns.cend(), [&](const QString& name) {
        return name.compare(wanted, Qt::CaseInsensitive) == 0;
    });
    if (found == mColumns.cend())
        throw CodedError(DbError::ItemNotFound,
                         u"Item cannot be found in the collection corresponding to the "
                         u"requested name or ordinal: "_s %
                             column);
    return found - mColumns.cbegin();
}

// A null key value becomes IS NULL, since "= NULL" never matches, and only non-null values are
// bound: key (a, 1), (b, null) gives "a = ? AND b IS NULL" with [1].
QPair<QString, QVariantList> DbUpdatableRow::keyCondition() const {
    QStringList terms;
    QVariantList values;
    for (const auto& [name, value] : mKey) {
        if (DbValues::IsNull(value)) {
            terms.append(name % u" IS NULL"_s);
        } else {
            terms.append(name % u" = ?"_s);
            values.append(value);
        }
    }
    return {terms.join(u" AND "_s), values};
}

bool DbUpdatableRow::select(bool lock) {
    const auto [condition, values] = keyCondition();
    const bool forUpdate = lock && connection().backend() == DbBackend::Postgres;
    QSqlQuery query = connection().Run(u"SELECT * FROM "_s % mTable % u" WHERE "_s % condition %
                                           (forUpdate ? u" FOR UPDATE"_s : QString()),
                                       values);
    const QSqlRecord record = query.record();
    mColumns.clear();
    for (int i = 0; i < record.count(); ++i)
        mColumns.append(record.fieldName(i));
    mValues = QVariantList(mColumns.size());
    mChanged = QList<bool>(mColumns.size(), false);
    mLoaded = true;
    // next() is false both when no row matched and when reading failed, so lastError is checked
    // before the row is taken as new.
    mNew = !query.next();
    if (query.lastError().isValid())
        connection().Fail(query.lastError());
    if (mNew) {
        for (const auto& [name, value] : mKey)
            Set(name, value);
    } else {
        for (int i = 0; i < record.count(); ++i)
            mValues[i] = query.value(i);
    }
    return !mNew;
}

void DbUpdatableRow::write() {
    QStringList columns;
    QVariantList values;
    for (qsizetype i = 0; i < mColumns.size(); ++i) {
        if (mChanged[i]) {
            columns.append(mColumns[i]);
            values.append(mValues[i]);
        }
    }
    if (mNew) {
        if (columns.isEmpty()) {
            connection().Run(u"INSERT INTO "_s % mTable % u" DEFAULT VALUES"_s);
            return;
        }
        const QStringList marks(columns.size(), u"?"_s);
        connection().Run(u"INSERT INTO "_s % mTable % u" ("_s % columns.join(u", "_s) % u") VALUES ("_s %
                             marks.join(u", "_s) % u")"_s,
                         values);
        return;
    }
    if (columns.isEmpty())
        return;
    const auto [condition, keyValues] = keyCondition();
    // Joining with " = ?, " and appending " = ?" gives "a = ?, b = ?" for columns [a, b]. The
    // changed values are bound first and the key values after, matching the order of the marks.
    QSqlQuery query = connection().Run(u"UPDATE "_s % mTable % u" SET "_s % columns.join(u" = ?, "_s) %
                                           u" = ? WHERE "_s % condition,
                                       values + keyValues);
    if (query.numRowsAffected() == 0)
        connection().Fail(DbError::RowNotFound,
                          u"Row cannot be located for updating. Some values may have been "
                          u"changed since it was last read."_s);
}

void DbUpdatableRow::begin() {
    DbConnection& db = connection();
    // BEGIN IMMEDIATE takes SQLite's write lock at once instead of at the first write; the other
    // backends use the driver's transaction.
    if (db.backend() == DbBackend::Sqlite) {
        db.Run(u"BEGIN IMMEDIATE"_s);
    } else {
        db.RequireOpen();
        QSqlDatabase database = db.database();
        if (!database.transaction())
            db.Fail(database.lastError());
    }
    mInTransaction = true;
}

void DbUpdatableRow::commit() {
    if (!mInTransaction)
        return;
    DbConnection& db = connection();
    QSqlDatabase database = db.database();
    if (!database.commit())
        db.Fail(database.lastError()); // still in the transaction: the caller rolls back
    mInTransaction = false;
}

void DbUpdatableRow::rollback() noexcept {
    if (!mInTransaction || !mConnection)
        return;
    // The flag is cleared first and the driver's result ignored, so this never throws in the
    // destructor and never rolls back twice.
    mInTransaction = false;
    mConnection->database().rollback();
}
