#pragma once

#include <QString>
#include <gtest/gtest.h>

// A PostgreSQL database of its own for one test, in the cluster that K47105_TEST_PG names
// ("host=<socket folder> port=<port> user=<user>", as scripts/test.sh exports it): created on
// construction under a unique name, dropped with everything in it on destruction.
class PostgresTestDatabase {
public:
    static bool Configured();
    // In CI a missing cluster is a failure, elsewhere a skip.
    static bool RequiredByCi();

    PostgresTestDatabase();
    ~PostgresTestDatabase();
    PostgresTestDatabase(const PostgresTestDatabase&) = delete;
    PostgresTestDatabase& operator=(const PostgresTestDatabase&) = delete;

    // False (with a test failure recorded) when the database could not be created.
    bool IsReady() const { return mReady; }
    const QString& name() const { return mName; }
    const QString& host() const { return mHost; }
    int port() const { return mPort; }
    const QString& user() const { return mUser; }
    // "Provider=PostgreSQL;Data Source=<host>:<port>;Initial Catalog=<name>;User ID=<user>;"
    QString ConnectionString() const;
    // The same database through the psqlODBC driver ("Provider=MSDASQL;Driver={PostgreSQL Unicode};...").
    QString OdbcConnectionString() const;

    // Runs SQL text (several statements allowed); records a test failure and returns false on error.
    bool RunSql(const QString& sql);
    bool RunScript(const QString& path);

private:
    bool execute(const QString& database, const QString& sql);

    QString mHost;
    int mPort = 5432;
    QString mUser;
    QString mName;
    bool mReady = false;
};

// Skips the test when no cluster is configured (fails it in CI). Use in a test body or SetUp.
#define K47105_REQUIRE_TEST_PG()                                                                             \
    do {                                                                                                     \
        if (!PostgresTestDatabase::Configured()) {                                                           \
            if (PostgresTestDatabase::RequiredByCi())                                                        \
                FAIL() << "K47105_TEST_PG is not set; scripts/test.sh starts a cluster and sets it";         \
            GTEST_SKIP() << "K47105_TEST_PG is not set: no PostgreSQL cluster for this test";                \
        }                                                                                                    \
    } while (false)
