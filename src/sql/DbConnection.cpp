#include "sql/DbConnection.h"

#include "sql/DbConnectionClient.h"
#include "sql/DbConnectionString.h"
#include "sql/DbDriverSettings.h"
#include "sql/DbValues.h"
#include "sql/OdbcCalls.h"
#include "sql/OdbcRows.h"
#include "sql/PgPipeline.h"
#include "sql/PgRows.h"
#include "sql/PgStatement.h"
#include "sql/SqliteStatement.h"
#include "sql/StalledSocketWatchdog.h"
#include "util/CodedError.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QUuid>
#include <algorithm>
#include <libpq-fe.h>

using namespace Qt::StringLiterals;

namespace {

// The most queries a connection keeps prepared of each kind; past that it starts afresh.
constexpr std::size_t MostKeptQueries = 64;

// How much longer than the command time-out the client waits for an answer: the server's own
// time-out answers first while it still can.
constexpr qint64 AnswerGraceMs = 2000;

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
DbError::Kind kindOf(DbBackend backend, const QSqlError& error, const QString& code) {
    switch (backend) {
    case DbBackend::Postgres:
        return DbError::OfSqlState(code);
    case DbBackend::Sqlite:
        return DbError::OfSqliteCode(code.toInt());
    case DbBackend::Odbc: {
        const QStringList states = odbcStates(error);
        if (std::ranges::any_of(states, [](const QString& state) {
                return DbError::OfSqlState(state) == DbError::Kind::LostSession;
            }))
            return DbError::Kind::LostSession;
        return DbError::OfOdbc(states.value(0), code.toInt(),
                               error.databaseText() + u' ' + error.driverText());
    }
    case DbBackend::Unknown:
        break;
    }
    return DbError::Kind::Temporary;
}

DbError toDbError(const QSqlError& error, DbBackend backend) {
    const QString code = error.nativeErrorCode().trimmed();
    bool numeric = false;
    const int number = code.toInt(&numeric);
    const QString database = error.databaseText().trimmed();
    const QString description = database.isEmpty() ? error.driverText().trimmed() : database;
    return {numeric && number != 0 ? number : DbError::GenericNumber,
            description.isEmpty() ? u"Unknown database error"_s : description, code,
            kindOf(backend, error, code)};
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
    if (mBackend == DbBackend::Odbc) {
        OdbcCalls::SetRequestTimeouts(*this, mCommandTimeoutS);
        return;
    }
    if (mBackend != DbBackend::Postgres || mCommandTimeoutS < 0)
        return;
    const qint64 timeoutMs = qint64(mCommandTimeoutS) * 1000;
    Run(u"SET statement_timeout = "_s % QString::number(timeoutMs));
    // 0 waits without limit, on the server and here.
    if (mCommandTimeoutS > 0)
        mStallWatch = StalledSocketWatchdog::Watch(PQsocket(PgStatement::HandleOf(*this)),
                                                   std::chrono::milliseconds(timeoutMs + AnswerGraceMs));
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
    mStallWatch.reset(); // before the socket goes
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
    const StalledSocketWatchdog::Waiting waiting = AwaitingAnswer();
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
        failQuery(query);
    return query;
}

void DbConnection::RunKept(const QString& sql, const QVariantList& values,
                           const std::function<void(QSqlQuery&)>& read) {
    if (values.isEmpty()) {
        QSqlQuery query = Run(sql);
        read(query);
        if (query.lastError().isValid())
            failQuery(query);
        return;
    }
    RequireOpen();
    StepAsideFromPipeline();
    const StalledSocketWatchdog::Waiting waiting = AwaitingAnswer();
    auto kept = mKeptQueries.find(sql);
    if (kept == mKeptQueries.end()) {
        if (std::size_t(mKeptQueries.size()) >= MostKeptQueries)
            mKeptQueries.clear();
        QSqlQuery query(mDatabase);
        query.setForwardOnly(true);
        if (!query.prepare(sql))
            failQuery(query);
        kept = mKeptQueries.insert(sql, std::move(query));
    }
    QSqlQuery& query = kept.value();
    for (qsizetype index = 0; index < values.size(); ++index)
        query.bindValue(int(index), DbValues::ForBinding(values[index], mBackend));
    const bool ran = query.exec();
    if (ran)
        read(query);
    if (!ran || query.lastError().isValid()) {
        const QSqlQuery failed = std::move(query);
        mKeptQueries.erase(kept);
        failQuery(failed);
    }
    query.finish(); // the result goes, the prepared statement stays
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
    const StalledSocketWatchdog::Waiting waiting = AwaitingAnswer();
    if (!mDatabase.transaction())
        Fail(mDatabase.lastError());
}

void DbConnection::CommitTransaction() {
    RequireOpen();
    EndPipeline();
    const StalledSocketWatchdog::Waiting waiting = AwaitingAnswer();
    if (!mDatabase.commit())
        Fail(mDatabase.lastError());
}

void DbConnection::RollbackTransaction() {
    mPipelineWanted = false;
    const StalledSocketWatchdog::Waiting waiting = AwaitingAnswer();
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

void DbConnection::failQuery(const QSqlQuery& query) {
    DbError error = toDbError(query.lastError(), mBackend);
    // QtSql's ODBC error names no SQLSTATE; the statement's diagnostics still do.
    if (mBackend == DbBackend::Odbc) {
        if (const std::optional<DbError> told = OdbcCalls::QueryDiagnostics(query);
            told && !told->state.isEmpty()) {
            error.state = told->state;
            error.kind = told->kind;
        }
    }
    Fail(error);
}

void DbConnection::Fail(int number, const QString& description) {
    Fail(DbError{number, description, {}, DbError::OfOwnNumber(number)});
}

void DbConnection::Fail(const DbError& error) {
    DbError failure = error;
    if (mStallWatch && mStallWatch->Fired()) {
        failure.kind = DbError::Kind::LostSession;
        failure.description = u"The server gave no answer within the command time-out of "_s %
                              QString::number(mCommandTimeoutS) % u" s; the session was ended ("_s %
                              error.description % u")"_s;
    }
    mErrors = {failure};
    throw CodedError(failure.number, failure.description, {failure.description});
}

DbError::Kind DbConnection::FailureKind(const CodedError& error) const {
    if (!mErrors.isEmpty() && mErrors.first().number == error.number() &&
        mErrors.first().description == error.text())
        return mErrors.first().kind;
    return DbError::OfOwnNumber(error.number());
}

void DbConnection::RequireOpen() {
    if (!IsOpen())
        Fail(DbError::ObjectClosed, u"Operation is not allowed when the object is closed."_s);
}

StalledSocketWatchdog::Waiting DbConnection::AwaitingAnswer() {
    return StalledSocketWatchdog::Waiting(mStallWatch.get());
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
