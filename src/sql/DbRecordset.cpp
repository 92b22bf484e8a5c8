#include "sql/DbRecordset.h"

#include "sql/DbConnection.h"
#include "sql/DbError.h"
#include "sql/DbValues.h"
#include "sql/OdbcRows.h"
#include "util/CodedError.h"

#include <QSqlError>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

DbRecordset::DbRecordset(QStringList names, QList<QVariantList> rows)
    : mOpen(true)
    , mNames(std::move(names))
    , mRows(std::move(rows)) {}

DbRecordset DbRecordset::Open(DbConnection& connection, const QString& sql, const QVariantList& boundValues) {
    if (connection.backend() == DbBackend::Sqlite)
        return openSqlite(connection, sql, boundValues);
    if (connection.ReadsOdbcRows() && OdbcRows::Binds(boundValues))
        return OdbcRows::Read(connection, sql, boundValues);
    DbRecordset result;
    connection.RunKept(sql, boundValues, [&](QSqlQuery& query) {
        const QSqlRecord record = query.record();
        for (int i = 0; i < record.count(); ++i)
            result.mNames.append(record.fieldName(i));
        while (query.next()) {
            QVariantList row;
            row.reserve(record.count());
            for (int i = 0; i < record.count(); ++i)
                row.append(query.value(i));
            result.mRows.append(std::move(row));
        }
    });
    result.mOpen = true;
    return result;
}

int DbRecordset::Execute(DbConnection& connection, const QString& sql, const QVariantList& boundValues) {
    return connection.Run(sql, boundValues).numRowsAffected();
}

bool DbRecordset::EOF_() const {
    requireOpen();
    return mPosition >= mRows.size();
}

void DbRecordset::MoveFirst() {
    requireOpen();
    mPosition = 0;
}

void DbRecordset::MoveNext() {
    requireCurrent();
    ++mPosition;
}

qint64 DbRecordset::RecordCount() const {
    requireOpen();
    return mRows.size();
}

QVariant DbRecordset::Field(const QString& name) const {
    const qsizetype column = columnOf(name);
    requireCurrent();
    return mRows[mPosition][column];
}

std::optional<OleDate> DbRecordset::DateField(const QString& name) const {
    return DbValues::ToDate(Field(name), u"Column "_s % name);
}

QStringList DbRecordset::FieldNames() const {
    requireOpen();
    return mNames;
}

void DbRecordset::Close() {
    *this = DbRecordset();
}

void DbRecordset::requireOpen() const {
    if (!mOpen)
        throw CodedError(DbError::ObjectClosed, u"Operation is not allowed when the object is closed."_s);
}

void DbRecordset::requireCurrent() const {
    if (EOF_())
        throw CodedError(DbError::NoCurrentRecord,
                         u"Either BOF or EOF is True, or the current record has been deleted."_s);
}

qsizetype DbRecordset::columnOf(const QString& name) const {
    requireOpen();
    // A reader asks for the same few names on every row: each is looked for once.
    if (const auto found = mColumnsAsked.constFind(name); found != mColumnsAsked.cend())
        return *found;
    // The first of names equal in any case wins.
    for (qsizetype column = 0; column < mNames.size(); ++column)
        if (mNames[column].size() == name.size() && mNames[column].compare(name, Qt::CaseInsensitive) == 0) {
            mColumnsAsked.insert(name, column);
            return column;
        }
    throw CodedError(
        DbError::ItemNotFound,
        u"Item cannot be found in the collection corresponding to the requested name or ordinal: "_s % name);
}
