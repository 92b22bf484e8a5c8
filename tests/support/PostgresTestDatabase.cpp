/*
 * Creates a throwaway PostgreSQL database named with a random suffix through the maintenance
 * database "postgres", and drops it again on destruction. Host, port and user come from the
 * K47105_TEST_PG environment variable as space-separated key=value pairs. Every statement runs on
 * a short-lived QtSql connection of its own; failures are reported as non-fatal test failures and
 * give false.
 */
#include "support/PostgresTestDatabase.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

QString uniqueId() {
    // Id128 gives 32 hex digits with no braces or dashes; the first 12 are kept.
    return QUuid::createUuid().toString(QUuid::Id128).left(12);
}

} // namespace

bool PostgresTestDatabase::Configured() {
    return !qEnvironmentVariable("K47105_TEST_PG").trimmed().isEmpty();
}

bool PostgresTestDatabase::RequiredByCi() {
    return qEnvironmentVariableIsSet("CI");
}

PostgresTestDatabase::PostgresTestDatabase() {
    const QStringList settings = qEnvironmentVariable("K47105_TEST_PG").split(u' ', Qt::SkipEmptyParts);
    for (const QString& setting : settings) {
        const QString key = setting.section(u'=', 0, 0).trimmed();
        // Everything after the first '=' is the value; unknown keys are ignored, and a port that
        // does not parse becomes 0.
        const QString value = setting.section(u'=', 1).trimmed();
        if (key == "host"_L1)
            mHost = value;
        else if (key == "port"_L1)
            mPort = value.toInt();
        else if (key == "user"_L1)
            mUser = value;
    }
    // With mReady left false, RunSql() returns false and the destructor drops nothing.
    if (mHost.isEmpty() || mUser.isEmpty()) {
        ADD_FAILURE() << "K47105_TEST_PG lacks host or user: " << qPrintable(settings.join(u' '));
        return;
    }
    mName = u"k47105_test_"_s + uniqueId();
    mReady = execute(u"postgres"_s, u"CREATE DATABASE "_s + mName);
}

PostgresTestDatabase::~PostgresTestDatabase() {
    if (mReady)
        execute(u"postgres"_s, u"DROP DATABASE IF EXISTS "_s + mName + u" WITH (FORCE)"_s);
}

QString PostgresTestDatabase::ConnectionString() const {
    return u"Provider=PostgreSQL;Data Source="_s + mHost + u":"_s + QString::number(mPort) +
           u";Initial Catalog="_s + mName + u";User ID="_s + mUser + u";"_s;
}

QString PostgresTestDatabase::OdbcConnectionString() const {
    return u"Provider=MSDASQL;Driver={PostgreSQL Unicode};Server="_s + mHost + u";Port="_s +
           QString::number(mPort) + u";Database="_s + mName + u";Uid="_s + mUser + u";CommLog=0;"_s;
}

bool PostgresTestDatabase::RunSql(const QString& sql) {
    return mReady && execute(mName, sql);
}

bool PostgresTestDatabase::RunScript(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << qPrintable(path);
        return false;
    }
    // The whole file goes to the server as one exec.
    return RunSql(QString::fromUtf8(file.readAll()));
}

bool PostgresTestDatabase::execute(const QString& database, const QString& sql) {
    // A unique name keeps addDatabase from replacing another connection of the same name.
    const QString connectionName = u"k47105-test-pg-"_s + uniqueId();
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, connectionName);
        db.setHostName(mHost);
        db.setPort(mPort);
        db.setUserName(mUser);
        db.setDatabaseName(database);
        if (!db.open()) {
            ADD_FAILURE() << "cannot connect to PostgreSQL database " << qPrintable(database) << ": "
                          << qPrintable(db.lastError().text());
        } else {
            QSqlQuery query(db);
            ok = query.exec(sql);
            if (!ok)
                ADD_FAILURE() << "PostgreSQL: " << qPrintable(query.lastError().text())
                              << "\nin: " << qPrintable(sql);
        }
    }
    // Reached only after the scope above has destroyed the database handle and query, so the
    // connection is no longer in use when removed.
    QSqlDatabase::removeDatabase(connectionName);
    return ok;
}
