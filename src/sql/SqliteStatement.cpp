/*
 * Runs single SQLite statements directly on the sqlite3 handle behind a QtSql SQLite connection.
 * The constructor prepares the text once as a persistent statement, refuses any second statement
 * after it and records the column names. A Run then binds values, steps through rows and reads
 * values, and its destructor resets the statement and clears its bindings so that the next Run
 * starts afresh. Execute and TryExecute step without reading rows: the first throws on failure,
 * and the second returns false. Errors go through fail, which reports SQLite's extended code and
 * message as QtSql's driver does.
 */
#include "sql/SqliteStatement.h"

#include "sql/DbConnection.h"
#include "sql/DbError.h"

#include <QByteArray>
#include <QSqlDriver>
#include <QVarLengthArray>
#include <algorithm>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

QString fromUtf16(const void* text, int bytes) {
    // bytes is a byte count, halved into UTF-16 code units: 10 bytes give 5 characters.
    return QString(static_cast<const QChar*>(text), bytes / qsizetype(sizeof(QChar)));
}

QString fromUtf16(const void* text) {
    return QString::fromUtf16(static_cast<const char16_t*>(text));
}

// As QtSql's driver tells null from a value: a null text or byte array binds null as well.
bool bindsNull(const QVariant& value) {
    if (value.isNull())
        return true;
    switch (value.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString*>(value.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray*>(value.constData())->isNull();
    default:
        return false;
    }
}

// ASCII text is the same in both encodings: it goes as UTF-8, which spares SQLite converting it
// from UTF-16 for a UTF-8 database. Other text goes as QtSql's driver sends it.
int bindText(sqlite3_stmt* statement, int index, const QString& text) {
    if (QtPrivate::isAscii(text)) {
        // Each ASCII character fits in one byte, so narrowing QChar to char keeps it unchanged;
        // texts of up to 256 characters stay on the stack.
        QVarLengthArray<char, 256> ascii(text.size());
        std::transform(text.cbegin(), text.cend(), ascii.begin(), [](QChar c) { return char(c.unicode()); });
        // SQLITE_TRANSIENT makes SQLite copy the text, since the local buffer dies when this
        // function returns.
        return sqlite3_bind_text(statement, index, ascii.constData(), int(ascii.size()), SQLITE_TRANSIENT);
    }
    return sqlite3_bind_text16(statement, index, text.utf16(), int(text.size() * qsizetype(sizeof(QChar))),
                               SQLITE_TRANSIENT);
}

QString textValue(sqlite3_stmt* statement, int column) {
    // ASCII text reads the same either way, without SQLite's conversion to UTF-16.
    const auto* utf8 = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    const int utf8Bytes = sqlite3_column_bytes(statement, column);
    if (utf8 && QtPrivate::isAscii(QLatin1StringView(utf8, utf8Bytes)))
        return QString::fromLatin1(utf8, utf8Bytes);
    // The text pointer comes first: its byte count is that of the converted text.
    const void* text = sqlite3_column_text16(statement, column);
    return fromUtf16(text, sqlite3_column_bytes16(statement, column));
}

} // namespace

SqliteStatement::SqliteStatement(DbConnection& connection, const QString& sql)
    : mConnection(connection)
    , mHandle(HandleOf(connection)) {
    // sqlite3_prepare16_v3 takes the length in bytes, two for each UTF-16 code unit.
    const auto bytes = int(sql.size() * qsizetype(sizeof(QChar)));
    const void* tail = nullptr;
    if (sqlite3_prepare16_v3(mHandle, sql.utf16(), bytes, SQLITE_PREPARE_PERSISTENT, &mStmt, &tail) !=
        SQLITE_OK)
        fail(u"Unable to execute statement"_s);
    // tail points just past the first statement, so used is its byte length. "SELECT 1; SELECT 2"
    // leaves " SELECT 2" and is refused, while trailing blanks alone pass.
    const auto used = static_cast<const char*>(tail) - reinterpret_cast<const char*>(sql.utf16());
    if (!fromUtf16(tail, int(bytes - used)).trimmed().isEmpty()) {
        sqlite3_finalize(mStmt);
        mConnection.Fail(DbError{SQLITE_MISUSE, u"Unable to execute multiple statements at a time"_s,
                                 QString::number(SQLITE_MISUSE), DbError::Kind::Refusal});
    }
    // Text holding only whitespace or a comment prepares without error but gives no statement.
    if (!mStmt)
        mConnection.Fail(DbError::GenericNumber, u"No query"_s);
    // Double quotes are stripped from each name, so a column named in quotes is found by its bare
    // name.
    for (int column = 0; column < sqlite3_column_count(mStmt); ++column)
        mColumnNames << fromUtf16(sqlite3_column_name16(mStmt, column)).remove(u'"');
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(mStmt);
}

