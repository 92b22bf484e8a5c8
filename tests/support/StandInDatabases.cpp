#include "support/StandInDatabases.h"

#include "config/Configuration.h"
#include "sql/DbConnection.h"
#include "tidewell/ConnectionManager.h"
#include "util/CodedError.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The script gets two minutes; waiting for another set's cluster lock may take five.
constexpr int CreateTimeoutMs = 120000;
constexpr int LockTimeoutMs = 300000;
// Advisory lock key that guards the cluster's root database (the product number).
constexpr int RootLockKey = 47105;

QString uniqueTag() {
    // The first 8 hex digits of a random UUID, upper case, for example "3F9A0C1B".
    return QUuid::createUuid().toString(QUuid::Id128).left(8).toUpper();
}

// The key of "KEY" or "KEY=Display name".
QString keyOf(const QString& facility) {
    // "AB = Plant" gives "AB"; a key with no '=' is returned trimmed.
    return facility.section(u'=', 0, 0).trimmed();
}

} // namespace

qint16 StandInTidewell::DbType() const {
    return backend() == DbBackend::Postgres ? ConnectionManager::PostgreSql : ConnectionManager::Sqlite;
}

QString StandInTidewell::Provider() const {
    return backend() == DbBackend::Postgres ? u"PostgreSQL"_s : u"SQLite"_s;
}

QString StandInTidewell::FacilityKey(const QString& key) const {
    // The root key is matched in any case, never suffixed, and returned in ConnectionManager's own
    // spelling.
    if (key.compare(ConnectionManager::SchemaOwner(), Qt::CaseInsensitive) == 0)
        return ConnectionManager::SchemaOwner();
    // SQLite sets leave mKeySuffix empty, so their keys come back unchanged.
    return key + mKeySuffix;
}

QString StandInTidewell::ConnectionString(const QString& key) const {
    ConnectionManager manager;
    manager.Init(DbType(), Provider(), mDataSource, QString(), false, 15, 30);
    return manager.BuildConnectionString(FacilityKey(key));
}

std::unique_ptr<DbConnection> StandInTidewell::Connect(const QString& key) const {
    auto connection = std::make_unique<DbConnection>();
    connection->setConnectionString(ConnectionString(key));
    try {
        // Open reports failure by throwing CodedError; turning it into a non-fatal failure and
        // null lets the test check and stop.
        connection->Open();
    } catch (const CodedError& error) {
        ADD_FAILURE() << "cannot open " << qPrintable(key) << ": " << error.what();
        return nullptr;
    }
    return connection;
}

void StandInTidewell::Configure(Configuration& config) const {
    config.item(u"TIDEWELL\\TIDEWELL_CONNECTION_DBTYPE"_s, QString::number(DbType()));
    config.item(u"TIDEWELL\\TIDEWELL_CONNECTION_PROVIDER"_s, Provider());
    config.item(u"TIDEWELL\\TIDEWELL_CONNECTION_DATASOURCE"_s, mDataSource);
    config.item(u"TIDEWELL\\TIDEWELL_CONNECTION_CUSTOMIZATIONS"_s, QString());
}

