// k47105cli test-connection against real stand-in databases.
#include "support/PostgresTestDatabase.h"
#include "support/StandInDatabases.h"
#include "support/TestSupport.h"
#include "tidewell/ConnectionManager.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using TestSupport::ProgramPath;
using TestSupport::RunProgram;

namespace {

// Each test runs once per database backend listed in the instantiation at the end of the file.
class TestConnectionCommand : public ::testing::TestWithParam<DbBackend> {
protected:
    TestSupport::ProgramRun cli(const QStringList& arguments) const {
        return RunProgram(ProgramPath(u"k47105cli"_s), QStringList{u"--home"_s, home.path()} + arguments);
    }
    // Each setting is a separate config set call. A fatal assertion inside this void helper
    // returns only from the helper, so the test itself keeps running.
    void configure(const StandInTidewell& set, const QString& dataSource) const {
        const QList<QPair<QString, QString>> settings{
            {u"TIDEWELL\\TIDEWELL_CONNECTION_DBTYPE"_s, QString::number(set.DbType())},
            {u"TIDEWELL\\TIDEWELL_CONNECTION_PROVIDER"_s, set.Provider()},
            {u"TIDEWELL\\TIDEWELL_CONNECTION_DATASOURCE"_s, dataSource},
        };
        for (const auto& [key, value] : settings)
            ASSERT_EQ(cli({u"config"_s, u"set"_s, key, value}).exitCode, 0);
    }

    void configureLims(const QString& folder) const {
        const QList<QPair<QString, QString>> settings{
            {u"K47105\\DB_CONN_DBMS_TYPE"_s, u"4"_s},
            {u"K47105\\DB_CONN_OLE_DB_PROVIDER"_s, u"SQLite"_s},
            {u"K47105\\DB_CONN_SOURCE"_s, folder},
            {u"K47105\\DB_CONN_NAME"_s, lims.LimsCatalog()},
        };
        for (const auto& [key, value] : settings)
            ASSERT_EQ(cli({u"config"_s, u"set"_s, key, value}).exitCode, 0);
    }

    QTemporaryDir home;
    SqliteTidewell lims{{}, {.lims = true, .collector = {}}};
};

TEST_P(TestConnectionCommand, ReportsEstablishedOrTheError) {
    if (GetParam() == DbBackend::Postgres)
        K47105_REQUIRE_TEST_PG();
    const auto set = MakeStandInTidewell(GetParam(), {u"PLANT1"_s});
    ASSERT_TRUE(set->IsReady());

    configure(*set, set->DataSource());
    configureLims(lims.DataSource());
    const auto good = cli({u"test-connection"_s});
    EXPECT_EQ(good.exitCode, 0) << good.err.toStdString();
    EXPECT_TRUE(good.out.contains(u"Connection to Tidewell was established.\n"_s)) << good.out.toStdString();
    // The LIMS result is printed after the Tidewell one, so it must end the output.
    EXPECT_TRUE(good.out.endsWith(u"Connection to the LIMS was established.\n"_s)) << good.out.toStdString();

    // Tidewell answering does not hide a LIMS that does not.
    configureLims(home.path() + u"/nowhere"_s);
    const auto noLims = cli({u"test-connection"_s});
    EXPECT_EQ(noLims.exitCode, 1);
    EXPECT_TRUE(noLims.out.contains(u"Connection to Tidewell was established.\n"_s));
    EXPECT_TRUE(noLims.out.endsWith(u"Failed to connect to the LIMS.\n"_s)) << noLims.out.toStdString();
    EXPECT_TRUE(noLims.err.startsWith(u"LIMS: "_s)) << noLims.err.toStdString();
    // The working LIMS is restored, so the next failure can come from Tidewell alone.
    configureLims(lims.DataSource());

    // SQLite gets a missing folder; the other backend gets an address string that cannot be
    // reached.
    const QString wrong = GetParam() == DbBackend::Sqlite ? home.path() + u"/nowhere"_s : u"/nonexistent:1"_s;
    configure(*set, wrong);
    const auto bad = cli({u"test-connection"_s});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_TRUE(bad.out.contains(u"Failed to Connect to Tidewell.\n"_s)) << bad.out.toStdString();
    // The failure box is written to stderr in the same PROMPT/TITLE form that the log uses.
    EXPECT_TRUE(bad.err.contains(u"PROMPT= Error :\r\n"_s)) << bad.err.toStdString();
    EXPECT_TRUE(bad.err.contains(u"TITLE= Failed to connect to Tidewell"_s));
    // The error output must never contain the account password inside a connection string.
    EXPECT_FALSE(bad.err.contains(u"Password="_s + ConnectionManager::AccountPassword()));
}

TEST(TestConnectionCommandFresh, SaysWhatIsNotConfiguredInsteadOfADriverError) {
    QTemporaryDir home;
    const auto run =
        RunProgram(ProgramPath(u"k47105cli"_s), {u"--home"_s, home.path(), u"test-connection"_s});
    EXPECT_EQ(run.exitCode, 1);
    // In a fresh home both sides report "not configured" and neither attempts a real connection.
    EXPECT_EQ(run.out, u"Tidewell is not configured yet.\nFailed to connect to the LIMS.\n"_s);
    EXPECT_TRUE(run.err.contains(u"Set TIDEWELL\\TIDEWELL_CONNECTION_DBTYPE, "_s)) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(u"The LIMS is not configured yet: set K47105\\DB_CONN_DBMS_TYPE"_s));
    EXPECT_FALSE(run.err.contains(u"Failed to connect to Tidewell"_s));

    const auto import =
        RunProgram(ProgramPath(u"k47105cli"_s), {u"--home"_s, home.path(), u"import"_s, u"--from"_s,
                                                 u"2026-12-01"_s, u"--to"_s, u"2026-12-02"_s});
    // Unlike test-connection, import and service-run treat a missing Tidewell configuration as a
    // usage error (exit 2) and print nothing to standard output.
    EXPECT_EQ(import.exitCode, 2);
    EXPECT_TRUE(import.err.startsWith(u"Tidewell is not configured yet: "_s)) << import.err.toStdString();
    EXPECT_TRUE(import.out.isEmpty()) << import.out.toStdString();

    const auto serviceRun =
        RunProgram(ProgramPath(u"k47105cli"_s), {u"--home"_s, home.path(), u"service-run"_s});
    EXPECT_EQ(serviceRun.exitCode, 2);
    EXPECT_TRUE(serviceRun.err.startsWith(u"Tidewell is not configured yet: "_s))
        << serviceRun.err.toStdString();
}

// BackendParamName gives each instance a readable suffix in the test names.
INSTANTIATE_TEST_SUITE_P(Backends, TestConnectionCommand,
                         ::testing::Values(DbBackend::Sqlite, DbBackend::Postgres), BackendParamName);

} // namespace
