#include "sql/DbConnection.h"

#include "sql/DbConnectionClient.h"
#include "sql/DbConnectionString.h"
#include "sql/DbDriverSettings.h"
#include "sql/DbValues.h"
#include "sql/OdbcRows.h"
#include "sql/PgPipeline.h"
#include "sql/PgRows.h"
#include "sql/SqliteStatement.h"
#include "util/CodedError.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QUuid>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The most queries a connection keeps prepared of each kind; past that it starts afresh.
constexpr std::size_t MostKeptQueries = 64;

// The SQLSTATEs an ODBC error names: QtSql gives only native numbers as the code, and the
// driver's messages carry the state in brackets or after "SQLSTATE".
QStringList odbcStates(const QSqlError& error) {
    static const QRegularExpression state(u"(?:SQLSTATE[ =:]*|\\[)([0-9A-Z]{5})\\]?"_s);
    QStringList states;
    for (auto it = state.globalMatch(error.databaseText() + u' ' + error.driverText()); it.hasNext();)
        states << it.next().captured(1);
    return states;
}

// QtSql's error type does not tell (its SQLite driver marks every failed step a connection
// error), so the driver's code decides. ODBC reaches QtSql without its SQLSTATE unless the
// message carries it; callers that must know probe the connection as well.
bool meansLostConnection(DbBackend backend, const QSqlError& error, const QString& code) {
    switch (backend) {
    case DbBackend::Postgres:
        // No SQLSTATE: libpq never got an answer from the server.
        return code.isEmpty() || DbError::IsLostSessionState(code);
    case DbBackend::Sqlite:
        return DbError::IsLostSqliteCode(code.toInt());
    case DbBackend::Odbc:
        return std::ranges::any_of(odbcStates(error), DbError::IsLostSessionState);
    case DbBackend::Unknown:
        break;
    }
    return false;
}

DbError toDbError(const QSqlError& error, DbBackend backend) {
    const QString code = error.nativeErrorCode().trimmed();
    bool numeric = false;
    const int number = code.toInt(&numeric);
    const QString database = error.databaseText().trimmed();
    const QString description = database.isEmpty() ? error.driverText().trimmed() : database;
    return {numeric && number != 0 ? number : DbError::GenericNumber,
            description.isEmpty() ? u"Unknown database error"_s : description, code,
            meansLostConnection(backend, error, code)};
}

} // namespace

DbConnection::DbConnection()
    : mName(u"k47105-db-"_s % QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

DbConnection::~DbConnection() {
    mPipeline.reset();
    release(true);
    Close();
}

void DbConnection::setConnectionString(const QString& connectionString) {
    mConnectionString = connectionString;
    mBackend = DbDriverSettings::BackendOf(DbConnectionString(connectionString).Provider());
}

void DbConnection::Open() {
    if (IsOpen())
        Fail(DbError::ObjectOpen, u"Operation is not allowed when the object is open."_s);
    mErrors.clear();
    Close(); // a failed earlier attempt may have left the driver behind
    DbDriverSettings settings;
    try {
        settings = DbDriverSettings::From(DbConnectionString(mConnectionString), mConnectionTimeoutS);
    } catch (const CodedError& error) {
        Fail(error.number(), error.text());
    }
    if (mReadOnly)
        settings.MakeReadOnly();
    if (settings.backend == DbBackend::Sqlite) {
        const QFileInfo file(settings.sqliteFile);
        if (!file.isFile())
            Fail(DbError::GenericNumber, u"SQLite database file not found: "_s % settings.sqliteFile);
        // Read-only, an empty file would only tell that it has no tables.
        if (mReadOnly && file.size() == 0)
            Fail(DbError::GenericNumber,
                 u"SQLite database file is empty (no database in it): "_s % settings.sqliteFile);
    }

    mReadsOdbcRows = settings.backend == DbBackend::Odbc && settings.bindsColumns;
    mDatabase = QSqlDatabase::addDatabase(settings.driver, mName);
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
        const QSqlError error = mDatabase.lastError();
        Close();
        Fail(error);
    }
    try {
        applyCommandTimeout();
        applySqliteJournal();
    } catch (const CodedError&) {
        Close();
        throw;
    }
}

void DbConnection::applyCommandTimeout() {
    if (mBackend == DbBackend::Postgres && mCommandTimeoutS >= 0)
        Run(u"SET statement_timeout = "_s % QString::number(qint64(mCommandTimeoutS) * 1000));
}

