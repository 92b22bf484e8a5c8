#pragma once

#include "sql/DbBackend.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>

class DbConnection;
class Configuration;

// A stand-in Tidewell set for one test, made by the real db/create.sh: the root (RIROZIR), one
// database per facility and, when asked for, a LIMS. IsReady() is false, with a test failure
// recorded, when the set could not be made.
class StandInTidewell {
public:
    struct Options {
        bool lims = false; // also an Aspen LIMS database, catalog LimsCatalog()
        QString collector; // adds this collector to r7_server
    };

    virtual ~StandInTidewell() = default;
    StandInTidewell(const StandInTidewell&) = delete;
    StandInTidewell& operator=(const StandInTidewell&) = delete;

    bool IsReady() const { return mReady; }
    virtual DbBackend backend() const = 0;
    // TIDEWELL_CONNECTION_DBTYPE of the set: 3 PostgreSQL, 4 SQLite.
    qint16 DbType() const;
    QString Provider() const;
    const QString& DataSource() const { return mDataSource; }

    // The facility key the set really uses for a key given to the constructor (PostgreSQL sets
    // make their keys unique); RIROZIR stays RIROZIR.
    QString FacilityKey(const QString& key) const;
    QString LimsCatalog() const { return mLimsCatalog; }
    // What ConnectionManager builds for the facility key (or RIROZIR) with the set's settings.
    QString ConnectionString(const QString& key) const;
    // An open connection to the facility (or RIROZIR); null with a test failure when it fails.
    std::unique_ptr<DbConnection> Connect(const QString& key) const;
    // Points the TIDEWELL\TIDEWELL_CONNECTION_* settings at the set.
    void Configure(Configuration& config) const;

protected:
    StandInTidewell() = default;
    // Runs db/create.sh with the arguments; records a failure and returns false when it fails.
    static bool RunCreateScript(const QStringList& arguments);
    static QStringList OptionArguments(const Options& options, const QString& limsName);

    bool mReady = false;
    QString mDataSource;
    QString mKeySuffix;
    QString mLimsCatalog;
};

// A set of SQLite files in a temporary folder.
class SqliteTidewell : public StandInTidewell {
public:
    explicit SqliteTidewell(const QStringList& facilities, const Options& options = {});
    DbBackend backend() const override { return DbBackend::Sqlite; }
    QString Folder() const { return mFolder.path(); }

private:
    QTemporaryDir mFolder;
};

// A set in the test cluster that K47105_TEST_PG names (use K47105_REQUIRE_TEST_PG() first).
// Facility and LIMS databases get names of their own per set, so sets of parallel tests never meet.
// The cluster has one root database (rirozir), which every set recreates: the set holds a
// cluster-wide lock while it runs create.sh and, with holdRoot, for its whole life. Sets of tests
// that never touch the root pass holdRoot false and run in parallel.
// (Two sets holding the root at once in one process would wait for each other: the second
// fails after five minutes.)
class PostgresTidewell : public StandInTidewell {
public:
    explicit PostgresTidewell(const QStringList& facilities, const Options& options = {},
                              bool holdRoot = true);
    ~PostgresTidewell() override;
    DbBackend backend() const override { return DbBackend::Postgres; }

private:
    bool lockCluster();
    void unlockCluster();
    bool dropDatabase(const QString& name);

    QString mConnectionName;
    QString mConnInfo;
    QStringList mDatabases;
};

// A set of the backend: SQLite, or PostgreSQL (which the caller must have checked is configured).
std::unique_ptr<StandInTidewell> MakeStandInTidewell(DbBackend backend, const QStringList& facilities,
                                                     const StandInTidewell::Options& options = {},
                                                     bool holdRoot = true);

// "SQLite" or "PostgreSQL", in test names (INSTANTIATE_TEST_SUITE_P) and failure messages.
std::string BackendName(DbBackend backend);
std::string BackendParamName(const testing::TestParamInfo<DbBackend>& info);
void PrintTo(DbBackend backend, std::ostream* os);