int SqliteStatement::ParameterCount() const {
    return sqlite3_bind_parameter_count(mStmt);
}

int SqliteStatement::ColumnIndex(const QString& name) const {
    // Names compare without regard to case; the first match wins, and -1 means none.
    for (qsizetype column = 0; column < mColumnNames.size(); ++column)
        if (mColumnNames[column].compare(name, Qt::CaseInsensitive) == 0)
            return int(column);
    return -1;
}

SqliteStatement::Run::~Run() {
    // Resetting and then clearing the bindings leaves the statement ready for the next Run, with
    // every parameter null.
    sqlite3_reset(mStatement.mStmt);
    sqlite3_clear_bindings(mStatement.mStmt);
}

void SqliteStatement::Run::Bind(int parameter, const QVariant& value) {
    sqlite3_stmt* statement = mStatement.mStmt;
    // Callers number parameters from 0, while SQLite numbers them from 1.
    const int index = parameter + 1;
    int result = SQLITE_OK;
    if (bindsNull(value)) {
        result = sqlite3_bind_null(statement, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::Bool:
            // A bool binds as 0 or 1.
            result = sqlite3_bind_int(statement, index, value.toInt());
            break;
        case QMetaType::UInt:
        case QMetaType::LongLong:
            // UInt widens to 64 bits, since its values above INT_MAX do not fit sqlite3_bind_int.
            result = sqlite3_bind_int64(statement, index, value.toLongLong());
            break;
        case QMetaType::Double:
            result = sqlite3_bind_double(statement, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const auto* bytes = static_cast<const QByteArray*>(value.constData());
            result =
                sqlite3_bind_blob(statement, index, bytes->constData(), int(bytes->size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QString:
            result = bindText(statement, index, *static_cast<const QString*>(value.constData()));
            break;
        default:
            // Any other type binds as its QVariant::toString text.
            result = bindText(statement, index, value.toString());
            break;
        }
    }
    if (result != SQLITE_OK)
        mStatement.fail(u"Unable to bind parameters"_s);
}

bool SqliteStatement::Run::Next() {
    switch (sqlite3_step(mStatement.mStmt)) {
    case SQLITE_ROW:
        return true;
    case SQLITE_DONE:
        return false;
    default:
        mStatement.fail(u"Unable to fetch row"_s);
    }
}

QVariant SqliteStatement::Run::Value(int column) const {
    sqlite3_stmt* statement = mStatement.mStmt;
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        // Integers come back as qint64, whatever type was bound.
        return QVariant(qint64(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement, column);
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, column)),
                          sqlite3_column_bytes(statement, column));
    case SQLITE_NULL:
        // NULL reads as a null QString variant.
        return QVariant(QMetaType::fromType<QString>());
    default:
        return textValue(statement, column);
    }
}

void SqliteStatement::Execute() {
    Run run(*this);
    while (run.Next()) {
    }
}

bool SqliteStatement::TryExecute() {
    // Rows are stepped past unread until the statement finishes or fails; the reset makes it
    // runnable again and keeps its bindings.
    int result = sqlite3_step(mStmt);
    while (result == SQLITE_ROW)
        result = sqlite3_step(mStmt);
    sqlite3_reset(mStmt);
    return result == SQLITE_DONE;
}

sqlite3* SqliteStatement::HandleOf(DbConnection& connection) {
    connection.RequireOpen();
    const QVariant handle = connection.database().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        connection.Fail(DbError::GenericNumber, u"The connection is not a SQLite connection"_s);
    sqlite3* db = *static_cast<sqlite3* const*>(handle.constData());
    if (!db)
        connection.Fail(DbError::ObjectClosed, u"Operation is not allowed when the object is closed."_s);
    return db;
}

void SqliteStatement::fail(const QString& what) {
    // The code and message as QtSql's driver reports them, the code with its extended part.
    const int code = sqlite3_extended_errcode(mHandle);
    const QString message = fromUtf16(sqlite3_errmsg16(mHandle));
    if (mStmt)
        sqlite3_reset(mStmt); // after reading the error: resetting sets it again
    // An extended code of 0 falls back to GenericNumber, and an empty SQLite message falls back to
    // the caller's text.
    mConnection.Fail(DbError{code != 0 ? code : DbError::GenericNumber, message.isEmpty() ? what : message,
                             QString::number(code), DbError::OfSqliteCode(code)});
}