bool StandInTidewell::RunCreateScript(const QStringList& arguments) {
    QProcess process;
    process.start(u"bash"_s, QStringList{QStringLiteral(K47105_SOURCE_DIR "/db/create.sh")} + arguments);
    // On time-out the script is killed and waited for, so it does not keep running past the test.
    if (!process.waitForFinished(CreateTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "db/create.sh did not finish: " << qPrintable(arguments.join(u' '));
        return false;
    }
    // A crash and a non-zero exit both fail, with the script's stderr in the message.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << "db/create.sh " << qPrintable(arguments.join(u' ')) << " failed:\n"
                      << process.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

QStringList StandInTidewell::OptionArguments(const Options& options, const QString& limsName) {
    QStringList arguments;
    if (options.lims)
        arguments << u"--lims"_s << limsName;
    else
        arguments << u"--no-lims"_s;
    if (!options.collector.isEmpty())
        arguments << u"--collector"_s << options.collector;
    return arguments;
}

SqliteTidewell::SqliteTidewell(const QStringList& facilities, const Options& options) {
    if (!mFolder.isValid()) {
        ADD_FAILURE() << "no temporary folder: " << qPrintable(mFolder.errorString());
        return;
    }
    mDataSource = mFolder.path();
    // Each SQLite set has a folder of its own, so a fixed LIMS catalog name cannot meet another
    // set's.
    if (options.lims)
        mLimsCatalog = u"ASPEN"_s;
    // The script gets the options first, then the backend, folder and facilities, for example
    // "--no-lims sqlite /tmp/abc AB".
    mReady = RunCreateScript(OptionArguments(options, mLimsCatalog) + QStringList{u"sqlite"_s, mDataSource} +
                             facilities);
}

PostgresTidewell::PostgresTidewell(const QStringList& facilities, const Options& options, bool holdRoot)
    : mConnectionName(u"k47105-standin-"_s + QUuid::createUuid().toString(QUuid::Id128))
    , mConnInfo(qEnvironmentVariable("K47105_TEST_PG").simplified()) {
    QString host;
    QString port;
    QString user;
    // simplified() turns any run of whitespace into one space, so splitting on ' ' works; a value
    // keeps everything after its first '='. Example: "host=/run/pg port=5433 user=me" gives the
    // data source "/run/pg:5433".
    for (const QString& setting : mConnInfo.split(u' ', Qt::SkipEmptyParts)) {
        const QString key = setting.section(u'=', 0, 0);
        const QString value = setting.section(u'=', 1);
        if (key == "host"_L1)
            host = value;
        else if (key == "port"_L1)
            port = value;
        else if (key == "user"_L1)
            user = value;
    }
    if (host.isEmpty()) {
        ADD_FAILURE() << "K47105_TEST_PG names no host: " << qPrintable(mConnInfo);
        return;
    }
    mDataSource = port.isEmpty() ? host : host + u':' + port;
    mKeySuffix = u'_' + uniqueTag();

    // A unique connection name keeps several sets in one process from sharing a Qt connection.
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, mConnectionName);
    db.setHostName(host);
    if (!port.isEmpty())
        db.setPort(port.toInt());
    db.setUserName(user);
    db.setDatabaseName(u"postgres"_s);
    if (!db.open()) {
        ADD_FAILURE() << "cannot connect to the test cluster: " << qPrintable(db.lastError().text());
        return;
    }

    QStringList keys;
    // With suffix "_3F9A0C1B", "AB=Plant" is passed as "AB_3F9A0C1B=Plant" and "ab_3f9a0c1b" is
    // recorded for dropping, in the lower case that dropDatabase quotes.
    for (const QString& facility : facilities) {
        const QString key = FacilityKey(keyOf(facility));
        const qsizetype displayName = facility.indexOf(u'=');
        keys << (displayName < 0 ? key : key + facility.mid(displayName));
        mDatabases << key.toLower();
    }
    if (options.lims) {
        mLimsCatalog = u"aspen"_s + mKeySuffix.toLower();
        mDatabases << mLimsCatalog;
    }
    // The lock is taken after connecting and before the script, so only one set recreates the root
    // at a time; failing leaves mReady false.
    if (!lockCluster())
        return;
    const QString login = u"VODAZU:"_s + ConnectionManager::AccountPassword();
    mReady =
        RunCreateScript(OptionArguments(options, mLimsCatalog) +
                        QStringList{u"--replace"_s, u"--login"_s, login, u"postgresql"_s, mConnInfo} + keys);
    // With holdRoot and success the lock stays held and the root is recorded, so the destructor
    // drops it; in every other case the lock is released at once.
    if (holdRoot && mReady)
        mDatabases << ConnectionManager::SchemaOwner().toLower();
    else
        unlockCluster();
}

PostgresTidewell::~PostgresTidewell() {
    {
        // Fetched without opening; if the constructor never connected there is nothing to drop.
        // The inner block ends this handle before removeDatabase, which Qt needs for a connection
        // no longer in use.
        QSqlDatabase db = QSqlDatabase::database(mConnectionName, false);
        if (db.isOpen()) {
            // Dropping first means a held root is removed while this set still owns the lock.
            for (const QString& name : std::as_const(mDatabases))
                dropDatabase(name);
            unlockCluster();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(mConnectionName);
}

bool PostgresTidewell::lockCluster() {
    QSqlQuery query(QSqlDatabase::database(mConnectionName, false));
    const QDeadlineTimer deadline(LockTimeoutMs);
    while (!deadline.hasExpired()) {
        // pg_try_advisory_lock answers at once instead of waiting, so it is retried every 100 ms
        // until the deadline. The lock belongs to this connection's session; a query error fails
        // at once.
        if (!query.exec(u"SELECT pg_try_advisory_lock("_s + QString::number(RootLockKey) + u')')) {
            ADD_FAILURE() << "cannot lock the test cluster: " << qPrintable(query.lastError().text());
            return false;
        }
        if (query.next() && query.value(0).toBool())
            return true;
        QThread::msleep(100);
    }
    ADD_FAILURE() << "the test cluster stayed locked by another stand-in set";
    return false;
}

void PostgresTidewell::unlockCluster() {
    QSqlQuery query(QSqlDatabase::database(mConnectionName, false));
    // Releases every session-level advisory lock this connection holds; a failure is ignored.
    query.exec(u"SELECT pg_advisory_unlock_all()"_s);
}

bool PostgresTidewell::dropDatabase(const QString& name) {
    QSqlQuery query(QSqlDatabase::database(mConnectionName, false));
    // IF EXISTS makes a missing database no failure; WITH (FORCE) ends other sessions still
    // connected to it.
    if (query.exec(u"DROP DATABASE IF EXISTS \""_s + name + u"\" WITH (FORCE)"_s))
        return true;
    ADD_FAILURE() << "cannot drop " << qPrintable(name) << ": " << qPrintable(query.lastError().text());
    return false;
}

std::unique_ptr<StandInTidewell> MakeStandInTidewell(DbBackend backend, const QStringList& facilities,
                                                     const StandInTidewell::Options& options, bool holdRoot) {
    // Every backend other than Postgres, ODBC included, gets a SQLite set.
    if (backend == DbBackend::Postgres)
        return std::make_unique<PostgresTidewell>(facilities, options, holdRoot);
    return std::make_unique<SqliteTidewell>(facilities, options);
}

std::string BackendName(DbBackend backend) {
    switch (backend) {
    case DbBackend::Sqlite:
        return "SQLite";
    case DbBackend::Postgres:
        return "PostgreSQL";
    case DbBackend::Odbc:
        return "ODBC";
    case DbBackend::Unknown:
        break;
    }
    return "Unknown";
}

std::string BackendParamName(const testing::TestParamInfo<DbBackend>& info) {
    return BackendName(info.param);
}

// Google Test calls this to print DbBackend parameters in test output.
void PrintTo(DbBackend backend, std::ostream* os) {
    *os << BackendName(backend);
}
