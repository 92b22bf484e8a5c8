// k47105cli test-connection against real stand-in databases.
#include "support/PostgresTestDatabase.h"
#include "support/StandInDatabases.h"
#include "support/TestSupport.h"
#include "target/ConnectionManager.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using TestSupport::ProgramPath;
using TestSupport::RunProgram;

namespace {

class TestConnectionCommand : public ::testing::TestWithParam<DbBackend> {
protected:
    TestSupport::ProgramRun cli(const QStringList& arguments) const {
        return RunProgram(ProgramPath(u"k47105cli"_s), QStringList{u"--home"_s, home.path()} + arguments);
    }
    void configure(const StandInTidewell& set, const QString& dataSource) const {
        const QList<QPair<QString, QString>> settings{
            {u"TIDEWELL\\TIDEWELL_CONNECTION_DBTYPE"_s, QString::number(set.DbType())},
            {u"TIDEWELL\\TIDEWELL_CONNECTION_PROVIDER"_s, set.Provider()},
            {u"TIDEWELL\\TIDEWELL_CONNECTION_DATASOURCE"_s, dataSource},
        };
        for (const auto& [key, value] : settings)
            ASSERT_EQ(cli({u"config"_s, u"set"_s, key, value}).exitCode, 0);
    }

    QTemporaryDir home;
};

TEST_P(TestConnectionCommand, ReportsEstablishedOrTheError) {
    if (GetParam() == DbBackend::Postgres)
        K47105_REQUIRE_TEST_PG();
    const auto set = MakeStandInTidewell(GetParam(), {u"PLANT1"_s});
    ASSERT_TRUE(set->IsReady());

    configure(*set, set->DataSource());
    const auto good = cli({u"test-connection"_s});
    EXPECT_EQ(good.exitCode, 0) << good.err.toStdString();
    EXPECT_TRUE(good.out.contains(u"Connection to Tidewell was established.\n"_s)) << good.out.toStdString();

    const QString wrong = GetParam() == DbBackend::Sqlite ? home.path() + u"/nowhere"_s : u"/nonexistent:1"_s;
    configure(*set, wrong);
    const auto bad = cli({u"test-connection"_s});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_TRUE(bad.out.contains(u"Failed to Connect to Tidewell.\n"_s)) << bad.out.toStdString();
    EXPECT_TRUE(bad.err.contains(u"PROMPT= Error :\r\n"_s)) << bad.err.toStdString();
    EXPECT_TRUE(bad.err.contains(u"TITLE= Failed to connect to Tidewell"_s));
    EXPECT_FALSE(bad.err.contains(u"Password="_s + ConnectionManager::AccountPassword()));
}

INSTANTIATE_TEST_SUITE_P(Backends, TestConnectionCommand,
                         ::testing::Values(DbBackend::Sqlite, DbBackend::Postgres), BackendParamName);

} // namespace
