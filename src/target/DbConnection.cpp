/*
 * Wraps a QtSql connection registered under a name unique to each object. Open turns the
 * connection string into driver settings, registers and opens the QSqlDatabase and applies the
 * command timeout; Close tells attached clients, drops the kept queries and unregisters the name.
 * Run executes one-off statements, while RunKept reuses up to 64 prepared queries keyed by their
 * SQL text. Every failure goes through Fail, which replaces the error list with that one error and
 * throws ZumError.
 */
#include "target/DbConnection.h"

#include "target/DbConnectionClient.h"
#include "target/DbConnectionString.h"
#include "target/DbDriverSettings.h"
#include "target/DbValues.h"
#include "util/ZumError.h"

#include <QFileInfo>
#include <QSqlError>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

// Database text wins over driver text; a native code that is blank, not a number or 0 becomes
// GenericNumber, so " 17 " gives 17 and "abc" gives GenericNumber.
DbError toDbError(const QSqlError& error) {
    bool numeric = false;
    const int number = error.nativeErrorCode().trimmed().toInt(&numeric);
    const QString database = error.databaseText().trimmed();
    const QString description = database.isEmpty() ? error.driverText().trimmed() : database;
    return {numeric && number != 0 ? number : DbError::GenericNumber,
            description.isEmpty() ? u"Unknown database error"_s : description};
}

} // namespace