void DbConnection::applySqliteJournal() {
    if (mBackend != DbBackend::Sqlite || mReadOnly)
        return;
    // The stand-ins are created in WAL mode; a file made before that is switched on first use.
    // A file that cannot switch (read-only) keeps its journal: the check must not stop a read.
    QSqlQuery mode = Run(u"PRAGMA journal_mode"_s);
    const bool wal = mode.next() && mode.value(0).toString().compare(u"wal"_s, Qt::CaseInsensitive) == 0;
    mode.finish(); // the mode cannot change while a statement runs
    if (!wal)
        QSqlQuery(mDatabase).exec(u"PRAGMA journal_mode = WAL"_s);
    // With the log, NORMAL syncs at checkpoints only; a crash of the program loses nothing committed.
    Run(u"PRAGMA synchronous = NORMAL"_s);
}

void DbConnection::Close() {
    mPipeline.reset();
    mPipelineWanted = false;
    release(false);
    mKeptQueries.clear();
    mKeptStatements.clear();
    mKeptOdbcRows.clear(); // their statements go before the connection
    mKeptPgRows.clear();
    if (!mDatabase.isValid())
        return;
    mDatabase.close();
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
    StepAsideFromPipeline();
    QSqlQuery query(mDatabase);
    query.setForwardOnly(true);
    bool ok;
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

namespace {}

void DbConnection::RunKept(const QString& sql, const QVariantList& values,
                           const std::function<void(QSqlQuery&)>& read) {
    if (values.isEmpty()) {
        QSqlQuery query = Run(sql);
        read(query);
        if (query.lastError().isValid())
            Fail(query.lastError());
        return;
    }
    RequireOpen();
    StepAsideFromPipeline();
    auto kept = mKeptQueries.find(sql);
    if (kept == mKeptQueries.end()) {
        if (std::size_t(mKeptQueries.size()) >= MostKeptQueries)
            mKeptQueries.clear();
        QSqlQuery query(mDatabase);
        query.setForwardOnly(true);
        if (!query.prepare(sql))
            Fail(query.lastError());
        kept = mKeptQueries.insert(sql, std::move(query));
    }
    QSqlQuery& query = kept.value();
    for (qsizetype index = 0; index < values.size(); ++index)
        query.bindValue(int(index), DbValues::ForBinding(values[index], mBackend));
    const bool ran = query.exec();
    if (ran)
        read(query);
    const QSqlError error = query.lastError();
    query.finish(); // the result goes, the prepared statement stays
    if (!ran || error.isValid()) {
        mKeptQueries.erase(kept);
        Fail(error);
    }
}

template <typename Statement>
Statement& DbConnection::kept(std::unordered_map<QString, std::unique_ptr<Statement>>& statements,
                              const QString& sql) {
    auto found = statements.find(sql);
    if (found == statements.end()) {
        if (statements.size() >= MostKeptQueries)
            statements.clear();
        found = statements.emplace(sql, std::make_unique<Statement>(*this, sql)).first;
    }
    return *found->second;
}

SqliteStatement& DbConnection::KeptSqliteStatement(const QString& sql) {
    return kept(mKeptStatements, sql);
}

OdbcRows& DbConnection::KeptOdbcRows(const QString& sql) {
    RequireOpen();
    return kept(mKeptOdbcRows, sql);
}

PgRows& DbConnection::KeptPgRows(const QString& sql) {
    RequireOpen();
    return kept(mKeptPgRows, sql);
}

void DbConnection::BeginTransaction() {
    RequireOpen();
    if (!mDatabase.transaction())
        Fail(mDatabase.lastError());
}

void DbConnection::CommitTransaction() {
    RequireOpen();
    EndPipeline();
    if (!mDatabase.commit())
        Fail(mDatabase.lastError());
}

void DbConnection::RollbackTransaction() {
    mPipelineWanted = false;
    if (IsOpen())
        mDatabase.rollback();
}

void DbConnection::StartPipeline() {
    mPipelineWanted = mBackend == DbBackend::Postgres;
}

void DbConnection::EndPipeline() {
    mPipelineWanted = false;
    StepAsideFromPipeline();
}

void DbConnection::StepAsideFromPipeline() {
    if (mPipeline && mPipeline->Active())
        mPipeline->Leave();
}

PgPipeline* DbConnection::Pipeline() {
    if (!mPipelineWanted)
        return nullptr;
    if (!mPipeline)
        mPipeline = std::make_unique<PgPipeline>(*this);
    mPipeline->Enter();
    return mPipeline.get();
}

void DbConnection::Fail(const QSqlError& error) {
    Fail(toDbError(error, mBackend));
}

void DbConnection::Fail(int number, const QString& description) {
    // Of the system's own numbers only a closed connection tells of the session.
    Fail(DbError{number, description, {}, number == DbError::ObjectClosed});
}

void DbConnection::Fail(const DbError& error) {
    mErrors = {error};
    throw CodedError(error.number, error.description, {error.description});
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
    const QList<DbConnectionClient*> clients = mClients;
    if (gone)
        mClients.clear();
    for (DbConnectionClient* client : clients)
        client->ConnectionClosing(gone);
}
