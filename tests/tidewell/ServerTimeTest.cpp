/*
 * Checks that TimeUtils::SyncServerTime, run on the RIROZIR root connection, stores an offset
 * between the server clock and the local clock, which ServerNow then applies. A failed sync on a
 * facility connection leaves the stored offset unchanged. The test runs on SQLite and on
 * PostgreSQL.
 */
#include "sql/ServerTime.h"

#include "sql/DbConnection.h"
#include "support/PostgresTestDatabase.h"
#include "support/StandInDatabases.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class ServerTimeTest : public ::testing::TestWithParam<DbBackend> {};

TEST_P(ServerTimeTest, SyncKeepsTheServerOffset) {
    if (GetParam() == DbBackend::Postgres)
        K47105_REQUIRE_TEST_PG();
    const auto set = MakeStandInTidewell(GetParam(), {u"PLANT1"_s});
    ASSERT_TRUE(set->IsReady());
    auto root = set->Connect(u"RIROZIR"_s);
    ASSERT_TRUE(root);
    ASSERT_TRUE(TimeUtils::SyncServerTime(*root));
    // The stand-in server runs on this machine's clock.
    EXPECT_LE(std::abs(TimeUtils::ServerClockOffsetSeconds()), 2);
    // ServerNow is the local time shifted by the offset, so it lies within three seconds of now.
    EXPECT_LE(std::abs(OleDate::now().toDateTime().secsTo(TimeUtils::ServerNow().toDateTime())), 3);

    auto facility = set->Connect(u"PLANT1"_s); // no GETSERVERTIME there: the offset stays
    ASSERT_TRUE(facility);
    const qint32 before = TimeUtils::ServerClockOffsetSeconds();
    // The failed sync returns false and keeps the offset from the root sync.
    EXPECT_FALSE(TimeUtils::SyncServerTime(*facility));
    EXPECT_EQ(TimeUtils::ServerClockOffsetSeconds(), before);
}

INSTANTIATE_TEST_SUITE_P(Backends, ServerTimeTest, ::testing::Values(DbBackend::Sqlite, DbBackend::Postgres),
                         BackendParamName);

} // namespace