// QSqlDatabase keeps connections in a process-wide registry by name, so each object needs its own
// name.
DbConnection::DbConnection()
    : mName(u"k47105-db-"_s % QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

DbConnection::~DbConnection() {
    // release(true) empties the client list before notifying, so the release(false) inside Close
    // finds no clients to tell a second time.
    release(true);
    Close();
}

void DbConnection::setConnectionString(const QString& connectionString) {
    mConnectionString = connectionString;
    // The backend is known as soon as the string is set, so value binding and applyCommandTimeout
    // use it even before Open.
    mBackend = DbDriverSettings::BackendOf(DbConnectionString(connectionString).Provider());
}

void DbConnection::Open() {
    if (IsOpen())
        Fail(DbError::ObjectOpen, u"Operation is not allowed when the object is open."_s);
    mErrors.clear();
    Close(); // a failed earlier attempt may have left the driver behind
    DbDriverSettings settings;
    try {
        // A parsing ZumError is rethrown through Fail so the error list records it.
        settings = DbDriverSettings::From(DbConnectionString(mConnectionString), mConnectionTimeoutS);
    } catch (const ZumError& error) {
        Fail(error.number(), error.text());
    }
    // Checked before opening, so a missing file fails here instead of being handed to the driver.
    if (settings.backend == DbBackend::Sqlite && !QFileInfo(settings.sqliteFile).isFile())
        Fail(DbError::GenericNumber, u"SQLite database file not found: "_s % settings.sqliteFile);

    mDatabase = QSqlDatabase::addDatabase(settings.driver, mName);
    // addDatabase gives an invalid handle when the driver is not available; Close still removes
    // the name it registered.
    if (!mDatabase.isValid()) {
        Close();
        Fail(DbError::GenericNumber, u"The database driver "_s % settings.driver % u" is not available"_s);
    }
    mDatabase.setDatabaseName(settings.databaseName);
    if (!settings.hostName.isEmpty())
        mDatabase.setHostName(settings.hostName);
    if (settings.port > 0)
        mDatabase.setPort(settings.port);
    if (!settings.userName.isEmpty())
        mDatabase.setUserName(settings.userName);
    if (!settings.password.isEmpty())
        mDatabase.setPassword(settings.password);
    mDatabase.setConnectOptions(settings.connectOptions);
    if (!mDatabase.open()) {
        // The error is taken before Close, which resets mDatabase.
        const QSqlError error = mDatabase.lastError();
        Close();
        Fail(error);
    }
    try {
        applyCommandTimeout();
    } catch (const ZumError&) {
        // A failed SET leaves the connection closed, so a later Open starts over instead of
        // failing as already open.
        Close();
        throw;
    }
}

void DbConnection::applyCommandTimeout() {
    if (mBackend == DbBackend::Postgres && mCommandTimeoutS >= 0)
        Run(u"SET statement_timeout = "_s % QString::number(qint64(mCommandTimeoutS) * 1000));
}

void DbConnection::Close() {
    release(false);
    // Kept queries hold the database, so they go before it is removed.
    mKeptQueries.clear();
    if (!mDatabase.isValid())
        return;
    mDatabase.close();
    // Every copy of the connection is let go before removeDatabase, which QtSql expects of a
    // connection being removed.
    mDatabase = QSqlDatabase();
    QSqlDatabase::removeDatabase(mName);
}

bool DbConnection::IsOpen() const {
    return mDatabase.isValid() && mDatabase.isOpen();
}

QString DbConnection::DataSource() const {
    return DbConnectionString(mConnectionString).DataSource();
}

DbBackend DbConnection::backend() const {
    return mBackend;
}

QSqlQuery DbConnection::Run(const QString& sql, const QVariantList& values) {
    RequireOpen();
    QSqlQuery query(mDatabase);
    query.setForwardOnly(true);
    bool ok;
    // Without values the SQL runs directly; with values it is prepared and the values bound in
    // order, each converted for the backend.
    if (values.isEmpty()) {
        ok = query.exec(sql);
    } else {
        ok = query.prepare(sql);
        if (ok) {
            for (const QVariant& value : values)
                query.addBindValue(DbValues::ForBinding(value, mBackend));
            ok = query.exec();
        }
    }
    if (!ok)
        Fail(query.lastError());
    return query;
}

void DbConnection::RunKept(const QString& sql, const QVariantList& values,
                           const std::function<void(QSqlQuery&)>& read) {
    // Statements without values are never kept; an error left after reading still fails the call.
    if (values.isEmpty()) {
        QSqlQuery query = Run(sql);
        read(query);
        if (query.lastError().isValid())
            Fail(query.lastError());
        return;
    }
    RequireOpen();
    constexpr qsizetype MostKeptQueries = 64;
    auto kept = mKeptQueries.find(sql);
    if (kept == mKeptQueries.end()) {
        // A full cache is emptied whole: the 65th distinct statement clears all 64 and keeps only
        // itself.
        if (mKeptQueries.size() >= MostKeptQueries)
            mKeptQueries.clear();
        QSqlQuery query(mDatabase);
        query.setForwardOnly(true);
        if (!query.prepare(sql))
            Fail(query.lastError());
        kept = mKeptQueries.insert(sql, std::move(query));
    }
    QSqlQuery& query = kept.value();
    // Binding by position overwrites the previous run's values; the count must match the
    // statement's placeholders.
    for (qsizetype index = 0; index < values.size(); ++index)
        query.bindValue(int(index), DbValues::ForBinding(values[index], mBackend));
    const bool ran = query.exec();
    if (ran)
        read(query);
    const QSqlError error = query.lastError();
    // finish comes only after reading and after the error is taken.
    query.finish(); // the result goes, the prepared statement stays
    if (!ran || error.isValid()) {
        // A failing statement leaves the cache, so the next call prepares it again.
        mKeptQueries.erase(kept);
        Fail(error);
    }
}

void DbConnection::Fail(const QSqlError& error) {
    const DbError e = toDbError(error);
    Fail(e.number, e.description);
}

void DbConnection::Fail(int number, const QString& description) {
    // The list is replaced, not appended to, so it holds only the latest failure.
    mErrors = {DbError{number, description}};
    throw ZumError(number, description, {description});
}

void DbConnection::RequireOpen() {
    if (!IsOpen())
        Fail(DbError::ObjectClosed, u"Operation is not allowed when the object is closed."_s);
}

void DbConnection::Attach(DbConnectionClient* client) {
    if (!mClients.contains(client))
        mClients.append(client);
}

void DbConnection::Detach(DbConnectionClient* client) {
    mClients.removeAll(client);
}

void DbConnection::release(bool gone) {
    // A copy, since a client may Detach during ConnectionClosing and change mClients during the
    // loop.
    const QList<DbConnectionClient*> clients = mClients;
    if (gone)
        mClients.clear();
    for (DbConnectionClient* client : clients)
        client->ConnectionClosing(gone);
}
