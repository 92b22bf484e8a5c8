#include "sql/DbRecordset.h"

#include "sql/DbConnection.h"
#include "sql/DbError.h"
#include "sql/DbValues.h"
#include "sql/OdbcRows.h"
#include "sql/PgRows.h"
#include "util/CodedError.h"

#include <QSqlError>
#include <QSqlRecord>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

char16_t asciiLower(char16_t character) {
    return character >= u'A' && character <= u'Z' ? char16_t(character + (u'a' - u'A')) : character;
}

// Names of one length equal in any case, as QString::compare finds them. A reader asks for many
// names of a few rows: ASCII is compared here, from the end (names often differ in a number
// there), and a name with anything else is left to QString.
bool sameName(QStringView column, QStringView name) {
    if (column.size() != name.size())
        return false;
    for (qsizetype index = name.size() - 1; index >= 0; --index) {
        const char16_t a = column[index].unicode();
        const char16_t b = name[index].unicode();
        if (a >= 0x80 || b >= 0x80)
            return column.compare(name, Qt::CaseInsensitive) == 0;
        if (a != b && asciiLower(a) != asciiLower(b))
            return false;
    }
    return true;
}

} // namespace

DbRecordset::DbRecordset(QStringList names, QList<QVariantList> rows)
    : mOpen(true)
    , mNames(std::move(names))
    , mRows(std::move(rows)) {}

DbRecordset DbRecordset::Open(DbConnection& connection, const QString& sql, const QVariantList& boundValues) {
    if (connection.backend() == DbBackend::Sqlite)
        return openSqlite(connection, sql, boundValues);
    if (connection.ReadsOdbcRows() && OdbcRows::Binds(boundValues))
        return OdbcRows::Read(connection, sql, boundValues);
    if (connection.backend() == DbBackend::Postgres && PgRows::Binds(boundValues))
        if (std::optional<DbRecordset> rows = PgRows::Read(connection, sql, boundValues))
            return *std::move(rows);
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

void DbRecordset::MoveTo(qsizetype row) {
    requireOpen();
    mPosition = std::max<qsizetype>(0, row);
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
    // A reader of many rows asks for the same few names on every row: each is looked for once.
    // Of a single row, remembering costs more than it saves.
    const bool remember = mRows.size() > 1;
    if (remember)
        if (const auto found = mColumnsAsked.constFind(name); found != mColumnsAsked.cend())
            return *found;
    // The first of names equal in any case wins.
    for (qsizetype column = 0; column < mNames.size(); ++column)
        if (sameName(mNames[column], name)) {
            if (remember)
                mColumnsAsked.insert(name, column);
            return column;
        }
    throw CodedError(
        DbError::ItemNotFound,
        u"Item cannot be found in the collection corresponding to the requested name or ordinal: "_s % name);
}
